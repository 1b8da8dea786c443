// The rows of a comparison's changed files: texts, kind labels and the two flags.
#include "vessmer-editor/src/sidebar/change_rows.hpp"

#include <gtest/gtest.h>

#include "vessmer-editor/src/fs_agent/wire_path.hpp"

namespace change_rows_test {

using fs_agent::ChangeStatus;

// Builds an entry as the comparison would deliver it: the path relative to the repository, the
// full path under /repo/. The unsaved argument is stored in the field called flag.
fs_agent::ChangedFile change(std::string_view path, ChangeStatus kind, bool unsaved = false,
                             std::optional<std::string_view> from = std::nullopt) {
  fs_agent::ChangedFile file;
  file.path = wire_path::from_path(path);
  file.full_path = wire_path::from_path(std::string("/repo/") + std::string(path));
  if (from) file.renamed_from = wire_path::from_path(*from);
  file.status = kind;
  file.flag = unsaved;
  return file;
}

TEST(SidebarChangeRows, EveryKindHasItsLabelAndOnlyUnreadableIsFlagged) {
  const struct {
    ChangeStatus kind;
    std::string_view label;
  } cases[] = {
      {ChangeStatus::Added, "added"},
      {ChangeStatus::Deleted, "deleted"},
      {ChangeStatus::Modified, "modified"},
      {ChangeStatus::Renamed, "renamed"},
      {ChangeStatus::ModeChanged, "mode changed"},
      {ChangeStatus::EncodingOnly, "encoding only"},
      {ChangeStatus::TypeChanged, "type changed"},
      {ChangeStatus::Unreadable, "unreadable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto files = std::vector{change("a.asm", c.kind)};
    const auto rows = comparison::change_rows(files);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].kind_label, c.label);
    // Checked for every kind, so the flag must be false for the other seven as well as true for
    // the unreadable one.
    EXPECT_EQ(rows[0].unreadable, c.kind == ChangeStatus::Unreadable);
  }
}

TEST(SidebarChangeRows, OneRowPerEntryInOrderWithRenamesJoined) {
  // Deliberately not in alphabetical order: sorting by path would move a.asm from last to first
  // and fail the checks below.
  const std::vector<fs_agent::ChangedFile> files = {
      change("src/new.asm", ChangeStatus::Renamed, false, "src/old.asm"),
      change("src/b.asm", ChangeStatus::Modified, true),
      change("a.asm", ChangeStatus::Added),
  };
  const auto rows = comparison::change_rows(files);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].text, "src/old.asm → src/new.asm");
  // The text shows both names, but path must name the file that exists after the rename.
  EXPECT_EQ(rows[0].path, "src/new.asm") << "the row stands for the new path";
  EXPECT_EQ(rows[0].kind_label, "renamed");
  EXPECT_EQ(rows[1].text, "src/b.asm");
  EXPECT_TRUE(rows[1].unsaved);
  EXPECT_FALSE(rows[0].unsaved);
  EXPECT_EQ(rows[2].path, "a.asm") << "the comparison's order is kept";

  EXPECT_TRUE(comparison::change_rows({}).empty());
}

TEST(SidebarChangeRows, NamesThatAreNotUnicodeShowReplacementButKeepTheirBytes) {
  // The byte 0xFF never occurs in valid UTF-8, so this name cannot be shown as it is.
  const auto files = std::vector{change("bad\xff.asm", ChangeStatus::Modified)};
  const auto rows = comparison::change_rows(files);
  ASSERT_EQ(rows.size(), 1u);
  // The single bad byte becomes U+FFFD, three bytes in UTF-8, so text and path differ in length.
  // Only path can still be used to find the file.
  EXPECT_EQ(rows[0].text, "bad\xEF\xBF\xBD.asm");
  EXPECT_EQ(rows[0].path, "bad\xff.asm");
}

}  // namespace change_rows_test
