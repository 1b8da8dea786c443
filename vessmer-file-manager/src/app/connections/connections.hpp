// The updates behind the Connections dialog: opening it on the section the active pane
// suggests, the retro machines' forms, their connect jobs and answers, the MEGA65 warning,
// saved machines, disconnecting a retro target, and the remote-mount rows, which this build
// lists but never mounts.
#pragma once

#include <string_view>

#include "vessmer-file-manager/src/app/update.hpp"

namespace app {

// The first connected target whose provider id is the key, byte for byte.
[[nodiscard]] const ConnectedTarget* connected_target_by_key(const FileManager& fm,
                                                             std::string_view key);
// Marks a connect as running and starts the MEGA65 one from the tool and address fields.
[[nodiscard]] Task start_mega65_connect(FileManager& fm, bool save);
// One flag per saved remote mount: whether it is mounted. Nothing is mounted in this build.
void rebuild_sshfs_rows(FileManager& fm);

[[nodiscard]] Task handle_connection(FileManager& fm, message::OpenConnections& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::ConnectionsTab& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::CancelDisconnect& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::ConnectSavedSshfs& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::OpenSshfsMountPoint& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::RemoveSshfsConnection& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::SshfsRemoteChanged& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::SshfsMountPointChanged& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::DisconnectRemoteMount& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::ConfirmDisconnectRemoteMount& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::SaveSshfsConnection& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::RemoteMountDisconnected& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::ConnectSavedMachine& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::EditSavedMachine& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::RemoveSavedMachine& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::CancelMachineEdit& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::MachineNameChanged& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::OpenConnectedTarget& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::SaveUltimateMachine& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::UltimateHostChanged& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::ConnectUltimate& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::DisconnectRetroTarget& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::ConfirmDisconnect& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::SaveApolloMachine& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::ApolloHostChanged& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::ConnectApollo& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::ApolloConnected& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::Mega65ToolChanged& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::Mega65AddressChanged& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::SaveMega65Machine& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::ConnectMega65& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::ConfirmMega65Warning& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::CancelMega65Warning& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::Mega65Connected& m);
[[nodiscard]] Task handle_connection(FileManager& fm, message::UltimateConnected& m);

}  // namespace app
