// The keys that type and edit text directly: every key of a text pane under the standard
// profile, and the typing services (Enter, Backspace, Delete, text with bracket and quote
// pairs) that Vim's Insert mode shares. Each takes the focused pane's edit context and
// places the caret by the caret rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "toolkit/src/keyboard.hpp"
#include "vessmer-editor/src/edit_context.hpp"
#include "vessmer-text/src/positions.hpp"

namespace edit_keys {

enum class PromptKind : std::uint8_t { GoToLine = 1, SetMark = 2, JumpToMark = 3 };

// What a Ctrl shortcut asks of the dispatcher.
namespace outcome {
struct NotHandled {
  friend bool operator==(const NotHandled&, const NotHandled&) = default;
};
struct Handled {
  friend bool operator==(const Handled&, const Handled&) = default;
};
struct WriteClipboard {
  std::string text;
  friend bool operator==(const WriteClipboard&, const WriteClipboard&) = default;
};
// The clipboard's text arrives later at `paste_text`.
struct ReadClipboard {
  friend bool operator==(const ReadClipboard&, const ReadClipboard&) = default;
};
struct OpenPrompt {
  PromptKind kind;
  friend bool operator==(const OpenPrompt&, const OpenPrompt&) = default;
};
// 1 save, 2 split, 3 focus the next or previous pane, 4 cycle the git comparison, 7 open the
// find bar, 8 find next or previous.
struct WindowCommand {
  std::uint8_t command = 0;
  bool flag = false;
  friend bool operator==(const WindowCommand&, const WindowCommand&) = default;
};
}  // namespace outcome
using CommandOutcome =
    std::variant<outcome::NotHandled, outcome::Handled, outcome::WriteClipboard,
                 outcome::ReadClipboard, outcome::OpenPrompt, outcome::WindowCommand>;

bool handle_key(editor_app::EditContext& context, const toolkit::Key& key,
                const std::optional<std::string>& text, toolkit::Modifiers modifiers);
CommandOutcome command_key(editor_app::EditContext& context, const toolkit::Key& key,
                           toolkit::Modifiers modifiers);

void insert_newline(const editor_app::EditContext& context);
bool backspace_pair(const editor_app::EditContext& context);
bool auto_pair(const editor_app::EditContext& context, std::string_view typed);
void insert_text(const editor_app::EditContext& context, std::string_view text);
void delete_forward(const editor_app::EditContext& context);
bool delete_range(const editor_app::EditContext& context, vessmer_text::CharOffset start,
                  vessmer_text::CharOffset end);
void delete_selection(const editor_app::EditContext& context);
std::optional<std::string> copy_text(const editor_app::EditContext& context);
void cut(const editor_app::EditContext& context);
void paste_text(const editor_app::EditContext& context, std::string_view text);
void open_line_here(const editor_app::EditContext& context, bool below);
// Printable text typed into a Visual Block of the standard profile: on every line of the
// block at the block's right edge column, the block moving along.
void type_into_block(const editor_app::EditContext& context, std::string_view text);

// The printable text of a key (its own text, else a character key's character); nothing
// when it holds a control character.
std::optional<std::string> key_text(const toolkit::Key& key,
                                    const std::optional<std::string>& explicit_text);

}  // namespace edit_keys

namespace editor_app {

void select_all(const EditContext& context);
// The caret's line without its line break.
void select_line(const EditContext& context);

}  // namespace editor_app
