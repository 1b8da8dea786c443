/*
 * Passes the text size on to the chrome's own scale function, and turns a one-character Ctrl key
 * press into a zoom step or nothing.
 */
#include "tollix/src/app/zoom.hpp"

#include "toolkit/src/keyboard.hpp"
#include "zqm-core/src/ui/scale.hpp"

namespace tollix_app {

float ui_scale(float text_size) {
  return chrome::ui_scale(text_size);
}

std::optional<ZoomStep> zoom_key(const toolkit::Key& key, const toolkit::Modifiers& modifiers) {
  if (!modifiers.control || modifiers.shift || modifiers.alt) return std::nullopt;
  const std::string* text = key.as_character();
  // The size counts bytes, so "0" passes, while empty or multi-byte text is refused before its
  // first byte is read.
  if (text == nullptr || text->size() != 1) return std::nullopt;
  switch ((*text)[0]) {
    case '+':
    case '=':
      return ZoomStep::In;
    case '-':
      return ZoomStep::Out;
    case '0':
      return ZoomStep::Reset;
    default:
      return std::nullopt;
  }
}

}  // namespace tollix_app
