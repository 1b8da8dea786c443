// The layers that open over the workbench's window and take its keys while they are open, and
// the one table of which of them the window draws. A layer the window does not draw never
// opens: it would take every key and every release of the pointer behind a picture that shows
// nothing. Drawing a layer's view and marking it in the table enables what opens it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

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

[[nodiscard]] bool has_view(Layer layer);
// What the refusal of an undrawn layer names, "The About box".
[[nodiscard]] std::string_view layer_name(Layer layer);

// The frontmost layer that is open, nothing when none is.
[[nodiscard]] std::optional<Layer> frontmost(const tollix_app::Workbench& wb);
// The message that closes the layer.
[[nodiscard]] tollix_app::WorkbenchMessage close_message(Layer layer);

// The layer the message would open in the workbench as it stands; nothing for a message that
// opens none, and for a toggle that would close its layer.
[[nodiscard]] std::optional<Layer> opened_by(const tollix_app::Workbench& wb,
                                             const tollix_app::WorkbenchMessage& message);
// Whether the message would open a layer the window does not draw.
[[nodiscard]] bool opens_undrawn(const tollix_app::Workbench& wb,
                                 const tollix_app::WorkbenchMessage& message);
// Refuses such a message with a status line that says the layer is not built yet; true when
// it did, and the message must not go on.
[[nodiscard]] bool refuse_undrawn(tollix_app::Workbench& wb,
                                  const tollix_app::WorkbenchMessage& message);

}  // namespace layers
