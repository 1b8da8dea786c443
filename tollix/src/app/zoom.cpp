#include "tollix/src/app/zoom.hpp"

#include "toolkit/src/keyboard.hpp"

namespace tollix_app {

float ui_scale(float text_size) {
  const float s = text_size / 15.0f;
  return s > 1.0f ? 1.0f + (s - 1.0f) * 0.5f : s;
}

std::optional<ZoomStep> zoom_key(const toolkit::Key& key, const toolkit::Modifiers& modifiers) {
  if (!modifiers.control || modifiers.shift || modifiers.alt) return std::nullopt;
  const std::string* text = key.as_character();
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
