/*
 * Drives the find bar through its key handler and the editor's find functions, then checks the
 * bar's state, its status text and the document. Most tests build a MarkedEditor from text in
 * caret notation, open the bar, send keys with `type` and `press`, and read the outcome back
 * through `shown` or `status`. The bar lives in an optional of the app, so it must be open before
 * a test reads its fields or calls `status`. Only the first test does without an editor and fills
 * in a FindBar by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vessmer-editor/src/search/find_bar.hpp"
#include "vessmer-editor/tests/search/marked_editor.hpp"

namespace find_bar_test {

using editor_app::FindBar;
using editor_test::MarkedEditor;
using toolkit::Key;
using toolkit::Modifiers;
using toolkit::NamedKey;
using vessmer_text::CharOffset;
using vessmer_text::CharRange;

constexpr Modifiers kNone{};
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrl{.control = true};
constexpr Modifiers kAlt{.alt = true};

// The whole string arrives as one key event, so a longer text acts like a paste; tests that want a
// search after each character call this in a loop.
void type(MarkedEditor& e, const std::string& text) {
  editor_search::find_bar_key(e.app, Key::character(text), text, kNone);
}
// Sends no text with the key, so a key that would type something, such as Space, has to be sent
// through find_bar_key directly.
void press(MarkedEditor& e, NamedKey key, Modifiers modifiers = kNone) {
  editor_search::find_bar_key(e.app, Key::named(key), std::nullopt, modifiers);
}
std::string status(MarkedEditor& e) {
  return editor_search::match_status_text(*e.app.find_bar);
}

TEST(FindBarStatus, FirstRuleThatApplies) {
  auto bar = [](std::string query, std::size_t matches, std::optional<std::size_t> current,
                bool regex = false) {
    FindBar b;
    b.query = std::move(query);
    b.regex = regex;
    // The ranges are identical placeholders; the status depends on how many there are, not on
    // where they lie.
    b.matches.assign(matches, CharRange{CharOffset{0}, CharOffset{1}});
    b.current = current;
    return b;
  };
  struct Case {
    FindBar bar;
    std::string expected;
  };
  // An empty query wins even over three matches, and "(" is an error only as a pattern. `current`
  // counts from zero, so 1 of 3 reads "2 of 3"; without it the bare count is shown, with no
  // singular form for one.
  const std::vector<Case> cases = {
      {bar("", 3, 0), ""},
      {bar("(", 0, std::nullopt, true), "missing closing parenthesis"},
      {bar("(", 0, std::nullopt, false), "no matches"},
      {bar("a", 3, 1), "2 of 3"},
      {bar("a", 1, std::nullopt), "1 matches"},
      {bar("a", 12, std::nullopt), "12 matches"},
      {bar("a", 0, std::nullopt), "no matches"},
  };
  for (const auto& c : cases) EXPECT_EQ(editor_search::match_status_text(c.bar), c.expected);
}

TEST(FindBar, TypingRefreshesAndEnterWalksTheMatchesBothWays) {
  // "one" starts at 0, 8 and 16 and the caret is at 7, so the match at 8, the second, becomes
  // current.
  MarkedEditor e("one two| one two one");
  editor_app::open_find_bar(e.app, false);
  for (const char* c : {"o", "n", "e"}) type(e, c);
  EXPECT_EQ(e.app.find_bar->query, "one");
  EXPECT_EQ(e.app.highlight_document, e.pane().document);
  // The current match is the first at or after the caret.
  EXPECT_EQ(status(e), "2 of 3");
  // The step counts from the current match, so Enter goes on to the third and does not stop at the
  // second.
  press(e, NamedKey::Enter);
  EXPECT_EQ(e.shown(), "one two one two [one]|");
  EXPECT_EQ(e.app.last_search, "one");
  press(e, NamedKey::Enter);  // wraps to the first
  EXPECT_EQ(e.shown(), "[one]| two one two one");
  press(e, NamedKey::Enter, kShift);
  EXPECT_EQ(e.shown(), "one two one two [one]|");
  EXPECT_EQ(status(e), "3 of 3");
}

TEST(FindBar, KeysEditTheFocusedFieldAndToggleOptions) {
  MarkedEditor e("Ab ab|");
  editor_app::open_find_bar(e.app, true);
  FindBar& bar = *e.app.find_bar;
  type(e, "a");
  // No text comes with this event, so the "x" has to be taken from the key itself, even with Alt
  // held.
  editor_search::find_bar_key(e.app, Key::character("x"), std::nullopt, kAlt);
  EXPECT_EQ(bar.query, "ax");  // only c, i, r and w toggle
  press(e, NamedKey::Backspace);
  type(e, "b");
  EXPECT_EQ(bar.matches.size(), 2u);
  // The capital letter toggles as well. With case kept, "ab" no longer matches "Ab", and one of
  // the two matches is left.
  editor_search::find_bar_key(e.app, Key::character("C"), std::nullopt, kAlt);
  EXPECT_TRUE(bar.case_sensitive);
  EXPECT_EQ(bar.matches.size(), 1u);
  for (const char* c : {"w", "r", "i"})
    editor_search::find_bar_key(e.app, Key::character(c), std::nullopt, kAlt);
  EXPECT_TRUE(bar.whole_word && bar.regex && bar.in_selection);

  // Text with control characters is ignored whole, pasted or typed.
  type(e, "x\ty");
  type(e, "x\ny");
  // These two bytes are U+0085 in UTF-8, a control character outside ASCII, so a check of single
  // bytes below 0x20 would let it through.
  type(e, "\xc2\x85");
  EXPECT_EQ(bar.query, "ab");
  // A named key that carries text (Space) types it; one without text does nothing.
  editor_search::find_bar_key(e.app, Key::named(NamedKey::Space), " ", kNone);
  press(e, NamedKey::ArrowLeft);
  EXPECT_EQ(bar.query, "ab ");

  // Tab moves the focus to the replace field, where typing and Backspace now go.
  press(e, NamedKey::Tab);
  type(e, "é");
  type(e, "z");
  press(e, NamedKey::Backspace);
  EXPECT_EQ(bar.replacement, "é");
  // "é" takes two bytes but goes with one Backspace; the next press finds the field empty and must
  // not reach over into the query.
  press(e, NamedKey::Backspace);
  press(e, NamedKey::Backspace);
  EXPECT_EQ(bar.replacement, "");
  EXPECT_EQ(bar.query, "ab ");
}

TEST(FindBar, TabDoesNothingWithoutTheReplaceRowAndBackspaceOnEmptyStillRefreshes) {
  MarkedEditor e("abc|");
  editor_app::open_find_bar(e.app, false);
  press(e, NamedKey::Tab);
  EXPECT_FALSE(e.app.find_bar->replace_focused);
  // The query is empty before and after the key, so only the return of this cleared value shows
  // that a refresh ran.
  e.app.highlight_document.reset();
  press(e, NamedKey::Backspace);
  EXPECT_EQ(e.app.find_bar->query, "");
  EXPECT_EQ(e.app.highlight_document, e.pane().document);
}

TEST(FindBar, EscapeClosesAndKeepsTheLastSearch) {
  MarkedEditor e("abc|");
  editor_app::open_find_bar(e.app, true);
  type(e, "b");
  press(e, NamedKey::Enter);
  press(e, NamedKey::Escape);
  EXPECT_FALSE(e.app.find_bar.has_value());
  EXPECT_FALSE(e.app.highlight_document.has_value());
  // Nothing happens while closed.
  type(e, "x");
  EXPECT_FALSE(e.app.find_bar.has_value());
  // Reopened from closed: options off, last search as find text.
  editor_app::open_find_bar(e.app, false);
  EXPECT_EQ(e.app.find_bar->query, "b");
  EXPECT_EQ(status(e), "1 of 1");
}

TEST(FindBar, OpeningTakesTheSelection) {
  MarkedEditor e("one [two]| three\nfour two\ntwo");
  editor_app::open_find_bar(e.app, false);
  EXPECT_EQ(e.app.find_bar->query, "two");
  EXPECT_FALSE(e.app.find_bar->in_selection);
  EXPECT_EQ(e.app.find_bar->matches.size(), 3u);

  // Over several lines: the lines are stored, the find text kept, and the search keeps to
  // them.
  e.set("one two three\nfo[ur two\ntw]|o");
  editor_app::open_find_bar(e.app, false);
  FindBar& bar = *e.app.find_bar;
  EXPECT_EQ(bar.query, "two");
  EXPECT_TRUE(bar.in_selection);
  EXPECT_EQ(bar.stored_lines, (std::pair<std::size_t, std::size_t>{1, 2}));
  EXPECT_EQ(bar.matches, (std::vector<CharRange>{{CharOffset{19}, CharOffset{22}},
                                                 {CharOffset{23}, CharOffset{26}}}));
  editor_app::toggle_find_option(e.app, 2);
  EXPECT_EQ(bar.matches.size(), 3u);
}

// The bar open with a pattern that swaps the two sides of each "x=1".
void swap_with_groups(MarkedEditor& e) {
  editor_app::open_find_bar(e.app, true);
  FindBar& bar = *e.app.find_bar;
  bar.query = "(\\w)=(\\d)";
  bar.replacement = "\\2:\\1";
  // The fields above were set directly, with no key event to start a search, so this toggle comes
  // last: it turns the pattern option on and searches with the new query.
  editor_app::toggle_find_option(e.app, 3);
}

TEST(FindBar, ReplaceAllWithGroupsIsOneUndoStep) {
  MarkedEditor e("x=1, y=2, z=3|");
  swap_with_groups(e);
  // The caret is at the end with no match after it, so the current match wraps to the first.
  EXPECT_EQ(status(e), "1 of 3");
  press(e, NamedKey::Enter, kCtrl);
  EXPECT_EQ(e.text().text().to_string(), "1:x, 2:y, 3:z");
  // The replaced text has colons where the pattern wants "=", so nothing matches any more.
  EXPECT_EQ(status(e), "no matches");
  ASSERT_TRUE(e.text().undo().has_value());
  EXPECT_EQ(e.text().text().to_string(), "x=1, y=2, z=3");
  EXPECT_FALSE(e.text().undo().has_value());
}

TEST(FindBar, ReplaceThisMatchMovesToTheNext) {
  MarkedEditor e("|cat cat cat");
  editor_app::open_find_bar(e.app, true);
  type(e, "cat");
  press(e, NamedKey::Tab);
  type(e, "dog");
  press(e, NamedKey::Enter);  // in the replace field: replace this match
  EXPECT_EQ(e.shown(), "dog [cat]| cat");
  press(e, NamedKey::Enter);
  EXPECT_EQ(e.shown(), "dog dog [cat]|");
  // Each single replacement is an undo step of its own: this takes back the second "dog" and
  // leaves the first.
  ASSERT_TRUE(e.text().undo().has_value());
  EXPECT_EQ(e.text().text().to_string(), "dog cat cat");
}

TEST(FindBar, ReplaceThisMatchFillsInItsOwnGroups) {
  MarkedEditor e("|x=1, y=2, z=3");
  swap_with_groups(e);
  // The first match is already current, so one step forward selects "y=2"; the replacement must
  // then use y and 2, not the groups of "x=1".
  editor_app::find_step(e.app, true);
  EXPECT_EQ(e.shown(), "x=1, [y=2]|, z=3");
  editor_app::replace_current_match(e.app);
  EXPECT_EQ(e.shown(), "x=1, 2:y, [z=3]|");
  editor_app::replace_current_match(e.app);
  EXPECT_EQ(e.text().text().to_string(), "x=1, 2:y, 3:z");
}

TEST(FindBar, ReadOnlyDocumentsAreNotReplacedIn) {
  MarkedEditor e("aaa|");
  e.document().read_only = true;
  editor_app::open_find_bar(e.app, true);
  type(e, "a");
  // Both ways to replace are tried: Ctrl+Enter for every match, then Enter in the replace field
  // for one. Searching still works, and the current match stays the first.
  press(e, NamedKey::Enter, kCtrl);
  press(e, NamedKey::Tab);
  press(e, NamedKey::Enter);
  EXPECT_EQ(e.text().text().to_string(), "aaa");
  EXPECT_EQ(status(e), "1 of 3");
}

TEST(FindBar, ABadPatternShowsItsErrorAndFindsNothing) {
  MarkedEditor e("a(b|");
  editor_app::open_find_bar(e.app, false);
  // The option is set before typing, since "(" as literal text would be found in "a(b".
  editor_app::toggle_find_option(e.app, 3);
  type(e, "(");
  EXPECT_TRUE(e.app.find_bar->matches.empty());
  EXPECT_EQ(status(e), "missing closing parenthesis");
  press(e, NamedKey::Enter, kCtrl);
  EXPECT_EQ(e.text().text().to_string(), "a(b");
}

TEST(FindBar, APatternThatRunsAwayReportsItInTheStatus) {
  // The run of 40 letters can be split between the nested quantifiers in 2^39 ways, and each fails
  // because a space, not "b", follows the run.
  MarkedEditor e(std::string(40, 'a') + " b|");
  editor_app::open_find_bar(e.app, false);
  editor_app::toggle_find_option(e.app, 3);
  for (const char* c : {"(", "a", "+", ")", "+", "b"}) type(e, c);
  EXPECT_TRUE(e.app.find_bar->matches.empty());
  EXPECT_EQ(status(e), "the search was stopped: this pattern takes too much work on this text");
}

}  // namespace find_bar_test
