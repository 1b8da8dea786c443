/*
 * Checks decoding, validation, repair and encoding of UTF-8 against byte sequences written out by
 * hand. The first test walks each input with decode and holds first_invalid, valid and lossy to
 * the same expected characters, so the four must agree on where a broken sequence starts and ends.
 * The others probe first_invalid around runs of ASCII, and append by decoding what it wrote.
 */
#include "platform/src/utf8.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace utf8_test {

using platform::utf8::Decoded;

// The result of one decode step. The length counts input bytes consumed, so a broken sequence cut
// off after three bytes has length 3 although its replacement character also stands for just one
// character.
struct Char {
  char32_t code;
  std::size_t length;
  bool valid;
};

// A genuine U+FFFD in the input decodes to this same code, so only the valid flag tells it from a
// replacement.
constexpr char32_t kBad = U'\uFFFD';

// Every character a walk over the bytes reads, in order.
std::vector<Char> walk(std::string_view bytes) {
  std::vector<Char> out;
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded d = platform::utf8::decode(bytes, at);
    out.push_back({d.code, d.length, d.valid});
    // The walk relies on decode consuming at least one byte even for broken input; a length of 0
    // would loop forever while the vector grows.
    at += d.length;
  }
  return out;
}

// Broken UTF-8 gives one U+FFFD per maximal broken sequence: a lead byte and the continuation
// bytes that may still follow it count as one, and a byte that can start nothing counts alone.
TEST(Utf8, OneReplacementPerMaximalBrokenSequence) {
  const struct {
    const char* name;
    std::string_view bytes;
    // Lengths are those of the input, not of the repaired text. For "a\xE2\x82" the walk gives 'a'
    // with length 1 and one replacement with length 2, while lossy writes three bytes for that
    // replacement.
    std::vector<Char> chars;
    std::string_view lossy;
  } cases[] = {
      {"ascii", "Az", {{'A', 1, true}, {'z', 1, true}}, "Az"},
      {"two bytes", "\xC3\xA9", {{0xE9, 2, true}}, "\xC3\xA9"},
      {"three bytes", "\xE2\x82\xAC", {{0x20AC, 3, true}}, "\xE2\x82\xAC"},
      {"four bytes", "\xF0\x9F\x98\x80", {{0x1F600, 4, true}}, "\xF0\x9F\x98\x80"},
      {"last scalar", "\xF4\x8F\xBF\xBF", {{0x10FFFF, 4, true}}, "\xF4\x8F\xBF\xBF"},
      {"a real U+FFFD", "\xEF\xBF\xBD", {{kBad, 3, true}}, "\xEF\xBF\xBD"},
      {"below the surrogates", "\xED\x9F\xBF", {{0xD7FF, 3, true}}, "\xED\x9F\xBF"},
      {"overlong two bytes",
       "\xC0\x80",
       {{kBad, 1, false}, {kBad, 1, false}},
       "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong C1", "\xC1\xBF", {{kBad, 1, false}, {kBad, 1, false}}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong three bytes",
       "\xE0\x80\xAF",
       {{kBad, 1, false}, {kBad, 1, false}, {kBad, 1, false}},
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong four bytes",
       "\xF0\x8F\xBF\xBF",
       {{kBad, 1, false}, {kBad, 1, false}, {kBad, 1, false}, {kBad, 1, false}},
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate",
       "\xED\xA0\x80",
       {{kBad, 1, false}, {kBad, 1, false}, {kBad, 1, false}},
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"above U+10FFFF",
       "\xF4\x90\x80\x80",
       {{kBad, 1, false}, {kBad, 1, false}, {kBad, 1, false}, {kBad, 1, false}},
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"F5 starts nothing",
       "\xF5\x80",
       {{kBad, 1, false}, {kBad, 1, false}},
       "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"truncated two of three", "a\xE2\x82", {{'a', 1, true}, {kBad, 2, false}}, "a\xEF\xBF\xBD"},
      {"truncated three of four", "\xF0\x9F\x98", {{kBad, 3, false}}, "\xEF\xBF\xBD"},
      {"truncated lead alone", "\xC3", {{kBad, 1, false}}, "\xEF\xBF\xBD"},
      {"cut short by ASCII",
       "\xE1\x80\x41",
       {{kBad, 2, false}, {'A', 1, true}},
       "\xEF\xBF\xBD\x41"},
      {"cut short by a lead",
       "\xF0\x9F\xC3\xA9",
       {{kBad, 2, false}, {0xE9, 2, true}},
       "\xEF\xBF\xBD\xC3\xA9"},
      {"mixed",
       "x\xFF\xE2\x82\xAC\x80\x80y",
       {{'x', 1, true},
        {kBad, 1, false},
        {0x20AC, 3, true},
        {kBad, 1, false},
        {kBad, 1, false},
        {'y', 1, true}},
       "x\xEF\xBF\xBD\xE2\x82\xAC\xEF\xBF\xBD\xEF\xBF\xBDy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Char> chars = walk(c.bytes);
    // Stops this test on a mismatch, because the loop below indexes both vectors with the same
    // counter.
    ASSERT_EQ(chars.size(), c.chars.size());
    std::optional<std::size_t> first_bad;
    std::size_t at = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      EXPECT_EQ(chars[i].code, c.chars[i].code) << i;
      EXPECT_EQ(chars[i].length, c.chars[i].length) << i;
      EXPECT_EQ(chars[i].valid, c.chars[i].valid) << i;
      // The offset is the sum of the expected lengths so far. In "mixed" the 'x' takes one byte,
      // so the first bad offset is 1, and later broken bytes do not change it. With no broken
      // character it stays empty, which is what first_invalid must return for valid text.
      if (!c.chars[i].valid && !first_bad) first_bad = at;
      at += c.chars[i].length;
    }
    EXPECT_EQ(platform::utf8::first_invalid(c.bytes), first_bad);
    EXPECT_EQ(platform::utf8::valid(c.bytes), !first_bad);
    EXPECT_EQ(platform::utf8::lossy(c.bytes), c.lossy);
  }
}

// The ASCII fast path of the check must not step over a broken byte that follows a run of
// eight, nor miss one inside the last few bytes.
TEST(Utf8, FirstInvalidPastAsciiRuns) {
  // Eight letters fill one run exactly, so the bad byte is the first one after it.
  EXPECT_EQ(platform::utf8::first_invalid("abcdefgh\xFF"), 8u);
  // One run of eight and three more letters, then a lead byte with nothing after it: 8 + 3 = 11.
  EXPECT_EQ(platform::utf8::first_invalid("abcdefghijk\xC3"), 11u);
  // The two-byte character begins as the eighth byte, so it straddles the first run: 7 letters, 2
  // bytes and 3 letters put the stray continuation byte at 12.
  EXPECT_EQ(platform::utf8::first_invalid("abcdefg\xC3\xA9xyz\x80"), 12u);
  EXPECT_EQ(platform::utf8::first_invalid("abcdefghijklmnop"), std::nullopt);
  EXPECT_EQ(platform::utf8::first_invalid(""), std::nullopt);
}

// Each encoding length at its edges, read back as the same one character.
TEST(Utf8, AppendReadsBack) {
  const struct {
    // The rows come in pairs around each change of length: 0x7F still fits one byte and 0x80 needs
    // two, 0x7FF two and 0x800 three, 0xFFFF three and 0x10000 four.
    char32_t code;
    std::string_view bytes;
  } cases[] = {
      {0x00, std::string_view("\0", 1)},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    // Fresh for each row, since append adds to the end and the checks below take the whole string
    // as one character.
    std::string out;
    platform::utf8::append(out, c.code);
    // The cast is needed because C++20 deletes the stream output of char32_t on narrow streams.
    EXPECT_EQ(out, c.bytes) << std::hex << static_cast<std::uint32_t>(c.code);
    const Decoded d = platform::utf8::decode(out, 0);
    EXPECT_TRUE(d.valid);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.length, out.size());
  }
}

}  // namespace utf8_test
