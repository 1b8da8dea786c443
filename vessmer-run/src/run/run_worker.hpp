// The remote actions performed on the run worker thread: the device clients and tools that a
// remote plan calls, each ending in one report.
#pragma once

#include <string>

#include "vessmer-run/src/run/run_plan.hpp"
#include "vessmer-run/src/run/execute.hpp"

namespace run {

// Performs the action with the artifact's bytes; the label names the destination in the text.
[[nodiscard]] RunReport worker(std::string bytes, const std::string& label,
                               const RemoteAction& action);

}  // namespace run
