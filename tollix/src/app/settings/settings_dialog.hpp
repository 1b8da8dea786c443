// The Settings dialog as the window's view draws it; its pages are built in `settings/`.
#pragma once

#include "tollix/src/app/view.hpp"

namespace settings {

// The dialog over the window: page tabs, title, save-scope notes, the scrolling page body,
// Save and Dismiss. Only while its drafts exist.
[[nodiscard]] tollix_app::Element settings_page_view(const tollix_app::Workbench& wb);

}  // namespace settings
