/*
 * Ends a pending approval: the report comes first, while its host and changes are intact.
 */
#include "vessmer-file-manager/src/queue/worker_guard.hpp"

namespace queue {

void drop_worker_guard(std::optional<approval::ApprovalGuard>& guard) {
  if (!guard) return;
  approval::report_changes_on_drop(*guard);
  guard->host.reset();
  guard->changes = {};
  guard.reset();
}

}  // namespace queue
