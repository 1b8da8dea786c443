// The File Manager's share of the machines it keeps with the workbench in the shared setup:
// the snapshot the Connections dialog lists, the gate that decides whether this File Manager
// may write the file, remembering a machine, connecting a saved one, and its removal in two
// steps that refuse when another writer changed the machine in between. Every change reloads
// the file under its lock and never trusts the snapshot.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vessmer-file-manager/src/app/update.hpp"

namespace machines {

// Replaces the snapshot: the machines, the defaults, and the fields the dialog starts from.
// A file that cannot be read empties the lists, keeps the fields and sets `setup_error`.
void refresh_shared_setup(app::FileManager& fm);
// Whether this File Manager may change the shared setup; on false the reason is already in
// `setup_error` and the dialog's status line.
[[nodiscard]] bool shared_setup_writable(app::FileManager& fm);
// The machine of the kind at the address adopted under the name (and, for a MEGA65, where
// mega65_ftp is), then the snapshot refreshed; a failure goes to the status line and the log.
void remember_machine(app::FileManager& fm, setup_store::MachineKind kind,
                      std::optional<std::string> address, std::string name,
                      std::optional<std::string> mega65_ftp);
// The connected target the machine belongs to.
[[nodiscard]] const app::ConnectedTarget* find_connected(const app::FileManager& fm,
                                                         const setup_store::SetupMachine& machine);
// Opens the machine's connected target in the active pane, or fills the section's fields from
// the machine and connects once; while a connect runs, only the opening.
[[nodiscard]] app::Task connect_saved(app::FileManager& fm, std::string_view id);
// Reads the machine into `machine_review`, which opens the remove confirmation.
void ask_remove_saved(app::FileManager& fm, std::string_view id);
// Removes the machine under review with its keychain password, unless it changed since it was
// read.
void remove_saved(app::FileManager& fm);

}  // namespace machines
