#include "vessmer-text/src/rope.hpp"

#include "platform/src/utf8.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vessmer_text {
namespace rope_test {

std::string utf8(char32_t c) {
  std::string s;
  platform::utf8::append(s, c);
  return s;
}

std::string utf8(const std::u32string& text) {
  std::string s;
  for (char32_t c : text) s += utf8(c);
  return s;
}

// The obvious, slow reading of a text that the rope must agree with.
struct Model {
  std::u32string chars;

  bool is_break_end(std::size_t i, LineBreaks kind) const {
    const char32_t c = chars[i];
    if (c == U'\n') return true;
    if (kind == LineBreaks::LfOnly) return false;
    if (c == U'\r') return i + 1 >= chars.size() || chars[i + 1] != U'\n';
    return c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
  }
  std::size_t line_of(std::size_t offset, LineBreaks kind) const {
    std::size_t n = 0;
    // A CR whose LF lies at the offset has not ended its line yet: the pair ends at the LF.
    for (std::size_t i = 0; i < offset; ++i) n += is_break_end(i, kind);
    return n;
  }
  std::vector<std::size_t> line_starts(LineBreaks kind) const {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < chars.size(); ++i)
      if (is_break_end(i, kind)) starts.push_back(i + 1);
    return starts;
  }
  std::size_t byte_of(std::size_t offset) const { return utf8(chars.substr(0, offset)).size(); }
};

// Characters chosen to stress chunk boundaries: multi-byte sequences, every break kind,
// and CR and LF that can meet across an edit.
const std::u32string kMixed = {U'a', U'b', U' ',   U'\n',  U'\r',  U'\n',   0x0B, 0x0C,
                               0x85, 0xE9, 0x20AC, 0x2028, 0x2029, 0x1F600, U'z', U'\t'};
// Mostly plain ASCII, as source text is, so that whole 8-byte blocks are plain too.
const std::u32string kSourceLike = U"abcdefghijklmnopqrstuvwxyz abcdefgh;#$\t\n\n\n\v\f\r\u00E9";

std::u32string random_text(std::mt19937& rng, std::size_t n, const std::u32string& alphabet) {
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::u32string s;
  for (std::size_t i = 0; i < n; ++i) s += alphabet[pick(rng)];
  return s;
}

void expect_agrees(const Rope& rope, const Model& model, std::mt19937& rng) {
  ASSERT_EQ(rope.validate(), "");
  ASSERT_EQ(rope.to_string(), utf8(model.chars));
  ASSERT_EQ(rope.len_chars(), model.chars.size());
  for (LineBreaks kind : {LineBreaks::Unicode, LineBreaks::LfOnly}) {
    const auto starts = model.line_starts(kind);
    ASSERT_EQ(rope.len_lines(kind), starts.size());
    std::uniform_int_distribution<std::size_t> line(0, starts.size() - 1);
    for (int k = 0; k < 4; ++k) {
      const std::size_t l = line(rng);
      ASSERT_EQ(rope.line_to_char(l, kind).value, starts[l]) << "line " << l;
      ASSERT_EQ(rope.line_to_byte(l, kind).value, model.byte_of(starts[l]));
    }
  }
  std::uniform_int_distribution<std::size_t> offset(0, model.chars.size());
  for (int k = 0; k < 6; ++k) {
    const std::size_t o = offset(rng);
    const std::size_t b = model.byte_of(o);
    ASSERT_EQ(rope.char_to_byte(CharOffset{o}).value, b);
    ASSERT_EQ(rope.byte_to_char(ByteOffset{b}).value, o);
    ASSERT_EQ(rope.char_to_line(CharOffset{o}), model.line_of(o, LineBreaks::Unicode)) << o;
    ASSERT_EQ(rope.lfs_before(CharOffset{o}), model.line_of(o, LineBreaks::LfOnly));
    ASSERT_EQ(rope.byte_to_line(ByteOffset{b}), model.line_of(o, LineBreaks::Unicode));
    if (o < model.chars.size()) {
      ASSERT_EQ(rope.char_at(CharOffset{o}), model.chars[o]);
    }
    CharCursor forward = rope.cursor_at(CharOffset{o});
    for (std::size_t i = o; i < std::min(o + 40, model.chars.size()); ++i)
      ASSERT_EQ(forward.next(), model.chars[i]);
    CharCursor back = rope.cursor_at(CharOffset{o});
    for (std::size_t i = o; i > (o > 40 ? o - 40 : 0); --i)
      ASSERT_EQ(back.prev(), model.chars[i - 1]);
  }
}

TEST(Rope, RandomEditsAgreeWithAStringModel) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const std::u32string& alphabet = seed % 2 ? kMixed : kSourceLike;
    Model model{random_text(rng, 6000, alphabet)};
    // Half of the ropes adopt their text: their leaves share one block until edits replace them.
    Rope rope = seed > 2 ? Rope::adopt_utf8(utf8(model.chars)) : Rope::from_utf8(utf8(model.chars));
    expect_agrees(rope, model, rng);
    for (int step = 0; step < 400; ++step) {
      const Rope before = rope;
      const std::u32string before_text = model.chars;
      std::uniform_int_distribution<std::size_t> at(0, model.chars.size());
      std::size_t a = at(rng), b = at(rng);
      if (a > b) std::swap(a, b);
      const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
      if (kind < 5)
        b = a;  // insert
      else if (kind < 8)
        b = std::min(b, a + 30);  // small replace or delete
      std::size_t n = kind == 9 ? 3000 : std::uniform_int_distribution<std::size_t>(0, 8)(rng);
      if (kind == 7) n = 0;
      const std::u32string text = random_text(rng, n, alphabet);
      rope.replace(CharRange{CharOffset{a}, CharOffset{b}}, utf8(text));
      model.chars.replace(a, b - a, text);
      expect_agrees(rope, model, rng);
      // The copy taken before the edit still holds the old text.
      ASSERT_EQ(before.to_string(), utf8(before_text));
      // What the two versions share at their ends is really the same text.
      const auto ends = before.shared_ends(rope);
      const std::string x = before.to_string(), y = rope.to_string();
      ASSERT_LE(ends.prefix + ends.suffix, std::min(x.size(), y.size()));
      ASSERT_EQ(x.substr(0, ends.prefix), y.substr(0, ends.prefix));
      ASSERT_EQ(x.substr(x.size() - ends.suffix), y.substr(y.size() - ends.suffix));
    }
  }
}

TEST(Rope, SharedEndsOfAnEditReachTheLeavesItChanged) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "line " + std::to_string(i) + "\n";
  const Rope before = Rope::adopt_utf8(text);
  ASSERT_EQ(before.validate(), "");
  for (const std::size_t at : {std::size_t{0}, text.size() / 3, text.size() - 1, text.size()}) {
    Rope after = before;
    after.insert(after.byte_to_char(ByteOffset{at}), "x");
    ASSERT_EQ(after.validate(), "");
    const auto ends = before.shared_ends(after);
    EXPECT_LE(ends.prefix, at);
    EXPECT_GE(ends.prefix + 2 * kMaxChunkBytes, at) << at;
    EXPECT_GE(ends.suffix + 2 * kMaxChunkBytes, text.size() - at) << at;
  }
  EXPECT_EQ(before.shared_ends(before).prefix, text.size());
}

// Within one leaf the shared ends are exact to the byte, wherever the edit falls against the
// words they are compared in: a key typed anywhere on a short line, a character replaced.
TEST(Rope, SharedEndsOfOneLeafAreExactToTheByte) {
  const std::string text = "start  lda #$00 ; \xc3\xa9t\xc3\xa9\n  sta $d020\nloop  jmp loop\n";
  const Rope before = Rope::from_utf8(text);
  for (std::size_t at = 0; at <= text.size(); ++at) {
    if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80) continue;
    SCOPED_TRACE(at);
    Rope inserted = before;
    inserted.insert(before.byte_to_char(ByteOffset{at}), "x");
    const auto grown = before.shared_ends(inserted);
    EXPECT_EQ(grown.prefix, at);
    EXPECT_EQ(grown.suffix, text.size() - at);
    if (at == text.size() || text[at] & 0x80) continue;
    Rope replaced = before;
    const CharOffset c = before.byte_to_char(ByteOffset{at});
    replaced.replace(CharRange{c, c + 1}, "#");
    const auto same = before.shared_ends(replaced);
    const bool unchanged = text[at] == '#';
    EXPECT_EQ(same.prefix, unchanged ? text.size() : at);
    if (!unchanged) {
      EXPECT_EQ(same.suffix, text.size() - at - 1);
    }
  }
}

// An edit inside one leaf counts only what it took out and put in; where that makes or parts a
// CR LF pair at either end, the leaf's breaks are still those of its text counted afresh.
TEST(Rope, AnEditInsideALeafCountsItsBreaksAsTheTextHasThem) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t from, to;  // characters
    std::string put;
  };
  const Case cases[] = {
      {"a deletion joins CR and LF", "a\rb\nc", 2, 3, ""},
      {"an insertion parts CR and LF", "a\r\nc", 2, 2, "x"},
      {"an inserted CR meets an LF", "a\nc", 1, 1, "\r"},
      {"an inserted LF meets a CR", "a\rc", 2, 2, "\n"},
      {"the CR of a pair is replaced", "a\r\nc", 1, 2, "\r\r"},
      {"the LF of a pair goes", "a\r\nc", 2, 3, ""},
      {"a pair is replaced by one", "\r\n\r\n", 1, 3, ""},
      {"NEL, LS and a typed character", "a\u0085b\u2028c\r", 3, 3, "\u2029\n"},
      {"the whole text goes but a CR", "ab\r\n", 0, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rope rope = Rope::from_utf8(c.text);
    rope.replace(CharRange{CharOffset{c.from}, CharOffset{c.to}}, c.put);
    ASSERT_EQ(rope.validate(), "");
    const Rope fresh = Rope::from_utf8(rope.to_string());
    EXPECT_EQ(rope.len_breaks(), fresh.len_breaks());
    EXPECT_EQ(rope.len_lfs(), fresh.len_lfs());
    EXPECT_EQ(rope.len_chars(), fresh.len_chars());
  }
}

TEST(Rope, AnAdoptedTextLargeEnoughToBeCountedInPartsCountsAsOneCopiedWhole) {
  // Lines of every break kind and of multi-byte characters, so that parts and leaves end
  // inside CR LF pairs and sequences if the cuts let them.
  const std::string pattern =
      "lda #$01 ; \xC3\xA9t\xC3\xA9\r\nx\xE2\x80\xA8y\rz\x0B\xF0\x9F\x98\x80\n\xC2\x85";
  std::string text;
  while (text.size() < (std::size_t{32} << 20)) text += pattern;
  const Rope copied = Rope::from_utf8(text);
  const Rope adopted = Rope::adopt_utf8(text);
  EXPECT_EQ(adopted.validate(), "");
  EXPECT_EQ(adopted.len_bytes(), copied.len_bytes());
  EXPECT_EQ(adopted.len_chars(), copied.len_chars());
  EXPECT_EQ(adopted.len_lfs(), copied.len_lfs());
  EXPECT_EQ(adopted.len_breaks(), copied.len_breaks());
  for (const std::size_t line : {std::size_t{1}, copied.len_breaks() / 3, copied.len_breaks()})
    EXPECT_EQ(adopted.line_to_byte(line), copied.line_to_byte(line)) << line;
  EXPECT_TRUE(adopted == copied);
}

// The chunks of a byte range, walked once: in order, each where the rope says it starts, their
// bytes together those of the range, and no chunk after the visitor stops.
TEST(Rope, VisitedChunksHoldTheRangeInOrder) {
  std::string text;
  for (int i = 0; text.size() < 60'000; ++i) text += "line " + std::to_string(i) + " äöü\n";
  Rope edited = Rope::adopt_utf8(text);
  edited.insert(CharOffset{30'000}, std::string(5000, 'x'));
  edited.remove({CharOffset{10}, CharOffset{2000}});
  for (const Rope& rope : {Rope::from_utf8(text), Rope::adopt_utf8(text), edited}) {
    const std::size_t bytes = rope.len_bytes();
    for (const auto& [from, to] : std::vector<std::pair<std::size_t, std::size_t>>{
             {0, bytes}, {1, 2}, {1023, 1025}, {5000, 40'001}, {bytes - 1, bytes}, {7, 7}}) {
      std::string joined;
      std::size_t at = from;
      rope.visit_chunks(ByteOffset{from}, ByteOffset{to}, [&](const RopeChunk& chunk) {
        // The chunk that holds the next byte, as finding it by its offset gives it.
        const RopeChunk found = rope.chunk_at_byte(ByteOffset{at});
        EXPECT_EQ(chunk.text.data(), found.text.data());
        EXPECT_EQ(chunk.text.size(), found.text.size());
        EXPECT_EQ(chunk.start, found.start);
        EXPECT_EQ(chunk.start_char, found.start_char);
        const std::size_t skip = at - chunk.start.value;
        const std::size_t take = std::min(chunk.text.size() - skip, to - at);
        joined.append(chunk.text.substr(skip, take));
        at += take;
        return true;
      });
      EXPECT_EQ(joined, rope.copy_bytes(ByteOffset{from}, ByteOffset{to})) << from << ".." << to;
    }
    std::size_t seen = 0;
    rope.visit_chunks(ByteOffset{0}, ByteOffset{bytes},
                      [&](const RopeChunk&) { return ++seen < 3; });
    EXPECT_EQ(seen, 3u);
  }
}

TEST(Rope, LargeDeletionsKeepTheTreeBalanced) {
  std::mt19937 rng(7);
  Model model{random_text(rng, 200000, kMixed)};
  Rope rope = Rope::from_utf8(utf8(model.chars));
  EXPECT_GE(rope.height(), 2u);
  while (model.chars.size() > 100) {
    const std::size_t a = model.chars.size() / 3, b = model.chars.size() * 2 / 3;
    rope.remove(CharRange{CharOffset{a}, CharOffset{b}});
    model.chars.erase(a, b - a);
    expect_agrees(rope, model, rng);
  }
  rope.remove(CharRange{CharOffset{0}, rope.end()});
  EXPECT_EQ(rope.len_chars(), 0u);
  EXPECT_EQ(rope.height(), 0u);
  EXPECT_EQ(rope.validate(), "");
}

// A piece of text's break ends are where the rope's own lines start in it, for every kind of
// break and both ways of counting them; a long run of plain words between breaks is skipped.
TEST(Rope, BreakEndsAreWhereTheRopesLinesStart) {
  const std::string plain(40, 'w');
  const std::vector<std::string> texts{"", "a", "a\nb\n", "a\r\nb", "a\rb\r",
                                       "a\x0B"
                                       "b\x0C"
                                       "c",
                                       "a\xC2\x85"
                                       "b",
                                       "a\xE2\x80\xA8"
                                       "b\xE2\x80\xA9",
                                       plain + "\n" + plain + "\r\n" + plain, "\n\n\r\n\r",
                                       // Several breaks in one word of plain bytes.
                                       "one\ntwo\x0Bx\x0C\n\n\nabcdefgh\nij\x0B\x0C\n" + plain,
                                       "abcdefg\r\nabcdef\n\rabcdefgh\r",
                                       // Plain text broken by LF alone, and with a VT, FF or
                                       // multi-byte character only among its last bytes.
                                       plain + "\n" + plain + "\n\n", plain + "\nab\x0B",
                                       plain + "\nab\x0C\n", plain + "\n\xC3\xA9\n"};
  // Byte by byte: LF, VT, FF, a CR not before an LF, NEL, LS and PS (LF alone for LfOnly).
  const auto reference = [](std::string_view t, LineBreaks kind) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const auto b = static_cast<unsigned char>(t[i]);
      const auto before = [&](std::size_t k) {
        return i >= k ? static_cast<unsigned char>(t[i - k]) : 0;
      };
      bool ends = b == '\n';
      if (kind == LineBreaks::Unicode) {
        ends = ends || b == 0x0B || b == 0x0C ||
               (b == '\r' && (i + 1 == t.size() || t[i + 1] != '\n')) ||
               (b == 0x85 && before(1) == 0xC2) ||
               ((b == 0xA8 || b == 0xA9) && before(1) == 0x80 && before(2) == 0xE2);
      }
      if (ends) out.push_back(i + 1);
    }
    return out;
  };
  for (const std::string& text : texts) {
    const Rope rope = Rope::from_utf8(text);
    for (const LineBreaks kind : {LineBreaks::Unicode, LineBreaks::LfOnly}) {
      std::vector<std::size_t> want;
      for (std::size_t line = 1; line <= rope.len_breaks(kind); ++line)
        want.push_back(rope.line_to_byte(line, kind).value);
      EXPECT_EQ(break_ends(text, kind), want) << ::testing::PrintToString(text);
      EXPECT_EQ(break_ends(text, kind), reference(text, kind)) << ::testing::PrintToString(text);
    }
  }
}

TEST(Rope, CrAndLfMeetingAtAChunkBoundaryCountAsOneBreak) {
  // Built by edits so that a CR ends one full chunk and the text after the middle
  // starts a chunk with an LF; removing the middle brings them together.
  const std::string left(kMaxChunkBytes - 1, 'a');
  const std::string middle(kMaxChunkBytes, 'b');
  const std::string tail = "\n" + std::string(2 * kMaxChunkBytes, 'c');
  Rope rope = Rope::from_utf8(left + "\r");
  rope.insert(rope.end(), middle);
  rope.insert(rope.end(), tail);
  ASSERT_EQ(rope.chunk_at_byte(ByteOffset{left.size()}).text.size(), kMaxChunkBytes);
  ASSERT_EQ(rope.len_breaks(), 2u);
  const CharOffset from{left.size() + 1};
  rope.remove(CharRange{from, from + middle.size()});
  EXPECT_EQ(rope.validate(), "");
  EXPECT_EQ(rope.len_breaks(), 1u);
  EXPECT_EQ(rope.line_to_char(1).value, left.size() + 2);
  // The offset between the CR and the LF still belongs to the first line.
  EXPECT_EQ(rope.char_to_line(from), 0u);
  EXPECT_EQ(rope.to_string(), left + "\r" + tail);
}

// A line's span found in one walk agrees with its start and the next line's start found
// apart, and with the characters before that: on a text of every break kind cut into leaves
// by edits (CRs put before LFs and after them), both ways of counting breaks.
TEST(Rope, ALinesSpanAgreesWithItsStartsFoundApart) {
  const auto check = [](const Rope& rope, LineBreaks kind) {
    for (std::size_t line = 0; line <= rope.len_breaks(kind); ++line) {
      const Rope::LineSpan span = rope.line_span(line, kind);
      const bool last = line == rope.len_breaks(kind);
      const CharOffset next = last ? rope.end() : rope.line_to_char(line + 1, kind);
      std::size_t newline = 0;
      if (!last && rope.char_at(next - 1) == U'\n')
        newline = next - 1 > span.start && rope.char_at(next - 2) == U'\r' ? 2 : 1;
      ASSERT_EQ(span.start, rope.line_to_char(line, kind)) << line;
      ASSERT_EQ(span.next, next) << line;
      ASSERT_EQ(span.newline, newline) << line;
    }
  };
  std::mt19937 rng(11);
  Rope mixed = Rope::from_utf8(utf8(random_text(rng, 20000, kMixed)));
  for (int i = 0; i < 200; ++i)
    mixed.insert(CharOffset{std::size_t(rng()) % mixed.len_chars()}, i % 2 ? "\r" : "\n\r");
  for (const LineBreaks kind : {LineBreaks::Unicode, LineBreaks::LfOnly}) check(mixed, kind);
}

TEST(Rope, BreakKindsAndCounts) {
  struct Case {
    std::string text;
    std::size_t breaks;
    std::size_t lfs;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"a\nb", 1, 1},
      {"a\r\nb", 1, 1},
      {"a\rb", 1, 0},
      {"\v\f", 2, 0},
      {"x\xC2\x85y", 1, 0},
      {"\xE2\x80\xA8\xE2\x80\xA9", 2, 0},
      {"\r\r\n\n", 3, 2},
      {"\xE2\x80\xA7", 0, 0},  // U+2027 is no break
  };
  for (const Case& c : cases) {
    const Rope rope = Rope::from_utf8(c.text);
    EXPECT_EQ(rope.len_breaks(), c.breaks) << c.text;
    EXPECT_EQ(rope.len_lfs(), c.lfs) << c.text;
  }
}

TEST(Rope, ChunkAtByteServesAParserReadCallback) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
  const Rope rope = Rope::from_utf8(text);
  std::string read;
  for (;;) {
    const RopeChunk chunk = rope.chunk_at_byte(ByteOffset{read.size()});
    if (chunk.text.empty()) break;
    EXPECT_LE(chunk.start.value, read.size());
    read += chunk.text.substr(read.size() - chunk.start.value);
  }
  EXPECT_EQ(read, text);
  EXPECT_TRUE(rope.chunk_at_byte(ByteOffset{text.size() + 10}).text.empty());
  EXPECT_EQ(rope.copy_bytes(ByteOffset{1000}, ByteOffset{5000}), text.substr(1000, 4000));
}

TEST(Rope, SlicesAndEquality) {
  const Rope a = Rope::from_utf8("h\xC3\xA9llo w\xC3\xB6rld");
  const Rope copy = a;
  EXPECT_TRUE(copy.shares_root(a));
  EXPECT_EQ(copy, a);
  const Rope b = Rope::from_utf8("h\xC3\xA9llo w\xC3\xB6rld");
  EXPECT_FALSE(b.shares_root(a));
  EXPECT_EQ(b, a);
  EXPECT_FALSE(a == Rope::from_utf8("hello world"));
  const RopeSlice word = a.slice({CharOffset{6}, CharOffset{11}});
  EXPECT_EQ(word.to_string(), "w\xC3\xB6rld");
  EXPECT_TRUE(word == std::string_view("w\xC3\xB6rld"));
  EXPECT_FALSE(word == std::string_view("world"));
  EXPECT_TRUE(word == b.slice({CharOffset{6}, CharOffset{11}}));
  CharCursor cursor = word.chars();
  EXPECT_EQ(cursor.prev(), std::nullopt);  // bounded by the slice
  std::u32string seen;
  while (auto c = cursor.next()) seen += *c;
  EXPECT_EQ(seen, U"w\u00F6rld");
  EXPECT_EQ(cursor.offset().value, 11u);
}

TEST(Rope, CopiesAreReadableOnOtherThreadsWhileTheOriginalIsEdited) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "abc\n";
  Rope rope = Rope::from_utf8(text);
  const Rope snapshot = rope;
  std::thread reader([snapshot, &text] {
    for (int round = 0; round < 20; ++round) {
      EXPECT_EQ(snapshot.to_string(), text);
      EXPECT_EQ(snapshot.len_lines(), 20001u);
    }
  });
  for (int i = 0; i < 2000; ++i) rope.insert(CharOffset{static_cast<std::size_t>(i * 7)}, "x");
  reader.join();
  EXPECT_EQ(rope.len_chars(), text.size() + 2000);
}

}  // namespace rope_test
}  // namespace vessmer_text
