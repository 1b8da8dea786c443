// BASIC line numbers in the editor: renumbering a whole listing from the command line or the
// Edit menu, and the number a newly opened line starts with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "vessmer-editor/src/edit_context.hpp"

namespace vim {

namespace renumber_command {
struct NotRenumber {
  friend bool operator==(const NotRenumber&, const NotRenumber&) = default;
};
struct Arguments {
  std::uint32_t start = 10;
  std::uint32_t step = 10;
  friend bool operator==(const Arguments&, const Arguments&) = default;
};
struct Message {
  std::string text;
  friend bool operator==(const Message&, const Message&) = default;
};
}  // namespace renumber_command
using RenumberCommand = std::variant<renumber_command::NotRenumber, renumber_command::Arguments,
                                     renumber_command::Message>;

RenumberCommand parse_renumber(std::string_view command);

struct RenumberStatus {
  std::string text;
  std::uint8_t tone = editor_app::kToneNeutral;
  friend bool operator==(const RenumberStatus&, const RenumberStatus&) = default;
};

// Nothing in a read-only document; otherwise what the status line shows.
std::optional<RenumberStatus> renumber(editor_app::EditorDocument& document, std::uint32_t start,
                                       std::uint32_t step);

}  // namespace vim

namespace basic {

namespace new_number {
struct NoPrefix {
  friend bool operator==(const NoPrefix&, const NoPrefix&) = default;
};
struct Prefix {
  std::string text;
  friend bool operator==(const Prefix&, const Prefix&) = default;
};
struct Message {
  std::string text;
  friend bool operator==(const Message&, const Message&) = default;
};
}  // namespace new_number
using NewLineNumber = std::variant<new_number::NoPrefix, new_number::Prefix, new_number::Message>;

// The prefix of a line opened below (or above) `line`: its number and a space.
NewLineNumber new_line_number(bool enabled, const editor_app::EditorDocument& document,
                              std::uint64_t line, bool above, bool always);

}  // namespace basic
