// Position types shared by the text library and everything built on it. Every position the
// language services hand out counts characters (Unicode scalar values); byte offsets exist
// only where UTF-8 meets a parser or a file, and have their own type so the two never mix.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>

namespace vessmer_text {

// Number of characters before a position, from the start of the text.
struct CharOffset {
  std::size_t value = 0;

  constexpr CharOffset() = default;
  constexpr explicit CharOffset(std::size_t v) : value(v) {}
  friend constexpr auto operator<=>(CharOffset, CharOffset) = default;
  friend constexpr CharOffset operator+(CharOffset a, std::size_t n) {
    return CharOffset{a.value + n};
  }
  friend constexpr CharOffset operator-(CharOffset a, std::size_t n) {
    return CharOffset{a.value - n};
  }
  friend constexpr std::size_t operator-(CharOffset a, CharOffset b) { return a.value - b.value; }
};

// Number of UTF-8 bytes before a position.
struct ByteOffset {
  std::size_t value = 0;

  constexpr ByteOffset() = default;
  constexpr explicit ByteOffset(std::size_t v) : value(v) {}
  friend constexpr auto operator<=>(ByteOffset, ByteOffset) = default;
  friend constexpr ByteOffset operator+(ByteOffset a, std::size_t n) {
    return ByteOffset{a.value + n};
  }
  friend constexpr std::size_t operator-(ByteOffset a, ByteOffset b) { return a.value - b.value; }
};

// Half-open: from `start` up to, not including, `end`. Not ordered by construction; the
// operations that take one check `start <= end` and say so when it is not.
struct CharRange {
  CharOffset start;
  CharOffset end;

  friend constexpr bool operator==(CharRange, CharRange) = default;
  constexpr std::size_t size() const { return end.value - start.value; }
  constexpr bool empty() const { return end.value == start.value; }
};

// 0-based line and 0-based column counted in characters.
struct TextPosition {
  std::size_t line = 0;
  std::size_t column = 0;

  friend constexpr auto operator<=>(TextPosition, TextPosition) = default;
};

// Names one state of a document's text: equal revisions of one document mean equal text.
struct Revision {
  std::uint64_t value = 0;

  constexpr Revision() = default;
  constexpr explicit Revision(std::uint64_t v) : value(v) {}
  friend constexpr auto operator<=>(Revision, Revision) = default;
};

// A range checked against a document at one revision; valid only while the document is at
// that revision.
struct CheckedRange {
  CharRange range;
  Revision revision;

  friend constexpr bool operator==(CheckedRange, CheckedRange) = default;
};

}  // namespace vessmer_text
