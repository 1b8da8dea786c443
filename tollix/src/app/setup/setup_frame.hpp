// The setup wizard's overlay and the setup chooser: the card they share, the wizard's tool
// search screen and its steps around each step's body, and the chooser's page of machine
// kinds. Each is drawn from the workbench state alone and sends workbench messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tollix/src/app/task.hpp"
#include "tollix/src/app/view.hpp"

namespace setup {

// The whole wizard overlay, backdrop and card. Only while the wizard is open.
[[nodiscard]] tollix_app::Element wizard_view(const tollix_app::Workbench& wb);
// The chooser's overlay. Only while the chooser is open.
[[nodiscard]] tollix_app::Element chooser_view(const tollix_app::Workbench& wb);
// The content in the shared card, at most 620 × s wide and as high as the window leaves,
// scrolling, centred on a backdrop over the window.
[[nodiscard]] tollix_app::Element card_frame(const tollix_app::Workbench& wb,
                                             tollix_app::Element content);
// The one sentence under the step's title.
[[nodiscard]] std::string step_introduction(std::uint8_t step, std::string_view machine_name);
// The kind's display name, or the id itself for a kind no machine has.
[[nodiscard]] std::string machine_name(std::string_view kind);

// The scrolled body of the wizard's steps, which ends with the installation notice.
inline constexpr std::string_view kWizardBody = "tollix-wizard-body";
// Scrolls the body to its end, where the installation notice is.
[[nodiscard]] tollix_app::Task reveal_install_notice();

}  // namespace setup
