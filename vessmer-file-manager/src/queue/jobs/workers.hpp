// The two bodies that run on the queue's worker threads: the transfer worker, which carries out
// one copy or move job item by item and asks about each name already taken at the destination,
// and the removal of the partial file a cancelled job left when the File Manager closes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"

namespace queue {

struct WorkerInput {
  platform::Sender<WorkerMessage> messages;
  platform::Receiver<ConflictChoice> choices;
  std::vector<provider::ProviderEntry> items;
  provider::ProviderLocation destination;
  std::shared_ptr<std::atomic<std::uint64_t>> progress;
  std::shared_ptr<std::atomic<bool>> cancel_flag;
  std::shared_ptr<router::ProviderRouter> router;
  std::shared_ptr<approval::HostChannel> host;
  transfer::TransferKind kind = transfer::TransferKind::Copy;
  std::uint8_t cbm_file_type = 255;
};

// Sends zero or more questions, then exactly one Finished (dropped when the queue is gone).
void transfer_worker(WorkerInput input);

// Deletes the partial entry with the host's approval, then sends one Finished with the job's
// changes and outcome as received and a note about any problem.
void remove_partial_worker(platform::Sender<WorkerMessage> messages,
                           std::shared_ptr<router::ProviderRouter> router,
                           std::shared_ptr<approval::HostChannel> host, provider::EntryId partial,
                           approval::FileChanges changes, Outcome outcome,
                           std::optional<std::string> note);

// Whether two names are one entry in a destination of this kind: a disk image compares them as
// Commodore names, a retro machine ignoring ASCII letter case, everything else by their bytes.
[[nodiscard]] bool same_name(provider::LocationKind kind, std::string_view a, std::string_view b);

// The name an incoming item is written under until it takes the place of the entry it
// replaces: a hidden host name ".vessmer-replace-" and 6 letters and digits, or, where a
// provider that stages inside an image offers no replacing import, a Commodore name of 16
// characters with the target's file type. A Commodore image replaces in one edit and needs
// none; names with its prefix that earlier builds left there are removed as leftovers.
[[nodiscard]] std::string replacement_name(provider::LocationKind kind, std::string_view target);
inline constexpr std::string_view kReplacePrefix = ".vessmer-replace-";
inline constexpr std::string_view kImageReplacePrefix = "VESSMER-R-";

}  // namespace queue
