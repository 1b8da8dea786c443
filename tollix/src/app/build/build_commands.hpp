// The build service as the workbench's commands use it: saving first, starting the active
// target's build, running its artifact, writing its distribution image and sending assets to
// a MEGA65, each refused with one status line when it cannot go ahead; and the tick's steps
// that collect their jobs' answers.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "tollix/src/app/build_start.hpp"
#include "tollix/src/app/message.hpp"
#include "tollix/src/machines/machine_jobs.hpp"
#include "tollix/src/status/status.hpp"

namespace tollix_app {
struct Workbench;
struct ConfirmDialog;
}
namespace project {
struct ActiveTarget;
}

namespace build {

// Saves every edited document, then builds the active target (at once when nothing needed
// saving, otherwise when the editor reports the saves done); shows the Build tab.
[[nodiscard]] tollix_app::Task build_command(tollix_app::Workbench& wb);
// Starts the active target's build; false, and nothing changed, while a build runs.
bool start(tollix_app::Workbench& wb, const project::ActiveTarget& active);
void run_last_artifact(tollix_app::Workbench& wb);
// Builds the active target and then writes its image, taking from outside the project folder
// only the files in `confirmed_outside`; refused while a build or an image job runs.
[[nodiscard]] tollix_app::Task build_fresh_image(
    tollix_app::Workbench& wb, std::vector<std::filesystem::path> confirmed_outside);
void write_fresh_image(tollix_app::Workbench& wb);

// The questions asked before files from outside the project folder go into an image or to a
// MEGA65, listing them.
[[nodiscard]] tollix_app::ConfirmDialog image_question(std::vector<std::filesystem::path> outside);
[[nodiscard]] tollix_app::ConfirmDialog assets_question(machine_jobs::AssetUpload upload);

// The tick's collectors, in the tick's order.
// Forgets a run that ended and shows a remote action's report.
void collect_run(tollix_app::Workbench& wb);
void collect_asset_transfer(tollix_app::Workbench& wb);
void collect_distribution_image(tollix_app::Workbench& wb);
// The task that resizes the editor when a build finished now, since the panel may have opened.
[[nodiscard]] tollix_app::Task collect_build(tollix_app::Workbench& wb);

}  // namespace build

namespace machines {

// The File menu's setup item for the machine when the message says a tool is not configured or
// does not point at a file; nothing otherwise.
[[nodiscard]] std::optional<std::string_view> setup_hint(std::string_view message,
                                                         std::string_view machine);

}  // namespace machines

namespace machine_settings {

// The prepared upload of the active target's assets to a MEGA65's SD card, or the status line
// that says why there is none. Reads only the files' metadata.
[[nodiscard]] std::expected<machine_jobs::AssetUpload, tollix_app::StatusLine> mega65_deploy_check(
    const project::ActiveTarget& active);

}  // namespace machine_settings

namespace machine_jobs {

// Starts the transfer with its status line; refused while one is under way. An upload with files
// from outside the project folder that are not confirmed yet asks first and sends nothing.
void start_asset_transfer(tollix_app::Workbench& wb, AssetUpload upload);

}  // namespace machine_jobs
