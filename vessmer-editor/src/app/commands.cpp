/*
 * Runs the commands that menu, keys and messages share. run_menu_command maps a command id to an
 * action, after dropping those that may not run in a host tab or on a leased document, and sends
 * pane work on to run_pane_command. Undo, redo and paste change the focused document's text and
 * then set the pane's selection anew, since the old offsets may no longer fit the text. New tabs
 * are built by push_blank_tab, which returns the pane id so that a start page can be recorded in
 * start_panes.
 */
#include "vessmer-editor/src/app/commands.hpp"

#include <algorithm>

#include "platform/src/invariant.hpp"
#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/app/settings.hpp"
#include "vessmer-editor/src/external_write.hpp"

namespace editor_app {
namespace {

using vessmer_text::CharOffset;

vessmer_text::TextDocument empty_text() {
  auto text = vessmer_text::TextDocument::create("");
  ZQM_INVARIANT(text.has_value(), "an empty text is a valid document");
  return std::move(*text);
}

PaneId push_blank_tab(EditorApp& app, std::string title) {
  const DocumentId document = add_text_document(app, empty_text(), std::nullopt);
  EditorPane pane = new_pane_leaf(app, document, 0, 0, 40, std::nullopt);
  // Copied before the pane is moved into the tree; the tab needs it as its focused pane and the
  // caller gets it back.
  const PaneId id = pane.id;
  app.tabs.push(EditorTab{PaneTree::leaf(std::move(pane)), std::move(title), id, true});
  recompute_rows(app);
  return id;
}

bool editable_focus(EditorApp& app) {
  const EditorDocument& document = focused_document(app);
  return !document.is_bytes() && !document.read_only;
}

Task undo_or_redo(EditorApp& app, bool undo) {
  if (!editable_focus(app)) return Task::none();
  EditorPane& pane = focused_leaf_mut(app);
  auto& text = *focused_document_mut(app).text();
  // Edits still pending are committed before the history is stepped through.
  text.commit_pending();
  const auto changed = undo ? text.undo() : text.redo();
  if (!changed) return Task::none();
  // The caret the step returns comes with the Vim engine; until then it is re-clamped.
  const CharOffset caret{std::min(pane.caret().value, text.len_chars())};
  // The caret was cut to the text's length, so the range is valid and can be dereferenced
  // unchecked. A caret at 120 in a text that undo shortened to 80 characters lands at 80.
  pane.selection = *text.check_range(caret, caret);
  scroll_caret_into_view(app);
  return Task::none();
}

}  // namespace

void open_blank_tab(EditorApp& app) {
  push_blank_tab(app, "");
}

void new_untitled_tab(EditorApp& app) {
  const PaneId pane = push_blank_tab(app, kStartPage);
  app.start_panes.insert(pane);
}

Task run_pane_command(EditorApp& app, std::uint8_t kind, bool flag) {
  auto& tab = app.tabs.active_tab_mut();
  // Must come before the tree is dereferenced below, and leaves closing as the one pane command
  // for a host tab.
  if (active_host_tab(app)) {
    if (kind == 0) return request_close(app, close_target::Tab{tab.id});
    return Task::none();
  }
  PaneTree& tree = *tab.content.tree();
  switch (kind) {
    case 0:
      return request_close(app, close_target::Pane{tab.content.focused});
    case 2: {
      // The copy shows the same document under an id of its own. Its diff link is dropped because
      // the partner pane points back at the original, not at the copy.
      EditorPane copy = focused_leaf(app);
      copy.id = app.next_pane_id++;
      copy.mode = kModeNormal;
      copy.diff.reset();
      std::optional<EditorPane> slot = std::move(copy);
      split_leaf(tree, tab.content.focused, flag ? panel::Axis::LeftRight : panel::Axis::TopBottom,
                 slot);
      recompute_rows(app);
      return Task::none();
    }
    case 3: {
      std::vector<PaneId> ids;
      panel::collect_leaf_ids(tree, ids);
      const auto at = std::find(ids.begin(), ids.end(), tab.content.focused);
      if (at == ids.end()) return Task::none();
      const auto i = static_cast<std::size_t>(at - ids.begin());
      // Adding the size before subtracting keeps the unsigned index from wrapping below zero: with
      // three panes and i = 0, stepping back gives (0 + 3 - 1) % 3 = 2.
      tab.content.focused = ids[flag ? (i + 1) % ids.size() : (i + ids.size() - 1) % ids.size()];
      return Task::none();
    }
    default:
      // Save As, git diff cycling, change steps, reverting and the find bar come with their
      // own modules.
      return Task::none();
  }
}

Task run_menu_command(EditorApp& app, std::uint8_t command) {
  const bool gated = active_host_tab(app).has_value() || focused_document_leased(app);
  // Ids that may run while a host tab is active or the focused document is leased. Closing (6) and
  // font size (59 to 61) pass; undo (25) and splitting (43) do not. A new command that edits text
  // or needs a pane must stay out of these ranges.
  const bool runs_gated = command <= 2 || (command >= 6 && command <= 24) ||
                          (command >= 59 && command <= 73) || command == 75;
  if (gated && !runs_gated) return Task::none();
  switch (command) {
    case 1:
      open_blank_tab(app);
      return Task::none();
    case 6:
      return run_pane_command(app, 0, false);
    case 25:
      return undo_or_redo(app, true);
    case 26:
      return undo_or_redo(app, false);
    case 43:
      return run_pane_command(app, 2, true);
    case 44:
      return run_pane_command(app, 2, false);
    case 45:
      return run_pane_command(app, 3, true);
    case 59:
      set_font_size(app, app.font_size + 1);
      return Task::none();
    case 60:
      set_font_size(app, app.font_size - 1);
      return Task::none();
    case 61:
      set_font_size(app, 15);
      return Task::none();
    case 62:
      open_settings(app);
      return Task::none();
    case 63:
      app.help_open = true;
      return Task::none();
    case 66:
      return update(app, message::CloseTab{app.tabs.active});
    case 67:
      app.tabs.cycle(1);
      return Task::none();
    case 68:
      app.tabs.cycle(-1);
      return Task::none();
    default:
      // The File, Edit, Find, workspace, comparison, fold and group commands come with the
      // menu module.
      return Task::none();
  }
}

Task paste_text(EditorApp& app, std::string text) {
  if (focused_document(app).is_bytes()) {
    byte_view_refusal(app.status);
    return Task::none();
  }
  const auto allowed = text_input_allowed(std::move(text), app);
  if (!allowed) return Task::none();
  // Carriage returns never reach a document's text.
  std::string clean;
  // A carriage return before a line feed is dropped and the line feed copied on the next turn; a
  // lone one becomes a line feed. "a\r\nb\rc" turns into "a\nb\nc".
  for (std::size_t i = 0; i < allowed->size(); ++i) {
    const char c = (*allowed)[i];
    if (c != '\r') {
      clean.push_back(c);
    } else if (i + 1 >= allowed->size() || (*allowed)[i + 1] != '\n') {
      clean.push_back('\n');
    }
  }
  EditorPane& pane = focused_leaf_mut(app);
  auto& document = *focused_document_mut(app).text();
  const auto range = document.resolve(pane.selection);
  CharOffset start = std::min(pane.caret(), CharOffset{document.len_chars()});
  CharOffset end = start;
  // A selection may run backwards, so its ends are put in order. If it does not resolve, the text
  // goes in at the clamped caret and replaces nothing.
  if (range) {
    start = std::min(range->start, range->end);
    end = std::max(range->start, range->end);
  }
  // On a failed replace the selection and the tab's nailed flag stay as they were.
  if (!document.replace(start, end, clean)) return Task::none();
  const CharOffset caret =
      start + static_cast<std::size_t>(std::count_if(clean.begin(), clean.end(), [](char c) {
        // Offsets count characters, not bytes, so UTF-8 continuation bytes (10xxxxxx) are skipped.
        // "é\n" is three bytes but moves the caret by two.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      }));
  pane.selection = *document.check_range(caret, caret);
  app.tabs.active_tab_mut().content.nailed = true;  // an edit keeps a preview tab
  scroll_caret_into_view(app);
  return Task::none();
}

}  // namespace editor_app
