#include "vessmer-text/src/context/syntax_state.hpp"

namespace vessmer_text {

bool SyntaxState::bind_language(std::optional<std::string> key) {
  if (key == language_) return false;
  language_ = std::move(key);
  return true;
}

void SyntaxState::note_edit(const Rope&, CharOffset, CharOffset, std::string_view) {
  // Nothing kept yet that an edit could shift.
}

}  // namespace vessmer_text
