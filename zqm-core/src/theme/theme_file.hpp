// A user theme file: which keys it may hold, the record it is read into, and the strict
// reading that gives either that record or exactly one positioned error. Nothing is filled
// in here: absent keys stay absent, and what they mean is settled by loading.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zqm-core/src/theme/hex.hpp"

namespace theme {

struct SyntaxFile {
  std::optional<Color> comment, string, number, mnemonic, illegal_mnemonic, directive, label;
  friend bool operator==(const SyntaxFile&, const SyntaxFile&) = default;
};

struct AnsiFile {
  std::optional<Color> black, red, green, yellow, blue, magenta, cyan, white;
  friend bool operator==(const AnsiFile&, const AnsiFile&) = default;
};

// The 25 keys in declared order: this is the order of the unknown-key message.
struct ThemeFile {
  std::optional<std::string> name;
  std::optional<std::string> extends;
  std::optional<Color> bg, surface, surface_2, border, fg, muted, scrim, accent, accent_2, accent_3,
      danger, attention, ok, cursor, selection, boundary_ok, boundary_err, boundary_neutral;
  std::optional<std::vector<Color>> tab_palette;
  std::optional<std::vector<Color>> group_colors;
  std::optional<AnsiFile> ansi;
  std::optional<AnsiFile> ansi_bright;
  std::optional<SyntaxFile> syntax;
  friend bool operator==(const ThemeFile&, const ThemeFile&) = default;
};

// Byte offsets into the text, end exclusive.
struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

struct ThemeFileError {
  std::string message;
  std::optional<ByteRange> position;
  std::vector<std::string> key_path;  // enclosing keys, outermost first
  std::string text;                   // the whole file, to render the failing line

  // "TOML parse error at line L, column C", the line with carets under the failing bytes,
  // then the message; each line ends with a line feed.
  std::string render() const;
};

// `text` is the whole file, already checked to be UTF-8.
std::expected<ThemeFile, ThemeFileError> parse_theme_file(std::string_view text);

}  // namespace theme
