#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "vessmer-diff/src/lib.hpp"
#include "vessmer-diff/src/siphash.hpp"

namespace line_hash_test {

std::string byte_range(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s.push_back(static_cast<char>(i));
  return s;
}

// The same rounds with the published key 00..0f over the message 00..0e.
TEST(DiffLineHash, SipHash24ReferenceVector) {
  diff::siphash::Hasher<2, 4> hasher(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL);
  hasher.update(byte_range(15));
  EXPECT_EQ(hasher.finish(), 0xa129ca6149be45e5ULL);
}

// SipHash-1-3 with zero keys. Each value was computed by the reference script beside these
// tests and agrees with CPython's own siphash13 (hash randomisation off).
TEST(DiffLineHash, SipHash13ZeroKeyVectors) {
  struct Case {
    std::string bytes;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"", 0xd1fba762150c532cULL},
      {"a", 0x407448d2b89b1813ULL},
      {"abc", 0xc03bc3a0042630f2ULL},
      {"hello world", 0xb1b1f2e707e4ac8aULL},
      {"1234567", 0xa33d651594fdae81ULL},
      {"12345678", 0x3489982430560a87ULL},
      {"123456789", 0x0fbc0f0007965fcfULL},
      {byte_range(15), 0xf30eb725bb91c9eaULL},
      {byte_range(16), 0x8972188433a5c5b7ULL},
      {byte_range(256), 0x31ae646afba70308ULL},
      {std::string("\xff\xfe\x00\x80", 4), 0x6058f11b43ba0960ULL},
      {"caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x98\x80", 0x07918a52e8694822ULL},
      {"\tindented line  ", 0xfcf220243359f26cULL},
      {"\r", 0xfabcf75797d727e7ULL},
  };
  for (const Case& c : cases) EXPECT_EQ(diff::line_hash(c.bytes), c.hash) << c.bytes.size();
}

// A line split over rope chunks anywhere must hash as the whole line.
TEST(DiffLineHash, PiecesHashLikeOneStream) {
  const std::string text = byte_range(40);
  const std::uint64_t whole = diff::line_hash(text);
  for (std::size_t a = 0; a <= text.size(); ++a) {
    for (std::size_t b = a; b <= text.size(); b += 3) {
      diff::LineHasher hasher;
      hasher.update(std::string_view(text).substr(0, a));
      hasher.update(std::string_view(text).substr(a, b - a));
      hasher.update(std::string_view(text).substr(b));
      ASSERT_EQ(hasher.finish(), whole) << a << " " << b;
    }
  }
  diff::LineHasher empty_pieces;
  empty_pieces.update("");
  empty_pieces.update("");
  EXPECT_EQ(empty_pieces.finish(), diff::line_hash(""));
}

}  // namespace line_hash_test
