// Lines, positions, motions and text objects over a rope: pure functions that read the
// text and never change it. Lines end at every break of the Unicode set the rope counts,
// so line numbers agree with the rope's own indexes everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "vessmer-text/src/positions.hpp"
#include "vessmer-text/src/rope.hpp"
#include "vessmer-text/src/text_error.hpp"

namespace vessmer_text {

// A line's first character, the end of its content (before an LF break; the other
// break characters stay in the content) and the first character of the next line (the
// text's length for the last line).
struct LineRange {
  CharOffset start;
  CharOffset content_end;
  CharOffset next_start;
  friend bool operator==(const LineRange&, const LineRange&) = default;
};

enum class Motion : std::uint8_t {
  Left = 0,
  Right = 1,
  LineStart = 2,
  LineEnd = 3,
  WordForward = 4,
  WordBackward = 5,
  WordEnd = 6,
};

enum class TextObject : std::uint8_t { InnerWord = 0, AroundWord = 1, LineContent = 2, Lines = 3 };

struct MotionTarget {
  CharOffset offset;
  bool stuck = false;  // the last step tried did not move
  friend bool operator==(const MotionTarget&, const MotionTarget&) = default;
};

struct TextObjectRange {
  CharRange range;
  bool linewise = false;
  friend bool operator==(const TextObjectRange&, const TextObjectRange&) = default;
};

namespace lines {

std::size_t len_lines(const Rope& text);
// `line` must be below len_lines; callers check first.
LineRange line_range(const Rope& text, std::size_t line);
std::string line_string(const Rope& text, std::size_t line);
std::expected<TextPosition, PositionError> offset_to_position(const Rope& text, CharOffset offset);
std::expected<CharOffset, PositionError> position_to_offset(const Rope& text,
                                                            TextPosition position);
// `count` below 1 counts as 1.
std::expected<MotionTarget, PositionError> motion_target(const Rope& text, CharOffset offset,
                                                         Motion motion, std::size_t count);
std::expected<TextObjectRange, PositionError> text_object_range(const Rope& text, CharOffset offset,
                                                                TextObject object,
                                                                std::size_t count);

}  // namespace lines
}  // namespace vessmer_text
