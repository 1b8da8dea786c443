// Tabs that belong to the embedding host: the host draws them and decides when they close.
#include <algorithm>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/commands.hpp"

namespace editor_app {
namespace {

// The index of the first tab with the id, in list order.
std::optional<std::size_t> first_tab_of_key(const EditorApp& app, std::string_view key,
                                            TabId* id = nullptr) {
  // Goes by the order of the host_tabs entries, not by tab position. An entry whose tab has left
  // the list is skipped, so it can't hide an open tab with the same key.
  for (const auto& [tab, entry] : app.host_tabs) {
    if (entry != key) continue;
    if (const auto index = app.tabs.index_of(tab)) {
      if (id != nullptr) *id = tab;
      return index;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> active_host_tab(const EditorApp& app) {
  if (app.tabs.active >= app.tabs.tabs.size()) return std::nullopt;
  const auto found = app.host_tabs.find(app.tabs.tabs[app.tabs.active].id);
  if (found == app.host_tabs.end()) return std::nullopt;
  return found->second;
}

std::optional<std::size_t> host_tab_index(const EditorApp& app, std::string_view key) {
  return first_tab_of_key(app, key);
}

Task open_host_tab(EditorApp& app, std::string key, std::string title) {
  // A key that is already open brings its tab to the front, and the given title is ignored.
  if (const auto index = first_tab_of_key(app, key)) {
    app.tabs.activate(*index);
  } else {
    const TabId id = app.tabs.push(EditorTab{HostLeaf{}, std::move(title), 0, true});
    app.host_tabs.insert_or_assign(id, std::move(key));
  }
  // Cleared on both paths, so that no press, drag, find bar or command line carries over to the
  // tab now in front.
  app.pointer_press.reset();
  app.drag_selecting = false;
  app.find_bar.reset();
  app.host_command_line.reset();
  app.tabs.reveal_pending = true;
  persist_config(app);
  return reveal_active_tab(app);
}

Task close_host_tab(EditorApp& app, std::string_view key) {
  TabId id = 0;
  const auto index = first_tab_of_key(app, key, &id);
  if (!index) return Task::none();
  Task closed = close_tab(app, *index);
  // The entry goes once the tab has really left the list; if close_tab kept it open,
  // active_host_tab still needs the key. The id is used because the index may be stale after the
  // close.
  if (!app.tabs.index_of(id)) app.host_tabs.erase(id);
  persist_config(app);
  return std::move(closed).and_also(reveal_active_tab(app));
}

}  // namespace editor_app
