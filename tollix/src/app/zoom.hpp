// The text-size keys and the one scale the workbench's chrome follows.
#pragma once

#include <cstdint>
#include <optional>

namespace toolkit {
struct Key;
struct Modifiers;
}  // namespace toolkit

namespace tollix_app {

enum class ZoomStep : std::uint8_t { In = 0, Out = 1, Reset = 2 };

// Text size / 15, and above 1 only half of the excess counts.
[[nodiscard]] float ui_scale(float text_size);

// Ctrl alone (the logo key not looked at) with "+", "=", "-" or "0".
[[nodiscard]] std::optional<ZoomStep> zoom_key(const toolkit::Key& key,
                                               const toolkit::Modifiers& modifiers);

}  // namespace tollix_app
