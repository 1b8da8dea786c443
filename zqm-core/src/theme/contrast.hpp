// How well one colour reads on another, measured as the web's accessibility guidelines do, and
// the colour a text takes to stay readable on a background a theme chose for something else
// (a selected row's `selection`, which the themes pick to mark text, not to carry it).
#pragma once

#include "zqm-core/src/theme/resolved.hpp"

namespace theme {

// The least ratio at which body text counts as readable.
inline constexpr float kReadableContrast = 4.5f;

// (L1 + 0.05) / (L2 + 0.05) of the two relative luminances, the lighter above: 1 for equal
// colours, 21 for black on white. Alpha is not looked at.
[[nodiscard]] float contrast_ratio(Color a, Color b);

// `preferred` when it reads on `background`; else the theme's `bg`, then its `fg`, when one
// of them does; else black or white, whichever reads better (one of them always reaches the
// ratio). A background that is not opaque is first laid over the theme's `bg`.
[[nodiscard]] Color readable_on(Color preferred, Color background, const ResolvedTheme& theme);

}  // namespace theme
