/*
 * Clears the busy flag alone; a result already stored stays readable.
 */
#include "vessmer-run/src/run_executor.hpp"

namespace run {

void release_worker(RunExecutor& executor) {
  executor.busy = false;
}

}  // namespace run
