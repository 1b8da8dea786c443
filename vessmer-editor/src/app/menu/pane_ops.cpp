/*
 * Builds the rename refusal text for a document without a file.
 */
#include "vessmer-editor/src/app/menu/pane_ops.hpp"

#include "vessmer-editor/src/io/refusals.hpp"

namespace editor_io {

std::string no_file_to_rename() {
  return rename_refusal(rename_error::NoFileToRename{});
}

}  // namespace editor_io
