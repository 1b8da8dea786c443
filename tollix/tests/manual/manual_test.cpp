/*
 * Checks how the user's manual is put together: passages chosen by platform markers, placeholders
 * turned into key names, and generated parts added to their chapters. Small made-up chapters and
 * lines go through assemble and expand_placeholders first; then the shortcut chapter is generated
 * for a named platform and read back into rows; last, the finished manual and its sources are
 * searched for order and leftovers. The passage and placeholder cases expect a Linux build,
 * whereas the shortcut chapter takes its platform as an argument.
 */
#include "tollix/src/manual/manual.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace manual_test {

using manual::Chapter;

// Every line of the text, without its line feed.
std::vector<std::string> lines_of(std::string_view text) {
  // A final line feed ends a line and does not start another: "a\nb" gives a and b, "a\n" gives a
  // alone, and "a\n\n" gives a and one empty line.
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    // Without a line feed left, end is npos and end + 1 would wrap to 0, which removes nothing and
    // keeps the loop running for good. The whole rest is taken away instead.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The assembled text starts with this title whatever the chapters hold, so the expected bodies
// below leave it out.
constexpr std::string_view kTitle = "# Tollix \u2014 User's Manual\n\n";

TEST(ManualPassages, KeptAndDroppedByThisPlatformsMarkers) {
  struct Case {
    std::string_view what;
    std::vector<std::string_view> chapters;
    std::string_view body;  // after the title
  };
  // In the first case linux and not-windows both stay, so one platform can keep several kinds of
  // passage. In the carriage return case the line feed added after b keeps it from running into c,
  // while the second chapter, which already ends in one, gets no more.
  const Case cases[] = {
      {"this platform's passages stay, the others go, and no marker line is left",
       {"a\n<!-- linux -->\nlinux\n<!-- /linux -->\n<!-- windows -->\nwindows\n<!-- /windows -->\n"
        "<!-- macos -->\nmac\n<!-- /macos -->\n<!-- not-windows -->\nnot windows\n"
        "<!-- /not-windows -->\nz\n"},
       "a\nlinux\nnot windows\nz\n"},
      {"a marker with a trailing space is an ordinary line",
       {"<!-- windows --> \nkept\n"},
       "<!-- windows --> \nkept\n"},
      {"a marker with a leading space is an ordinary line",
       {" <!-- macos -->\nkept\n"},
       " <!-- macos -->\nkept\n"},
      {"passages do not nest: any closing form ends the open passage",
       {"<!-- macos -->\nmac\n<!-- /windows -->\nafter\n"},
       "after\n"},
      {"opening this platform's passage ends another platform's",
       {"<!-- windows -->\nwindows\n<!-- linux -->\nlinux\n"},
       "linux\n"},
      {"a passage left open hides the rest of its chapter only",
       {"one\n<!-- windows -->\nhidden\n", "## two\nshown\n"},
       "one\n## two\nshown\n"},
      {"carriage returns go, and a last line without a line feed gets one",
       {"a\r\n<!-- macos -->\r\nmac\r\n<!-- /macos -->\r\nb", "c\n\n"},
       "a\nb\nc\n\n"},
      {"placeholders are expanded in kept lines", {"{mod}+Q quits\n"}, "Ctrl+Q quits\n"},
  };
  for (const Case& c : cases) {
    std::vector<Chapter> chapters;
    // Only the source is given, so these chapters have no appendix and the result is the filtered
    // text alone.
    for (const std::string_view text : c.chapters) chapters.push_back({text});
    EXPECT_EQ(manual::assemble(chapters), std::string(kTitle) + std::string(c.body)) << c.what;
  }
}

TEST(ManualPassages, AppendixFollowsItsChapterWithTheTextSoFar) {
  // Static so that the appendix below, a lambda without captures, can reach it.
  static std::string seen;
  // The passage is never closed, so the chapter's own line is dropped. Its appendix runs all the
  // same, sees just the title, and what it adds is kept, standing before the next chapter.
  const Chapter chapters[] = {
      {"<!-- macos -->\nopen to the end\n",
       [](std::string& text) {
         seen = text;
         text += "generated\n";
       }},
      {"next\n"},
  };
  EXPECT_EQ(manual::assemble(chapters), std::string(kTitle) + "generated\nnext\n");
  // Filled during the call to assemble above, so it can be read only after that.
  EXPECT_EQ(seen, kTitle);
}

TEST(ManualPlaceholders, KeysModifierAndOtherBraces) {
  struct Case {
    std::string_view line;
    std::string_view expanded;
  };
  // Command names are matched exactly, case included, so build is unknown although Build is not.
  // An unknown command is left whole: in {key:Bu{mod}ild} the inner {mod} is not expanded either.
  // Around a known placeholder just the innermost braces go, so {{mod}} becomes {Ctrl}.
  const Case cases[] = {
      // The workbench's table: its own Windows texts, translated chords, and no key.
      {"{key:Build}", "`Ctrl+Shift+B`"},
      {"{key:Use Active File as Entry}", "*menu only*"},
      {"{key:Cycle Theme}", "`Ctrl+Alt+T`"},
      {"{key:Rename…}", "`F2`"},
      {"{key:Settings…}", "`Ctrl+,`"},
      // The editor's bindings: Standard first, else Vim, else none.
      {"{key:Save}", "`Ctrl+S`"},
      {"{key:Close Tab}", "`:tabc`"},
      {"{key:Toggle Fold}", "`za`"},
      {"{key:Next Tab}", "`Ctrl+Tab`"},
      {"{key:Reload from Disk}", "*menu only*"},
      // Neither table: left as written, like every other brace.
      {"{key:Build and Deploy}", "{key:Build and Deploy}"},
      {"{key:build}", "{key:build}"},
      {"{key:}", "{key:}"},
      {"{key:Build", "{key:Build"},
      {"{defines} {entry} {program}", "{defines} {entry} {program}"},
      {"{mod", "{mod"},
      {"{mod}+S saves", "Ctrl+S saves"},
      {"{{mod}}", "{Ctrl}"},
      {"{key:Run} or {key:Build and Run}.", "`Ctrl+F5` or `F5`."},
      {"{key:Build}}", "`Ctrl+Shift+B`}"},
      {"{key:Bu{mod}ild}", "{key:Bu{mod}ild}"},
      {"plain text", "plain text"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(manual::expand_placeholders(c.line), c.expanded) << c.line;
}

// The generated chapter's two parts, the workbench's rows and the editor's.
struct ShortcutChapter {
  // groups and menus hold the bold headings without their asterisks, from before and after the
  // editor's heading. rows and editor_rows hold whole table rows, split in the same way and in the
  // order they were generated.
  std::vector<std::string> groups, rows, menus, editor_rows;
};

// Reads the generated text back by the shape of its lines, so a change to the headings or the
// table layout has to be followed here.
ShortcutChapter parse_chapter(shortcuts::Platform platform) {
  std::string text;
  manual::shortcut_chapter(text, platform);
  ShortcutChapter out;
  bool editor = false;
  for (const std::string& line : lines_of(text)) {
    // The flag turns once and never back: what comes before this heading belongs to the workbench,
    // what follows to the editor.
    if (line == "### The editor") editor = true;
    // Two asterisks go at each end: **Project** has 11 characters, and 11 - 4 = 7 of them,
    // starting at the third, give Project.
    if (line.starts_with("**") && line.ends_with("**"))
      (editor ? out.menus : out.groups).push_back(line.substr(2, line.size() - 4));
    // The blank after the bar leaves out the |---|---| lines, and the second test leaves out
    // headings such as | Command | Key |.
    if (line.starts_with("| ") && !line.starts_with("| Command |"))
      (editor ? out.editor_rows : out.rows).push_back(line);
  }
  return out;
}

TEST(ShortcutChapter, WorkbenchRowsUnderTheirGroupsThenTheEditorsMenus) {
  // Text that is there beforehand shows that the chapter is added to the end and replaces nothing.
  std::string text = "before\n";
  manual::shortcut_chapter(text, shortcuts::Platform::Windows);
  EXPECT_TRUE(text.starts_with(
      "before\n### Tollix\n\nThese work wherever the focus is \u2014 the editor or the sidebar. "
      "The two Explorer keys work while the Explorer has the focus.\n\n\n**Project**\n\n"
      "| Command | Key |\n|---|---|\n| New Project\u2026 | `Ctrl+Shift+N` |\n"))
      << text;

  const ShortcutChapter chapter = parse_chapter(shortcuts::Platform::Windows);
  EXPECT_EQ(chapter.groups, (std::vector<std::string>{"Project", "Build", "Window", "Machine",
                                                      "Explorer", "Help"}));
  // The samples below would not notice a lost or doubled row elsewhere in the tables; the count
  // does.
  ASSERT_EQ(chapter.rows.size(), 26u);
  for (const std::string_view row : {
           "| Build | `Ctrl+Shift+B` |",
           "| Run | `Ctrl+F5` |",
           "| Use Active File as Entry | \u2014 |",
           "| Settings\u2026 | `Ctrl+,` |",
           "| Reset \u2192 C64 Mode | `Ctrl+Alt+4` |",
           "| Delete\u2026 | `Del` |",
       })
    EXPECT_NE(std::ranges::find(chapter.rows, row), chapter.rows.end()) << row;

  EXPECT_EQ(chapter.menus, (std::vector<std::string>{"File", "Workspace", "Edit", "Selection",
                                                     "Find", "View", "Tabs"}));
  // After the command comes the Vim key or command, then the Standard key. A dash stands for a
  // profile that has none, and a command with neither still has its row.
  for (const std::string_view row : {
           "| Save | `:w` | `Ctrl+S` |",
           "| Reload from Disk | \u2014 | \u2014 |",
           "| Renumber BASIC Lines | `:renumber` | \u2014 |",
           "| Next Tab | `Ctrl+Tab` | `Ctrl+Tab` |",
       })
    EXPECT_NE(std::ranges::find(chapter.editor_rows, row), chapter.editor_rows.end()) << row;
  EXPECT_TRUE(
      text.contains("\n### The editor\n\nTwo columns because the editor has two keyboard "
                    "profiles (chapter 6)."));
}

TEST(ShortcutChapter, KeysAreSpeltForThePlatformAsked) {
  // The platform is an argument, so the macOS spelling can be checked on another system.
  const ShortcutChapter mac = parse_chapter(shortcuts::Platform::MacOs);
  // The rows are indexed below, so the count has to hold first. It is the same as for Windows,
  // since a command without a key is listed there too.
  ASSERT_EQ(mac.rows.size(), 26u);
  EXPECT_EQ(mac.rows[4], "| Build | `\u2318B` |");
  // Unassigned only on Windows.
  EXPECT_EQ(mac.rows[7], "| Use Active File as Entry | `\u21E7\u2318B` |");
  EXPECT_NE(std::ranges::find(mac.editor_rows, "| Save | `:w` | `\u2318S` |"),
            mac.editor_rows.end());
}

TEST(ManualText, ChaptersInOrderWithTheGeneratedPartsInPlace) {
  const std::string& text = manual::manual_text();
  ASSERT_TRUE(text.starts_with(kTitle));
  const std::vector<std::string> lines = lines_of(text);
  std::vector<std::string> chapters;
  for (const std::string& line : lines) {
    // The blank after the two signs keeps ### headings out, as their third character is another
    // sign.
    if (line.starts_with("## ")) chapters.push_back(line);
    EXPECT_FALSE(line.starts_with("<!--") && line.ends_with("-->")) << line;
  }
  EXPECT_EQ(chapters, (std::vector<std::string>{
                          "## 1. What Tollix is", "## 2. First run", "## 3. Setting up the tools",
                          "## 4. Projects and targets", "## 5. Build, Run, Deploy",
                          "## 6. The editor", "## 7. Keyboard shortcuts",
                          "## 8. Docs, themes and zoom", "## 9. When something goes wrong"}));
  // Gives the offset of the first match, so comparing offsets compares places in the manual. Each
  // generated part is held from both ends: its first piece comes after its own chapter's heading,
  // its last before the next chapter's.
  const auto at = [&](std::string_view piece) { return text.find(piece); };
  // The tools tables close chapter 3, the shortcut chapter closes chapter 7.
  EXPECT_LT(at("## 3. Setting up the tools"), at("### Commodore 64\n\nThe wizard"));
  EXPECT_LT(at("### Every field, and which page owns it"), at("## 4. Projects and targets"));
  EXPECT_LT(at("## 7. Keyboard shortcuts"), at("\n### Tollix\n\nThese work wherever"));
  EXPECT_LT(at("### The editor\n\nTwo columns"), at("## 8. Docs, themes and zoom"));
  // Each generated part ends in a table, which a blank line closes before the next chapter.
  EXPECT_TRUE(text.contains(" |\n\n## 4. Projects and targets\n"));
  EXPECT_TRUE(text.contains(" |\n\n## 8. Docs, themes and zoom\n"));
  // Every placeholder named a command one of the tables knows.
  EXPECT_FALSE(text.contains("{key:")) << text.substr(at("{key:"), 60);
  EXPECT_FALSE(text.contains("{mod}"));
}

TEST(ManualText, BuiltOnceForEveryCaller) {
  // One slot for each thread, all made before the threads start. Each thread writes its own slot,
  // so no lock is needed, and the vector does not grow and move the slots while they are in use.
  std::vector<const std::string*> seen(8);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &manual::manual_text(); });
  // The slots may be read only once their writers have ended. Joining also comes before the vector
  // of threads is destroyed, which would end the program if a thread were still joinable.
  for (auto& thread : threads) thread.join();
  // Addresses are compared, not contents: equal texts built twice would fail here.
  for (const std::string* text : seen) EXPECT_EQ(text, &manual::manual_text());
}

// Keys are named through placeholders only, so that the manual shows the keys the program binds
// on the platform it runs on.
TEST(ManualSources, NoKeySpeltOutsideAPlaceholder) {
  // Placeholders are cut out whole before the search, so nothing in a command's name can count as
  // a spelt key.
  const std::regex placeholder(R"(\{key:[^}]*\}|\{mod\})");
  // Control, Shift, Alt, Option and Super count only beside a plus sign, so the bare words may
  // appear in a sentence, while Ctrl and Cmd count anywhere. The word boundaries find F5 and F12
  // but not F100.
  const std::regex spelt(
      R"(Ctrl|Control\+|Shift\+|\+Shift|Alt\+|Option\+|Super\+|Cmd|⌘|⇧|⌃|⌥|\bF[0-9]{1,2}\b)");
  const std::span<const std::string_view> sources = manual::chapter_sources();
  ASSERT_EQ(sources.size(), 9u);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const std::string source(sources[i]);
    // Headings count from 1 and the sources from 0, so sources[2] has to open with "## 3. ". The
    // next test relies on this when it takes index 2 for the tools chapter.
    EXPECT_TRUE(source.starts_with("## " + std::to_string(i + 1) + ". ")) << source.substr(0, 40);
    const std::string bare = std::regex_replace(source, placeholder, "");
    std::smatch found;
    // The match points into bare, so bare has to live as long as found is used.
    if (std::regex_search(bare, found, spelt)) {
      // The excerpt starts up to 30 characters before the match. A match at 12 gives -18, which
      // has to become 0 while the value is still signed, because the cast would turn it into a
      // huge offset.
      const std::size_t from =
          static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, found.position(0) - 30));
      ADD_FAILURE() << "chapter " << i + 1 << " spells a key: \"" << found.str(0) << "\" in "
                    << bare.substr(from, 70);
    }
  }
}

// The tools tables are generated after this section, so it must be the chapter's last.
TEST(ManualSources, ToolsChapterEndsWithTheTablesSection) {
  // Each ### heading overwrites the one before it, so the chapter's last section is what remains.
  std::string last;
  for (const std::string& line : lines_of(manual::chapter_sources()[2]))
    if (line.starts_with("### ")) last = line;
  EXPECT_EQ(last, "### The tables");
}

}  // namespace manual_test
