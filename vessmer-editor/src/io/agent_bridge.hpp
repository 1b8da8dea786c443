// The editor's save jobs as the save agent takes them, and the agent's outcomes as the
// editor settles them.
#pragma once

#include <string>

#include "vessmer-editor/src/app/io_types.hpp"
#include "vessmer-editor/src/save_agent/save_agent.hpp"

namespace editor_io {

[[nodiscard]] save_agent::SaveRequest save_request(editor_app::SaveJob job);
[[nodiscard]] editor_app::SaveOutcome editor_outcome(save_agent::SaveOutcome outcome);

}  // namespace editor_io
