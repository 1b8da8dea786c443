/*
 * Drives TextDocument through its edits, history, line endings, language binding, checked ranges
 * and encoding. A replacement yields the new revision, an empty optional when the text would stay
 * the same, or an error; undo and redo yield the revision they arrive at, or nothing. Text,
 * revision and line-ending record move together through the history, and the tests compare them
 * after each kind of step. The last test mixes these operations at random and checks that the
 * three still agree.
 */
#include "vessmer-text/src/document.hpp"
#include "vessmer-text/src/lang/registry.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace vessmer_text {
namespace document_test {

CharOffset at(std::size_t n) {
  return CharOffset{n};
}

// Goes through create, which refuses carriage returns, so the text must have bare line feeds; such
// a document starts with uniform LF and UTF-8.
TextDocument make(std::string_view text) {
  auto doc = TextDocument::create(text);
  EXPECT_TRUE(doc.has_value());
  return std::move(*doc);
}

// Starts from file bytes instead, for tests that need other line endings or Latin-1.
TextDocument decoded(std::string_view bytes) {
  return TextDocument::from_decoded(codec::decode_text(bytes));
}

LineEndings per_break(std::vector<LineEnding> kinds) {
  return {LineEndings::PerBreak{std::move(kinds)}};
}
LineEndings uniform(LineEnding kind) {
  return {LineEndings::Uniform{kind}};
}

TEST(TextDocument, Construction) {
  EXPECT_EQ(TextDocument::create("a\r\nb").error(),
            TextError{TextError::UnexpectedCarriageReturn{}});
  const TextDocument empty = make("");
  EXPECT_EQ(empty.len_chars(), 0u);
  EXPECT_EQ(empty.revision(), Revision{0});
  EXPECT_EQ(empty.metadata(), (TextMetadata{uniform(LineEnding::Lf), TextEncoding::Utf8}));
  // Ids come from one counter: each document takes the next.
  const TextDocument a = make("a");
  const TextDocument b = make("b");
  EXPECT_GE(a.id(), 1u);
  // Holds only while nothing else creates a document between the two calls.
  EXPECT_EQ(b.id(), a.id() + 1);
}

TEST(TextDocument, RefusedReplacementsChangeNothing) {
  struct Case {
    std::size_t start, end;
    std::string text;
    TextError error;
  };
  // The last row hides the carriage return behind 40 other characters, so a check of just the
  // start of the text would miss it.
  const Case cases[] = {
      {2, 9, "x", {RangeError{RangeError::OutOfBounds{at(9), at(5)}}}},
      {3, 1, "x", {RangeError{RangeError::Reversed{at(3), at(1)}}}},
      // The carriage return is refused before either range check.
      {3, 1, "a\rb", {TextError::UnexpectedCarriageReturn{}}},
      {2, 9, "\r", {TextError::UnexpectedCarriageReturn{}}},
      {0, 0, std::string(40, 'x') + "\r", {TextError::UnexpectedCarriageReturn{}}},
  };
  for (const Case& c : cases) {
    TextDocument doc = make("hello");
    EXPECT_EQ(doc.replace(at(c.start), at(c.end), c.text).error(), c.error) << message(c.error);
    EXPECT_EQ(doc.text().to_string(), "hello");
    EXPECT_EQ(doc.revision(), Revision{0});
    // An empty undo shows that the refused edit left no step in the history.
    EXPECT_EQ(doc.undo(), std::nullopt);
  }
}

TEST(TextDocument, ReplacementsEqualToTheTextAreNoChange) {
  TextDocument doc = make("h\xC3\xA9llo");
  // Offsets count characters: 1..2 covers the two bytes of "é".
  ASSERT_EQ(doc.replace(at(1), at(2), "e"), Revision{1});
  ASSERT_EQ(doc.text().to_string(), "hello");
  ASSERT_EQ(doc.undo(), Revision{0});
  // Undone once: a redo is waiting, and no-change edits must leave it there.
  EXPECT_EQ(doc.replace(at(0), at(0), ""), std::nullopt);
  // Characters 1..4 of "héllo" are already "éll", so there is nothing to record although the range
  // is not empty.
  EXPECT_EQ(doc.replace(at(1), at(4), "\xC3\xA9ll"), std::nullopt);
  doc.begin_group();
  EXPECT_EQ(doc.replace(at(0), at(2), "h\xC3\xA9"), std::nullopt);
  // Closing a group in which nothing changed must neither add a step nor drop the waiting redo.
  doc.commit_pending();
  EXPECT_EQ(doc.revision(), Revision{0});
  EXPECT_EQ(doc.redo(), Revision{1});
  EXPECT_EQ(doc.text().to_string(), "hello");
}

TEST(TextDocument, RevisionsThroughUndoAndRedo) {
  TextDocument doc = make("abc");
  EXPECT_EQ(doc.undo(), std::nullopt);
  EXPECT_EQ(doc.replace(at(3), at(3), "d"), Revision{1});
  EXPECT_EQ(doc.replace(at(0), at(1), ""), Revision{2});
  EXPECT_EQ(doc.undo(), Revision{1});
  EXPECT_EQ(doc.text().to_string(), "abcd");
  EXPECT_EQ(doc.redo(), Revision{2});
  EXPECT_EQ(doc.text().to_string(), "bcd");
  EXPECT_EQ(doc.undo(), Revision{1});
  // The number is 3, not 2, because 2 already named "bcd". Reusing it would let one revision stand
  // for two texts.
  EXPECT_EQ(doc.replace(at(0), at(0), "x"), Revision{3});
  EXPECT_EQ(doc.redo(), std::nullopt);
  // Undo returns to the state the edit was made from, which is revision 1, not to the next lower
  // number.
  EXPECT_EQ(doc.undo(), Revision{1});
  EXPECT_EQ(doc.undo(), Revision{0});
  EXPECT_EQ(doc.text().to_string(), "abc");
  EXPECT_EQ(doc.undo(), std::nullopt);
}

TEST(TextDocument, EditGroupsMakeOneStep) {
  TextDocument separate = make("abc");
  separate.replace(at(0), at(0), "1");
  separate.replace(at(0), at(0), "2");
  EXPECT_EQ(separate.undo(), Revision{1});
  EXPECT_EQ(separate.text().to_string(), "1abc");

  TextDocument grouped = make("abc");
  grouped.begin_group();
  EXPECT_EQ(grouped.replace(at(0), at(0), "1"), Revision{1});
  grouped.begin_group();  // already open: nothing changes
  // Each replacement in a group still gets its own revision; only the history treats them as one
  // step, so the undo below goes from 2 straight to 0.
  EXPECT_EQ(grouped.replace(at(0), at(0), "2"), Revision{2});
  grouped.commit_pending();
  EXPECT_EQ(grouped.undo(), Revision{0});
  EXPECT_EQ(grouped.text().to_string(), "abc");
  EXPECT_EQ(grouped.redo(), Revision{2});
  EXPECT_EQ(grouped.text().to_string(), "21abc");

  // A group's first change empties the redo list, as a single edit does.
  TextDocument redone = make("abc");
  redone.replace(at(0), at(0), "1");
  redone.undo();
  redone.begin_group();
  redone.replace(at(3), at(3), "2");
  EXPECT_EQ(redone.redo(), std::nullopt);
  EXPECT_EQ(redone.text().to_string(), "abc2");

  // Undo closes an open group first.
  grouped.begin_group();
  grouped.replace(at(0), at(2), "");
  grouped.replace(at(0), at(0), "z");
  // Still without commit_pending: both edits since begin_group go back at once, from "zabc" to
  // "21abc" at revision 2.
  EXPECT_EQ(grouped.undo(), Revision{2});
  EXPECT_EQ(grouped.text().to_string(), "21abc");
}

TEST(TextDocument, HistoryStepsShareTheRope) {
  TextDocument doc = make(std::string(100000, 'a'));
  // This copy holds on to the original root, so the test can tell a restored rope from one rebuilt
  // with equal text.
  const Rope before = doc.rope();
  doc.replace(at(500), at(500), "b");
  EXPECT_FALSE(doc.rope().shares_root(before));
  doc.undo();
  EXPECT_TRUE(doc.rope().shares_root(before));
}

TEST(TextDocument, NewBreaksTakeTheKindOfTheirLine) {
  struct Case {
    std::string bytes;  // the file as decoded
    std::size_t start, end;
    std::string text;
    LineEndings after;
  };
  using L = LineEnding;
  // Offsets refer to the decoded text, where a break is one character whatever its kind. In the
  // third row offset 3 lies just before the second break, so a CR LF entry goes in at that place
  // and the final LF moves from third to fourth. In the last row, deleting 1..2 drops the first
  // entry and leaves CR and CR LF.
  const Case cases[] = {
      {"a\r\nb\r\nc", 1, 1, "x\ny", uniform(L::CrLf)},
      {"a\r\nb\r\nc", 5, 5, "\n", uniform(L::CrLf)},
      // The second line ends in CR LF: a break typed there is CR LF too.
      {"a\nb\r\nc\nd", 3, 3, "\n", per_break({L::Lf, L::CrLf, L::CrLf, L::Lf})},
      // On the last line the break before it decides.
      {"a\nb\r\nc", 5, 5, "\n", per_break({L::Lf, L::CrLf, L::CrLf})},
      {"a\nb\r\nc", 0, 0, "\n", per_break({L::Lf, L::Lf, L::CrLf})},
      // Deleting every break leaves the kind chosen for that edit.
      {"a\r\nb\nc", 1, 4, "", uniform(L::CrLf)},
      {"a\nb\rc", 0, 5, "x", uniform(L::Lf)},
      {"a\nb\rc\r\nd", 1, 2, "", per_break({L::Cr, L::CrLf})},
  };
  for (const Case& c : cases) {
    TextDocument doc = decoded(c.bytes);
    ASSERT_TRUE(doc.replace(at(c.start), at(c.end), c.text).has_value()) << c.bytes;
    EXPECT_EQ(doc.metadata().line_endings, c.after) << c.bytes;
    const auto bytes = doc.encode();
    ASSERT_TRUE(bytes.has_value()) << c.bytes;
    // The edit undone writes the file's own bytes back.
    doc.undo();
    // The record must go back along with the text; with the old text and the new record the bytes
    // would differ or the counts would not match.
    EXPECT_EQ(doc.encode(), c.bytes);
    doc.redo();
    EXPECT_EQ(doc.encode(), bytes);
  }
}

TEST(TextDocument, LineEndingsUndoWithTheirGroup) {
  TextDocument doc = decoded("a\nb\r\nc");
  const TextMetadata original = doc.metadata();
  doc.begin_group();
  doc.replace(at(1), at(2), "");  // removes the LF break
  doc.replace(at(0), at(0), "z");
  doc.commit_pending();
  // Only the CR LF break is left, and a record whose kinds are all alike is kept as uniform, not
  // as a list of one.
  EXPECT_EQ(doc.metadata().line_endings, uniform(LineEnding::CrLf));
  doc.undo();
  EXPECT_EQ(doc.metadata(), original);
  doc.redo();
  EXPECT_EQ(doc.metadata().line_endings, uniform(LineEnding::CrLf));
  EXPECT_EQ(doc.encode(), "zab\r\nc");
}

TEST(TextDocument, MetadataForAnotherTextIsRefused) {
  using L = LineEnding;
  // from_decoded takes the mismatch without complaint: one break in the text, three kinds in the
  // record. The refusal comes with the first edit, which leaves the text as it was, and again on
  // encoding.
  TextDocument doc = TextDocument::from_decoded(
      {"a\nb", {per_break({L::Lf, L::CrLf, L::Lf}), TextEncoding::Utf8}});
  const TextError mismatch{FormatError{FormatError::LineEndingCountMismatch{1, 3}}};
  EXPECT_EQ(doc.replace(at(0), at(0), "x").error(), mismatch);
  EXPECT_EQ(doc.text().to_string(), "a\nb");
  // encode reports a bare FormatError, while replace wraps the same error in a TextError.
  EXPECT_EQ(doc.encode().error(), std::get<FormatError>(mismatch.value));
}

TEST(TextDocument, LanguageBindingSurvivesUndo) {
  const Language* asm6502 = lang::by_id("6502-assembly");
  TextDocument doc = make("abc");
  doc.replace(at(0), at(0), "x");
  doc.replace(at(0), at(0), "y");
  doc.undo();
  // Set at revision 1 with a step waiting on each side, so the undo and redos below visit states
  // first recorded without a language. The result tells whether the binding changed, hence false
  // for the same language again.
  EXPECT_TRUE(doc.set_language(asm6502));
  EXPECT_FALSE(doc.set_language(asm6502));
  doc.undo();
  EXPECT_EQ(doc.syntax().language(), asm6502);
  doc.redo();
  doc.redo();
  EXPECT_EQ(doc.syntax().language(), asm6502);
  EXPECT_TRUE(doc.set_language(nullptr));
  doc.undo();
  EXPECT_EQ(doc.syntax().language(), nullptr);
}

TEST(TextDocument, CheckedRanges) {
  TextDocument doc = make("0123456789");
  // Unlike replace, check_range accepts ends in reverse order and keeps them so, as a selection
  // can run backwards.
  const auto reversed = doc.check_range(at(4), at(2));
  ASSERT_TRUE(reversed.has_value());
  EXPECT_EQ(reversed->range, (CharRange{at(4), at(2)}));
  // With both ends past the text, the start is the one reported.
  EXPECT_EQ(doc.check_range(at(11), at(12)).error(),
            (SelectionError{SelectionError::OutOfBounds{at(11), at(10)}}));
  EXPECT_EQ(doc.check_range(at(3), at(12)).error(),
            (SelectionError{SelectionError::OutOfBounds{at(12), at(10)}}));
  const CheckedRange checked = *doc.check_range(at(1), at(3));
  EXPECT_EQ(doc.resolve(checked), (CharRange{at(1), at(3)}));
  doc.replace(at(0), at(0), "x");
  // Resolving does not shift the range past the inserted character; an edit made since the check
  // is enough to refuse it.
  EXPECT_EQ(doc.resolve(checked).error(),
            (SelectionError{SelectionError::Stale{Revision{0}, Revision{1}}}));
}

TEST(TextDocument, EncodeChecksLatin1) {
  TextDocument doc = decoded("\xE9");
  EXPECT_EQ(doc.text().to_string(), "\xC3\xA9");
  EXPECT_EQ(doc.encode(), "\xE9");
  doc.replace(at(1), at(1), "\xE2\x82\xAC");
  // The document stays Latin-1 after the edit instead of switching to UTF-8, so a character
  // outside that set shows up only when encoding.
  EXPECT_EQ(doc.encode().error(), (FormatError{FormatError::UnrepresentableLatin1{U'\u20AC'}}));
  EXPECT_EQ(message(doc.encode().error()), "character U+20AC cannot be written as Latin-1");
}

}  // namespace document_test
}  // namespace vessmer_text

namespace vessmer_text {
namespace document_test {

// Random edits, groups, undos and redos: a revision always names one text, and the
// line-ending record always fits the text, so every state can be saved and read back.
TEST(TextDocument, RandomHistoriesKeepRevisionsAndLineEndingsConsistent) {
  // The line feed appears twice to make breaks more frequent, and "é" keeps byte and character
  // offsets apart.
  const std::string alphabet[] = {"a", "b", " ", "\n", "\xC3\xA9", "\n"};
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    TextDocument doc =
        TextDocument::from_decoded(codec::decode_text("one\r\ntwo\nthree\rfour\r\n"));
    // Maps each revision to the text first seen under it, starting with the document as loaded.
    std::map<std::uint64_t, std::string> seen{{0, doc.text().to_string()}};
    for (int step = 0; step < 600; ++step) {
      const int op = std::uniform_int_distribution<int>(0, 9)(rng);
      if (op < 6) {
        // The upper bound is included, so edits also happen at the very end of the text.
        std::uniform_int_distribution<std::size_t> offset(0, doc.len_chars());
        std::size_t a = offset(rng), b = offset(rng);
        if (a > b) std::swap(a, b);
        // Caps a deletion at six characters, so 3..40 becomes 3..9 and one edit seldom empties the
        // text.
        b = std::min(b, a + 6);
        std::string text;
        for (int n = std::uniform_int_distribution<int>(0, 4)(rng); n > 0; --n)
          text += alphabet[std::uniform_int_distribution<std::size_t>(0, 5)(rng)];
        // Also passes when the random text equals what it replaces, since that is a success
        // holding no revision.
        ASSERT_TRUE(doc.replace(CharOffset{a}, CharOffset{b}, text).has_value());
      } else if (op == 6) {
        doc.begin_group();
      } else if (op == 7) {
        doc.commit_pending();
      } else if (op == 8) {
        doc.undo();
      } else {
        doc.redo();
      }
      const std::string text = doc.text().to_string();
      // emplace leaves an existing entry alone, so after an undo or redo the iterator points to
      // the text stored earlier for that revision. For a new revision the comparison is trivially
      // true.
      const auto [it, fresh] = seen.emplace(doc.revision().value, text);
      ASSERT_EQ(it->second, text) << "revision " << doc.revision().value << " at step " << step;
      const auto bytes = doc.encode();
      ASSERT_TRUE(bytes.has_value()) << message(bytes.error());
      // Only the text is compared, which is enough to show that the written breaks are read back
      // in the same number and places.
      ASSERT_EQ(codec::decode_text(*bytes).text, text);
    }
  }
}

}  // namespace document_test
}  // namespace vessmer_text
