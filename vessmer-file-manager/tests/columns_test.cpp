/*
 * Pins the exact text of table cells and shortened names by passing literal values to free
 * functions and comparing whole strings. Most tests walk a table of inputs and expected texts, so
 * a new edge case is one more row. The tests share no state and can run in any order. Only the
 * modified-time test depends on the time zone, and it builds its input through that same zone.
 */
#include "vessmer-file-manager/src/columns/columns.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <optional>

namespace columns_test {

using namespace columns;

TEST(Columns, TextsAreShortenedAtTheirEndOrInTheirMiddleToTheBudget) {
  struct Case {
    std::uint64_t budget;
    const char* end;
    const char* middle;
  };
  // The ellipsis counts against the budget. At 6 the middle form has five characters left and
  // gives the odd one to the head: "abc" and "ij". At 2 it shows the mark alone, while the end
  // form still keeps "a".
  const Case cases[] = {
      {12, "abcdefghij", "abcdefghij"},
      {10, "abcdefghij", "abcdefghij"},
      {6, "abcde…", "abc…ij"},
      {5, "abcd…", "ab…ij"},
      {4, "abc…", "ab…j"},
      {3, "ab…", "a…j"},
      {2, "a…", "…"},
      {1, "…", "…"},
      {0, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncate_end("abcdefghij", c.budget), c.end) << c.budget;
    EXPECT_EQ(truncate_middle("abcdefghij", c.budget), c.middle) << c.budget;
  }
  // Characters, not bytes: cuts fall between whole sequences.
  EXPECT_EQ(truncate_end("Überweisung", 3), "Üb…");
  EXPECT_EQ(truncate_middle("Überweisung", 5), "Üb…ng");
  EXPECT_EQ(truncate_middle("日本語のファイル名", 4), "日本…名");
  // Eleven characters but twelve bytes, so a limit counted in bytes would shorten it.
  EXPECT_EQ(truncate_end("Überweisung", 11), "Überweisung");
  EXPECT_EQ(truncate_end("", 0), "");
}

TEST(Columns, SizeCellsPickTheUnitOnTheExactQuotient) {
  struct Case {
    std::optional<std::uint64_t> size;
    bool exact;
    const char* cell;
  };
  // The unit is chosen before rounding: 1048575 is one byte short of a MiB, so it stays in KiB
  // although one decimal rounds it up to 1024.0.
  const Case cases[] = {
      {std::nullopt, false, "—"},
      {std::nullopt, true, "—"},
      {0, false, "0 B"},
      {1023, false, "1023 B"},
      {1024, false, "1.0 KiB"},
      {1536, false, "1.5 KiB"},
      {1048575, false, "1024.0 KiB"},
      {1048576, false, "1.0 MiB"},
      {1048576, true, "1048576 B"},
      {5ull << 30, false, "5.0 GiB"},
      {3ull << 40, false, "3.0 TiB"},
      {std::numeric_limits<std::uint64_t>::max(), false, "16777216.0 TiB"},  // stays in TiB
  };
  for (const Case& c : cases)
    EXPECT_EQ(size_cell_text(c.size, c.exact), c.cell) << c.size.value_or(0) << " " << c.exact;
}

TEST(Columns, PermissionCellsShowSetIdAndStickyLetters) {
  // The special letter takes the place of x and is a capital when that execute bit is clear: in
  // 04655 the owner's 6 lacks execute, giving "rwS".
  const std::pair<std::optional<std::uint32_t>, const char*> cases[] = {
      {0755, "rwxr-xr-x"},  {04755, "rwsr-xr-x"}, {04655, "rwSr-xr-x"},
      {02755, "rwxr-sr-x"}, {02745, "rwxr-Sr-x"}, {01777, "rwxrwxrwt"},
      {01776, "rwxrwxrwT"}, {0, "---------"},     {0100644, "rw-r--r--"},  // type bits ignored
      {std::nullopt, "—"},
  };
  for (const auto& [mode, cell] : cases) EXPECT_EQ(permissions_cell_text(mode), cell);
}

TEST(Columns, ModifiedCellsAreLocalMinutes) {
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 7;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 59;
  // A negative value lets mktime work out whether daylight saving applies on that day.
  local.tm_isdst = -1;
  const auto at = provider::Clock::from_time_t(std::mktime(&local));
  EXPECT_EQ(modified_cell_text(at), "2024-03-07 09:05");
  // At 59.7 seconds the minute must still be cut off, not rounded up to 09:06.
  EXPECT_EQ(modified_cell_text(at + std::chrono::milliseconds(700)), "2024-03-07 09:05");
  EXPECT_EQ(modified_cell_text(std::nullopt), "—");
}

TEST(Columns, TypeCellsAndControlPictures) {
  provider::ProviderEntry e;
  const std::pair<provider::EntryKind, const char*> words[] = {
      {provider::EntryKind::File, "File"},           {provider::EntryKind::DiskImage, "Disk image"},
      {provider::EntryKind::Directory, "Directory"}, {provider::EntryKind::Symlink, "Symlink"},
      {provider::EntryKind::Other, "Other"},
  };
  for (const auto& [kind, word] : words) {
    e.kind = kind;
    EXPECT_EQ(cell_text(e, Column::Type, false), word);
  }
  // A label wins over the kind, which is still Other from the last pass of the loop.
  e.type_label = "PRG";
  EXPECT_EQ(cell_text(e, Column::Type, false), "PRG");

  EXPECT_EQ(control_pictures("a\nb\tc\x7f"), "a␊b␉c␡");
  // The length is given because the leading NUL would otherwise end the text at once.
  EXPECT_EQ(control_pictures(std::string_view("\0x", 2)), "␀x");
  EXPECT_EQ(control_pictures("Überweisung"), "Überweisung");
  // One picture for one character: a shortened name keeps its budget.
  EXPECT_EQ(truncate_middle(control_pictures("ab\ncdef"), 5), "ab…ef");
}

}  // namespace columns_test
