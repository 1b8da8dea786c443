// The complete set of colours every view paints with, and the nine built-in themes that
// user theme files extend and that loading falls back to.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zqm-core/src/theme/hex.hpp"

namespace theme {

// The terminal's colours 0 to 7.
struct AnsiColors {
  Color black, red, green, yellow, blue, magenta, cyan, white;
  friend bool operator==(const AnsiColors&, const AnsiColors&) = default;
};

struct SyntaxColors {
  Color comment, string, number, mnemonic, illegal_mnemonic, directive, label;
  friend bool operator==(const SyntaxColors&, const SyntaxColors&) = default;
};

// Never partial. tab_palette and group_colors hold at least one colour each: their users
// take entry i modulo the length.
struct ResolvedTheme {
  std::string name;
  Color bg, surface, surface_2, border, fg, muted, scrim, accent, accent_2, accent_3, danger,
      attention, ok, cursor, selection, boundary_ok, boundary_err, boundary_neutral;
  std::vector<Color> tab_palette;
  std::vector<Color> group_colors;
  AnsiColors ansi;
  AnsiColors ansi_bright;
  SyntaxColors syntax;
  friend bool operator==(const ResolvedTheme&, const ResolvedTheme&) = default;
};

// Fresh values on every call, in built-in order, neon-retro first.
std::vector<ResolvedTheme> builtin_themes();
ResolvedTheme neon_retro();
// Exact, case-sensitive match of the name; the first built-in that has it.
std::optional<ResolvedTheme> find_builtin(std::string_view name);

}  // namespace theme
