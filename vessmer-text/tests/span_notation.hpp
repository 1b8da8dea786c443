// Spans written as readable strings in tests: each as Kind"text", so a table of cases
// compares what a reader can check against the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vessmer-text/src/lang/line_scan.hpp"

namespace vessmer_text::testing {

inline std::string_view kind_name(HighlightKind k) {
  switch (k) {
    case HighlightKind::Comment:
      return "Comment";
    case HighlightKind::String:
      return "String";
    case HighlightKind::Number:
      return "Number";
    case HighlightKind::Mnemonic:
      return "Mnemonic";
    case HighlightKind::IllegalMnemonic:
      return "Illegal";
    case HighlightKind::Directive:
      return "Directive";
    case HighlightKind::Label:
      return "Label";
    default:
      return "Other";
  }
}

// The spans of a scan as Kind"text" items, the text taken from the line's characters.
inline std::vector<std::string> show(std::string_view line, const std::vector<HighlightSpan>& spans,
                                     std::size_t base = 0) {
  const std::u32string chars = scan_detail::decode_line(line);
  std::vector<std::string> out;
  for (const HighlightSpan& s : spans) {
    std::string text;
    for (std::size_t i = s.start - base; i < s.end - base && i < chars.size(); ++i) {
      const char32_t c = chars[i];
      if (c < 0x80) {
        text.push_back(static_cast<char>(c));
      } else {
        text += "?";
      }
    }
    out.push_back(std::string(kind_name(s.kind)) + "\"" + text + "\"");
  }
  return out;
}

}  // namespace vessmer_text::testing
