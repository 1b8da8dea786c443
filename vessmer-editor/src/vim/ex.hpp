// The ":" command line. The command names are a table: each names what the editor must do
// (close, split, save, open, compare...) or one of the commands run here (substitution,
// renumbering, turning the search highlight off).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vessmer-editor/src/edit_context.hpp"

namespace vim {

enum class ExKind : std::uint8_t {
  Quit,
  QuitForce,
  Split,
  VerticalSplit,
  TabClose,
  TabEdit,
  GitDiff,
  GitDiffStaged,
  GitDiffUnstaged,
  Preview,
  Compare,
  Renumber,
  Edit,
  Write,
  WriteQuit,
  WriteAs,
  SubstituteVisual,
  SubstituteAll,
  Substitute,
  NoHighlight,
};

// How a table entry's name meets the command text.
enum class ExForm : std::uint8_t {
  Exact,     // the whole text
  WithPath,  // the name, a space and a path
  Prefix,    // the text begins with the name; the rest belongs to the command
};

struct ExEntry {
  std::string_view name;
  ExForm form;
  ExKind kind;
};

// In matching order.
std::span<const ExEntry> ex_table();

struct ExCommand {
  ExKind kind;
  // The path of TabEdit, Edit and WriteAs; the text of a substitution from "s/" on; the
  // whole text of a renumbering.
  std::string argument;
  friend bool operator==(const ExCommand&, const ExCommand&) = default;
};

// The command the text names, after trimming; nothing for any other text.
std::optional<ExCommand> parse_ex(std::string_view text);

// Runs substitution, renumbering and noh here and hands back what the editor itself must
// carry out (close, split, save, open, compare, preview); nothing when it is done.
std::optional<ExCommand> run_ex(const editor_app::EditContext& context, std::string_view text);

// Blank as the command line and the prompts read it: space, tab and the line and page controls.
[[nodiscard]] bool is_blank(char c);
// The text without the blanks at either end.
[[nodiscard]] std::string_view trim(std::string_view text);

}  // namespace vim
