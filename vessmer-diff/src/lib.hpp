// The line and character diff: pure functions from two sequences to an ordered list of
// operations that covers both sequences completely, in order and without gaps.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-diff/src/siphash.hpp"

namespace diff {

enum class DiffTag : std::uint8_t { Equal = 0, Delete = 1, Insert = 2 };

// Positions and lengths are lines for a line diff and characters (Unicode scalar values) for
// a character diff. A Delete has new_len 0 and sits where the run would stand on the new
// side; an Insert has old_len 0 and sits before old_start.
struct DiffOp {
  std::uint64_t old_start = 0;
  std::uint64_t old_len = 0;
  std::uint64_t new_start = 0;
  std::uint64_t new_len = 0;
  DiffTag tag = DiffTag::Equal;

  friend bool operator==(const DiffOp&, const DiffOp&) = default;
};

// One line of a side, without its line ending. The text is borrowed from the caller's
// buffer. Two lines are equal when their hashes and then their texts are equal.
struct DiffLine {
  std::uint64_t hash = 0;
  std::string_view text;
};

struct LineDiff {
  std::vector<DiffOp> ops;
  std::uint64_t old_lines = 0;
  std::uint64_t new_lines = 0;
};

// A group of changes with its context lines; the ranges include the context.
struct Hunk {
  std::vector<DiffOp> ops;
  std::uint64_t old_start = 0;
  std::uint64_t old_len = 0;
  std::uint64_t new_start = 0;
  std::uint64_t new_len = 0;
};

// SipHash-1-3 with both keys zero over a byte stream fed in pieces, so a line held in
// several rope chunks hashes exactly as the same bytes in one piece.
class LineHasher {
 public:
  void update(std::string_view bytes) { hasher_.update(bytes); }
  [[nodiscard]] std::uint64_t finish() const { return hasher_.finish(); }

 private:
  siphash::Hasher<1, 3> hasher_{0, 0};
};

[[nodiscard]] std::uint64_t line_hash(std::string_view text);

// Lines of a byte string. LF, CR LF and a lone CR each end a line; an empty text has no
// lines and a final line break does not start an empty one.
[[nodiscard]] std::uint64_t content_line_count(std::string_view text);

// One DiffLine per line index from first up to, not including, end (clamped to the count).
[[nodiscard]] std::vector<DiffLine> collect_lines(std::string_view text, std::uint64_t first,
                                                  std::uint64_t end);

// The old side first. The result holds no references into either text.
[[nodiscard]] LineDiff diff_lines(std::string_view old_text, std::string_view new_text);
// The same over lines a caller collected itself (from a rope, for instance).
[[nodiscard]] LineDiff diff_lines(std::span<const DiffLine> old_lines,
                                  std::span<const DiffLine> new_lines);

// A line's characters as documents hold them: its scalar values when the bytes are valid
// UTF-8, otherwise each byte as one Latin-1 character.
[[nodiscard]] std::u32string decode_chars(std::string_view line);

// Character diff of two line texts; positions count characters, not bytes.
[[nodiscard]] std::vector<DiffOp> diff_chars(std::string_view old_line, std::string_view new_line);

// Groups a line diff's ops into hunks with up to `context` unchanged lines around each.
[[nodiscard]] std::vector<Hunk> hunks(std::span<const DiffOp> ops, std::uint64_t context);

}  // namespace diff
