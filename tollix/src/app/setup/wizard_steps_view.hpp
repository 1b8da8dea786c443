// The setup wizard's step bodies and the pieces they are made of: a tool row's state line and
// actions (allow, download or install progress, choose by hand), the companion rows of a
// runtime or front end, the tool card, and the Languages and Emulators steps. All are pure
// views over the workbench and the wizard; every press is a message.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/manifest/tool_pin.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace tollix_app {
struct Workbench;
}

namespace setup {

using tollix_app::Element;

// The shared offers of one rendering of a step: a download by (URL, SHA-256), an Allow by
// ("quarantine", folder). The first row that offers one shows it.
using OfferSet = std::set<std::pair<std::string, std::string>>;
// (tool id, field key) of each tool setting the workbench installed itself.
using InstalledList = std::vector<std::pair<std::string, std::string>>;

// The one-line state text of a row.
[[nodiscard]] std::string tool_state_line(const WizardToolRow& row);

// The pin the row offers to download: the first of the pins for its setting, unless the row is
// ready or the workbench installed that setting already.
[[nodiscard]] const manifest::ToolPin* offered_pin(const WizardToolRow& row,
                                                   std::span<const manifest::ToolPin> pins,
                                                   const InstalledList& installed);
// The display names of the rows, in row order, whose pin downloads the same file as `pin`.
[[nodiscard]] std::vector<std::string> pin_row_names(std::span<const WizardToolRow> rows,
                                                     std::span<const manifest::ToolPin> pins,
                                                     const manifest::ToolPin& pin);

// How a row's state is marked: its icon, the icon's colour and the state line's.
struct StateMark {
  std::uint8_t icon = 0;
  theme::Color icon_color;
  theme::Color line_color;
};
[[nodiscard]] StateMark state_mark(const WizardToolRow& row, const theme::ResolvedTheme& theme);

// The row's actions: Allow, Download (or its progress), "Choose installed tool…", then the
// notes under them.
[[nodiscard]] Element tool_actions(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                                   std::span<const WizardToolRow> rows, const WizardToolRow& row,
                                   OfferSet& offers);
// The pin's download button, or the phase text while it installs.
[[nodiscard]] Element install_step(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                                   const manifest::ToolPin& pin, std::string_view tool,
                                   std::string_view field);
// The download's progress while the pin installs; nothing otherwise.
[[nodiscard]] std::optional<Element> install_progress_bar(const tollix_app::Workbench& wb,
                                                          const SetupWizard& wizard,
                                                          const manifest::ToolPin& pin);
// The indented row of a runtime ("Needs") or a front end ("Optional") inside a card.
[[nodiscard]] Element companion_row(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                                    std::span<const WizardToolRow> rows, const WizardToolRow& row,
                                    std::string_view prefix, OfferSet& offers);

// The front-end rows of the tool, in row order.
[[nodiscard]] std::vector<const WizardToolRow*> filter_tool_rows(
    std::span<const WizardToolRow> rows, std::string_view tool);
// The card of a language, emulator or real-hardware row.
[[nodiscard]] Element tool_card(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                                std::span<const WizardToolRow> rows, const WizardToolRow& row,
                                OfferSet& offers);

// The steps of a kind: 0 Languages, 1 Emulators, 2 Real hardware, 3 Test your first program.
enum class SetupStep : std::uint8_t {
  Languages = 0,
  Emulators = 1,
  RealHardware = 2,
  FirstProgram = 3
};

// The body of the step for the frame to place: a column. The rows are the wizard's tool rows
// with the kind they were found for.
[[nodiscard]] Element setup_steps_view(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                                       const ToolRows& rows, SetupStep step);

}  // namespace setup
