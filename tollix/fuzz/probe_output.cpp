// What a probed program prints, read for its version and its first lines: every known tool's
// version is a trimmed, non-empty piece of the output, and the lines are at most three pieces
// of it that are not blank and hold no line end.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "platform/fuzz/check.hpp"
#include "tollix/src/discovery/catalogue.hpp"
#include "zqm-core/src/unicode.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view output(reinterpret_cast<const char*>(data), size);
  for (const discovery::KnownTool& tool : discovery::known_tools()) {
    const auto* run = std::get_if<discovery::tool_probe::Run>(&tool.probe);
    if (run == nullptr) continue;
    const auto version = discovery::cut_version(output, run->version);
    if (!version) continue;
    fuzz::expect(!version->empty(), "an empty cut is no version");
    fuzz::expect(zqm::unicode::trim(*version) == *version, "a version is trimmed");
    fuzz::expect(output.find(*version) != std::string_view::npos, "a version is a piece of it");
  }
  const auto lines = discovery::probe_output_lines(output);
  fuzz::expect(lines.size() <= 3, "at most three lines");
  for (const auto& line : lines) {
    fuzz::expect(!zqm::unicode::trim(line).empty(), "no blank line");
    fuzz::expect(line.find('\n') == std::string::npos, "no line end");
    fuzz::expect(output.find(line) != std::string_view::npos, "a line is a piece of it");
  }
  return 0;
}
