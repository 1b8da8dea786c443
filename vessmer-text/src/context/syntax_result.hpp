// The prepared state one colouring job publishes: a tree-sitter state or a retro state.
// Shared by reference count and never changed once published; an edit changes a private
// copy.
#pragma once

#include <variant>

#include "vessmer-text/src/context/grammar/highlight.hpp"
#include "vessmer-text/src/context/retro.hpp"

namespace vessmer_text {

struct SyntaxResult {
  std::variant<grammar::TreeSitterState, RetroState> value;
};

}  // namespace vessmer_text
