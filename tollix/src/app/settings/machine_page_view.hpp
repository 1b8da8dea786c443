// The Settings dialog's Machine page: the named machines of the shared setup with their rows,
// passwords, removal confirmation and Add machine line, then the tool locations that Save
// writes to the shared setup.
#pragma once

#include <string>
#include <string_view>

#include "tollix/src/app/message.hpp"
#include "tollix/src/app/view.hpp"

namespace tollix_app {
struct Workbench;
}

namespace machine_settings {

// The page's body; an empty element while the dialog is closed.
[[nodiscard]] tollix_app::Element machine_page_view(const tollix_app::Workbench& wb);

// The machines half, beginning with the page's status line; an empty element while the dialog
// is closed.
[[nodiscard]] tollix_app::Element machines_section_view(const tollix_app::Workbench& wb);

// Widget ids of the page's inputs: a row's "machine-field:{id}/name", "/address", "/drawer" and
// "/password", and the Add machine line's two.
[[nodiscard]] std::string machine_field_id(std::string_view id,
                                           tollix_app::machine_edit::RowField field);
[[nodiscard]] std::string machine_password_id(std::string_view id);
inline constexpr std::string_view kNewMachineNameId = "machine-new:name";
inline constexpr std::string_view kNewMachineAddressId = "machine-new:address";

}  // namespace machine_settings
