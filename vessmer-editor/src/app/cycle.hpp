// The word-completion cycle a pane keeps between two completion presses: what was typed,
// the candidates in the order the presses walk them, and the document state right after
// the last completion edit, which the next press must find unchanged to go on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vessmer-text/src/positions.hpp"

namespace complete {

enum class CompletionDirection : std::uint8_t { Next, Previous };

struct CompletionCycle {
  // None while the typed word is shown.
  std::optional<std::size_t> current;
  std::string typed;
  // Nearest word before the caret first, then the words after it from the farthest; no two
  // equal.
  std::vector<std::string> candidates;
  vessmer_text::CharOffset word_start;
  std::uint64_t document = 0;
  vessmer_text::Revision revision;
  vessmer_text::CharOffset caret;
  friend bool operator==(const CompletionCycle&, const CompletionCycle&) = default;
};

}  // namespace complete
