/*
 * Renames a document's file on disk and then brings the window into line with it. All checks that
 * need no change come first, then the one rename call, and only after it succeeds do the open
 * documents, the workspace tree and the stored settings follow. An error returned at any step
 * therefore leaves the window's state as it was.
 */
#include "vessmer-editor/src/app/files/rename_file.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "platform/src/files.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/files/renames.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/explorer/reveal.hpp"

namespace editor_io {
namespace {

using editor_app::Path;

std::unexpected<RenameError> refuse(RenameError error) {
  return std::unexpected(std::move(error));
}

// A save can show in two places, the document's own state and the list of pending saves, and
// either one is enough to hold the rename back.
bool save_running(const editor_app::EditorApp& app, editor_app::DocumentId id,
                  const editor_app::EditorDocument& document) {
  if (std::holds_alternative<editor_app::save_state::Running>(document.save_state)) return true;
  return std::any_of(app.pending_saves.begin(), app.pending_saves.end(),
                     [&](const auto& entry) { return entry.second.document == id; });
}

// The folder that holds the file; nothing for a path without one.
std::optional<Path> parent_folder(Path file) {
  if (file.filename().empty()) file = file.parent_path();  // a trailing "/"
  if (file.filename().empty()) return std::nullopt;
  Path parent = file.parent_path();
  if (parent.empty()) return std::nullopt;
  return parent;
}

// Anything at all answers, a dangling link included.
bool something_at(const Path& path) {
  struct stat st {};
  // lstat looks at the link itself rather than its target. Every failure reads as "nothing there",
  // not just a missing name, so the no-replace rename below has the last word.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::expected<RenameOutcome, RenameError> rename_document_file(editor_app::EditorApp& app,
                                                               editor_app::DocumentId id,
                                                               std::string_view name) {
  const auto found = app.documents.find(id);
  if (found == app.documents.end() || found->second.snapshot || !found->second.path) {
    return refuse(rename_error::NoFileToRename{});
  }
  const editor_app::EditorDocument& document = found->second;
  if (external_write::is_document_leased(app, id)) {
    return refuse(rename_error::RenameFailed{external_write::kLeasedText});
  }
  // The writer renames its temporary file over the old name when it finishes; moving the
  // file now would bring the old name back beside the new one.
  if (save_running(app, id, document)) {
    return refuse(rename_error::RenameFailed{refusal_message(DocumentRefusal::SaveRunning)});
  }
  if (name.find('/') != std::string_view::npos) return refuse(rename_error::PathSeparator{});
  // The system call takes a C string, so a name with a NUL inside would be cut off at that point.
  if (name.find('\0') != std::string_view::npos) {
    return refuse(rename_error::RenameFailed{kNulInName});
  }
  if (name == "." || name == "..") return refuse(rename_error::ReservedName{});

  // This is a copy because path_renamed gives the document its new path, and the old one is still
  // needed after that.
  const Path current = *document.path;
  const auto folder = parent_folder(current);
  if (!folder) return refuse(rename_error::NoFileToRename{});
  const Path target = *folder / Path(std::string(name));
  // This comes before the existence check, which would otherwise find the file itself and report
  // its own name as taken.
  if (editor_app::paths_equal(target, current)) return rename_outcome::Unchanged{};
  if (something_at(target)) return refuse(rename_error::AlreadyExists{std::string(name)});
  if (external_write::path_is_leased(app, target)) {
    return refuse(rename_error::RenameFailed{external_write::kLeasedText});
  }

  if (auto renamed = platform::files::rename_no_replace(current.native(), target.native());
      !renamed) {
    // Something took the name after the check above; it is left as it is.
    if (renamed.error().kind == platform::OsErrorKind::AlreadyExists) {
      return refuse(rename_error::AlreadyExists{std::string(name)});
    }
    return refuse(rename_error::RenameFailed{renamed.error().message});
  }

  // The settings are stored last, once the documents, recent files and workspace have taken the
  // new path.
  editor_app::path_renamed(app, current, target);
  if (app.workspace) explorer::rename_path(*app.workspace, current, target);
  editor_app::persist_config(app);
  return rename_outcome::Moved{target};
}

}  // namespace editor_io
