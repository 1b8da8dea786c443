// What the run actions exchange through the File Manager's one message: the intent a run
// starts with, the run action with its data, and the run dialog the state holds with the
// three values its dialogs edit. The numbered actions sit at their numbers' positions; the
// head read, which has no number, comes after them.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vessmer-file-manager/src/provider/provider.hpp"

namespace run {

// What the user asked of a file.
enum class RunIntent : std::uint8_t { Open = 0, Run = 1, OnMachine = 2 };

namespace action {

struct MachineChosen {  // 0
  std::uint8_t choice = 0;
};
struct Run {};            // 1
struct RunOnMachine {};   // 2
struct PollExecutor {};   // 3
struct SetUpEmulator {};  // 4
struct SetUpMachine {};   // 5
struct EditToolSetting {  // 6
  std::string value;
  std::string tool;
  std::string field;
};
struct ChooseToolPath {  // 7
  std::string tool;
  std::string field;
  bool folder = false;
};
struct ToolPathChosen {  // 8
  std::optional<std::string> value;
  std::string tool;
  std::string field;
};
struct SaveToolSettings {};  // 9
struct SaveAmigaEmulator {   // 10
  std::uint8_t emulator = 0;
};
struct SaveFloppyEmulator {  // 11
  std::uint8_t emulator = 0;
};
struct EditEtherloadLocation {  // 12
  std::string text;
};
struct SaveEtherloadLocation {};  // 13
struct EditVaradaDrawer {         // 14
  std::string text;
};
struct SaveVaradaDrawer {};      // 15
struct FloppyBootSelectConfig {  // 16
  std::uint64_t index = 0;
};
struct FloppyBootSelectDrive {  // 17
  std::uint8_t drive = 0;
};
struct FloppyBootConfirm {};  // 18
struct HdfBootSelectConfig {  // 19
  std::uint64_t index = 0;
};
struct HdfBootSelectMode {  // 20
  std::uint8_t mode = 0;    // 0 boot, 1 attach
};
struct HdfBootConfirm {};     // 21
struct XemuMountSelectMode {  // 22
  bool mount_and_run = false;
};
struct XemuMountConfirm {};       // 23
struct UltimateMountSelectMode {  // 24
  bool mount_and_run = false;
};
struct UltimateMountConfirm {};  // 25

// The file's host path and its first bytes.
struct Head {
  std::filesystem::path path;
  std::string bytes;
};
// The head-reading job's answer.
struct HeadRead {
  std::string name;
  provider::ProviderResult<Head> outcome;
  RunIntent intent = RunIntent::Open;
};

}  // namespace action

using RunAction =
    std::variant<action::MachineChosen, action::Run, action::RunOnMachine, action::PollExecutor,
                 action::SetUpEmulator, action::SetUpMachine, action::EditToolSetting,
                 action::ChooseToolPath, action::ToolPathChosen, action::SaveToolSettings,
                 action::SaveAmigaEmulator, action::SaveFloppyEmulator,
                 action::EditEtherloadLocation, action::SaveEtherloadLocation,
                 action::EditVaradaDrawer, action::SaveVaradaDrawer, action::FloppyBootSelectConfig,
                 action::FloppyBootSelectDrive, action::FloppyBootConfirm,
                 action::HdfBootSelectConfig, action::HdfBootSelectMode, action::HdfBootConfirm,
                 action::XemuMountSelectMode, action::XemuMountConfirm,
                 action::UltimateMountSelectMode, action::UltimateMountConfirm, action::HeadRead>;

namespace dialog {

struct WhichMachine {            // 0
  std::uint16_t disk_image = 0;  // 0 a program, 1 a D81 image
  std::uint16_t load_address = 0;
  std::filesystem::path path;
  std::string name;
};
struct EmulatorNotSetUp {  // 1
  std::uint8_t emulator = 0;
  std::string message;
};
struct MachineNotSetUp {     // 2
  std::uint8_t machine = 1;  // 1 C64 Ultimate, 2 Apollo, 3 MEGA65
  std::string message;
};
struct BootChoice {
  std::filesystem::path path;
  std::string name;
  std::string title;
  std::vector<std::filesystem::path> configurations;
  std::vector<std::filesystem::path> folders_searched;
};
struct FloppyBoot : BootChoice {};  // 3
struct HdfBoot : BootChoice {};     // 4
struct MountChoice {
  std::filesystem::path path;
  std::string name;
  std::string title;
  bool mount_and_run = false;
};
struct XemuMount : MountChoice {};      // 5
struct UltimateMount : MountChoice {};  // 6

}  // namespace dialog

using RunDialog =
    std::variant<dialog::WhichMachine, dialog::EmulatorNotSetUp, dialog::MachineNotSetUp,
                 dialog::FloppyBoot, dialog::HdfBoot, dialog::XemuMount, dialog::UltimateMount>;

// An open run dialog with the values its choices edit; the state holds none while no run
// dialog is open.
struct RunChoice {
  RunDialog dialog;
  std::uint64_t selected_config = 0;  // index into the dialog's configurations
  std::uint8_t choice = 0;            // a drive number, or the boot or attach mode
  std::uint8_t emulator = 0;          // an emulator table index
};

// The kind number of the open dialog: its position above.
[[nodiscard]] inline std::uint8_t kind(const RunChoice& choice) {
  return static_cast<std::uint8_t>(choice.dialog.index());
}

}  // namespace run
