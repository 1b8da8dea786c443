// The run actions' part of the File Manager's state: the executor a File Manager with its own
// window runs plans on, the desktop opener, the home folder, the open run dialog and the
// emulator settings with the tool locations.
#pragma once

#include <array>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "vessmer-file-manager/src/run/run_action.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"

namespace run {
struct RunExecutor;
}  // namespace run

namespace fm_state {

// A tool setting by its tool key and field key under the shared setup's tools.
using ToolField = std::pair<std::string, std::string>;

// Where the workbench installed a tool itself, and whether that path is still there.
struct ManagedPath {
  std::string path;
  bool exists = false;
  friend bool operator==(const ManagedPath&, const ManagedPath&) = default;
};

// What a check of an emulator's program found: the program, or why it cannot start.
using ProgramReadiness = std::expected<std::string, std::string>;

// The emulator settings as the Settings page and the run dialogs show them, rebuilt from the
// shared setup whenever the locations are refreshed. The edits are the texts in the location
// fields; Save writes those that differ from what the setup holds.
struct EmulatorSettings {
  std::array<std::optional<ProgramReadiness>, 5> readiness;         // by emulator number
  std::array<std::optional<ProgramReadiness>, 5> floppy_readiness;  // Amiga emulators only
  std::optional<std::string> error;                                 // the last load or save failure
  std::map<ToolField, std::string> tool_edits;
  std::map<ToolField, std::string> saved_tool_values;  // trimmed; blank values absent
  std::optional<setup_store::SetupDocument> setup;     // as last loaded
  std::map<ToolField, ManagedPath> managed_paths;
};

struct RunBlock {
  RunBlock();
  RunBlock(RunBlock&&) noexcept;
  RunBlock& operator=(RunBlock&&) noexcept;
  ~RunBlock();

  std::unique_ptr<run::RunExecutor> run_executor;  // only a File Manager with its own window
  std::string opener_command = "xdg-open";
  std::optional<std::string> home_dir;  // HOME at boot
  std::optional<run::RunChoice> run_choice;
  std::optional<std::string> pending_remote_run;  // the file a remote run reports on
  EmulatorSettings emulator_settings;
};

[[nodiscard]] RunBlock new_with_opener(bool own_window);

}  // namespace fm_state
