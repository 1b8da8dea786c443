// A user theme file's bytes, read as loading reads one: the UTF-8 check, the strict parse
// with its positioned error rendered, then the layering over the base it names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/fuzz/check.hpp"
#include "platform/src/utf8.hpp"
#include "zqm-core/src/theme/loading.hpp"
#include "zqm-core/src/theme/theme_file.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Loading refuses bytes that are not UTF-8 before parsing.
  if (!platform::utf8::valid(text)) return 0;
  auto file = theme::parse_theme_file(text);
  if (!file) {
    const theme::ThemeFileError& error = file.error();
    // The error points into the text it came from, or just past its end.
    fuzz::expect(!error.position || (error.position->start <= error.position->end &&
                                     error.position->end <= text.size() + 1),
                 "an error's position lies in the text");
    const theme::ThemeError invalid{theme::error::Invalid{error}};
    (void)invalid.message();
    return 0;
  }
  // No themes folder: a base that is not built in is missing, and nothing is read from disk.
  std::vector<std::string> visited{"fuzzed"};
  auto merged = theme::merge(*file, std::nullopt, visited);
  if (merged) {
    fuzz::expect(!merged->tab_palette.empty() && !merged->group_colors.empty(),
                 "a resolved theme has colours to pick from");
  } else {
    (void)merged.error().message();
  }
  return 0;
}
