// The typing services of the text pane: insertion, deletion, the clipboard's texts, new
// lines with indentation and BASIC numbers, and bracket and quote pairs.
#include <algorithm>

#include "vessmer-editor/src/app/key_state.hpp"
#include "vessmer-editor/src/typing/edit_keys.hpp"
#include "vessmer-editor/src/vim/basic_numbers.hpp"
#include "vessmer-editor/src/vim/caret.hpp"
#include "vessmer-editor/src/vim/operators.hpp"
#include "vessmer-text/src/char_class.hpp"
#include "vessmer-text/src/indent.hpp"
#include "vessmer-text/src/lang/registry.hpp"
#include "zqm-core/src/unicode.hpp"

namespace edit_keys {
namespace {

using editor_app::EditContext;
using vessmer_text::CharOffset;
using vessmer_text::SyntaxContext;
using vessmer_text::TextDocument;

// Counts code points, not bytes, because document offsets and columns are in characters. UTF-8
// continuation bytes (10xxxxxx) are skipped, so "é", two bytes long, counts as 1.
std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

bool is_word_char(char32_t c) {
  return vessmer_text::classify(c, vessmer_text::ClassScope::Motion) ==
         vessmer_text::CharClass::Word;
}

std::optional<char32_t> char_at(const TextDocument& text, CharOffset at) {
  if (at.value >= text.len_chars()) return std::nullopt;
  return text.rope().char_at(at);
}

// Gives nothing at offset 0, where subtracting 1 would step outside the text.
std::optional<char32_t> char_before(const TextDocument& text, CharOffset at) {
  if (at.value == 0) return std::nullopt;
  return char_at(text, at - 1);
}

// Replaces the range and puts the caret at `caret_after` characters past its start; the
// caret stays when the document refuses.
bool replace_at(const EditContext& context, CharOffset start, CharOffset end, std::string_view text,
                std::size_t caret_after) {
  auto& document = context.text();
  auto done = document.replace(start, end, text);
  if (!done) return false;
  // The offset is counted from the start of the new text, so a caller can leave the caret inside
  // what it inserted: auto_pair passes 1 to land between "(" and ")".
  vim::set_caret(context, start + caret_after);
  return true;
}

// The syntax context before the caret: its kind and the characters its language pairs as
// quotes (the double quote alone when no language is known there).
struct PairContext {
  SyntaxContext kind = SyntaxContext::Unknown;
  std::u32string_view quotes = U"\"";
};

PairContext pair_context(const TextDocument& text, CharOffset caret) {
  // Asks about the character before the caret, so a caret right after a token is judged by that
  // token. At offset 0 there is none, and the caret's own position is used.
  const auto at = text.syntax_at(caret.value == 0 ? caret : caret - 1);
  PairContext out{.kind = at.context};
  if (at.language) {
    // The double quote default stays when the registry does not know the id or the language lists
    // no string delimiters.
    if (const auto* language = vessmer_text::lang::by_id(*at.language);
        language && !language->string_delimiters.empty())
      out.quotes = language->string_delimiters;
  }
  return out;
}

bool is_quote(const PairContext& context, char32_t c) {
  return context.quotes.find(c) != std::u32string_view::npos;
}

bool inside_literal_or_comment(SyntaxContext kind) {
  return kind == SyntaxContext::String || kind == SyntaxContext::RawString ||
         kind == SyntaxContext::Comment;
}

// Closers and quotes give nothing, and an empty result never equals a real character.
// backspace_pair relies on this when it compares the result directly.
std::optional<char32_t> closer_of(char32_t c) {
  switch (c) {
    case U'(':
      return U')';
    case U'[':
      return U']';
    case U'{':
      return U'}';
    default:
      return std::nullopt;
  }
}

bool is_closer(char32_t c) {
  return c == U')' || c == U']' || c == U'}';
}

// An empty line gives false, although all_of alone would say true. insert_newline then inserts at
// the caret instead of replacing the line's content.
bool only_blanks(std::string_view line) {
  return !line.empty() &&
         std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The result is in characters because insert_newline compares it with a column: a multi-byte space
// moves `at` by its length but `n` by 1.
std::size_t leading_white_space(std::string_view line) {
  std::size_t n = 0;
  for (std::size_t at = 0; at < line.size(); ++n) {
    const auto d = zqm::unicode::decode(line, at);
    if (!zqm::unicode::is_white_space(d.code)) break;
    at += d.length;
  }
  return n;
}

// Clears the pending count first, so the delete does not run with one left over in the pane's Vim
// state.
void delete_caret_line(const EditContext& context) {
  context.pane.vim.count.reset();
  vim::operator_motion(context, vim::Operator::Delete, 0, "d");
}

}  // namespace

// Explicit text wins even when it is empty; the key's own character is then not tried. A single
// control character, DEL and 128 to 159 included, rejects the whole text, so "a\tb" gives nothing.
std::optional<std::string> key_text(const toolkit::Key& key,
                                    const std::optional<std::string>& explicit_text) {
  std::optional<std::string> text = explicit_text;
  if (!text) {
    if (const std::string* c = key.as_character()) text = *c;
  }
  if (!text || text->empty()) return std::nullopt;
  for (std::size_t at = 0; at < text->size();) {
    const auto d = zqm::unicode::decode(*text, at);
    if (d.code < 32 || (d.code >= 127 && d.code <= 159)) return std::nullopt;
    at += d.length;
  }
  return text;
}

void insert_text(const EditContext& context, std::string_view text) {
  if (context.document.read_only || text.empty()) return;
  const CharOffset caret = context.caret();
  replace_at(context, caret, caret, text, count_chars(text));
}

// True needs both layers: the replace must succeed and its result must hold a value. Callers move
// the caret only on true.
bool delete_range(const EditContext& context, CharOffset start, CharOffset end) {
  if (context.document.read_only) return false;
  auto done = context.text().replace(start, end, "");
  return done.has_value() && done->has_value();
}

void delete_forward(const EditContext& context) {
  const CharOffset caret = context.caret();
  if (context.document.read_only || caret.value >= context.text().len_chars()) return;
  if (delete_range(context, caret, caret + 1)) vim::set_caret(context, caret);
}

// The anchor may lie on either side of the caret, so the ends are ordered first. With the anchor
// at 9 and the caret at 4, characters 4 to 8 go and the caret is placed at 4.
void delete_selection(const EditContext& context) {
  const CharOffset anchor = std::min(context.pane.anchor(), CharOffset{context.text().len_chars()});
  const CharOffset caret = context.caret();
  if (anchor == caret) return;
  const CharOffset start = std::min(anchor, caret);
  if (!delete_range(context, start, std::max(anchor, caret))) return;
  vim::set_caret(context, start);
}

// Removes both halves when the caret sits between them, as in "(|)" or two equal quotes. False
// means nothing was deleted, so the caller still has its ordinary backspace to do.
bool backspace_pair(const EditContext& context) {
  if (context.document.read_only) return false;
  const auto& text = context.text();
  const CharOffset caret = context.caret();
  const auto before = char_before(text, caret);
  const auto at = char_at(text, caret);
  if (!before || !at) return false;
  const bool pair =
      closer_of(*before) == *at || (*before == *at && is_quote(pair_context(text, caret), *before));
  if (!pair || !delete_range(context, caret - 1, caret + 1)) return false;
  vim::set_caret(context, caret - 1);
  return true;
}

// Handles one typed character in one of two ways: stepping over an identical closer or quote, or
// inserting a pair with the caret in the middle. False leaves the document unchanged and the typed
// text still to be inserted. A column insert is excluded because the closer would not be part of
// the text it records and repeats.
bool auto_pair(const EditContext& context, std::string_view typed) {
  if (context.document.read_only || context.pane.vim.column_insert) return false;
  const auto first = zqm::unicode::decode(typed, 0);
  if (typed.empty() || first.length != typed.size()) return false;
  const char32_t c = first.code;
  const auto& text = context.text();
  const CharOffset caret = context.caret();
  const PairContext syntax = pair_context(text, caret);
  const bool quote = is_quote(syntax, c);
  if (!closer_of(c) && !is_closer(c) && !quote) return false;

  if (syntax.kind != SyntaxContext::RawString) {
    std::size_t backslashes = 0;
    for (CharOffset at = caret; char_before(text, at) == U'\\'; at = at - 1) ++backslashes;
    if (backslashes % 2 == 1) return false;
  }
  const auto next = char_at(text, caret);
  // Must come before the string check below: the closing quote of a string is typed while the
  // context is still that string, and it has to step over the existing quote instead of adding
  // another.
  if (syntax.kind != SyntaxContext::Comment && next == c && (is_closer(c) || quote)) {
    vim::set_caret(context, caret + 1);
    return true;
  }
  if (inside_literal_or_comment(syntax.kind)) return false;
  if (is_closer(c)) return false;
  // Typing "(" in front of "foo" inserts only the bracket, since a closer would land between it
  // and the word.
  if (next && is_word_char(*next)) return false;
  if (quote) {
    const auto before = char_before(text, caret);
    // A quote after a word character is more likely an apostrophe or a closing quote, and one
    // after another quote would extend a run of quotes, so neither is paired.
    if (before && (is_word_char(*before) || is_quote(syntax, *before))) return false;
  }
  std::string pair(typed);
  zqm::unicode::append_utf8(pair, quote ? c : *closer_of(c));
  return replace_at(context, caret, caret, pair, 1);
}

// Tries a BASIC line number first and falls back to an indented break. A caret at the line's end
// or within its leading white space is eligible for a number; one in the middle of the text splits
// the line without it.
void insert_newline(const EditContext& context) {
  if (context.document.read_only) return;
  auto& text = context.text();
  const CharOffset caret = context.caret();
  const auto position = text.offset_to_position(caret);
  if (!position) {
    replace_at(context, caret, caret, "\n", 1);
    return;
  }
  const auto line = text.line_range(position->line);
  const std::string line_text = text.line_string(position->line);

  // On a line where both tests hold, such as an empty one, `at_end` decides, and the new line goes
  // below.
  const bool at_end = caret == line.content_end;
  const bool in_leading = position->column <= leading_white_space(line_text);
  if (at_end || in_leading) {
    const auto number = basic::new_line_number(context.basic_auto_line_numbers, context.document,
                                               position->line, !at_end, false);
    if (const auto* prefix = std::get_if<basic::new_number::Prefix>(&number)) {
      if (at_end) {
        const std::string inserted = "\n" + prefix->text;
        replace_at(context, caret, caret, inserted, count_chars(inserted));
      } else {
        // With the caret in the leading white space, the current line moves down whole and the
        // numbered line is put above it. The caret ends after the new number, not on the old line.
        replace_at(context, line.start, line.start, prefix->text + "\n", count_chars(prefix->text));
      }
      return;
    }
    // The reason no number could be given is shown, and the plain line break below still happens.
    if (const auto* message = std::get_if<basic::new_number::Message>(&number))
      context.say(message->text, editor_app::kToneNeutral);
  }

  const auto indent = vessmer_text::indent::new_line_indent(text, caret, context.indent_width);
  std::string inserted = "\n" + indent.indent;
  // Measured before the closer is added, so the caret stays on the middle line. With an indent of
  // four spaces it is 5: the break plus the indent.
  const std::size_t caret_after = count_chars(inserted);
  if (indent.closer) inserted += "\n" + *indent.closer;
  // Replacing the whole content keeps a line of only blanks from leaving its trailing white space
  // behind.
  if (only_blanks(line_text)) {
    replace_at(context, line.start, line.content_end, inserted, caret_after);
  } else {
    replace_at(context, caret, caret, inserted, caret_after);
  }
}

// Both directions compute the number and indent before the edit, while `line` still describes the
// text. Below, the caret offset has an extra 1 for the leading break; above, the break follows the
// head and is not counted.
void open_line_here(const EditContext& context, bool below) {
  auto& text = context.text();
  const CharOffset caret = context.caret();
  const auto position = text.offset_to_position(caret);
  if (!position) return;
  const auto line = text.line_range(position->line);
  const std::string prefix = vim::open_line_number(context, below, true);
  const std::string indent = vim::open_line_indent(text, context.indent_width, caret, below);
  const std::string head = prefix + indent;
  if (below) {
    replace_at(context, line.content_end, line.content_end, "\n" + head, 1 + count_chars(head));
  } else {
    replace_at(context, line.start, line.start, head + "\n", count_chars(head));
  }
}

// Picks its source in order: the Visual range, then a plain selection, then the caret's whole line
// with its break. A last line with no characters gives nothing.
std::optional<std::string> copy_text(const EditContext& context) {
  const auto& text = context.text();
  const auto& pane = context.pane;
  if (pane.mode == vim::kModeVisual || pane.mode == vim::kModeVisualLine) {
    const auto range = vim::visual_range(pane, text);
    if (!range || range->start >= range->end) return std::nullopt;
    return text.rope().slice({range->start, range->end}).to_string();
  }
  const CharOffset length{text.len_chars()};
  const CharOffset anchor = std::min(pane.anchor(), length);
  const CharOffset caret = std::min(pane.caret(), length);
  if (anchor != caret)
    return text.rope().slice({std::min(anchor, caret), std::max(anchor, caret)}).to_string();
  const auto line = text.line_range(text.rope().char_to_line(caret));
  if (line.start == line.next_start) return std::nullopt;
  return text.rope().slice({line.start, line.next_start}).to_string();
}

// Deletes by the same order of cases as copy_text but returns no text, so a caller that needs the
// text must call copy_text before this.
void cut(const EditContext& context) {
  if (context.document.read_only) return;
  const auto& pane = context.pane;
  if (pane.mode == vim::kModeVisual || pane.mode == vim::kModeVisualLine) {
    vim::operator_visual(context, vim::Operator::Delete);
  } else if (pane.anchor() != pane.caret()) {
    delete_selection(context);
  } else {
    delete_caret_line(context);
  }
}

// The deletion comes first because it leaves the caret at the selection's start, which is where
// insert_text then inserts.
void paste_text(const EditContext& context, std::string_view text) {
  if (context.document.read_only) return;
  delete_selection(context);
  insert_text(context, text);
}

void type_into_block(const EditContext& context, std::string_view typed) {
  auto& text = context.text();
  if (context.document.read_only) {
    context.pane.mode = editor_app::kModeNormal;
    return;
  }
  const auto anchor =
      text.offset_to_position(std::min(context.pane.anchor(), CharOffset{text.len_chars()}));
  const auto caret = text.offset_to_position(context.caret());
  if (!anchor || !caret) return;
  const std::size_t column = std::max(anchor->column, caret->column);
  const std::size_t first = std::min(anchor->line, caret->line);
  const std::size_t last = std::max(anchor->line, caret->line);
  text.begin_group();
  for (std::size_t line = last + 1; line-- > first;) {
    const auto range = text.line_range(line);
    // Lines that end before the column are left alone, not padded: with column 5, a line of 3
    // characters is skipped.
    if (range.content_end - range.start < column) continue;
    (void)text.replace(range.start + column, range.start + column, typed);
  }
  const std::size_t n = count_chars(typed);
  // Shifts an end of the block by the typed length within its own line, stopping at the line's
  // end. One character moves columns 2 and 5 to 3 and 6.
  auto moved = [&](vessmer_text::TextPosition p) {
    const auto range = text.line_range(p.line);
    return std::min(range.start + (p.column + n), range.content_end);
  };
  context.pane.selection = *text.check_range(moved(*anchor), moved(*caret));
}

}  // namespace edit_keys

namespace editor_app {

void select_all(const EditContext& context) {
  const auto& text = context.text();
  context.pane.selection =
      *text.check_range(vessmer_text::CharOffset{0}, vessmer_text::CharOffset{text.len_chars()});
}

void select_line(const EditContext& context) {
  const auto& text = context.text();
  const vessmer_text::CharOffset caret =
      std::min(context.pane.caret(), vessmer_text::CharOffset{text.len_chars()});
  // The caret is limited to the text's length above, so the line lookup gets an offset within the
  // text.
  const auto line = text.line_range(text.rope().char_to_line(caret));
  context.pane.selection = *text.check_range(line.start, line.content_end);
}

}  // namespace editor_app
