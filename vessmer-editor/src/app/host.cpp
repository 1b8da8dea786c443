/*
 * Answers a host's questions about the window and applies the few changes it may ask for, working
 * directly on EditorApp. The questions read state and change nothing; a host tab in front is
 * tested first where the answer depends on the focused document. The setters ignore an id they
 * don't know, and closing files returns the panes' tasks as one batch.
 */
#include "vessmer-editor/src/app/host.hpp"

#include <algorithm>
#include <array>

#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/app/panes.hpp"

namespace editor_app {

bool has_modal_state(const EditorApp& app) {
  // The focused document counts just when no host tab is in front, so a changed file behind a host
  // tab does not make the window modal.
  if (!active_host_tab(app) && focused_document(app).changed_on_disk) return true;
  if (app.pending_close || app.settings_open || app.help_open || app.legal_dialog ||
      app.reference_picker || app.repository_picker || app.colour_picker || app.rename ||
      app.workspace_rename || std::holds_alternative<menu::Open>(app.menu))
    return true;
  // An open but still empty command line counts too: the test is for presence, not for text.
  return app.host_command_line.has_value();
}

bool is_blank(const EditorApp& app) {
  if (active_host_tab(app)) return false;
  const auto& tab = app.tabs.active_tab();
  const PaneTree* tree = tab.content.tree();
  const auto* leaf = tree ? std::get_if<panel::Leaf<EditorPane>>(&tree->node) : nullptr;
  // A split pane tree is no leaf, so a tab with two empty panes is not blank.
  if (leaf == nullptr) return false;
  // With several tabs open, the pane must also be listed in start_panes.
  if (app.tabs.tabs.size() != 1 && !app.start_panes.contains(leaf->pane.id)) return false;
  const auto found = app.documents.find(leaf->pane.document);
  if (found == app.documents.end()) return false;
  const EditorDocument& document = found->second;
  const auto* text = document.text();
  return !document.path && text != nullptr && text->len_chars() == 0 && !document.is_dirty();
}

bool has_pending_reads(const EditorApp& app) {
  if (!app.pending_reads.empty() || !app.pending_saves.empty()) return true;
  return app.workspace && !app.workspace->loading_levels.empty();
}

bool has_pending_shown_reads(const EditorApp& app) {
  if (app.workspace && !app.workspace->loading_levels.empty()) return true;
  return std::ranges::any_of(app.pending_reads, [](const auto& entry) {
    const ReadPurpose& purpose = entry.second.purpose;
    // A purpose missing from this list counts as shown, so a new kind of background check has to
    // be added here. Saves in flight are not looked at, unlike in has_pending_reads.
    return !std::holds_alternative<read_purpose::CheckDocument>(purpose) &&
           !std::holds_alternative<read_purpose::StampDocument>(purpose) &&
           !std::holds_alternative<read_purpose::CanonicalizeDocument>(purpose);
  });
}

std::optional<std::string> set_machine(EditorApp& app, std::string_view id) {
  // The machine profiles of the language services; their ids are fixed.
  static constexpr std::array<std::string_view, 3> kMachines{"c64", "mega65", "amiga"};
  for (std::string_view known : kMachines) {
    if (known == id) {
      app.machine = std::string(known);
      return app.machine;
    }
  }
  return std::nullopt;
}

void set_preferred_language(EditorApp& app, std::string_view id) {
  const vessmer_text::Language* wanted = nullptr;
  // An empty id leaves `wanted` null, which clears the preference.
  if (!id.empty()) {
    wanted = vessmer_text::lang::by_id(id);
    if (wanted == nullptr) return;
  }
  if (wanted == app.preferred_language) return;
  // Stored before the loop, because detect_language is handed `app` along with the document.
  app.preferred_language = wanted;
  for (auto& [docid, document] : app.documents) {
    document.language = detect_language(document.path, document, app);
  }
}

Task close_unedited_files_under(EditorApp& app, const Path& path) {
  // Panes are collected by id first and closed afterwards, since close_pane may change the tabs
  // and trees being walked here.
  std::vector<PaneId> closing;
  for (const auto& tab : app.tabs.tabs) {
    const PaneTree* tree = tab.content.tree();
    if (tree == nullptr) continue;
    for (PaneId pane : panel::leaf_ids(*tree)) {
      if (panel::pane_shows_unedited_file_under(*tree, app.documents, path, pane)) {
        closing.push_back(pane);
      }
    }
  }
  std::vector<Task> tasks;
  for (PaneId pane : closing) tasks.push_back(close_pane(app, close_target::Pane{pane}));
  return Task::batch(std::move(tasks));
}

}  // namespace editor_app

namespace editor_host {

void new_untitled_tab(editor_app::EditorApp& app) {
  editor_app::new_untitled_tab(app);
}

}  // namespace editor_host
