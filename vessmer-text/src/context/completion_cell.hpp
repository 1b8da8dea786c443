// Where a worker leaves one job's outcome for the document's thread to take.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include "vessmer-text/src/syntax_state.hpp"

namespace vessmer_text {

// Written at most once by the worker, taken once by the editor; the mutex is held only
// for that write or take.
struct CompletionCell {
  std::mutex mutex;
  std::optional<std::pair<SyntaxKey, SyntaxOutcome>> value;
};

}  // namespace vessmer_text
