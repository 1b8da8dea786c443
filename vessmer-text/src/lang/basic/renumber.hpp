// Line numbers of Commodore BASIC listings: reading a line's number, choosing a free number
// for a new line, and renumbering a whole listing while rewriting every jump target.
// Nothing here changes a document; the caller applies the text it gets back.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vessmer-text/src/lang/basic/mod.hpp"

namespace vessmer_text::basic {

// The highest line number BASIC accepts.
inline constexpr std::uint32_t kMaxLineNumber = 63999;

struct Renumbered {
  std::string text;
  // (0-based line index, referenced number) for targets that no line carries, in the
  // order found; 4294967295 stands for digits too long for 32 bits.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> unresolved;
  std::uint64_t lines = 0;

  friend bool operator==(const Renumbered&, const Renumbered&) = default;
};

enum class RenumberErrorKind : std::uint8_t {
  NothingToRenumber,
  MissingLineNumber,
  OutOfOrder,
  PastLimit,
  ZeroStep,
};

struct RenumberError {
  RenumberErrorKind kind = RenumberErrorKind::NothingToRenumber;
  std::uint64_t line_index = 0;  // MissingLineNumber, OutOfOrder
  std::uint64_t number = 0;      // OutOfOrder, PastLimit

  std::string message() const;
  friend bool operator==(const RenumberError&, const RenumberError&) = default;
};

struct NoFreeLineNumber {
  std::optional<std::uint32_t> previous;
  std::optional<std::uint32_t> next;

  std::string message() const;
  friend bool operator==(const NoFreeLineNumber&, const NoFreeLineNumber&) = default;
};

// The digits after the line's leading whitespace; nothing when there are none or they do
// not fit 32 bits.
std::optional<std::uint32_t> line_number(std::string_view line);

// A number for a new line inserted before the 0-based line `before_line`.
std::expected<std::uint32_t, NoFreeLineNumber> next_line_number(std::string_view text,
                                                                std::uint64_t before_line);

std::expected<Renumbered, RenumberError> renumber(std::string_view text, std::uint32_t start,
                                                  std::uint32_t step, const BasicDialect& dialect);

}  // namespace vessmer_text::basic
