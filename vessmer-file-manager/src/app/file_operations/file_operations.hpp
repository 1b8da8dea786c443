// The updates that open, edit, cancel and confirm the file-operation dialogs (New, Rename,
// Delete, Copy and Move to the other pane) and that pass the user's decisions on to the transfer
// queue. A confirmed copy or move waits in the queue; everything else leaves as a mutation job
// whose answer is handled with the finished transfers.
#pragma once

#include <cstdint>

#include "vessmer-file-manager/src/app/update.hpp"

namespace app {

// Opens the New dialog for a file (0), a folder (1) or a disk image (2) in the side's location,
// or leaves a refusal when the location cannot hold one.
[[nodiscard]] Task start_new(FileManager& fm, Side side, std::uint8_t kind);
// Closes the open dialog and starts what it asked for.
[[nodiscard]] Task confirm_mutation(FileManager& fm);

[[nodiscard]] Task handle_file_operation(FileManager& fm, message::StartNew& m);
[[nodiscard]] Task handle_file_operation(FileManager& fm, message::StartRename& m);
[[nodiscard]] Task handle_file_operation(FileManager& fm, message::StartDelete& m);
[[nodiscard]] Task handle_file_operation(FileManager& fm, message::TransferToOtherPane& m);
[[nodiscard]] Task handle_file_operation(FileManager& fm, message::MutationNameChanged& m);
[[nodiscard]] Task handle_file_operation(FileManager& fm, message::DiskIdChanged& m);
[[nodiscard]] Task handle_file_operation(FileManager& fm, message::DiskNameChanged& m);
[[nodiscard]] Task handle_file_operation(FileManager& fm, message::DiskFormatChosen& m);
[[nodiscard]] Task handle_file_operation(FileManager& fm, message::AmigaFilesystemChosen& m);
[[nodiscard]] Task handle_file_operation(FileManager& fm, message::ImportTypeChosen& m);
[[nodiscard]] Task handle_file_operation(FileManager& fm, message::ConfirmMutation& m);
[[nodiscard]] Task handle_file_operation(FileManager& fm, message::CancelMutation& m);
[[nodiscard]] Task handle_file_operation(FileManager& fm, message::CancelJob& m);
[[nodiscard]] Task handle_file_operation(FileManager& fm, message::ClearFinishedJobs& m);
[[nodiscard]] Task handle_file_operation(FileManager& fm, message::AnswerConflict& m);
[[nodiscard]] Task handle_file_operation(FileManager& fm, message::ConflictNameChanged& m);

}  // namespace app
