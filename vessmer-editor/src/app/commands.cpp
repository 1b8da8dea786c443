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
  const PaneId id = pane.id;
  app.tabs.push(EditorTab{PaneTree::leaf(std::move(pane)), std::move(title), id, true});
  recompute_rows(app);
  return id;
}

// Documents that no pane shows and no save holds leave the map.
void drop_unshown_documents(EditorApp& app) {
  std::erase_if(app.documents, [&](const auto& entry) {
    const bool saving =
        std::any_of(app.pending_saves.begin(), app.pending_saves.end(),
                    [&](const auto& s) { return s.second.document == entry.first; });
    return !saving && !any_tab_shows(app, entry.first);
  });
  std::erase_if(app.start_panes, [&](PaneId p) { return !any_tab_has_pane(app, p); });
  std::erase_if(app.rendered_panes, [&](PaneId p) { return !any_tab_has_pane(app, p); });
  std::erase_if(app.preview_offsets,
                [&](const auto& e) { return !any_tab_has_pane(app, e.first); });
}

// A user's close of a host tab goes to the host.
bool request_host_tab_close(EditorApp& app, const CloseTarget& target) {
  const auto* tab = std::get_if<close_target::Tab>(&target);
  if (tab == nullptr) return false;
  const auto found = app.host_tabs.find(tab->id);
  if (found == app.host_tabs.end()) return false;
  app.host_request = host_request::CloseHostTab{found->second};
  return true;
}

bool shows_unsaved_work(const EditorApp& app, const PaneTree& tree, std::optional<PaneId> only) {
  bool dirty = false;
  for_each_leaf(tree, [&](const EditorPane& pane) {
    if (only && pane.id != *only) return;
    const auto found = app.documents.find(pane.document);
    dirty = dirty || (found != app.documents.end() && found->second.is_dirty());
  });
  return dirty;
}

bool editable_focus(EditorApp& app) {
  const EditorDocument& document = focused_document(app);
  return !document.is_bytes() && !document.read_only;
}

Task undo_or_redo(EditorApp& app, bool undo) {
  if (!editable_focus(app)) return Task::none();
  EditorPane& pane = focused_leaf_mut(app);
  auto& text = *focused_document_mut(app).text();
  text.commit_pending();
  const auto changed = undo ? text.undo() : text.redo();
  if (!changed) return Task::none();
  // The caret the step returns comes with the Vim engine; until then it is re-clamped.
  const CharOffset caret{std::min(pane.caret().value, text.len_chars())};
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

Task close_tab(EditorApp& app, std::size_t index) {
  if (index >= app.tabs.tabs.size()) return Task::none();
  if (app.embedded && app.tabs.tabs.size() == 1 && is_blank(app)) return Task::none();
  const TabId id = app.tabs.tabs[index].id;
  app.tabs.remove(index);
  app.tab_colours.erase(id);
  app.host_tabs.erase(id);
  drop_unshown_documents(app);
  if (app.tabs.tabs.empty()) {
    new_untitled_tab(app);
    if (!app.embedded) app.host_request = host_request::CloseWindow{};
  }
  return Task::none();
}

Task close_pane(EditorApp& app, CloseTarget target) {
  if (request_host_tab_close(app, target)) return Task::none();
  if (const auto* tab = std::get_if<close_target::Tab>(&target)) {
    if (const auto index = app.tabs.index_of(tab->id)) return close_tab(app, *index);
    return Task::none();
  }
  const PaneId pane = std::get<close_target::Pane>(target).id;
  for (std::size_t i = 0; i < app.tabs.tabs.size(); ++i) {
    auto& tab = app.tabs.tabs[i];
    PaneTree* tree = tab.content.tree();
    if (tree == nullptr) continue;
    const auto outcome = panel::remove_leaf(*tree, pane);
    if (std::holds_alternative<panel::outcome::NotFound>(outcome)) continue;
    if (std::holds_alternative<panel::outcome::OnlyPane>(outcome)) return close_tab(app, i);
    if (tab.content.focused == pane)
      tab.content.focused = std::get<panel::outcome::Removed>(outcome).focus;
    drop_unshown_documents(app);
    return Task::none();
  }
  return Task::none();
}

Task request_close(EditorApp& app, CloseTarget target) {
  // Waiting for a running save comes with the close guards.
  const PaneTree* tree = nullptr;
  std::optional<PaneId> only;
  if (const auto* tab = std::get_if<close_target::Tab>(&target)) {
    if (const auto index = app.tabs.index_of(tab->id)) tree = app.tabs.tabs[*index].content.tree();
  } else {
    only = std::get<close_target::Pane>(target).id;
    for (const auto& tab : app.tabs.tabs) {
      const PaneTree* t = tab.content.tree();
      if (t && panel::find_leaf(*t, *only)) tree = t;
    }
  }
  if (tree != nullptr && shows_unsaved_work(app, *tree, only)) {
    app.pending_close = pending_question::CloseOf{target};
    return Task::none();
  }
  return close_pane(app, target);
}

Task run_pane_command(EditorApp& app, std::uint8_t kind, bool flag) {
  auto& tab = app.tabs.active_tab_mut();
  if (active_host_tab(app)) {
    if (kind == 0) return request_close(app, close_target::Tab{tab.id});
    return Task::none();
  }
  PaneTree& tree = *tab.content.tree();
  switch (kind) {
    case 0:
      return request_close(app, close_target::Pane{tab.content.focused});
    case 2: {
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
  if (range) {
    start = std::min(range->start, range->end);
    end = std::max(range->start, range->end);
  }
  if (!document.replace(start, end, clean)) return Task::none();
  const CharOffset caret =
      start + static_cast<std::size_t>(std::count_if(clean.begin(), clean.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      }));
  pane.selection = *document.check_range(caret, caret);
  app.tabs.active_tab_mut().content.nailed = true;  // an edit keeps a preview tab
  scroll_caret_into_view(app);
  return Task::none();
}

Task route_key(EditorApp& app, const toolkit::KeyPressed& key) {
  app.status.reset();
  if (active_host_tab(app)) return Task::none();
  const bool typing = !key.modifiers.control && !key.modifiers.alt && !key.modifiers.logo;
  if (typing && focused_document(app).is_bytes() && key_text(key.text, key.key)) {
    byte_view_refusal(app.status);
  }
  // The keymaps (standard and Vim) come with the key-routing module.
  return Task::none();
}

}  // namespace editor_app
