/*
 * Applies the tab strip's rename and colour edits to the app state. commit_rename takes the draft
 * out of the app and sends it either to the group or, through the tab's focused pane, to a file
 * rename on disk; set_colour writes a group's slot or the per-tab colour map.
 */
#include "vessmer-editor/src/app/files/strip_edits.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/src/utf8.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/files/rename_file.hpp"
#include "zqm-core/src/unicode.hpp"

namespace editor_app {
namespace {

void rename_tab_file(EditorApp& app, TabId tab, std::string_view name) {
  const auto index = app.tabs.index_of(tab);
  if (!index) return;
  const EditorTab& content = app.tabs.tabs[*index].content;
  const PaneTree* tree = content.tree();
  // A tab without a pane tree, or whose focused pane is not in it, has no file to rename and is
  // left alone.
  const EditorPane* leaf = tree != nullptr ? panel::find_leaf(*tree, content.focused) : nullptr;
  if (leaf == nullptr) return;

  const auto result = editor_io::rename_document_file(app, leaf->document, name);
  if (!result) {
    app.status = editor_io::rename_status(result.error());
    return;
  }
  const auto* moved = std::get_if<editor_io::rename_outcome::Moved>(&*result);
  // Any successful outcome other than Moved leaves the status line as it was.
  if (moved == nullptr) return;
  const auto file_name = moved->path.filename();
  app.status =
      StatusLine{"Renamed to " + (file_name.empty() ? std::string(name)
                                                    : platform::utf8::lossy(file_name.native())),
                 kToneNeutral};
}

// Counts up past taken slots: with 0, 1 and 3 in use it returns 2. It ends because the groups can
// occupy only finitely many slots.
unsigned lowest_free_group_slot(const EditorApp& app) {
  unsigned slot = 0;
  while (std::any_of(app.tabs.groups.begin(), app.tabs.groups.end(),
                     [&](const tabs::TabGroup& g) { return g.color_slot == slot; })) {
    ++slot;
  }
  return slot;
}

}  // namespace

void commit_rename(EditorApp& app) {
  // The exchange closes the field before any early return. The name below is a view, so this local
  // must outlive its uses.
  const auto rename = std::exchange(app.rename, std::nullopt);
  if (!rename) return;
  const std::string_view name = zqm::unicode::trim(rename->draft);
  if (name.empty()) return;
  if (rename->kind != kRenameGroup) {
    rename_tab_file(app, rename->id, name);
    return;
  }
  if (tabs::TabGroup* group = app.tabs.find_group(rename->id)) {
    group->name = std::string(name);
    persist_config(app);
  }
}

bool set_colour(EditorApp& app, std::uint64_t kind, std::uint64_t id,
                std::optional<unsigned> slot) {
  app.colour_picker.reset();
  bool found = false;
  if (kind == kColourGroup) {
    if (app.tabs.find_group(id) != nullptr) {
      // The group's present slot counts as taken during the search: a lone group in slot 0 that is
      // cleared moves to slot 1.
      const unsigned chosen = slot ? *slot : lowest_free_group_slot(app);
      app.tabs.find_group(id)->color_slot = chosen;
      found = true;
    }
  } else if (kind == kColourTab && app.tabs.index_of(id)) {
    if (slot) {
      app.tab_colours.insert_or_assign(id, *slot);
    } else {
      app.tab_colours.erase(id);
    }
    found = true;
  }
  if (found) persist_config(app);
  return found;
}

}  // namespace editor_app
