// Renaming the file of a document in its own folder, from the tab strip. Unlike reads and
// saves this is one file-system call on the editor's own thread; it never replaces a file.
#pragma once

#include <expected>
#include <string_view>
#include <variant>

#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/io/refusals.hpp"

namespace editor_io {

namespace rename_outcome {
struct Moved {
  editor_app::Path path;
};
// The name leads to the current path; nothing happened.
struct Unchanged {};
}  // namespace rename_outcome
using RenameOutcome = std::variant<rename_outcome::Moved, rename_outcome::Unchanged>;

inline constexpr const char* kNulInName = "a name cannot contain a NUL character";

// Renames the document's file to `name` (one file-name component, already trimmed and not
// empty) in the same folder, then the window follows the move and the settings are stored.
// Nothing changes on disk or in the window for an error.
std::expected<RenameOutcome, RenameError> rename_document_file(editor_app::EditorApp& app,
                                                               editor_app::DocumentId document,
                                                               std::string_view name);

}  // namespace editor_io
