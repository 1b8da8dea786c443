/*
 * Carries out messages aimed at a pane's text: reverting a hunk, folding, pasting, find and
 * replace, and the syntax choice. Messages that name a pane first make it the focused one, since
 * the helpers called afterwards take only the app and work on the focus. The others act on
 * whatever is focused already. Where the caret may have moved, follow_caret runs last.
 */
#include "vessmer-editor/src/app/pointer/find.hpp"

#include <algorithm>
#include <string>

#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/jumps.hpp"
#include "vessmer-editor/src/app/menu/revert.hpp"
#include "vessmer-editor/src/fold/fold_map.hpp"
#include "vessmer-editor/src/fold/panes.hpp"
#include "vessmer-editor/src/search/find_bar.hpp"

namespace editor_app {
namespace {

using vessmer_text::CharOffset;
using vessmer_text::TextDocument;

// The caret moves to `target` (clamped); the anchor follows it outside the Visual modes.
void move_caret(EditorPane& pane, const TextDocument& text, CharOffset target) {
  const CharOffset length{text.len_chars()};
  const CharOffset caret = std::min(target, length);
  // Modes above kModeSearch keep their anchor, so moving the caret from 10 to 20 with the anchor
  // at 5 selects 5 to 20. In the other modes the anchor lands on 20 too and the selection is
  // empty.
  const CharOffset anchor = pane.mode > kModeSearch ? std::min(pane.anchor(), length) : caret;
  // Both ends are clamped to the text's length before this, which is why the result is used
  // without a test.
  pane.selection = *text.check_range(anchor, caret);
}

// Makes the leaf with this id the active tab's focused pane.
EditorPane* focus_pane(EditorApp& app, PaneId id) {
  if (active_host_tab(app)) return nullptr;
  auto& tab = app.tabs.active_tab_mut();
  PaneTree* tree = tab.content.tree();
  EditorPane* pane = tree == nullptr ? nullptr : panel::find_leaf(*tree, id);
  // The focus changes only when the leaf exists in the active tab, so an id from a closed pane or
  // another tab changes nothing.
  if (pane != nullptr) tab.content.focused = id;
  return pane;
}

}  // namespace

}  // namespace editor_app

namespace editor_app::arms {

Task handle(EditorApp& app, message::RevertHunkAt& x) {
  EditorPane* pane = focus_pane(app, x.pane);
  if (pane == nullptr) return Task::none();
  const TextDocument* text = app.documents.at(pane->document).text();
  if (text == nullptr) return Task::none();
  // The caret goes to the start of the marked line before the revert, because revert_change is
  // given no line of its own.
  if (x.line < text->len_lines())
    move_caret(*pane, *text, text->line_range(static_cast<std::size_t>(x.line)).start);
  hunk::revert_change(app);
  follow_caret(app);
  return Task::none();
}

Task handle(EditorApp& app, message::ToggleFoldAt& x) {
  EditorPane* pane = focus_pane(app, x.pane);
  if (pane == nullptr) return Task::none();
  const TextDocument* text = app.documents.at(pane->document).text();
  if (text == nullptr) return Task::none();
  // Folds are brought up to date with the text and indent width before the toggle, so that x.line
  // is looked up among current folds.
  editor_fold::refresh_pane_folds(*pane, *text, app.indent_width);
  editor_fold::toggle_at_line(pane->folds, *text, x.line);
  return Task::none();
}

Task handle(EditorApp& app, message::FoldCommand& x) {
  fold_command(app, x.command);
  return Task::none();
}

Task handle(EditorApp& app, message::PasteText& x) {
  if (!x.text) return Task::none();
  // The text is moved out of the message, and the paste's task is kept so that it can be returned
  // after the caret is followed.
  Task task = paste_text(app, std::move(*x.text));
  follow_caret(app);
  return task;
}

Task handle(EditorApp& app, message::FindStep& x) {
  step_match(app, x.forward);
  return Task::none();
}

Task handle(EditorApp& app, message::ReplaceOne&) {
  replace_current_match(app);
  return Task::none();
}

Task handle(EditorApp& app, message::ReplaceAll&) {
  replace_all_matches(app);
  return Task::none();
}

Task handle(EditorApp& app, message::ToggleFindOption& x) {
  toggle_find_option(app, x.option);
  return Task::none();
}

Task handle(EditorApp& app, message::CloseFind&) {
  close_find(app);
  return Task::none();
}

Task handle(EditorApp& app, message::ClearSearchHighlight&) {
  // The bar and its query stay: the next step paints the matches again.
  app.highlight_document.reset();
  return Task::none();
}

Task handle(EditorApp& app, message::SetSyntax& x) {
  focused_document_mut(app).syntax_choice = std::move(x.choice);
  return Task::none();
}

}  // namespace editor_app::arms
