/*
 * Checks four small helpers against literal inputs: the summary of a finished or running build,
 * the lookup of a documentation page by title, the test for the host tab's key, and the positions
 * of diagnostics that can be visited. The cases share no state, so they can run in any order.
 */
#include "tollix/src/app/small_ops.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "tollix/src/report/report.hpp"

namespace small_ops_test {

using build::BuildStatus;
using build::Diagnostic;

TEST(LastBuildSummary, StatusWordAndTheWholeOutput) {
  const struct {
    BuildStatus status;
    const char* word;
  } cases[] = {
      {BuildStatus::Idle, "Idle"},
      {BuildStatus::Running, "Running"},
      {BuildStatus::Succeeded, "Succeeded"},
      {BuildStatus::Failed, "Failed"},
  };
  // The text ends in a blank line and holds an error line even for Succeeded, so a summary that
  // trimmed or filtered the output would fail.
  const std::string output = "pass 1\nmain.asm(3): error: unknown opcode\n\n";
  for (const auto& c : cases) {
    const report::LastBuild summary = report::last_build_summary(c.status, output);
    EXPECT_EQ(summary.status, c.word);
    EXPECT_EQ(summary.output, output);
  }
}

TEST(EditorPages, BodyOfTheFirstPageWithExactlyThatTitle) {
  const std::vector<docs::DocEntry> pages = {
      docs::DocEntry::make("C64", "VIC-II", "first"),
      docs::DocEntry::make("C64", "SID", "sound"),
      docs::DocEntry::make("C64", "VIC-II", "second"),
  };
  // Two pages carry this title; list order decides, so "first" wins over "second".
  EXPECT_EQ(editor_pages::page_body(pages, "VIC-II"), std::optional<std::string>("first"));
  EXPECT_EQ(editor_pages::page_body(pages, "SID"), std::optional<std::string>("sound"));
  // Near misses in case, length and trailing space: titles are compared whole.
  for (const char* title : {"vic-ii", "VIC", "VIC-II ", ""}) {
    EXPECT_EQ(editor_pages::page_body(pages, title), std::nullopt) << '"' << title << '"';
  }
  EXPECT_EQ(editor_pages::page_body({}, "SID"), std::nullopt);
}

TEST(EditorPages, OnlyTheFileManagerKeyIsTheHostTab) {
  EXPECT_TRUE(editor_pages::is_host_tab_key("tollix-file-manager"));
  for (const char* key : {"", "tollix-file-manager ", "Tollix-File-Manager", "file-manager",
                          "tollix-file-manager-2", "tollix-docs"}) {
    EXPECT_FALSE(editor_pages::is_host_tab_key(key)) << '"' << key << '"';
  }
}

TEST(VisitablePositions, OnlyDiagnosticsThatNameAFileCountedFromTheFirstPosition) {
  const std::vector<Diagnostic> diagnostics = {
      {.file = std::nullopt, .message = "assembling"},
      {.file = "src/main.asm", .message = "unknown opcode"},
      {.file = std::nullopt, .message = "1 error"},
      {.file = "src/lib.asm", .message = "label defined twice"},
  };
  // A message without a file is skipped but still takes up a position: indexes 1 and 3 here, and
  // 11 and 13 when counting starts at 10.
  EXPECT_EQ(diagnostics::visitable_positions(diagnostics, 0), (std::vector<std::size_t>{1, 3}));
  EXPECT_EQ(diagnostics::visitable_positions(diagnostics, 10), (std::vector<std::size_t>{11, 13}));
  EXPECT_TRUE(diagnostics::visitable_positions({}, 0).empty());
  EXPECT_TRUE(diagnostics::visitable_positions(std::vector<Diagnostic>(2), 0).empty());
}

}  // namespace small_ops_test
