/*
 * Runs the edit, selection, clipboard and search commands on the focused pane's text. Each command
 * first tests whether the focused document is text, or also writable, and otherwise returns
 * without doing anything. Most then pass an EditContext to the Vim or completion helpers, while
 * the cut and the selections set the pane's range directly. Clipboard work is returned as a task,
 * so a paste reaches the text only through a later message.
 */
#include "vessmer-editor/src/app/menu/menu_edit.hpp"

#include <algorithm>
#include <string>

#include "platform/src/invariant.hpp"
#include "toolkit/src/platform_tasks.hpp"
#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/app/keys/vim_modes.hpp"
#include "vessmer-editor/src/complete/complete.hpp"
#include "vessmer-editor/src/edit_context.hpp"
#include "vessmer-editor/src/vim/basic_numbers.hpp"
#include "vessmer-editor/src/vim/block.hpp"
#include "vessmer-editor/src/vim/caret.hpp"
#include "vessmer-editor/src/vim/motions.hpp"

namespace editor_app {
namespace {

using vessmer_text::CharOffset;

bool text_focus(const EditorApp& app) {
  return !focused_document(app).is_bytes();
}

// Stricter than text_focus: read-only text can still be copied, selected and searched, but not
// changed.
bool editable_focus(const EditorApp& app) {
  const EditorDocument& document = focused_document(app);
  return !document.is_bytes() && !document.read_only;
}

// Call this only with a pane in focus, since an absent context breaks the invariant.
EditContext context_of(EditorApp& app) {
  auto context = edit_context(app, std::nullopt);
  ZQM_INVARIANT(context.has_value(), "focused pane");
  return *context;
}

// The Vim keymap selects in Visual mode; an Insert session ends first, so its column insert is
// in the text before the span is measured.
void enter_visual_to_select(EditorApp& app) {
  if (app.keymap_profile == 1) enter_visual_mode(app);
}

// The checked range is used without a test, so callers must pass offsets that lie within a text
// document.
void select_span(EditorApp& app, CharOffset anchor, CharOffset caret) {
  EditorPane& pane = focused_leaf_mut(app);
  pane.selection = *focused_document(app).text()->check_range(anchor, caret);
  scroll_caret_into_view(app);
}

}  // namespace

void undo_or_redo(EditorApp& app, bool undo) {
  if (!editable_focus(app)) return;
  auto& text = *focused_document_mut(app).text();
  // Pending edits are committed before the history moves, so the step starts from a complete
  // record.
  text.commit_pending();
  const bool changed = (undo ? text.undo() : text.redo()).has_value();
  // The step may have shortened the text, so the caret is clamped before it is scrolled into view.
  vim::clamp_caret(context_of(app), changed);
  if (changed) scroll_caret_into_view(app);
}

Task cut_or_copy(EditorApp& app, bool cut) {
  if (!text_focus(app)) return Task::none();
  EditorDocument& document = focused_document_mut(app);
  if (cut && document.read_only) return Task::none();
  EditorPane& pane = focused_leaf_mut(app);
  auto& text = *document.text();
  const std::size_t length = text.len_chars();
  // Both ends are clamped and then sorted: anchor 8 and caret 3 give start 3 and end 8.
  const CharOffset a{std::min(pane.anchor().value, length)};
  const CharOffset c{std::min(pane.caret().value, length)};
  // An empty selection yields no task, so the clipboard keeps what it had.
  if (a == c) return Task::none();
  const CharOffset start = std::min(a, c);
  const CharOffset end = std::max(a, c);
  // The text is copied out first, because a cut then removes it from the document.
  std::string selected = text.rope().slice({start, end}).to_string();
  if (cut) {
    // If the removal is refused, neither the selection nor the clipboard changes.
    if (!text.replace(start, end, "")) return Task::none();
    pane.selection = *text.check_range(start, start);
    app.tabs.active_tab_mut().content.nailed = true;  // an edit keeps a preview tab
    scroll_caret_into_view(app);
  }
  return toolkit::task::write_clipboard<EditorMessage>(std::move(selected));
}

Task paste_from_clipboard(EditorApp& app) {
  if (!editable_focus(app)) return Task::none();
  // An empty clipboard result is passed on as it is, for the handler of the message to deal with.
  return toolkit::task::read_clipboard().map([](std::optional<std::string> text) {
    return EditorMessage{message::PasteText{std::move(text)}};
  });
}

void indent_selection(EditorApp& app, bool right) {
  if (!editable_focus(app)) return;
  vim::indent_lines(context_of(app), right);
}

void complete_word_backwards(EditorApp& app) {
  if (!text_focus(app)) return;
  EditContext context = context_of(app);
  complete::complete_word(context, complete::CompletionDirection::Previous);
  scroll_caret_into_view(app);
}

void renumber_listing(EditorApp& app) {
  if (!editable_focus(app)) return;
  // The status line changes only when the renumbering returns a result; the caret is clamped
  // either way.
  if (auto result = vim::renumber(focused_document_mut(app), 10, 10))
    app.status = StatusLine{std::move(result->text), result->tone};
  vim::clamp_caret(context_of(app), true);
}

void select_all(EditorApp& app) {
  if (!text_focus(app)) return;
  enter_visual_to_select(app);
  select_span(app, CharOffset{0}, CharOffset{focused_document(app).text()->len_chars()});
}

void select_line(EditorApp& app) {
  if (!text_focus(app)) return;
  enter_visual_to_select(app);
  const auto& text = *focused_document(app).text();
  const std::size_t length = text.len_chars();
  const CharOffset caret{std::min(focused_leaf(app).caret().value, length)};
  const std::size_t line =
      text.offset_to_position(caret).value_or(vessmer_text::TextPosition{}).line;
  // With the text "ab", a break and "cd", a caret at 1 selects 0 to 3, break included. A caret at
  // 4 is on the last line and selects 3 to 5.
  const CharOffset start = text.position_to_offset({line, 0}).value_or(CharOffset{0});
  // The line with its break: up to the start of the next line, or the end of the text.
  const CharOffset end = text.position_to_offset({line + 1, 0}).value_or(CharOffset{length});
  select_span(app, start, end);
}

void search_step(EditorApp& app, bool forward) {
  if (!text_focus(app)) return;
  EditContext context = context_of(app);
  // A count left over from earlier keys is dropped, so it cannot multiply this step.
  context.pane.vim.count.reset();
  const std::string key = forward ? "n" : "N";
  vim::apply_motion(context, toolkit::Key::character(key), key, toolkit::Modifiers{}, false,
                    std::nullopt);
}

}  // namespace editor_app
