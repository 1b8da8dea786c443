// The layers that open over the workbench's window and take its keys while they are open: which
// one is in front, and the message that closes it.
#pragma once

#include <cstdint>
#include <optional>

#include "tollix/src/app/message.hpp"

namespace tollix_app {
struct Workbench;
}

namespace layers {

// In the order they take input, the frontmost first.
enum class Layer : std::uint8_t {
  Confirm,
  ReportProblem,
  About,
  OpenRecentProject,
  Settings,
  KeyboardShortcuts,
  NewProject,
  SetupWizard,
  SetupChooser,
  NamePrompt,  // the Explorer's name field for a new file or folder and for a rename
};

// The frontmost layer that is open, nothing when none is.
[[nodiscard]] std::optional<Layer> frontmost(const tollix_app::Workbench& wb);
// The message that closes the layer.
[[nodiscard]] tollix_app::WorkbenchMessage close_message(Layer layer);

}  // namespace layers
