// The one scale the chrome of the workbench, the editor and the File Manager follows.
#pragma once

namespace chrome {

// Text size / 15; above the default size the chrome grows at half the rate of the text.
[[nodiscard]] constexpr float ui_scale(float text_size) {
  const float s = text_size / 15.0f;
  return s > 1.0f ? 1.0f + (s - 1.0f) * 0.5f : s;
}

}  // namespace chrome
