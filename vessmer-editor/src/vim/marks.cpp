/*
 * Moves the caret to marks and search matches, and runs substitutions over a range of lines. Marks
 * belong to the document, while the caret and selection belong to the pane, so a stored offset is
 * checked against the present length before use. Searching and matching work on UTF-8 bytes but
 * the caret and edits use character offsets, so each result is converted. A substitution collects
 * all its edits before it changes any text.
 */
#include "vessmer-editor/src/vim/marks.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "vessmer-editor/src/search/query.hpp"
#include "vessmer-editor/src/vim/caret.hpp"

namespace vim {

using editor_app::EditContext;
using vessmer_text::CharOffset;

void mark_command(const EditContext& context, MarkAction action, char letter) {
  if (action == MarkAction::Set)
    set_mark(context, letter);
  else
    jump_to_mark(context, letter, action == MarkAction::JumpLine);
}

void set_mark(const EditContext& context, char letter) {
  // Setting a letter again overwrites its old place.
  context.document.marks[letter] = context.pane.caret();
}

void jump_to_mark(const EditContext& context, char letter, bool line_wise) {
  const auto found = context.document.marks.find(letter);
  if (found == context.document.marks.end()) return;
  const auto& text = context.text();
  // The text may have become shorter since the mark was set.
  CharOffset target = std::min(found->second, CharOffset{text.len_chars()});
  if (line_wise) {
    const auto position = text.offset_to_position(target);
    if (!position) return;
    target = text.line_range(position->line).start;
  }
  set_caret(context, target);
}

// Finds the plain text of the last search, not a pattern, and wraps at the ends of the document.
// The caret stays put when nothing is found, but the highlight is switched on either way.
void search_next(const EditContext& context, bool forward) {
  const std::string& term = context.last_search;
  if (term.empty()) return;
  context.editor.highlight_document = context.pane.document;
  const auto& text = context.text();
  const auto& rope = text.rope();
  const std::string whole = text.text().to_string();
  const std::size_t caret = rope.char_to_byte(context.pane.caret()).value;
  std::size_t found = std::string::npos;
  if (forward) {
    // Starting one character past the caret keeps a match at the caret from being found again.
    const std::size_t from =
        rope.char_to_byte(std::min(context.pane.caret() + 1, CharOffset{text.len_chars()})).value;
    found = whole.find(term, from);
    if (found == std::string::npos) {
      // Wraps to the first match in the document, provided it ends by the starting point. In
      // "abcab" with the term "ab" and the caret at 3, the search from 4 fails and the match at 0
      // is taken.
      const std::size_t first = whole.find(term);
      if (first != std::string::npos && first + term.size() <= from) found = first;
    }
  } else {
    // A match must end at or before the caret. The size test keeps the unsigned subtraction from
    // wrapping when the caret is near the start.
    if (caret >= term.size()) found = whole.rfind(term, caret - term.size());
    if (found == std::string::npos) {
      // Wraps to the last match at or after the caret: in "ab ab" with the caret at 0, "ab" is
      // found at 3.
      const std::size_t last = whole.rfind(term);
      if (last != std::string::npos && last >= caret) found = last;
    }
  }
  if (found == std::string::npos) return;
  set_caret(context, rope.byte_to_char(vessmer_text::ByteOffset{found}));
}

namespace {

struct Edit {
  CharOffset start;
  CharOffset end;
  std::string text;
};

// "s/a/b/g" gives "s", "a", "b" and "g"; a closing slash adds an empty last part. The parts are
// views into the given text.
std::vector<std::string_view> split_slashes(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t slash = text.find('/', from);
    parts.push_back(text.substr(from, slash == std::string_view::npos ? text.npos : slash - from));
    if (slash == std::string_view::npos) return parts;
    from = slash + 1;
  }
}

}  // namespace

void substitute(const EditContext& context, std::string_view command, LineScope scope,
                bool force_global) {
  if (context.document.read_only) return;
  const auto parts = split_slashes(command);
  // The closing slash is optional: "s/a/b" has the three parts needed, "s/a" does not.
  if (parts.size() < 3) return;
  const bool global =
      force_global || (parts.size() > 3 && parts[3].find('g') != std::string_view::npos);
  // An empty pattern, as in "s//b/", reuses the last search, here read as a regular expression.
  const std::string pattern = parts[1].empty() ? context.last_search : std::string(parts[1]);
  if (pattern.empty()) return;
  const std::string_view replacement = parts[2];

  auto& text = context.text();
  std::size_t first = 0;
  std::size_t last = text.len_lines() - 1;
  if (scope != LineScope::Document) {
    // The caret may stand before the anchor, so the two are ordered first.
    const CharOffset low = std::min(context.pane.anchor(), context.pane.caret());
    const CharOffset high = std::max(context.pane.anchor(), context.pane.caret());
    const auto top =
        text.offset_to_position(scope == LineScope::CaretLine ? context.pane.caret() : low);
    const auto bottom =
        text.offset_to_position(scope == LineScope::CaretLine ? context.pane.caret() : high);
    if (!top || !bottom) return;
    first = top->line;
    last = bottom->line;
  }

  // Compiled once for all the lines: compiling (and the engine's translation to machine code)
  // for each line cost far more than searching it.
  const auto query = editor_search::compile_query(
      pattern, editor_search::FindOptions{.case_sensitive = true, .regex = true});
  if (!query) {
    context.say("Bad pattern: " + query.error(), editor_app::kToneFailure);
    return;
  }
  // Offsets refer to the unchanged text. Since nothing is applied yet, a matching error on a later
  // line leaves the document untouched.
  std::vector<Edit> edits;
  for (std::size_t line = first; line <= last; ++line) {
    const std::string content = text.line_string(line);
    if (content.empty()) continue;
    auto matches = query->matches(content);
    if (!matches) {
      context.say("Bad pattern: " + matches.error(), editor_app::kToneFailure);
      return;
    }
    const CharOffset start = text.line_range(line).start;
    // The line's characters before each match, counted on from the match before.
    std::size_t counted_bytes = 0, counted_chars = 0;
    // Must be called with byte offsets that do not decrease, since it counts on from the last call
    // and reads each byte once. In "éa" the "a" is at byte 2 but character 1, because the second
    // byte of "é" is not counted.
    const auto chars_to = [&](std::size_t byte) {
      for (; counted_bytes < byte; ++counted_bytes)
        counted_chars += (static_cast<unsigned char>(content[counted_bytes]) & 0xC0) != 0x80;
      return counted_chars;
    };
    for (const editor_search::ByteMatch& match : *matches) {
      const auto [from, to] = *match.groups[0];
      const std::size_t from_chars = chars_to(from);
      edits.push_back({start + from_chars, start + chars_to(to),
                       editor_search::expand_template(replacement, content, match)});
      if (!global) break;
    }
  }
  if (edits.empty()) return;
  // The group makes one undo step of all the replacements. They run from last to first so that
  // earlier offsets stay valid: replacing both "a" in "a a" with "xyz" starts at 2, whereas
  // starting at 0 would have moved the second to 4.
  text.begin_group();
  for (auto it = edits.rbegin(); it != edits.rend(); ++it)
    (void)text.replace(it->start, it->end, it->text);
  text.commit_pending();
  // The replacements may have shortened the text, so the selection is fitted to it again.
  clamp_caret(context, true);
}

}  // namespace vim
