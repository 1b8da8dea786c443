// Outlines of 65xx and 68000 assembly: labels (locals indented under the label before them)
// and macro definitions.
#include <algorithm>
#include <array>

#include "platform/src/ascii_case.hpp"
#include "vessmer-text/src/document.hpp"
#include "vessmer-text/src/lang/asm68000/syntax.hpp"
#include "vessmer-text/src/outline/outline.hpp"

namespace vessmer_text::outline {
namespace {

using scan_detail::decode_line;
using scan_detail::encode_chars;
using scan_detail::is_space;

// A local entry goes one level under the last non-local entry, once there is one.
class Depths {
 public:
  // Sets the flag as it goes, so calls must follow text order and only entries that are really
  // listed may be passed in. Entries `main`, `.loop`, `next` get depths 0, 1, 0; a `.loop` before
  // any non-local entry stays at 0.
  OutlineItem item(std::string label, std::size_t line_index, bool local) {
    std::uint64_t depth = 0;
    if (local) {
      depth = non_local_listed_ ? 1 : 0;
    } else {
      non_local_listed_ = true;
    }
    return {std::move(label), line_index + 1, depth};
  }

 private:
  bool non_local_listed_ = false;
};

bool is_macro_directive(const std::string& lower) {
  return lower == ".macro" || lower == "!macro" || lower == ".function" ||
         lower == ".pseudocommand";
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    c = platform::ascii_lower(c);
  }
  return out;
}

// Tells whether an operation defines the name before it as a symbol, not a place in the code.
// Expects lower case. The size suffix is cut at the first dot, so `rs.w` matches as `rs`; testing
// for a leading `=` also catches `=5` written without a space.
bool symbol_operation(std::string_view op) {
  static constexpr std::array<std::string_view, 13> kSymbols{
      "rs",   "so",   "fo",   "equ",   "set",   "reg",   "iif",
      "fequ", "equr", "freg", "equrl", "fequr", "fequrl"};
  if (op.starts_with('=')) return true;
  const std::string_view head = op.substr(0, op.find('.'));
  return std::ranges::find(kSymbols, head) != kSymbols.end();
}

// Names that start with a digit fail here, so `1$` is left out of the outline while `loop$` and
// `.loop` pass.
bool label_starts_well(std::string_view label) {
  if (label.empty()) return false;
  const char c = label.front();
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.';
}

bool label_is_local(std::string_view label) {
  return label.starts_with('.') || label.ends_with('$');
}

}  // namespace

// Works from the scanner's spans: the first one that is not a comment decides whether the line is
// a label, a macro definition or nothing to list.
std::vector<OutlineItem> asm65xx_outline(const TextDocument& document, BoundScanner scanner) {
  std::vector<OutlineItem> items;
  Depths depths;
  ScanState state = 0;
  for (std::size_t i = 0; i < document.len_lines(); ++i) {
    const std::string text = document.line_string(i);
    const LineScan scan = scanner(text, state);
    // Carried over before any `continue`, because the next line's scan starts from the state this
    // one ended in, even when this line lists nothing.
    state = scan.state;
    const auto first = std::ranges::find_if(
        scan.spans, [](const HighlightSpan& s) { return s.kind != HighlightKind::Comment; });
    if (first == scan.spans.end()) continue;
    const std::u32string chars = decode_line(text);
    const std::size_t gap_from = first == scan.spans.begin() ? 0 : (first - 1)->end;
    const std::size_t start = first->start;
    const std::size_t end = std::min<std::size_t>(first->end, chars.size());
    // Text without a span between the last leading comment and this span means the span is not the
    // first thing there, so the line is passed over.
    if (!std::all_of(chars.begin() + gap_from, chars.begin() + start, is_space)) continue;

    if (first->kind == HighlightKind::Label) {
      std::size_t stop = end;
      while (stop > start && chars[stop - 1] == U':') --stop;
      // A name needs a letter or underscore: `!:` loses its colon above, leaves `!` and is not
      // listed.
      const bool named = std::any_of(chars.begin() + start, chars.begin() + stop, [](char32_t c) {
        return scan_detail::is_letter(c) || c == U'_';
      });
      if (!named) continue;
      std::size_t after = end;
      while (after < chars.size() && is_space(chars[after])) ++after;
      // `name = value` is an assignment. Leaving before `depths.item` also keeps it from becoming
      // the entry that later locals are indented under.
      if (after < chars.size() && chars[after] == U'=') continue;
      const char32_t lead = chars[start];
      items.push_back(depths.item(encode_chars(chars, start, stop), i,
                                  lead == U'.' || lead == U'@' || lead == U'!'));
    } else if (first->kind == HighlightKind::Directive) {
      // The directive is compared in lower case, but the label below copies the source's own
      // spelling.
      if (!is_macro_directive(scan_detail::lower_word(chars, start, end))) continue;
      std::size_t from = end;
      while (from < chars.size() && is_space(chars[from])) ++from;
      std::size_t to = from;
      while (to < chars.size() && (scan_detail::is_name_char(chars[to]) || chars[to] == U'.')) ++to;
      // A macro directive with no name after it gives no entry.
      if (to == from) continue;
      items.push_back(depths.item(
          encode_chars(chars, start, end) + " " + encode_chars(chars, from, to), i, false));
    }
  }
  return items;
}

// Uses no scanner: each line is split into words and sorted into label, operation and operand by
// colon, indentation and known operation names.
std::vector<OutlineItem> asm68000_outline(const TextDocument& document) {
  std::vector<OutlineItem> items;
  Depths depths;
  bool in_rem = false;
  for (std::size_t i = 0; i < document.len_lines(); ++i) {
    const std::string text = document.line_string(i);
    if (text.starts_with('*')) continue;
    const std::string_view code = std::string_view(text).substr(0, text.find(';'));
    // Four bytes hold any single UTF-8 character, so the first one is whole even if a later one is
    // cut; only the first is looked at.
    const std::u32string lead = decode_line(code.substr(0, 4));
    const bool indented = !lead.empty() && is_space(lead.front());
    const auto words = scan_detail::split_words(code);
    auto word = [&](std::size_t k) {
      return k < words.size() ? std::optional<std::string_view>(words[k]) : std::nullopt;
    };
    std::optional<std::string_view> label, operation, operand;
    // A trailing colon marks a label even on an indented line, so this test comes before the one
    // for indentation.
    if (word(0) && word(0)->ends_with(':')) {
      std::string_view l = *word(0);
      while (l.ends_with(':')) l.remove_suffix(1);
      label = l;
      operation = word(1);
      operand = word(2);
    } else if (indented ||
               (word(0) && (asm68000::is_mnemonic(*word(0)) || asm68000::is_directive(*word(0))))) {
      operation = word(0);
      operand = word(1);
    } else {
      // An unindented first word that is no known operation is a label without a colon; a blank
      // line leaves all three unset.
      label = word(0);
      operation = word(1);
      operand = word(2);
    }
    if (operation) {
      const std::string op = ascii_lower(*operation);
      // Between `rem` and `erem` nothing is listed. The `continue` also covers the `erem` line
      // itself, so a label on it is dropped.
      if (in_rem) {
        if (op == "erem") in_rem = false;
        continue;
      }
      if (op == "rem") {
        in_rem = true;
        continue;
      }
      if (label) {
        if (symbol_operation(op)) continue;
        // The name may stand on either side: `Wait macro` is handled here, `macro Wait` in the
        // branch without a label, and both are listed as `macro Wait`.
        if (op == "macro") {
          items.push_back(depths.item("macro " + std::string(*label), i, false));
        } else if (label_starts_well(*label)) {
          items.push_back(depths.item(std::string(*label), i, label_is_local(*label)));
        }
      } else if (op == "macro" && operand) {
        items.push_back(depths.item("macro " + std::string(*operand), i, false));
      }
    } else if (label && !in_rem && label_starts_well(*label)) {
      // A label alone on its line never reaches the `rem` test above, which needs an operation, so
      // `in_rem` is checked again here.
      items.push_back(depths.item(std::string(*label), i, label_is_local(*label)));
    }
  }
  return items;
}

}  // namespace vessmer_text::outline
