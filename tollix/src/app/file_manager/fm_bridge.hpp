// The File Manager embedded as a pane of the workbench: made for the open project at its folder
// and the user's home, fed the workbench's theme, session and rectangle, its messages tagged
// with the pane's instance number, and its requests to the host carried out after each event
// or message that reached it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "tollix/src/app/fm_pane.hpp"
#include "tollix/src/app/task.hpp"
#include "toolkit/src/element.hpp"
#include "toolkit/src/subscription.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"
#include "vessmer-run/src/plan/run_plan.hpp"

namespace tollix_app {
struct Workbench;
namespace message {
struct FileManager;
}
}  // namespace tollix_app

namespace fm_bridge {

inline constexpr std::string_view kLocalProvider = "local";

// The local location of a folder: refused for an empty path, a path that cannot be made
// absolute, one that cannot be read and anything but a folder.
[[nodiscard]] provider::ProviderResult<provider::ProviderLocation> pane_location(
    const std::filesystem::path& folder);

// The place the second pane opens at: the user's home, else the project folder.
[[nodiscard]] std::filesystem::path second_folder(const std::filesystem::path& project,
                                                  const std::optional<std::filesystem::path>& home);

// Makes the pane for the open project unless one exists; without a project nothing happens. A
// failure becomes the notice "File Manager: " and its text, in red, and no pane exists.
[[nodiscard]] tollix_app::Task create_file_manager_pane(tollix_app::Workbench& wb);
// The editor's active tab is the File Manager's (its key compared byte for byte).
[[nodiscard]] bool file_manager_has_focus(const tollix_app::Workbench& wb);
// Window ▸ File Manager: the pane is made when needed and its tab shown.
[[nodiscard]] tollix_app::Task open_file_manager_tab(tollix_app::Workbench& wb);
// The pane's rectangle below the menu bar and the editor's tab strip, right of the sidebar and
// above the bottom panel and the ":" line being typed; never negative.
struct PaneRectangle {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  friend bool operator==(const PaneRectangle&, const PaneRectangle&) = default;
};
[[nodiscard]] PaneRectangle pane_rectangle(const tollix_app::Workbench& wb);
void update_pane_metrics(tollix_app::Workbench& wb);
// A message of the pane under its instance number: an older pane's is dropped.
[[nodiscard]] tollix_app::Task apply_pane_message(tollix_app::Workbench& wb,
                                                  tollix_app::message::FileManager& m);
// The pane's drawing, its messages as the workbench's; none without a pane.
struct PaneElements {
  toolkit::Element<tollix_app::WorkbenchMessage> base;
  std::optional<toolkit::Element<tollix_app::WorkbenchMessage>> overlay;
};
[[nodiscard]] std::optional<PaneElements> pane_view(const tollix_app::Workbench& wb);
// The pane's timers; none without a pane.
[[nodiscard]] std::optional<toolkit::Subscription<tollix_app::WorkbenchMessage>> pane_subscription(
    const tollix_app::Workbench& wb);
// The event for the pane (with `captured`, a key a widget took is dropped unless it is Escape
// or Ctrl+Shift+M), then whatever the pane asks of its host; nothing without a pane.
[[nodiscard]] tollix_app::Task forward_to_pane(tollix_app::Workbench& wb,
                                               const toolkit::Event& event, bool captured);
// Runs the plan. With a label (a run the pane asked for) the notice tells it started, or for a
// remote plan that it is being sent (the worker's report follows), and the Build tab opens
// below, whatever the outcome; a failure is shown in red either way.
void execute_run_plan(tollix_app::Workbench& wb, run::RunPlan plan,
                      std::optional<std::string> label);

}  // namespace fm_bridge
