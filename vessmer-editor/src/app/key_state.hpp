// What a pane remembers between the keys of one Vim command: the count being typed, an
// operator waiting for its motion, the g, z and bracket prefixes, a mark command waiting for
// its letter, r or a text object waiting for their character, and the open column insert of
// Visual Block mode. Plain data; the dispatcher clears what a key does not continue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace vim {

// The pane's mode. The pane stores it as one byte; values above Search are Visual modes.
enum class VimMode : std::uint8_t {
  Normal = 0,
  Insert = 1,
  CommandLine = 2,
  Search = 3,
  Visual = 4,
  VisualLine = 5,
  VisualBlock = 6,
};

inline constexpr std::uint8_t kModeVisual = 4;
inline constexpr std::uint8_t kModeVisualLine = 5;
inline constexpr std::uint8_t kModeVisualBlock = 6;

constexpr bool is_visual(std::uint8_t mode) {
  return mode > 3;
}

enum class Operator : std::uint8_t { Delete = 0, Change = 1, Yank = 2 };

enum class MarkAction : std::uint8_t { Set = 0, JumpExact = 1, JumpLine = 2 };

// The character command waiting for its character.
namespace char_command {
struct None {
  friend bool operator==(const None&, const None&) = default;
};
// r, with the count taken when r was pressed.
struct Replace {
  std::uint64_t count = 1;
  friend bool operator==(const Replace&, const Replace&) = default;
};
// "a" or "i" after an operator; only w completes it.
struct TextObject {
  char kind = 'i';
  friend bool operator==(const TextObject&, const TextObject&) = default;
};
}  // namespace char_command
using CharCommand =
    std::variant<char_command::None, char_command::Replace, char_command::TextObject>;

// A Visual Block I or A in progress: the caret types on the first line, Escape copies the
// text to the others.
struct ColumnInsert {
  std::string text;
  std::uint64_t first_line = 0;
  std::uint64_t last_line = 0;
  std::uint64_t column = 0;
  bool append = false;
  bool to_line_end = false;
  friend bool operator==(const ColumnInsert&, const ColumnInsert&) = default;
};

struct KeyState {
  // Never 0 while present.
  std::optional<std::uint64_t> count;
  // The count typed before a pending operator; 0 when none.
  std::uint64_t count_before_operator = 0;
  // "[" or "]" typed as the first key of "[c" / "]c".
  std::optional<char32_t> bracket_prefix;
  bool pending_g = false;
  bool pending_z = false;
  // Visual Block selection reaches each line's end ("$").
  bool block_to_line_end = false;
  std::optional<Operator> pending_operator;
  std::optional<MarkAction> pending_mark;
  CharCommand char_command = char_command::None{};
  std::optional<ColumnInsert> column_insert;
  friend bool operator==(const KeyState&, const KeyState&) = default;
};

}  // namespace vim
