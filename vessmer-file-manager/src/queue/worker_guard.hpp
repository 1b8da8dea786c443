// The end of a queue worker's pending approval: reported, then let go.
#pragma once

#include <optional>

#include "vessmer-file-manager/src/approval/approval.hpp"

namespace queue {

// Reports the guard as its end does (once, under its id), then releases its host channel and
// its lists; the slot is empty afterwards. An empty slot does nothing.
void drop_worker_guard(std::optional<approval::ApprovalGuard>& guard);

}  // namespace queue
