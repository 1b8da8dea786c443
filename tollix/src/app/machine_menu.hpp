// What the workbench's menu bar, keys and dialog layer ask of machine control: the hardware the
// active target runs on, the "Machine" menu, the actions of the machine shortcuts and which of
// them asks first. The requests themselves are in tollix/src/app/machine/machine_control.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tollix/src/app/menus.hpp"
#include "tollix/src/app/message.hpp"

namespace tollix_app {
struct Workbench;
}  // namespace tollix_app

namespace machine_control {

// What the active target's run target is: "c64-ultimate", "mega65-etherload" or neither (no
// project or no active target counts as neither).
enum class Hardware : std::uint8_t { None, C64Ultimate, Mega65 };
[[nodiscard]] Hardware active_hardware(const tollix_app::Workbench& wb);

// The action of a key pressed with Control and Alt (Shift not held): 4, B, C, O, P, R or U in
// either case; nothing for any other key text.
[[nodiscard]] std::optional<tollix_app::message::MachineAction> action_for_key(
    std::string_view key);

// The "Machine" menu: always ten entries, enabled for the hardware they need.
[[nodiscard]] menus::Menu machine_menu_view(const tollix_app::Workbench& wb);

}  // namespace machine_control
