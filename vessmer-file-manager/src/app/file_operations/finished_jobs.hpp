// What a finished transfer or file operation leaves behind: its change report for a host that
// does not learn of changes otherwise, its notices, a close that waited for it, and both panes
// listed again, the side it worked on selecting what it created.
#pragma once

#include <optional>

#include "vessmer-file-manager/src/app/update.hpp"

namespace app {

// Collects at most one finished transfer.
[[nodiscard]] Task on_queue_tick(FileManager& fm);
// A File Manager with its own window tells its host what changed; a workbench pane's host
// learns it from the approval guards' reports.
void queue_change_report(FileManager& fm, approval::FileChanges changes);
[[nodiscard]] Task handle_finished(FileManager& fm, message::MutationFinished& m);
// The continuation of a refresh that ends with `entry` under the cursor: a Reloaded becomes
// ReloadedSelecting of the entry; everything else passes unchanged.
[[nodiscard]] FileManagerMessage select_after_reload(const std::optional<provider::EntryId>& entry,
                                                     FileManagerMessage message);

}  // namespace app
