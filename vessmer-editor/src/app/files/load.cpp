/*
 * Turns loaded content into open documents, asks the disk about documents already open, and keeps
 * the list of recent files. A record from a load becomes an EditorDocument in
 * make_document_record, and fill_loaded_document stores it under an id that panes may already
 * hold, then resets those panes. The rechecks only queue Metadata reads; what comes back is
 * handled under the CheckDocument purpose. Files are matched with paths_equal, so two paths it
 * takes as equal count as one file here.
 */
#include "vessmer-editor/src/app/load.hpp"

#include <algorithm>
#include <unordered_set>

#include "platform/src/invariant.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"

namespace editor_app {

namespace {
constexpr std::size_t kRecentFiles = 10;
}  // namespace

// CRLF and a lone CR both become one LF, so "a\r\nb\rc" is stored as "a\nb\nc". Text without a CR
// is passed on without a copy.
vessmer_text::TextDocument document_from_text(std::string_view text) {
  std::string normalised;
  if (text.find('\r') != std::string_view::npos) {
    normalised.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\r') {
        normalised.push_back(text[i]);
      } else if (i + 1 < text.size() && text[i + 1] == '\n') {
        continue;  // the LF that follows ends the line
      } else {
        normalised.push_back('\n');
      }
    }
    // The view now points into the local buffer, so that buffer has to live until the document has
    // been created from it.
    text = normalised;
  }
  auto document = vessmer_text::TextDocument::create(text);
  ZQM_INVARIANT(document.has_value(),
                "line endings were normalised, the only thing TextDocument refuses");
  return std::move(*document);
}

std::pair<DocumentId, vessmer_text::CheckedRange> make_page_document(EditorApp& app,
                                                                     std::string name,
                                                                     std::string_view markdown) {
  EditorDocument document = document_with(document_from_text(markdown));
  document.saved_revision = document.text()->revision();
  document.page_name = std::move(name);
  document.read_only = true;
  // The selection is taken before the document is moved into the map on the next line.
  const auto selection = start_selection(document);
  return {insert_document(app, std::move(document)), selection};
}

DocumentRecord empty_record(std::optional<Path> path) {
  return DocumentRecord{document_from_text(""), std::move(path), std::nullopt, load_state::Loaded{},
                        std::nullopt};
}

// The path and the content have to be in place before the language is detected, since detection
// reads both. Only a text document in the Loaded state can be edited; bytes and every other load
// state are read-only.
EditorDocument make_document_record(const EditorApp& app, DocumentRecord record) {
  EditorDocument document = document_with(std::move(record.content));
  document.path = std::move(record.path);
  document.second_path = std::move(record.second_path);
  document.load_state = std::move(record.load_state);
  document.disk_stamp = record.disk_stamp;
  if (const auto* text = document.text()) document.saved_revision = text->revision();
  document.read_only =
      document.is_bytes() || !std::holds_alternative<load_state::Loaded>(document.load_state);
  // Detection looks at the name and the first 200 lines.
  document.language = detect_language(document.path, document, app);
  return document;
}

void fill_loaded_document(EditorApp& app, DocumentId id, DocumentRecord record) {
  EditorDocument document = make_document_record(app, std::move(record));
  const vessmer_text::CheckedRange start = start_selection(document);
  // The id stays the same, so panes that refer to it need no new link. Their old carets and scroll
  // positions belong to the replaced text, which is why each such pane is rebuilt below with a
  // selection checked against the new document.
  app.documents.insert_or_assign(id, std::move(document));
  for (auto& tab : app.tabs.tabs) {
    PaneTree* tree = tab.content.tree();
    if (tree == nullptr) continue;
    for_each_leaf(*tree, [&](EditorPane& pane) {
      if (pane.document != id) return;
      // A fresh pane record clears every transient state (Vim keys, Visual, counts).
      EditorPane fresh;
      fresh.id = pane.id;
      fresh.document = id;
      fresh.selection = start;
      fresh.visible_rows = pane.visible_rows;
      fresh.diff = pane.diff;
      pane = std::move(fresh);
    });
  }
}

void reload_documents(EditorApp& app) {
  std::vector<DocumentId> ids;
  for (const auto& entry : app.documents) ids.push_back(entry.first);
  // The map has no useful order; sorting makes the reads go out by ascending id.
  std::sort(ids.begin(), ids.end());
  recheck_documents(app, ids);
}

// Ids that are repeated or no longer open are passed over, and so are documents that are leased,
// shown in no tab, not fully loaded or without a path. None of these is an error.
void recheck_documents(EditorApp& app, const std::vector<DocumentId>& ids) {
  std::unordered_set<DocumentId> seen;
  for (DocumentId id : ids) {
    if (!seen.insert(id).second) continue;
    const auto found = app.documents.find(id);
    if (found == app.documents.end()) continue;
    const EditorDocument& document = found->second;
    if (external_write::is_document_leased(app, id) || !any_tab_shows(app, id)) continue;
    if (!std::holds_alternative<load_state::Loaded>(document.load_state) || !document.path)
      continue;
    const Path path = *document.path;
    const auto [generation, root] = read_target(app, path);
    auto body = fs_agent::RequestBody::for_path(fs_agent::HelperRequestKind::Metadata,
                                                wire_path::from_path(path.native()));
    request_read(app, generation, root, std::move(body), read_purpose::CheckDocument{id}, false);
  }
}

// When several documents hold the path, the lowest id wins, so the answer does not depend on map
// order. `skip` leaves out the document the caller is asking on behalf of.
std::optional<DocumentId> document_holding(const EditorApp& app, const Path& path,
                                           std::optional<DocumentId> skip) {
  std::optional<DocumentId> best;
  for (const auto& [id, document] : app.documents) {
    if (skip && id == *skip) continue;
    if (!document.path || !paths_equal(*document.path, path)) continue;
    if (!best || id < *best) best = id;
  }
  return best;
}

// Only the one document that document_holding picks is looked for. If no tab has a pane on it, the
// answer is false and the focus stays where it was.
bool focus_path_elsewhere(EditorApp& app, const Path& path, std::optional<DocumentId> skip) {
  const auto holder = document_holding(app, path, skip);
  if (!holder) return false;
  for (const auto& tab : app.tabs.tabs) {
    const PaneTree* tree = tab.content.tree();
    if (tree == nullptr) continue;
    std::optional<PaneId> found;
    for_each_leaf(*tree, [&](const EditorPane& pane) {
      if (!found && pane.document == *holder) found = pane.id;
    });
    if (found) return focus_pane(app, *found);
  }
  return false;
}

void remember_recent_file(EditorApp& app, Path path) {
  // An equal entry is removed first, so reopening a file moves it to the front. With ten other
  // files listed, the insert makes eleven and the resize drops the oldest.
  std::erase_if(app.recent_files, [&](const Path& p) { return paths_equal(p, path); });
  app.recent_files.insert(app.recent_files.begin(), std::move(path));
  if (app.recent_files.size() > kRecentFiles) app.recent_files.resize(kRecentFiles);
}

// The first of several equal paths keeps its place, so the most recent use decides the order: a,
// b, a becomes a, b.
void dedupe_recent_files(EditorApp& app) {
  std::vector<Path> kept;
  for (auto& path : app.recent_files) {
    const bool seen =
        std::any_of(kept.begin(), kept.end(), [&](const Path& k) { return paths_equal(k, path); });
    if (!seen) kept.push_back(std::move(path));
  }
  app.recent_files = std::move(kept);
}

}  // namespace editor_app
