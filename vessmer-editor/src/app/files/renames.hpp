// Following a rename or move of files and folders: documents, their languages and the
// recent-files list take the new paths, and each moved document asks the helper again for its
// canonical path and its disk stamp. No text, undo history or dirty state changes.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "vessmer-editor/src/app/state.hpp"

namespace editor_app {

using panel::path_components;

// Where `path` lands when `from` becomes `to`: `to` for `path` equal to `from`, `to` joined
// with the rest for a path inside `from`, nothing for any other path. Paths are compared by
// components ("/" only, names as written); an empty `from` or `to` moves nothing.
std::optional<Path> renamed_path(const Path& path, const Path& from, const Path& to);

// Called by the host after it renamed or moved `from` (a file or a folder) to `to`, and by the
// editor's own rename. Reads it queues go out through the outbox.
void path_renamed(EditorApp& app, const Path& from, const Path& to);

}  // namespace editor_app
