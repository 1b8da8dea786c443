// The process's mode from its command line, and the window's first size from the stored one.
#include "tollix/src/modes.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "vessmer-editor/tests/session/temp_home.hpp"

namespace modes_test {

using tollix_main::Mode;

// Each row gives the whole argument list with the program path first, so a row that begins with a
// switch has it in the path's place. With the helper switch second and --discover third the helper
// mode is chosen; with the two swapped the helper switch stands third, counts for nothing and the
// report is made.
TEST(ChooseMode, TheFirstRuleThatAppliesWins) {
  struct Case {
    std::vector<std::string> arguments;
    Mode mode;
  };
  const Case cases[] = {
      {{}, Mode::Windowed},
      {{"tollix"}, Mode::Windowed},
      {{"tollix", "game"}, Mode::Windowed},
      // The helper switch right after the program path, and only there.
      {{"tollix", "--zqm-fs-helper"}, Mode::FsHelper},
      {{"tollix", "--zqm-fs-helper", "--discover"}, Mode::FsHelper},
      {{"tollix", "--zqm-fs-helper", "--embedded-manifest"}, Mode::FsHelper},
      {{"--zqm-fs-helper"}, Mode::Windowed},
      {{"--zqm-fs-helper", "game"}, Mode::Windowed},
      {{"tollix", "game", "--zqm-fs-helper"}, Mode::Windowed},
      {{"tollix", "--discover", "--zqm-fs-helper"}, Mode::Discover},
      {{"tollix", "game", "--zqm-fs-helper", "--embedded-manifest"}, Mode::EmbeddedManifest},
      // The two reports anywhere, the program path included; discovery before the dump.
      {{"tollix", "--discover"}, Mode::Discover},
      {{"tollix", "game", "later", "--discover"}, Mode::Discover},
      {{"--discover"}, Mode::Discover},
      {{"--embedded-manifest"}, Mode::EmbeddedManifest},
      {{"tollix", "--embedded-manifest"}, Mode::EmbeddedManifest},
      {{"tollix", "--discover", "--embedded-manifest"}, Mode::Discover},
      {{"tollix", "--embedded-manifest", "--discover"}, Mode::Discover},
      // Exact texts: a capital letter, a value or a space makes an ordinary argument.
      {{"tollix", "--Zqm-fs-helper"}, Mode::Windowed},
      {{"tollix", "--zqm-fs-Helper", "--discover"}, Mode::Discover},
      {{"tollix", "--Discover"}, Mode::Windowed},
      {{"tollix", "--DISCOVER", "--Embedded-manifest"}, Mode::Windowed},
      {{"tollix", "--embedded-manifesT"}, Mode::Windowed},
      {{"tollix", "--discover=yes"}, Mode::Windowed},
      {{"tollix", " --discover"}, Mode::Windowed},
      {{"tollix", "-discover"}, Mode::Windowed},
  };
  for (const Case& c : cases) {
    std::string line;
    // The brackets keep the arguments apart in a failure text: the row with a leading space prints
    // as [tollix][ --discover].
    for (const auto& a : c.arguments) line += "[" + a + "]";
    EXPECT_EQ(tollix_main::choose_mode(c.arguments), c.mode) << line;
  }
}

// The stored pair is used whole or not at all: 800 × 0.5 opens at the default size, not 800 wide.
// Infinity is refused like NaN and is not cut to the screen as the huge but finite 1e9 is. A
// usable pair is cut side by side, so 3000 × 700 becomes 1920 × 700.
TEST(WindowSize, BothStoredUsableValuesElseTheDefault) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr toolkit::Size screen{1920, 1080};
  // The rows take the default from the program's constant, and the two checks after the loop pin
  // its value.
  constexpr toolkit::Size fallback = tollix_main::kDefaultWindow;
  struct Case {
    const char* what;
    std::optional<float> width;
    std::optional<float> height;
    // A size of 0 × 0 stands for an unknown screen, and then nothing is cut.
    toolkit::Size available;
    toolkit::Size size;
  };
  const Case cases[] = {
      {"nothing stored", std::nullopt, std::nullopt, screen, fallback},
      {"only the width", 800, std::nullopt, screen, fallback},
      {"only the height", std::nullopt, 600, screen, fallback},
      {"both", 800, 600, screen, {800, 600}},
      {"fractions kept", 800.5f, 600.25f, screen, {800.5f, 600.25f}},
      {"the smallest", 1, 1, screen, {1, 1}},
      {"NaN width", nan, 600, screen, fallback},
      {"NaN height", 800, nan, screen, fallback},
      {"infinite", inf, 600, screen, fallback},
      {"zero", 0, 600, screen, fallback},
      {"below one", 800, 0.5f, screen, fallback},
      {"negative", -800, 600, screen, fallback},
      {"huge, cut to the screen", 1e9f, 1e9f, screen, screen},
      {"one side cut", 3000, 700, screen, {1920, 700}},
      {"exactly the screen", 1920, 1080, screen, screen},
      {"no screen size known", 1e9f, 600, {0, 0}, {1e9f, 600}},
  };
  for (const Case& c : cases) {
    const toolkit::Size got = tollix_main::window_size(c.width, c.height, c.available);
    EXPECT_EQ(got.width, c.size.width) << c.what;
    EXPECT_EQ(got.height, c.size.height) << c.what;
  }
  EXPECT_EQ(fallback.width, 1024);
  EXPECT_EQ(fallback.height, 768);
}

// The report with a shared setup it cannot read: the reason on standard error, nothing on
// standard output, and a failed status, since no report was made.
class DiscoverReport : public session_test::TempHome {};

TEST_F(DiscoverReport, AnUnreadableSetupIsToldOnStandardErrorAndEndsWithAFailedStatus) {
  // discover_report takes no path, so the broken setup must stand where it looks by itself, below
  // the home of the fixture.
  const std::filesystem::path folder = home_ / ".config" / "vessmer-labs";
  std::filesystem::create_directories(folder);
  // The text is valid JSON but an array, so the failure lies in the document's shape and not its
  // syntax. The temporary stream closes at the end of the statement, which puts the bytes on disk
  // before the report reads them.
  std::ofstream(folder / "config.json", std::ios::binary) << "[]";
  // Both captures are collected before the first check, because googletest prints its failures to
  // standard output and they would otherwise end up in the captured text.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = tollix_main::discover_report();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "");
  // Only a part of the reason is looked for, which leaves the rest of its wording free to change.
  EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
}

}  // namespace modes_test
