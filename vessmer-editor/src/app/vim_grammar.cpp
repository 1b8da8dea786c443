/*
 * Answers every key with an empty task, changing no state.
 */
#include "vessmer-editor/src/app/vim_grammar.hpp"

namespace editor_app {

Task vim_pane_key(EditorApp&, const toolkit::KeyPressed&) {
  return Task::none();
}

}  // namespace editor_app
