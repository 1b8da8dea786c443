// The outline of a C document: its function definitions, from a fresh parse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vessmer_text {

class TextDocument;

namespace outline {

// One entry of a document's outline; `line` counts from 1.
struct OutlineItem {
  std::string label;
  std::uint64_t line = 0;
  std::uint64_t depth = 0;
  friend bool operator==(const OutlineItem&, const OutlineItem&) = default;
};

// One item per function definition, in document order; empty when nothing parses.
std::vector<OutlineItem> c_outline(const TextDocument& document);

}  // namespace outline
}  // namespace vessmer_text
