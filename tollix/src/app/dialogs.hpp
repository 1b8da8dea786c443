// The pieces the workbench's dialogs share: the modal frame (a dimmed backdrop over the whole
// window that keeps every press from what lies beneath, with a centred card), the confirmation
// modal drawn in it, and the picker behind the Browse… buttons of the tool settings.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tollix/src/app/message.hpp"
#include "toolkit/src/element.hpp"
#include "toolkit/src/task.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace tollix_app {
struct Workbench;
}

namespace dialogs {

using Element = toolkit::Element<tollix_app::WorkbenchMessage>;

// The content on a card `width_factor` x s wide, or as wide as the window less 16 where that is
// narrower and still positive, bordered in `border`, centred on a backdrop that fills the
// window and takes every press.
[[nodiscard]] Element modal_frame(Element content, float width_factor, theme::Color border,
                                  const theme::ResolvedTheme& theme, float s, float window_width);

// The open confirmation: its title, its message and the confirm and cancel buttons. Only
// while one is open.
[[nodiscard]] Element confirm_view(const tollix_app::Workbench& wb);

// The picker that fits the setting field `key` of the toolchain or run target `id`, titled
// with the field's label: the path chosen, or none when the user cancelled, and none at once
// when no such field exists or it takes no path.
[[nodiscard]] toolkit::Task<std::optional<std::filesystem::path>> file_dialog_message(
    std::string id, std::string key);

}  // namespace dialogs
