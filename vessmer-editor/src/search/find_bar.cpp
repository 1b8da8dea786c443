/*
 * Turns key presses into edits of the find bar's state, and that state into matches, selections
 * and replacements in the focused document. A key reaches find_bar_key, which either changes a
 * field or an option or calls a step or replace function; the bar itself lives in the app and
 * exists only while it is open. Changes to the query, the options or the text end in
 * refresh_find_matches, which searches again and picks the current match from the caret. The
 * stored matches are character ranges that hold only for the text they were found in, so an edit
 * must be followed by that refresh. Replacing therefore searches afresh instead of relying on the
 * stored ranges alone.
 */
#include "vessmer-editor/src/search/find_bar.hpp"

#include <algorithm>

#include "platform/src/ascii_case.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/edit_context.hpp"

namespace editor_search {
namespace {

using editor_app::FindBar;
using vessmer_text::CharOffset;

FindOptions options_of(const FindBar& bar) {
  return {.case_sensitive = bar.case_sensitive, .whole_word = bar.whole_word, .regex = bar.regex};
}

std::string& focused_field(FindBar& bar) {
  // The focus flag counts only while the replacement field is shown, so typing cannot land in a
  // hidden field.
  return bar.replace_shown && bar.replace_focused ? bar.replacement : bar.query;
}

// Looks at decoded characters, not bytes: the range 0x80 to 0x9F also occurs as continuation bytes
// of ordinary letters, such as "À", which is C3 80.
bool has_control_character(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto d = platform::utf8::decode(text, at);
    if (d.code < 0x20 || (d.code >= 0x7F && d.code <= 0x9F)) return true;
    at += d.length;
  }
  return false;
}

// Steps back over UTF-8 continuation bytes so that a whole code point goes. For "aé" (61 C3 A9)
// the cut moves from 2 to 1 and "a" is left.
void remove_last_character(std::string& field) {
  if (field.empty()) return;
  std::size_t cut = field.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(field[cut]) & 0xC0) == 0x80) --cut;
  field.erase(cut);
}

// The one-character lower-case text of a character key, if it is one.
std::optional<char32_t> single_lower_character(const toolkit::Key& key) {
  const std::string* text = key.as_character();
  if (text == nullptr || text->empty()) return std::nullopt;
  const auto d = platform::utf8::decode(*text, 0);
  // Text longer than its first character is no option letter.
  if (d.length != text->size()) return std::nullopt;
  return platform::ascii_lower(d.code);
}

// The text delivered with the key wins over the key's own character. Text holding a control
// character is refused whole, not filtered. The bar must be open, since it is dereferenced without
// a test.
void type_into_bar(editor_app::EditorApp& editor, const toolkit::Key& key,
                   const std::optional<std::string>& typed) {
  std::string text;
  if (typed) {
    text = *typed;
  } else if (const std::string* own = key.as_character()) {
    text = *own;
  }
  if (text.empty() || has_control_character(text)) return;
  focused_field(*editor.find_bar) += text;
  editor_app::refresh_find_matches(editor);
}

}  // namespace

std::string match_status_text(const FindBar& bar) {
  if (bar.query.empty()) return {};
  if (bar.regex) {
    // Compiled again here because refresh_find_matches leaves search_error empty for a pattern
    // that does not compile; this is where that message comes from.
    auto compiled = compile_query(bar.query, options_of(bar));
    if (!compiled) return compiled.error();
  }
  if (bar.search_error) return *bar.search_error;
  // The index counts from zero: current 2 among 12 matches reads "3 of 12".
  if (!bar.matches.empty() && bar.current)
    return std::to_string(*bar.current + 1) + " of " + std::to_string(bar.matches.size());
  if (!bar.matches.empty()) return std::to_string(bar.matches.size()) + " matches";
  return "no matches";
}

void find_bar_key(editor_app::EditorApp& editor, const toolkit::Key& key,
                  const std::optional<std::string>& text, toolkit::Modifiers modifiers) {
  if (!editor.find_bar) return;
  if (modifiers.alt) {
    if (const auto c = single_lower_character(key)) {
      // These numbers are the cases of toggle_find_option, where 0 falls to its default; both
      // places must change together. A letter outside the four goes on to the handling below.
      const int option = *c == U'c' ? 0 : *c == U'w' ? 1 : *c == U'i' ? 2 : *c == U'r' ? 3 : -1;
      if (option >= 0) {
        editor_app::toggle_find_option(editor, option);
        return;
      }
    }
  }
  FindBar& bar = *editor.find_bar;
  if (const toolkit::NamedKey* named = key.as_named()) {
    switch (*named) {
      case toolkit::NamedKey::Enter:
        // Control is tested first, so Ctrl+Enter replaces all from either field. Plain Enter
        // replaces one match from the replacement field and otherwise steps, backwards with Shift.
        if (modifiers.control) {
          editor_app::replace_all(editor);
        } else if (bar.replace_shown && bar.replace_focused) {
          editor_app::replace_current_match(editor);
        } else {
          editor_app::find_step(editor, !modifiers.shift);
        }
        return;
      case toolkit::NamedKey::Tab:
        if (bar.replace_shown) bar.replace_focused = !bar.replace_focused;
        return;
      case toolkit::NamedKey::Backspace:
        remove_last_character(focused_field(bar));
        editor_app::refresh_find_matches(editor);
        return;
      case toolkit::NamedKey::Escape:
        editor_app::close_find_bar(editor);
        return;
      default:
        // A named key that comes with text still types it; one without text is ignored.
        if (text) type_into_bar(editor, key, text);
        return;
    }
  }
  type_into_bar(editor, key, text);
}

}  // namespace editor_search

namespace editor_app {
namespace {

using editor_search::FindMatch;
using vessmer_text::CharOffset;
using vessmer_text::TextDocument;

// What the bar searches: the whole document, or its stored lines in selection mode.
vessmer_text::CharRange searched_range(const FindBar& bar, const TextDocument& text) {
  if (!bar.in_selection || !bar.stored_lines) return {CharOffset{0}, CharOffset{text.len_chars()}};
  const std::size_t last_line = text.len_lines() - 1;
  const std::size_t first = std::min(bar.stored_lines->first, last_line);
  const std::size_t last = std::min(std::max(bar.stored_lines->second, first), last_line);
  return {text.line_range(first).start, text.line_range(last).content_end};
}

// Shared by the refresh and the literal replacement, so both search the same range with the same
// options.
std::expected<void, std::string> bar_ranges(const FindBar& bar, const TextDocument& text,
                                            std::vector<vessmer_text::CharRange>& into) {
  return editor_search::find_in_rope(text.rope(), searched_range(bar, text), bar.query,
                                     editor_search::options_of(bar), into);
}

// The matches with the text each receives (with `only_at`, only the one that starts there). A
// literal's replacement is the text as typed; a pattern's is made from each match's groups as
// the search reads the document, which is not copied.
std::expected<std::vector<FindMatch>, std::string> bar_matches(
    const FindBar& bar, const TextDocument& text,
    std::optional<CharOffset> only_at = std::nullopt) {
  // A literal limited to one start takes the general call below as well, since this shortcut has
  // no way to restrict the search.
  if (!bar.regex && !only_at) {
    std::vector<FindMatch> out;
    std::vector<vessmer_text::CharRange> ranges;
    if (auto found = bar_ranges(bar, text, ranges); !found)
      return std::unexpected(std::move(found.error()));
    out.reserve(ranges.size());
    for (const auto& r : ranges) out.push_back({r.start, r.end, bar.replacement});
    return out;
  }
  return editor_search::find_replacements_in_rope(text.rope(), searched_range(bar, text), bar.query,
                                                  bar.replacement, editor_search::options_of(bar),
                                                  only_at);
}

void select(EditorPane& pane, const TextDocument& text, CharOffset anchor, CharOffset caret) {
  const CharOffset length{text.len_chars()};
  // Both ends are cut to the document's length first, because the result of the check is
  // dereferenced without a test. Callers may thus pass offsets from before an edit.
  pane.selection = *text.check_range(std::min(anchor, length), std::min(caret, length));
}

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  // Counts the bytes that begin a character, as document offsets are in characters: "aé" is three
  // bytes but gives 2.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// The focused text document that an edit may change.
TextDocument* editable_text(EditContext& context) {
  if (context.document.read_only) return nullptr;
  return context.document.text();
}

}  // namespace

// A new bar starts with the last search, while one already open keeps its query, replacement and
// other options. A selection within one line then becomes the query; one that spans lines becomes
// the scope instead. Without a focused document the bar still opens.
void open_find_bar(EditorApp& app, bool with_replace) {
  auto context = edit_context(app, std::nullopt);
  const bool was_open = app.find_bar.has_value();
  if (!was_open) {
    app.find_bar = FindBar{};
    app.find_bar->query = app.last_search;
  }
  FindBar& bar = *app.find_bar;
  bar.replace_shown = with_replace;
  bar.replace_focused = false;
  // The scope follows the selection of this opening, never an earlier one.
  bar.stored_lines.reset();
  bar.in_selection = false;
  // Emptied here because the refresh returns early when there is no text to search, which would
  // leave the old matches showing.
  bar.current.reset();
  bar.matches.clear();
  if (context) {
    if (const TextDocument* text = context->document.text()) {
      if (auto range = text->resolve(context->pane.selection); range && !range->empty()) {
        const CharOffset start = std::min(range->start, range->end);
        const CharOffset end = std::max(range->start, range->end);
        const std::size_t first = text->rope().char_to_line(start);
        const std::size_t last = text->rope().char_to_line(end);
        // A selection ending at the very start of the next line already counts as two lines, so it
        // sets the scope and not the query.
        if (first == last) {
          bar.query = text->rope().slice({start, end}).to_string();
        } else {
          bar.stored_lines = std::pair{first, last};
          bar.in_selection = true;
        }
      }
    }
  }
  refresh_find_matches(app);
}

void refresh_find_matches(EditorApp& app) {
  if (!app.find_bar) return;
  auto context = edit_context(app, std::nullopt);
  if (!context || context->document.is_bytes()) return;
  FindBar& bar = *app.find_bar;
  const TextDocument& text = context->text();
  // Into the matches of the last search, whose storage serves the next one.
  auto found = bar_ranges(bar, text, bar.matches);
  bar.current.reset();
  bar.search_error.reset();
  // A pattern that does not compile shows its error in the status instead.
  if (!found &&
      (!bar.regex ||
       editor_search::compile_query(bar.query, editor_search::options_of(bar)).has_value())) {
    bar.search_error = found.error();
  }
  if (!bar.matches.empty()) {
    const CharOffset caret = context->pane.caret();
    // Needs the matches in ascending order of start. With starts 5, 20 and 40, a caret at 21 picks
    // index 2, and a caret at 41 wraps to 0. A match starting exactly at the caret is picked.
    const auto at = std::partition_point(bar.matches.begin(), bar.matches.end(),
                                         [&](const auto& m) { return m.start < caret; });
    bar.current = at == bar.matches.end() ? 0 : static_cast<std::size_t>(at - bar.matches.begin());
  }
  app.highlight_document = context->pane.document;
}

void find_step(EditorApp& app, bool forward) {
  if (!app.find_bar) return;
  auto context = edit_context(app, std::nullopt);
  if (!context) return;
  FindBar& bar = *app.find_bar;
  // Remembered before the test for matches, so even a query that found nothing is offered at the
  // next opening.
  app.last_search = bar.query;
  app.highlight_document = context->pane.document;
  const TextDocument* text = context->document.text();
  if (text == nullptr || bar.matches.empty()) return;
  const std::size_t n = bar.matches.size();
  std::size_t index = 0;
  // Wraps at both ends. With five matches, forward from 4 gives 0, and back from 0 gives (0 + 4) %
  // 5 = 4; adding n - 1 keeps the unsigned index from going below zero. Without a current match
  // both directions start at the first.
  if (bar.current) index = forward ? (*bar.current + 1) % n : (*bar.current + n - 1) % n;
  bar.current = index;
  select(context->pane, *text, bar.matches[index].start, bar.matches[index].end);
  scroll_caret_into_view(app);
}

// Searches anew because the stored matches are bare ranges without replacement text. A failed
// search gives an empty list, which makes replace_all leave the document alone.
std::vector<FindMatch> find_matches_in_range(EditorApp& app) {
  if (!app.find_bar) return {};
  auto context = edit_context(app, std::nullopt);
  if (!context || context->document.is_bytes()) return {};
  auto found = bar_matches(*app.find_bar, context->text());
  if (!found) return {};
  return std::move(*found);
}

void replace_all(EditorApp& app) {
  if (!app.find_bar) return;
  auto context = edit_context(app, std::nullopt);
  if (!context) return;
  TextDocument* text = editable_text(*context);
  if (text == nullptr) return;
  const auto matches = find_matches_in_range(app);
  if (matches.empty()) return;
  // One undo step of its own: an edit still pending before it is closed first, and every
  // replacement joins the group closed below.
  text->commit_pending();
  text->begin_group();
  // Last to first, so the offsets still to be used stay valid. Replacing two characters by three
  // at 0 and 10 from the front would push the second match to 11.
  for (auto m = matches.rbegin(); m != matches.rend(); ++m)
    (void)text->replace(m->start, m->end, m->replacement);
  text->commit_pending();
  // The old offsets are kept as numbers and only cut to the new length: a caret at 95 in a text
  // now 80 long goes to 80.
  select(context->pane, *text, context->pane.anchor(), context->pane.caret());
  refresh_find_matches(app);
}

void replace_current_match(EditorApp& app) {
  if (!app.find_bar || !app.find_bar->current) return;
  auto context = edit_context(app, std::nullopt);
  if (!context) return;
  TextDocument* text = editable_text(*context);
  if (text == nullptr) return;
  // Only the current match's replacement is made, where a match still starts there.
  const std::size_t index = *app.find_bar->current;
  if (index >= app.find_bar->matches.size()) return;
  // Searched again at the stored start, so nothing is replaced if no match begins there any more.
  auto found = bar_matches(*app.find_bar, *text, app.find_bar->matches[index].start);
  if (!found || found->empty()) return;
  const FindMatch& m = found->front();
  text->commit_pending();
  text->begin_group();
  const auto replaced = text->replace(m.start, m.end, m.replacement);
  // Closed before the result is looked at, so a refused replacement does not leave the group open.
  text->commit_pending();
  if (!replaced) return;
  // The caret goes behind the inserted text so that the refresh picks a match from there on.
  // Replacing "a" by "aa" at 7 puts it at 9, past the new matches at 7 and 8, which would
  // otherwise be replaced again and again.
  const CharOffset after = m.start + count_chars(m.replacement);
  select(context->pane, *text, after, after);
  refresh_find_matches(app);
  FindBar& bar = *app.find_bar;
  // The refresh has chosen the following match, wrapping to the first; selecting it lets repeated
  // Enter walk through the document.
  if (bar.current) {
    const auto& next = bar.matches[*bar.current];
    select(context->pane, *text, next.start, next.end);
  }
  scroll_caret_into_view(app);
}

void close_find_bar(EditorApp& app) {
  app.find_bar.reset();
  app.highlight_document.reset();
}

void toggle_find_option(EditorApp& app, int option) {
  if (!app.find_bar) return;
  FindBar& bar = *app.find_bar;
  switch (option) {
    case 1:
      bar.whole_word = !bar.whole_word;
      break;
    case 2:
      // Turned on without stored lines, this still searches the whole document, as searched_range
      // needs both.
      bar.in_selection = !bar.in_selection;
      break;
    case 3:
      bar.regex = !bar.regex;
      break;
    default:
      bar.case_sensitive = !bar.case_sensitive;
      break;
  }
  refresh_find_matches(app);
}

}  // namespace editor_app
