/*
 * Answers a remote action with an error that begins with the label.
 */
#include "vessmer-run/src/run/run_worker.hpp"

namespace run {

RunReport worker(std::string, const std::string& label, const RemoteAction&) {
  return std::unexpected(label + ": running on a real machine is not built yet");
}

}  // namespace run
