// Outlines: what a document is made of (labels and macros, BASIC REM lines, C functions,
// Markdown headings), each entry naming the line a click jumps to.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "vessmer-text/src/lang/line_scan.hpp"
#include "vessmer-text/src/outline/c.hpp"

namespace vessmer_text {

struct Language;

namespace outline {

// Which builder made an outline.
enum class OutlineKind : std::uint8_t { Markdown = 0, Assembly = 1, Basic = 2, C = 3 };

struct DocumentOutline {
  struct Items {
    std::vector<OutlineItem> items;
    OutlineKind kind = OutlineKind::Assembly;
    friend bool operator==(const Items&, const Items&) = default;
  };
  // The language has no outline; the host shows its display name as the reason.
  struct Unavailable {
    std::string_view language;
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
  };
  std::variant<Items, Unavailable> value;
  friend bool operator==(const DocumentOutline&, const DocumentOutline&) = default;
};

using BoundScanner = LineScan (*)(std::string_view line, ScanState state);

DocumentOutline outline_for(const Language& language, const TextDocument& document);

std::vector<OutlineItem> asm65xx_outline(const TextDocument& document, BoundScanner scanner);
std::vector<OutlineItem> asm68000_outline(const TextDocument& document);
std::vector<OutlineItem> basic_outline(const TextDocument& document);
DocumentOutline markdown_outline(const TextDocument& document);

}  // namespace outline
}  // namespace vessmer_text
