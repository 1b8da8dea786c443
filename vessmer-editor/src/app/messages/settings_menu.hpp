// The drop-down of a settings row whose control is a menu (Theme, Syntax).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "toolkit/src/element.hpp"
#include "vessmer-editor/src/app/messages/settings.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace editor_render {

// Shows the selected option (nothing without one); picking an option sends its message.
toolkit::Element<editor_app::EditorMessage> settings_menu(
    const theme::ResolvedTheme& theme, float scale,
    const std::vector<editor_app::SettingOption>& options, std::optional<std::size_t> selected);

}  // namespace editor_render
