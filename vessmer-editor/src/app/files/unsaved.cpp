/*
 * Answers which documents hold unsaved work, for the whole window or for chosen panes, and tidies
 * path lists. The document queries go through is_unsaved, so a change to the dirty rule belongs
 * there.
 */
#include "vessmer-editor/src/app/unsaved.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "vessmer-editor/src/app/files/renames.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/app/panes.hpp"

namespace editor_app {
namespace {

bool saving(const EditorApp& app, DocumentId id) {
  return std::any_of(app.pending_saves.begin(), app.pending_saves.end(),
                     [&](const auto& entry) { return entry.second.document == id; });
}

// An id with no document behind it counts as having nothing unsaved, so retain_unsaved drops it.
bool unsaved_in_map(const EditorApp& app, DocumentId id) {
  const auto found = app.documents.find(id);
  return found != app.documents.end() && is_unsaved(found->second);
}

}  // namespace

// The window's one dirty rule; the vanished-file mark is the flag that counts whatever the
// revisions say.
bool is_unsaved(const EditorDocument& document) {
  return document.is_dirty();
}

bool tab_has_unsaved(const PaneTree& tree, const std::vector<PaneId>& panes, const EditorApp& app) {
  return std::any_of(panes.begin(), panes.end(), [&](PaneId id) {
    // Ids that are not leaves of this tree are skipped.
    const EditorPane* leaf = panel::find_leaf(tree, id);
    return leaf != nullptr && unsaved_in_map(app, leaf->document);
  });
}

void retain_unsaved(std::vector<DocumentId>& ids, const EditorApp& app) {
  std::erase_if(ids, [&](DocumentId id) { return !unsaved_in_map(app, id); });
}

std::vector<std::pair<DocumentId, vessmer_text::Revision>> unsaved_snapshot(const EditorApp& app) {
  std::vector<std::pair<DocumentId, vessmer_text::Revision>> out;
  for (const auto& [id, document] : app.documents) {
    if (!is_unsaved(document)) continue;
    if (!any_tab_shows(app, id) && !saving(app, id)) continue;
    // Relies on an unsaved document having text, since the pointer is used unchecked.
    out.emplace_back(id, document.text()->revision());
  }
  // Ids are unique map keys, so this orders by id and makes snapshots comparable whatever order
  // the map yields.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<DocumentId> unsaved_documents(const EditorApp& app) {
  std::vector<DocumentId> out;
  for (const auto& entry : unsaved_snapshot(app)) out.push_back(entry.first);
  return out;
}

}  // namespace editor_app

namespace recent_files {

void remove_path(std::vector<editor_app::Path>& list, const editor_app::Path& path) {
  std::erase_if(list, [&](const editor_app::Path& p) { return editor_app::paths_equal(p, path); });
}

}  // namespace recent_files

namespace paths {

// Inserting a key succeeds the first time and fails for a repeat, which is then erased: a, b, a
// becomes a, b. The set is captured by reference so that copies of the predicate share it.
void dedup_keep_first(std::vector<editor_app::Path>& list) {
  // Names never hold "/", so each component followed by "/" spells the components back
  // without ambiguity: equal keys are equal paths.
  std::unordered_set<std::string> seen;
  std::erase_if(list, [&](const editor_app::Path& p) {
    std::string key;
    for (const auto part : editor_app::path_components(p.native())) {
      // Without the separator, the components "ab", "c" and "a", "bc" would both give "abc"; with
      // it they give "ab/c/" and "a/bc/".
      key.append(part);
      key.push_back('/');
    }
    return !seen.insert(std::move(key)).second;
  });
}

}  // namespace paths
