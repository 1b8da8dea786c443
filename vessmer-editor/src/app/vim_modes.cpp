/*
 * Reports every key as not consumed, changing no state.
 */
#include "vessmer-editor/src/app/vim_modes.hpp"

namespace editor_app {

bool byte_view_key(EditorApp&, const toolkit::Key&, std::optional<std::string_view>) {
  return false;
}

}  // namespace editor_app
