/*
 * Clears the status line on a key press, then puts a refusal there when text is typed into a
 * document shown as bytes.
 */
#include "vessmer-editor/src/app/key_routing.hpp"

#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/external_write.hpp"

namespace editor_app {

Task route_key(EditorApp& app, const toolkit::KeyPressed& key) {
  app.status.reset();
  if (active_host_tab(app)) return Task::none();
  // Shift is left out, so a capital letter still counts as typing.
  const bool typing = !key.modifiers.control && !key.modifiers.alt && !key.modifiers.logo;
  if (typing && focused_document(app).is_bytes() && key_text(key.text, key.key)) {
    byte_view_refusal(app.status);
  }
  // The keymaps (standard and Vim) come with the key-routing module.
  return Task::none();
}

}  // namespace editor_app
