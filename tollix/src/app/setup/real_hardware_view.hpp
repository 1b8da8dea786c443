// The wizard's Real hardware step: the host (and for the Apollo the deploy drawer) of a machine
// reached by its name, with their tests; and the MEGA65's, found on the network by its
// announcements or set by hand, with its transport tools. Pure views over the wizard; saving,
// testing and listening are the update's.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/machines/connection_test.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace tollix_app {
struct Workbench;
}

namespace setup {

using tollix_app::Element;

// A result line as drawn: its text and its colour.
struct ResultLine {
  std::string text;
  theme::Color color;
};

// The line of a connection test's result for the machine: `host` is the saved host, empty when
// none is saved.
[[nodiscard]] ResultLine connection_result_line(const machines::ConnectionTestResult& result,
                                                const HostedHardware& hardware,
                                                std::string_view host,
                                                const theme::ResolvedTheme& theme);
// The line of an Apollo drawer check's result; `drawer` is the drawer it names.
[[nodiscard]] ResultLine drawer_result_line(const machines::DrawerCheckResult& result,
                                            std::string_view drawer,
                                            const theme::ResolvedTheme& theme);

// The step for a C64 Ultimate or an Apollo: the host with its test, and the Apollo's drawer.
[[nodiscard]] Element hosted_hardware_step(const tollix_app::Workbench& wb,
                                           const SetupWizard& wizard,
                                           const HostedHardware& hardware);
// The MEGA65's step: listening for it, the manual address, and the cards of the transport
// tools among the rows.
[[nodiscard]] Element mega65_hardware_step(const tollix_app::Workbench& wb,
                                           const SetupWizard& wizard,
                                           std::span<const WizardToolRow> rows);

}  // namespace setup
