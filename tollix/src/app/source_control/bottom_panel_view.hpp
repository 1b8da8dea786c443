// The strip along the bottom of the window: its bar, always one line high, is the workbench's
// status line (the expand marker, the Build, Source Control and Search tabs, the selected tab's
// summary or the current notice, the machine buttons and the update notice); while expanded,
// the selected tab's body sits below it. Built from the state on every view pass.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tollix/src/app/view.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace build {
struct Diagnostic;
}

namespace bottom_panel {

// The bar alone while collapsed; the bar above the selected tab's body while expanded.
[[nodiscard]] tollix_app::Element bottom_panel_view(const tollix_app::Workbench& wb);

// One tab of the bar, lit while it is the selected one; a press selects it.
[[nodiscard]] tollix_app::Element tab_button(const theme::ResolvedTheme& theme, std::string label,
                                             std::uint8_t tab, std::uint8_t selected, float s);

// The bar's one-line summary of the selected tab and its colour.
struct Summary {
  std::string text;
  theme::Color color;
};
[[nodiscard]] Summary summary(const tollix_app::Workbench& wb);

// "main.asm:12:5 error: …", or "[acme] warning: …" for a diagnostic without a file and line;
// drawn as the output is.
[[nodiscard]] std::string diagnostic_text(const build::Diagnostic& diagnostic);

// The build's output as the Build tab draws it: its first lines and its last, each cut past a
// few hundred bytes and with its control characters replaced as on the status line, so a
// flood of output costs each view pass only what it shows. Trailing white space goes.
[[nodiscard]] std::string shown_output(std::string_view output);

}  // namespace bottom_panel
