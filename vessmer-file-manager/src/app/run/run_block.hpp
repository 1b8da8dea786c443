// The run actions' part of the File Manager's state: the executor a File Manager with its own
// window runs plans on, the desktop opener, the home folder, the open run dialog and the
// inputs of the emulator settings and tool locations.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "vessmer-file-manager/src/app/run/run_action.hpp"

namespace run {
struct RunExecutor;
}  // namespace run

namespace fm_state {

// The emulator settings page's edits: a typed value per tool and field, and the emulators
// chosen for Amiga programs and floppies.
struct EmulatorSettings {
  std::map<std::pair<std::string, std::string>, std::string> edits;
  std::optional<std::uint8_t> amiga_emulator;
  std::optional<std::uint8_t> floppy_emulator;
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
