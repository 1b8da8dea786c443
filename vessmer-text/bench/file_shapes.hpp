// The shapes of the large texts users open, for the benchmarks that open and edit them: folding
// and the line scan depend on where lines start and how long they are, so a figure taken on one
// shape says little about another.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace bench_files {

inline constexpr std::size_t kBigFileBytes = 100u << 20;

// Line n of the labelled assembly file, with its line feed.
inline std::string big_file_line(std::size_t n) {
  return "label" + std::to_string(n) + ":  lda #$" + std::to_string(n % 256) +
         "   ; a comment that pads the line out to a typical width\n";
}

enum class Shape : std::uint8_t {
  Labelled,    // every line starts at column 0
  Indented,    // no line starts at column 0
  LabelOnTop,  // one line at column 0, then every line indented
  LongLines,   // indented lines of 2,000 characters
  SmallFile,   // 200 labelled lines
};

struct ShapeInfo {
  Shape shape;
  std::string_view name;
  std::string_view first_line_text;  // what the first screen shows of the first line
};

inline constexpr std::array<ShapeInfo, 5> kShapes{{
    {Shape::Labelled, "labelled", "label0:"},
    {Shape::Indented, "indented", "lda #$ca"},
    {Shape::LabelOnTop, "label-on-top", "start:"},
    {Shape::LongLines, "long-lines", "lda #$ca"},
    {Shape::SmallFile, "small-file", "label0:"},
}};

// Line n of a text of the shape, with its line feed.
inline std::string shape_line(Shape shape, std::size_t n) {
  switch (shape) {
    case Shape::Labelled:
    case Shape::SmallFile:
      return big_file_line(n);
    case Shape::LabelOnTop:
      if (n == 0) return "start:\n";
      [[fallthrough]];
    case Shape::Indented:
      return "        lda #$ca ; comment\n";
    case Shape::LongLines: {
      std::string line = "        lda #$ca ; " + std::to_string(n) + " ";
      line.resize(2000, 'c');
      return line + "\n";
    }
  }
  return {};
}

// Hands the text of the shape to `take` line by line: 100 MB, or 200 lines for the small file.
template <class Take>
void each_line(Shape shape, Take take) {
  if (shape == Shape::SmallFile) {
    for (std::size_t n = 0; n < 200; ++n) take(shape_line(shape, n));
    return;
  }
  std::size_t written = 0;
  for (std::size_t n = 0; written < kBigFileBytes; ++n) {
    const std::string line = shape_line(shape, n);
    written += line.size();
    take(line);
  }
}

inline std::string shape_text(Shape shape) {
  std::string text;
  text.reserve(shape == Shape::SmallFile ? 0 : kBigFileBytes + 4096);
  each_line(shape, [&](const std::string& line) { text += line; });
  return text;
}

// Writes the text of the shape into the folder under the name; its path.
inline std::string make_shape_file(const std::string& folder, Shape shape, std::string_view name) {
  const std::string path = folder + "/" + std::string(name);
  std::ofstream out(path, std::ios::binary);
  each_line(shape, [&](const std::string& line) { out << line; });
  return path;
}

}  // namespace bench_files
