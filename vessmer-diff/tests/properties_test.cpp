// Seeded random inputs, bounded in size: every result keeps the guarantees, and the edit
// script and the hunks rebuild the new side from the old one.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "vessmer-diff/src/char_diff.hpp"
#include "vessmer-diff/src/lib.hpp"

namespace properties_test {

using namespace diff_test;
using Words = std::vector<std::string>;

// A random sequence over `alphabet` words, and a second one made from it by random edits
// (or drawn afresh), so both similar and unrelated pairs occur.
std::pair<Words, Words> random_pair(std::mt19937_64& rng, int alphabet, int max_len) {
  // Gives "w0" up to "w" plus alphabet - 1, so alphabet must be at least 1. The character test
  // parses the number after the "w" to index its pool, so the format matters there too.
  auto word = [&] { return "w" + std::to_string(rng() % static_cast<unsigned>(alphabet)); };
  // The length runs from 0 to max_len inclusive, so empty sides occur as well.
  Words old_words(rng() % static_cast<unsigned>(max_len + 1));
  for (std::string& w : old_words) w = word();
  Words new_words;
  // About one pair in five is unrelated; the rest differ by a few edits.
  if (rng() % 5 == 0) {
    new_words.resize(rng() % static_cast<unsigned>(max_len + 1));
    for (std::string& w : new_words) w = word();
    return {old_words, new_words};
  }
  new_words = old_words;
  // Zero to five edits; with zero the two sides are identical.
  const int edits = static_cast<int>(rng() % 6);
  for (int e = 0; e < edits; ++e) {
    // The position may equal the size, which is valid for an insertion at the end. Erase and
    // replace need an existing word, so they check the bound and otherwise leave the list as it
    // is.
    const std::size_t at = new_words.empty() ? 0 : rng() % (new_words.size() + 1);
    switch (rng() % 4) {
      case 0:
        new_words.insert(new_words.begin() + static_cast<std::ptrdiff_t>(at), word());
        break;
      case 1:
        if (at < new_words.size())
          new_words.erase(new_words.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      case 2:
        if (at < new_words.size()) new_words[at] = word();
        break;
      default: {  // move a block
        if (new_words.size() < 2) break;
        const std::size_t from = rng() % new_words.size();
        // At least one word and at most the rest of the list, so from + len never passes the end.
        // With 5 words and from 3, len is 1 or 2.
        const std::size_t len = 1 + rng() % (new_words.size() - from);
        Words block(new_words.begin() + static_cast<std::ptrdiff_t>(from),
                    new_words.begin() + static_cast<std::ptrdiff_t>(from + len));
        new_words.erase(new_words.begin() + static_cast<std::ptrdiff_t>(from),
                        new_words.begin() + static_cast<std::ptrdiff_t>(from + len));
        // Drawn after the block has been removed, so the position fits the shortened list. If the
        // block was the whole list, the size is now 0 and the block goes back in at 0.
        const std::size_t to = rng() % (new_words.size() + 1);
        new_words.insert(new_words.begin() + static_cast<std::ptrdiff_t>(to), block.begin(),
                         block.end());
      }
    }
  }
  return {old_words, new_words};
}

// Joins the words into a text whose line count equals the word count. That holds with or without
// the final break, because no word is empty or contains a break, so callers can use the word lists
// as the expected lines.
std::string as_text(const Words& words, std::mt19937_64& rng) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    text += words[i];
    // Line endings vary; a final line break is optional.
    if (i + 1 < words.size() || rng() % 2 == 0) text += (rng() % 3 == 0) ? "\r\n" : "\n";
  }
  return text;
}

// Rebuilds the new side by replacing each hunk's old range with its new range, back to front.
Words apply_hunks(const std::vector<diff::Hunk>& hunks, Words old_words, const Words& new_words) {
  for (auto h = hunks.rbegin(); h != hunks.rend(); ++h) {
    const auto first = old_words.begin() + static_cast<std::ptrdiff_t>(h->old_start);
    old_words.erase(first, first + static_cast<std::ptrdiff_t>(h->old_len));
    // The position is computed again from begin(), since the erase above invalidated `first`.
    // Context lines are copied from the new side too, so only lines outside every hunk survive
    // from the old side, and a change left out of the hunks shows up as a mismatch.
    old_words.insert(old_words.begin() + static_cast<std::ptrdiff_t>(h->old_start),
                     new_words.begin() + static_cast<std::ptrdiff_t>(h->new_start),
                     new_words.begin() + static_cast<std::ptrdiff_t>(h->new_start + h->new_len));
  }
  return old_words;
}

// Checks the hunks of one diff for order, gaps, ranges, context length and completeness. A failed
// ASSERT leaves this helper but not the calling test, which goes on to its next check.
void check_hunks(const std::vector<diff::DiffOp>& ops, std::uint64_t context,
                 const Words& old_words, const Words& new_words, const std::string& where) {
  const std::vector<diff::Hunk> hunks = diff::hunks(ops, context);
  std::size_t changes = 0;
  // The comparison adds 1 for a Delete or an Insert and 0 for an Equal.
  for (const DiffOp& op : ops) changes += op.tag != DiffTag::Equal;
  std::size_t changes_in_hunks = 0;
  // End of the previous hunk on each side; the next hunk must not start before either.
  std::uint64_t old_end = 0;
  std::uint64_t new_end = 0;
  for (std::size_t h = 0; h < hunks.size(); ++h) {
    const diff::Hunk& hunk = hunks[h];
    ASSERT_FALSE(hunk.ops.empty()) << where;
    ASSERT_TRUE(hunk.old_start >= old_end && hunk.new_start >= new_end)
        << where << ": hunks overlap or go backwards at " << h;
    // These cursors follow the operations on both sides. A Delete advances the old one and an
    // Insert the new one, because the other length is 0, so every operation must start where the
    // previous one stopped on both sides at once.
    std::uint64_t o = hunk.old_start;
    std::uint64_t n = hunk.new_start;
    for (const DiffOp& op : hunk.ops) {
      ASSERT_TRUE(op.old_start == o && op.new_start == n) << where << ": gap in hunk " << h;
      o += op.old_len;
      n += op.new_len;
      changes_in_hunks += op.tag != DiffTag::Equal;
    }
    EXPECT_EQ(o, hunk.old_start + hunk.old_len) << where;
    EXPECT_EQ(n, hunk.new_start + hunk.new_len) << where;
    const DiffOp& first = hunk.ops.front();
    const DiffOp& last = hunk.ops.back();
    if (first.tag == DiffTag::Equal) {
      EXPECT_LE(first.old_len, context) << where;
    }
    // In a hunk of one operation, first and last are the same, and the check above has already
    // covered it.
    if (last.tag == DiffTag::Equal && hunk.ops.size() > 1) {
      EXPECT_LE(last.old_len, context) << where;
    }
    if (context == 0) {
      // Exactly one change group: Delete, Insert, or Delete then Insert.
      const bool one = hunk.ops.size() == 1 && first.tag != DiffTag::Equal;
      // With no context, an Insert followed by a Delete is refused: the order inside a change
      // group is fixed.
      const bool pair =
          hunk.ops.size() == 2 && first.tag == DiffTag::Delete && last.tag == DiffTag::Insert;
      EXPECT_TRUE(one || pair) << where << ": hunk " << h << " is not one change group";
    }
    old_end = hunk.old_start + hunk.old_len;
    new_end = hunk.new_start + hunk.new_len;
  }
  EXPECT_EQ(changes_in_hunks, changes) << where << ": every change lies in exactly one hunk";
  EXPECT_EQ(apply_hunks(hunks, old_words, new_words), new_words) << where;
}

// Runs random line pairs through diff_lines and checks the operations against the word lists that
// produced the texts, then checks the hunks built from the same operations.
TEST(DiffProperties, LineDiffKeepsGuaranteesAndRebuildsTheNewSide) {
  struct Shape {
    int alphabet;
    int max_len;
    int rounds;
  };
  // Small alphabets give many repeats; long sequences over few words pass the anchor limit.
  const Shape shapes[] = {{1, 12, 200}, {3, 20, 600}, {8, 40, 600}, {40, 60, 300}, {2, 300, 60}};
  // The fixed seed makes each run use the same inputs. All shapes draw from this one generator, so
  // changing a shape or adding a draw also changes the inputs that follow.
  std::mt19937_64 rng(0x5eed'd1ffULL);
  for (const Shape& shape : shapes) {
    for (int round = 0; round < shape.rounds; ++round) {
      const auto [old_words, new_words] = random_pair(rng, shape.alphabet, shape.max_len);
      const std::string old_text = as_text(old_words, rng);
      const std::string new_text = as_text(new_words, rng);
      const diff::LineDiff result = diff::diff_lines(old_text, new_text);
      const std::string where =
          "alphabet " + std::to_string(shape.alphabet) + " round " + std::to_string(round);
      // Line endings were random, so matching counts first show that the text was split back into
      // exactly the original words. The checks below rely on that when they use words in place of
      // lines.
      ASSERT_EQ(result.old_lines, old_words.size()) << where;
      ASSERT_EQ(result.new_lines, new_words.size()) << where;
      ASSERT_EQ(broken_guarantee(result.ops, old_words, new_words), "") << where;
      ASSERT_EQ(apply(result.ops, old_words, new_words), new_words) << where;
      // Context 0 also turns on the strict check for a single change group per hunk.
      for (const std::uint64_t context : {0, 1, 3})
        check_hunks(result.ops, context, old_words, new_words, where);
    }
  }
}

TEST(DiffProperties, CharDiffKeepsGuaranteesAndRebuildsTheNewSide) {
  // One to four UTF-8 bytes each, so byte and character positions differ.
  const char32_t pool[] = {U'a', U'b', U'c', U' ', U'\u00e9', U'\u2192', U'\U0001F600'};
  // Must produce valid UTF-8, or decode_chars would fall back to one character per byte and the
  // positions would no longer match. For U+00E9 the two-byte branch gives C3 (C0 | 3) and A9 (80 |
  // 29, in hex).
  auto encode = [](const std::u32string& chars) {
    std::string out;
    for (const char32_t c : chars) {
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
    }
    return out;
  };
  std::mt19937_64 rng(0xc4a2'd1ffULL);
  for (int round = 0; round < 1500; ++round) {
    // From 1 to 7, matching the seven entries of the pool, so every word number is a valid index.
    const int alphabet = 1 + static_cast<int>(rng() % 7);
    // Every third round allows up to 150 characters, enough for one character to occur more than
    // 64 times when the alphabet is small.
    const auto [old_words, new_words] = random_pair(rng, alphabet, round % 3 == 0 ? 150 : 30);
    // Reuse the word generator: each word's number picks a character.
    auto to_chars = [&](const Words& words) {
      std::u32string chars;
      // Skips the leading "w" and uses the number as the pool index.
      for (const std::string& w : words) chars.push_back(pool[std::stoi(w.substr(1))]);
      return chars;
    };
    const std::u32string old_chars = to_chars(old_words);
    const std::u32string new_chars = to_chars(new_words);
    const auto ops = diff::diff_chars(encode(old_chars), encode(new_chars));
    // Compares against code points, so positions counted in bytes would fail as soon as a
    // multi-byte character appears.
    ASSERT_EQ(broken_guarantee(ops, old_chars, new_chars), "") << round;
    ASSERT_EQ(apply(ops, old_chars, new_chars), new_chars) << round;
    // Encoding to UTF-8 and decoding again must not alter the result obtained from the code points
    // directly.
    ASSERT_EQ(ops, char_diff::diff(old_chars, new_chars)) << round;
  }
}

// Many small ranges, one inside the other: the working list, not the call stack, holds them.
TEST(DiffProperties, ManyNestedRangesStayCorrect) {
  // Every pair of neighbours is swapped: old w0 w1 w2 w3 becomes new w1 w0 w3 w2. All 6000 words
  // are distinct and no two adjacent words stay adjacent in the same order, so no common run is
  // longer than one line.
  Words old_words;
  Words new_words;
  for (int i = 0; i < 6000; i += 2) {
    old_words.push_back("w" + std::to_string(i));
    old_words.push_back("w" + std::to_string(i + 1));
    new_words.push_back("w" + std::to_string(i + 1));
    new_words.push_back("w" + std::to_string(i));
  }
  // Here the generator affects nothing but line endings, so the order in which the two as_text
  // arguments are evaluated does not change the lines being compared.
  std::mt19937_64 rng(1);
  const diff::LineDiff result = diff::diff_lines(as_text(old_words, rng), as_text(new_words, rng));
  ASSERT_EQ(broken_guarantee(result.ops, old_words, new_words), "");
  ASSERT_EQ(apply(result.ops, old_words, new_words), new_words);
}

}  // namespace properties_test
