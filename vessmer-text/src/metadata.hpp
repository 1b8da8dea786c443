// What a file looked like on disk, kept with its document so that a save writes the same
// bytes back: the form of every line break and the encoding.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace vessmer_text {

enum class LineEnding : std::uint8_t { Lf = 0, CrLf = 1, Cr = 2 };
enum class TextEncoding : std::uint8_t { Utf8 = 0, Latin1 = 1 };

// `Uniform` serves every break (and a text with none); `PerBreak` holds one kind per
// U+000A in text order and is kept only while its entries differ.
struct LineEndings {
  struct Uniform {
    LineEnding kind;
    friend bool operator==(const Uniform&, const Uniform&) = default;
  };
  struct PerBreak {
    std::vector<LineEnding> kinds;
    friend bool operator==(const PerBreak&, const PerBreak&) = default;
  };
  std::variant<Uniform, PerBreak> value{Uniform{LineEnding::Lf}};

  // The compact record of a list: `Uniform` of `when_empty` for no entries, `Uniform` of
  // the one kind when all agree, else `PerBreak`.
  static LineEndings compact(std::vector<LineEnding> kinds, LineEnding when_empty);
  friend bool operator==(const LineEndings&, const LineEndings&) = default;
};

struct TextMetadata {
  LineEndings line_endings;
  TextEncoding encoding = TextEncoding::Utf8;
  friend bool operator==(const TextMetadata&, const TextMetadata&) = default;
};

inline LineEndings LineEndings::compact(std::vector<LineEnding> kinds, LineEnding when_empty) {
  if (kinds.empty()) return {Uniform{when_empty}};
  for (LineEnding k : kinds)
    if (k != kinds.front()) return {PerBreak{std::move(kinds)}};
  return {Uniform{kinds.front()}};
}

}  // namespace vessmer_text
