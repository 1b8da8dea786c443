/*
 * Counts theme changes per thread against one remembered copy: themes A, B, A give 1, 2, 3.
 */
#include "vessmer-editor/src/render/kept.hpp"

#include <optional>

namespace editor_render {

std::uint64_t theme_serial(const theme::ResolvedTheme& theme) {
  thread_local std::optional<theme::ResolvedTheme> last;
  thread_local std::uint64_t serial = 0;
  if (!last || !(*last == theme)) {
    last = theme;
    ++serial;
  }
  return serial;
}

}  // namespace editor_render
