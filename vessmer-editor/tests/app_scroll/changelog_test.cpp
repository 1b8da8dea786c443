// The start page's summary of the newest changelog section.
#include <gtest/gtest.h>

#include <string>

#include "vessmer-editor/src/render/changelog.hpp"

namespace changelog_test {

// Checks how changelog text is reduced to the title and the first few entries of its first
// section. Each case of the table runs twice, with plain line feeds and again through crlf, and
// both must give the same line-feed result. crlf puts a carriage return before every line feed, so
// its input must not contain any already. The last test runs on the changelog built into the
// program.
std::string crlf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Begins with a line feed because it follows the last entry shown. The 2 fits a case of five
// entries with a limit of three.
const char* const kMore = "\n\u2026 and 2 more in the editor's CHANGELOG.md";

TEST(LatestChanges, SummarisesTheFirstSection) {
  const struct {
    std::string text;
    // Counts entries, not lines: an entry over three lines uses up one. With 0 only the closing
    // note remains, and its leading line feed is kept.
    std::size_t limit;
    std::string title;
    std::string body;
    const char* label;
  } cases[] = {
      {"# Vessmer Editor \u2014 changelog\n\n## Unreleased\n\n- **One.** a\n- **Two.** b\n\n"
       "## 1.0\n\n- old\n",
       3, "Unreleased", "- **One.** a\n- **Two.** b", "two entries under the limit"},
      {"## 2.0\n- a\n- b\n- c\n- d\n- e\n", 3, "2.0", std::string("- a\n- b\n- c") + kMore,
       "five entries, three shown"},
      {"## 2.0\n- a\n- b\n", 2, "2.0", "- a\n- b", "exactly the limit"},
      {"## 2.0\n- a\n- b\n", 0, "2.0", "\n\u2026 and 2 more in the editor's CHANGELOG.md",
       "a limit of nothing"},
      {"## 2.0\n- first line\n  second line\n  third line\n- next\n", 3, "2.0",
       "- first line\n  second line\n  third line\n- next", "an entry over three lines"},
      {"## 2.0\n\n\n- a\n\n- b\n\n\n", 3, "2.0", "- a\n\n- b",
       "blank lines: inside an entry kept, around the section trimmed"},
      {"## \n- a\n", 3, "", "- a", "a heading with no name"},
      {"##\n- x\n## Named\n- a\n", 3, "Named", "- a", "\"##\" alone opens no section"},
      {"## 1.0\n- a\n# Other\n- b\n", 3, "1.0", "- a", "a top title ends the section"},
      {"# Vessmer Editor \u2014 changelog\n- not an entry\n## 1.0\n- a", 3, "1.0", "- a",
       "the top title is never the section's, and the last line needs no line feed"},
      {"## 1.0\nintro text\n- a\n", 3, "1.0", "intro text\n- a",
       "text before the first entry starts one"},
      {"##  Spaced\t \n- a\n", 3, "Spaced", "- a", "the title is trimmed"},
      {"## 1.0\n- a\n-\n", 3, "1.0", "- a\n-", "a lone dash continues the entry"},
      {"## 1.0\n", 3, "1.0", "", "a section with no entries"},
      {"# Title only\n- a\n", 3, "", "", "no section at all"},
      {"", 3, "", "", "empty"},
  };
  for (const auto& c : cases) {
    const changelog::LatestChanges want{c.title, c.body};
    EXPECT_EQ(changelog::latest_changes_of(c.text, c.limit), want) << c.label;
    EXPECT_EQ(changelog::latest_changes_of(crlf(c.text), c.limit), want) << c.label << " (CRLF)";
  }
}

TEST(LatestChanges, TheEmbeddedChangelogHasANewestSection) {
  const auto summary = changelog::latest_changes(3);
  // Ties the test to the changelog itself: its first section must be titled Unreleased, or this
  // fails.
  EXPECT_EQ(summary.title, "Unreleased");
  EXPECT_TRUE(summary.body.starts_with("- ")) << summary.body;
  EXPECT_EQ(summary.body.find('\r'), std::string::npos) << "line ends are line feeds";
}

}  // namespace changelog_test
