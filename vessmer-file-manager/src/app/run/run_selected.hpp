// What a run action does with the file it is given: the handler of the File Manager's one run
// message, the step that starts a file's head read or declines the entry, and the planning of
// a file by its kind in an emulator, on a machine, in the host's editor or its default
// application.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vessmer-file-manager/src/app/update.hpp"
#include "vessmer-file-manager/src/run/run_action.hpp"

namespace setup_store {
class SetupLaunchSettings;
}  // namespace setup_store

namespace app {
namespace context {
struct Opened;
}  // namespace context
}  // namespace app

namespace run {

// Hands the action to its handler and gives its follow-up task.
[[nodiscard]] app::Task run_selected_file(app::FileManager& fm, RunAction& action);

// The head read of a file row (a disk image row too, unless the intent is Open), a task that
// does nothing after refusing a file not stored on this computer, or nothing for a row that is
// not a file to run: the caller then opens it as a location.
[[nodiscard]] std::optional<app::Task> selected_local_file(app::FileManager& fm, app::Side side,
                                                           const provider::EntryId& entry,
                                                           RunIntent intent);
// A row activated by Enter or a double click, when it is a file to run (with Alt held it goes
// to the machine, a disk image too): its side becomes the active one and the task above runs;
// nothing for any other row, which opens as a location.
[[nodiscard]] std::optional<app::Task> activated_file(app::FileManager& fm,
                                                      const app::message::ActivateRow& m);

// The shared setup's launch settings, naming the Settings page that sets what is missing:
// "Emulators" in a File Manager with its own window, "Machine" in the workbench.
[[nodiscard]] std::expected<setup_store::SetupLaunchSettings, std::string> launch_settings(
    const app::FileManager& fm);

// Plans the file in that emulator and hands the plan on; reports by notice or dialog.
void plan_in_emulator(app::FileManager& fm, const std::filesystem::path& path,
                      std::string_view name, std::uint8_t emulator, std::string_view format);

// Whether opening the file sends it to the host's editor: only in the workbench, for a file
// whose name, metadata and first bytes say it is plain text.
[[nodiscard]] bool opens_in_editor(app::SurfaceKind surface, const std::filesystem::path& path,
                                   std::string_view head);

// The desktop opener's job for a file it may open, or nothing after a refusal notice.
[[nodiscard]] app::Task open_in_default_app(app::FileManager& fm, const std::filesystem::path& path,
                                            std::string name);
// The opener's answer as a notice.
void report_opened(app::FileManager& fm, const app::context::Opened& opened);

// The C64 Ultimate's mount question for a D64, D71 or D81, else a refusal notice.
void ultimate_mount_plan(app::FileManager& fm, const std::filesystem::path& path,
                         std::string_view name);

}  // namespace run
