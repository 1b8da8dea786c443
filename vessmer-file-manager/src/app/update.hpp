// The File Manager's update: one message applied to the state, answered with a task whose
// results come back as further messages. Handlers live in the sources of their concern; the
// dispatch on the message's tag is update.cpp's alone.
#pragma once

#include "toolkit/src/task.hpp"
#include "vessmer-file-manager/src/app/message.hpp"
#include "vessmer-file-manager/src/app/state.hpp"

namespace app {

using Task = toolkit::Task<FileManagerMessage>;

[[nodiscard]] Task file_manager_update(FileManager& fm, FileManagerMessage message);

// Whether a listing answer was started before the side's latest navigation: such answers are
// dropped before dispatch. Messages that carry no generation are never stale.
[[nodiscard]] bool is_stale(const FileManager& fm, const FileManagerMessage& message);

}  // namespace app
