// The editor's side of a host's own file operations: per-path leases that the host sets and
// clears, the checks that refuse work under a lease, the answers held back while a lease
// covers their path or document, and the notice that the host has written a file.
#pragma once

#include <filesystem>
#include <set>
#include <vector>

#include "vessmer-editor/src/app/app.hpp"

namespace external_write {

inline constexpr const char* kLeasedText =
    "File Manager is changing this path; try again when the transfer finishes";

// Replaces the whole lease list; the same list again changes nothing.
void set_leases(editor_app::EditorApp& app, std::vector<std::filesystem::path> leases);
// Reads queued by it go out through the outbox.
editor_app::Task notify_written(editor_app::EditorApp& app, const std::filesystem::path& written);

bool path_is_leased(const editor_app::EditorApp& app, const std::filesystem::path& path);
bool is_document_leased(const editor_app::EditorApp& app, editor_app::DocumentId document);
// True, with the refusal in the status line, when the path is leased.
bool refusal_for_path(editor_app::EditorApp& app, const std::filesystem::path& path);
// Whether a helper answer must wait for the leases to end: its document, the path it names or
// the file a Read resolved to lies under a lease.
bool answer_blocked_by_lease(const editor_app::EditorApp& app, const editor_app::PendingRead& read,
                             const fs_agent::HelperAnswer& answer);

}  // namespace external_write

namespace editor_app {

struct OpenDocumentPath {
  Path path;
  bool dirty = false;
};
// Every document a tab shows or a pending save names, by its canonical path when known.
std::vector<OpenDocumentPath> open_document_paths(const EditorApp& app);
// Whether `paths` holds exactly the paths `open_document_paths` lists, each once: a copy kept of
// them is then up to date, told without copying a path.
bool open_document_paths_are(const EditorApp& app, const std::set<Path>& paths);

}  // namespace editor_app
