// The find bar's commands over the editor state: opening and closing it, refreshing its
// match list, stepping through the matches, replacing one or all of them, its option
// toggles, its status text and the keys typed while it has the keyboard.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolkit/src/keyboard.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/search/query.hpp"

namespace editor_search {

std::string match_status_text(const editor_app::FindBar& bar);

void find_bar_key(editor_app::EditorApp& editor, const toolkit::Key& key,
                  const std::optional<std::string>& text, toolkit::Modifiers modifiers);

}  // namespace editor_search

namespace editor_app {

void open_find_bar(EditorApp& app, bool with_replace);
void refresh_find_matches(EditorApp& app);
void find_step(EditorApp& app, bool forward);
// The bar's matches with their replacements, in document positions; empty when the pattern
// fails.
std::vector<editor_search::FindMatch> find_matches_in_range(EditorApp& app);
void replace_all(EditorApp& app);
void replace_current_match(EditorApp& app);
void close_find_bar(EditorApp& app);
// 1 whole word, 2 in selection, 3 regular expression, anything else case sensitivity.
void toggle_find_option(EditorApp& app, int option);

// The same operations under the names the find bar's messages use.
inline void open_find(EditorApp& app, bool with_replace) {
  open_find_bar(app, with_replace);
}
inline void refresh_matches(EditorApp& app) {
  refresh_find_matches(app);
}
inline void step_match(EditorApp& app, bool forward) {
  find_step(app, forward);
}
inline std::vector<editor_search::FindMatch> collect_replacements(EditorApp& app) {
  return find_matches_in_range(app);
}
inline void replace_all_matches(EditorApp& app) {
  replace_all(app);
}
inline void close_find(EditorApp& app) {
  close_find_bar(app);
}

}  // namespace editor_app
