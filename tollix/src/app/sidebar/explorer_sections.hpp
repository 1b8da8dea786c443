// What the Explorer tab adds above its tree while a project is open: the bar of file actions
// and the project's PINNED files.
#pragma once

#include <optional>
#include <string>

#include "tollix/src/app/view.hpp"
#include "toolkit/src/text_widget.hpp"
#include "zqm-core/src/theme/hex.hpp"

namespace sidebar {

// One line of the sidebar's text: never wrapped, line height 1.3.
[[nodiscard]] toolkit::Text row_label(std::string text, float size, theme::Color color);

// The Explorer's file actions, wrapping onto further lines in a narrow sidebar.
[[nodiscard]] tollix_app::Element action_bar(const tollix_app::Workbench& wb);
// The PINNED header and one row per pinned entry; nothing while none is pinned.
[[nodiscard]] std::optional<tollix_app::Element> pinned_section(const tollix_app::Workbench& wb);

}  // namespace sidebar
