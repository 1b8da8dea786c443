// The highlighting state a document carries. For now it holds the language binding, which
// the document keeps consistent across its history; jobs, kept results and their
// shifting on edits belong to the syntax service and join this type when it is built.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vessmer-text/src/positions.hpp"

namespace vessmer_text {

class Rope;

class SyntaxState {
 public:
  // Binds the state to a language key, or to none; true when the binding changed.
  bool bind_language(std::optional<std::string> key);
  const std::optional<std::string>& language() const { return language_; }

  // Called by the document before its rope changes.
  void note_edit(const Rope& before, CharOffset start, CharOffset old_end,
                 std::string_view new_text);

  // The copy a history entry keeps.
  SyntaxState snapshot() const { return *this; }

 private:
  std::optional<std::string> language_;
};

}  // namespace vessmer_text
