/*
 * Carries a rename on disk over to the open documents and the recent files. renamed_path works out
 * the new place of one path, and path_renamed applies it to everything at or below the old one, so
 * a renamed folder moves all open files inside it. Once all paths are updated, reads are queued to
 * learn each moved document's canonical path and disk stamp again.
 */
#include "vessmer-editor/src/app/files/renames.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/app/unsaved.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"

namespace editor_app {
namespace {

struct MovedDocument {
  DocumentId id = 0;
  Path path;
};

// Pairs a moved document's former second path with its new path, for recent files that were listed
// under that second path.
struct CanonicalMove {
  Path old_second;
  Path path;
};

void queue_follow_up_reads(EditorApp& app, const MovedDocument& moved) {
  const auto [generation, root] = read_target(app, moved.path);
  const auto wire = wire_path::from_path(moved.path.native());
  request_read(app, generation, root,
               fs_agent::RequestBody::for_path(fs_agent::HelperRequestKind::Canonicalize, wire),
               read_purpose::CanonicalizeDocument{moved.id}, false);
  request_read(app, generation, root,
               fs_agent::RequestBody::for_path(fs_agent::HelperRequestKind::Metadata, wire),
               read_purpose::StampDocument{moved.id}, false);
}

}  // namespace

// The same reading as the pane tree's path comparison, so that what moves and what compares
// equal agree.
std::optional<Path> renamed_path(const Path& path, const Path& from, const Path& to) {
  // Whole components are compared, not characters. With from "/a/b" and to "/x", "/a/b/c.txt"
  // becomes "/x/c.txt", while "/a/bc" is left alone. A path equal to `from` becomes `to` itself.
  const auto base = path_components(from.native());
  // An empty path would be a prefix of every relative path; it names nothing to move.
  if (base.empty() || path_components(to.native()).empty()) return std::nullopt;
  const auto parts = path_components(path.native());
  if (parts.size() < base.size() || !std::equal(base.begin(), base.end(), parts.begin())) {
    return std::nullopt;
  }
  Path moved = to;
  for (auto it = parts.begin() + static_cast<std::ptrdiff_t>(base.size()); it != parts.end();
       ++it) {
    moved /= Path(std::string(*it));
  }
  return moved;
}

void path_renamed(EditorApp& app, const Path& from, const Path& to) {
  // Ascending ids, so that the queued reads and the first-match rule of the canonical moves
  // do not depend on the hash map's order.
  std::vector<DocumentId> ids;
  ids.reserve(app.documents.size());
  for (const auto& [id, document] : app.documents) {
    if (document.path) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());

  std::vector<MovedDocument> moved;
  std::vector<CanonicalMove> canonical_moves;
  for (const DocumentId id : ids) {
    EditorDocument& document = app.documents.at(id);
    auto target = renamed_path(*document.path, from, to);
    if (!target) continue;
    // The second path described the old place, so it is cleared here; the Canonicalize read queued
    // at the end asks for the new one.
    if (auto second = std::exchange(document.second_path, std::nullopt)) {
      canonical_moves.push_back(CanonicalMove{std::move(*second), *target});
    }
    set_document_path(document, *target, app);
    // Both flags spoke of the file at its old path, so they start afresh with the new one.
    document.changed_on_disk = false;
    document.missing_on_disk = false;
    moved.push_back(MovedDocument{id, std::move(*target)});
  }

  for (Path& recent : app.recent_files) {
    if (auto target = renamed_path(recent, from, to)) {
      recent = std::move(*target);
      continue;
    }
    // A recent entry outside `from` may still name a moved file through its old second path. The
    // first match wins, which means the lowest document id.
    const auto move =
        std::find_if(canonical_moves.begin(), canonical_moves.end(),
                     [&](const CanonicalMove& m) { return paths_equal(recent, m.old_second); });
    if (move != canonical_moves.end()) recent = move->path;
  }
  // A file listed under both of its names now appears twice with one path, and only the earlier
  // entry is kept.
  paths::dedup_keep_first(app.recent_files);

  for (const MovedDocument& m : moved) queue_follow_up_reads(app, m);
}

}  // namespace editor_app
