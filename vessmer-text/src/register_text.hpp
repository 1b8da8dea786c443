// Text taken by a Vim yank, delete or change, as registers keep it and put brings it back.
#pragma once

#include <cstdint>
#include <string>

namespace vessmer_text {

// Whether a range or a register text is taken as whole lines.
enum class Shape : std::uint8_t { Characterwise, Linewise };

// Invariant: a linewise, non-empty text ends with U+000A.
struct RegisterText {
  std::string text;
  bool linewise = false;

  // Normalises a linewise text: drops a leading U+000A when the text does not end with
  // one (a range taken on a document's last line starts at the break before it), then
  // ends it with U+000A. A characterwise text is kept as it is.
  static RegisterText make(std::string text, Shape shape);
  friend bool operator==(const RegisterText&, const RegisterText&) = default;
};

}  // namespace vessmer_text
