// The start page: which recent folders it lists and how it names them, the samples and the
// shortcut texts, its fixed sizes at any text size, its column against narrow and short areas,
// the messages its entries send, and pictures of it alone and below the tab strip.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "tollix/src/app/dispatch/boot.hpp"
#include "tollix/src/app/project/start_page.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/project/samples.hpp"
#include "tollix/tests/app/acme_source.hpp"
#include "tollix/tests/app/support.hpp"
#include "tollix/tests/app/view_probes.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "vessmer-editor/src/render/cells.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace start_page_view_test {

namespace fs = std::filesystem;
using tollix_app::WorkbenchMessage;
using tollix_test::drawn_text;
using tollix_test::painted;
using tollix_test::Screen;
namespace message = tollix_app::message;

// The area shared by the click test, the wide plus test and the two start page pictures. The
// layout test sets its own areas, so a change here leaves its numbers alone.
constexpr toolkit::Size kWindow{1024, 768};

// An entry's label and where it leads: the folder opened, the sample, or the New Project
// dialog.
std::string described(const welcome::StartPageEntry& entry) {
  // get_if yields null when the message holds another alternative, so the checks fall through one
  // by one and the pointer is only read inside its own branch.
  if (const auto* open = std::get_if<message::OpenRecentProject>(&entry.message))
    return entry.label + " -> " + open->folder.string();
  if (const auto* sample = std::get_if<message::OpenSample>(&entry.message))
    return entry.label + " -> sample " + sample->sample;
  if (std::holds_alternative<message::OpenNewProjectDialog>(entry.message))
    return entry.label + " -> new project";
  // Any other message still gives a string. It equals none of the expected ones, so a wrong entry
  // shows up by its label in the failed comparison instead of being dropped.
  return entry.label + " -> ?";
}

// Keeps the order and the count, so comparing the result with a list also catches entries that are
// missing, extra or swapped.
std::vector<std::string> described(const std::vector<welcome::StartPageEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(described(entry));
  return out;
}

class StartPage : public tollix_test::WorkbenchTest {
 protected:
  // The GUI is brought up before the base fixture runs, so whatever the set-up and the tests do
  // with fonts and images finds it in place.
  void SetUp() override {
    toolkit::testing::ensure_gui();
    WorkbenchTest::SetUp();
  }
  // Makes a folder under home_ that counts as a project and returns its path. Missing parents are
  // created too, which lets "a/demo" and "b/demo" share a last component. The path must be
  // relative: joining an absolute one would replace home_ altogether.
  fs::path project(const fs::path& relative) {
    const fs::path folder = home_ / relative;
    fs::create_directories(folder);
    // The stream is a temporary, closed at the end of this statement, so the file is on disk
    // before the folder is returned.
    std::ofstream(folder / "vessmer-project.json") << "{}";
    return folder;
  }
};

TEST(StartPageBanner, SixLinesOfTwentyFiveBlockAndFrameCharacters) {
  const std::string_view banner = welcome::kBanner;
  // A count of bytes, not characters: 6 lines of 25 make 150 characters, and with 5 line breaks
  // the 383 bytes leave 378 for them. Spaces take one byte and the block and frame characters
  // three, which gives 36 spaces and 114 others.
  EXPECT_EQ(banner.size(), 383u);
  EXPECT_FALSE(banner.ends_with('\n'));
  const std::u32string allowed = U" \u2588\u2550\u2551\u2554\u2557\u255a\u255d";
  int lines = 0;
  // The bound is inclusive because from ends up one past the line's break. On the last line find
  // returns npos, min turns that into the banner's size, and from becomes size + 1, which ends the
  // loop.
  for (std::size_t from = 0; from <= banner.size(); ++lines) {
    const std::size_t end = std::min(banner.find('\n', from), banner.size());
    const std::string_view line = banner.substr(from, end - from);
    std::u32string wide;
    for (std::size_t i = 0; i < line.size();) {
      const unsigned char lead = static_cast<unsigned char>(line[i]);
      if (lead < 0x80) {
        wide += char32_t(lead);
        ++i;
      } else {
        // Only three-byte UTF-8 sequences are expected beyond ASCII, and the step of 3 below
        // relies on it. The block character is E2 96 88: 2 << 12, 16 hex << 6 and 8 combine to
        // 2588 hex.
        ASSERT_EQ(lead & 0xF0, 0xE0) << "line " << lines;
        wide +=
            char32_t(((lead & 0x0F) << 12) | ((line[i + 1] & 0x3F) << 6) | (line[i + 2] & 0x3F));
        i += 3;
      }
    }
    EXPECT_EQ(wide.size(), 25u) << "line " << lines;
    for (char32_t c : wide) EXPECT_NE(allowed.find(c), std::u32string::npos) << "line " << lines;
    from = end + 1;
  }
  EXPECT_EQ(lines, 6);
}

TEST_F(StartPage, ListsTheRecentFoldersThatStillHoldAProject) {
  const fs::path game = project("game");
  const fs::path gone = project("gone");
  fs::remove(gone / "vessmer-project.json");
  const fs::path hollow = project("hollow");
  fs::remove(hollow / "vessmer-project.json");
  // A directory with the project file's name: the entry exists but is no file, so a bare existence
  // check would wrongly list this folder.
  fs::create_directory(hollow / "vessmer-project.json");
  const fs::path demo_a = project("a/demo");
  const fs::path demo_b = project("b/demo");
  // Joining an empty path adds a trailing separator, which leaves the path without a file name.
  // The label must still be "trailing", while the message keeps the path as it was given.
  const fs::path trailing = project("trailing") / "";
  // The byte E9 alone is not valid UTF-8. The label shows the replacement character in its place,
  // but the message must carry the raw byte, or the folder could not be opened.
  const fs::path odd = project("caf\xe9");
  // Eight folders go in and five come out: gone, hollow and the one never created drop out, and
  // the rest keep this order. The two demos both stay, since equal labels do not make them
  // duplicates.
  wb().recent_projects = {game, gone, hollow, demo_a, demo_b, trailing, odd, home_ / "never"};

  const std::vector<std::string> listed = {
      "\uff0b New project -> new project", "game -> " + game.string(),
      "demo -> " + demo_a.string(),        "demo -> " + demo_b.string(),
      "trailing -> " + trailing.string(),  "caf\ufffd -> " + odd.string(),
  };
  EXPECT_EQ(described(welcome::page_content(wb()).recent_entries), listed);

  // The project file restored, its folder is back in its place.
  std::ofstream(gone / "vessmer-project.json") << "{}";
  std::vector<std::string> back = listed;
  // Index 0 is the New project entry and 1 is game, so gone belongs at 2. The recent list itself
  // was not touched in between, which shows that folders are filtered when the content is built
  // and not removed from the list.
  back.insert(back.begin() + 2, "gone -> " + gone.string());
  EXPECT_EQ(described(welcome::page_content(wb()).recent_entries), back);

  wb().recent_projects.clear();
  EXPECT_EQ(described(welcome::page_content(wb()).recent_entries),
            std::vector<std::string>{"\uff0b New project -> new project"});

  // A root has no last component: it shows whole.
  std::vector<welcome::StartPageEntry> roots;
  const fs::path root_with_project = "/";
  welcome::recent_project_entries(roots, std::span(&root_with_project, 1));
  for (const auto& entry : roots) EXPECT_EQ(entry.label, "/");
}

TEST_F(StartPage, SamplesAndShortcutTexts) {
  const welcome::StartPageContent content = welcome::page_content(wb());
  // Adjacent literals join into one string, so only the commas separate entries. Dropping one
  // would fuse two samples into a single expected text.
  const std::vector<std::string> samples = {
      "C64 \u00b7 BASIC \u2014 petcat turns readable BASIC text into a PRG -> sample "
      "c64-basic-hello",
      "C64 \u00b7 assembly \u2014 why a PRG needs a BASIC upstart (BasicUpstart2) -> sample "
      "c64-asm-hello",
      "C64 \u00b7 assembly (ACME) \u2014 the BASIC upstart KickAssembler writes for you, laid out "
      "by hand -> sample c64-acme-hello",
      "MEGA65 \u00b7 assembly \u2014 the hand-laid $2001 BASIC 65 upstart, and the guard that "
      "keeps it honest -> sample mega65-asm-hello",
      "MEGA65 \u00b7 BASIC \u2014 petcat -w65 turns BASIC 65 into a $2001 PRG -> sample "
      "mega65-basic-hello",
      "Amiga \u00b7 assembly \u2014 hunks: an executable with no load address, and no OS print "
      "-> sample amiga-asm-hello",
      "Amiga \u00b7 C \u2014 vbcc links the C runtime into an Amiga executable -> sample "
      "amiga-c-hello",
  };
  EXPECT_EQ(described(content.sample_entries), samples);
  const std::pair<std::string, std::string> texts[] = {
      {content.title, "TOLLIX"},
      {content.version, "v0.5.0-beta.7"},
      {content.tagline, "The integrated IDE for retro development."},
      {content.no_recent_text, "No recent projects yet \u2014 press Ctrl+Shift+O to open one."},
      {content.getting_started_text,
       "Ctrl+Shift+O opens a project (a folder with vessmer-project.json).\n"
       "Ctrl+Shift+B builds \u00b7 Ctrl+F5 runs \u00b7 F8 next diagnostic."},
      {content.hints,
       "Ctrl+Shift+N new   \u00b7   Ctrl+Shift+O open   \u00b7   Ctrl+, preferences"},
  };
  for (const auto& [shown, expected] : texts) EXPECT_EQ(shown, expected);
}

// Each case builds a fresh screen after setting the text size. The run sizes below are the same
// for 15 and 20, so a page that followed the setting would fail in the second case.
TEST_F(StartPage, FixedSizesInANarrowingColumnThatScrolls) {
  const struct {
    const char* what;
    float text_size;
    toolkit::Size area;
    float banner_x;  // the column's left edge
  } cases[] = {
      {"a wide area", 15, {1024, 768}, (1024 - 560) / 2.0f},
      {"text size 20 changes nothing", 20, {1024, 768}, (1024 - 560) / 2.0f},
      {"just wide enough", 15, {608, 768}, 24},
      {"narrower than the column", 15, {400, 768}, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wb().text_size = c.text_size;
    Screen screen(welcome::welcome_page_view(wb()), c.area);
    const auto banner = screen.find_text(std::string(welcome::kBanner));
    ASSERT_TRUE(banner);
    EXPECT_NEAR(banner->x, c.banner_x, 0.5f);
    const struct {
      std::string text;
      float size;
      theme::Color color;
    } runs[] = {{"TOLLIX", 26, wb().theme.fg},
                {"v0.5.0-beta.7", 13, wb().theme.muted},
                {"Recent projects", 15, wb().theme.accent},
                {"Getting started", 15, wb().theme.accent}};
    for (const auto& r : runs) {
      const auto drawn = drawn_text(screen, r.text);
      ASSERT_TRUE(drawn) << r.text;
      EXPECT_EQ(drawn->run.size, r.size) << r.text;
      EXPECT_EQ(drawn->run.color, theme::to_toolkit(r.color)) << r.text;
      EXPECT_EQ(drawn->run.font.family, "Hack") << r.text;
    }
  }

  // Too short for the column: the wheel brings the hints into view.
  Screen screen(welcome::welcome_page_view(wb()), {1024, 300});
  const std::string hints = welcome::page_content(wb()).hints;
  const auto before = screen.find_text(hints);
  ASSERT_TRUE(before);
  // The text is found although it lies below the area, so its position has to prove that it starts
  // out of view.
  EXPECT_GT(before->y, 300);
  // The pointer is put over the page first, so that the wheel turn lands on it.
  screen.move_to({512, 150});
  screen.wheel(toolkit::ScrollDelta{toolkit::ScrollDelta::Unit::Lines, 0, -20});
  const auto after = screen.find_text(hints);
  ASSERT_TRUE(after);
  // The bottom edge is checked, not the top, so the whole line must fit; the half pixel allows for
  // rounding.
  EXPECT_LT(after->y + after->height, 300.5f);
}

TEST_F(StartPage, EntriesSendTheirMessages) {
  const fs::path game = project("game");
  wb().recent_projects = {game};
  Screen screen(welcome::welcome_page_view(wb()), kWindow);
  ASSERT_TRUE(screen.click_text("\uff0b New project"));
  ASSERT_TRUE(screen.click_text("game"));
  ASSERT_TRUE(
      screen.click_text("Amiga \u00b7 C \u2014 vbcc links the C runtime into an Amiga executable"));
  const std::vector<WorkbenchMessage> sent = screen.messages();
  // Stops the test here if a click sent nothing or too much, since the lines below index by click
  // order. In the same way each holds_alternative is asserted before std::get, which throws on
  // another alternative.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<message::OpenNewProjectDialog>(sent[0]));
  ASSERT_TRUE(std::holds_alternative<message::OpenRecentProject>(sent[1]));
  EXPECT_EQ(std::get<message::OpenRecentProject>(sent[1]).folder, game);
  ASSERT_TRUE(std::holds_alternative<message::OpenSample>(sent[2]));
  EXPECT_EQ(std::get<message::OpenSample>(sent[2]).sample, "amiga-c-hello");
  // The page's buttons draw no background of their own.
  for (const auto& fill : painted(screen).fills)
    EXPECT_NE(fill.color, theme::to_toolkit(wb().theme.surface_2));
}

// The wide plus of "＋ New project" is a glyph Hack lacks: the face that has it draws it at the
// width it gives it, a plus more than half a letter wide and tall, not a dot squeezed into one
// of Hack's cells.
TEST_F(StartPage, TheWidePlusIsDrawnAtItsOwnWidth) {
  Screen screen(welcome::welcome_page_view(wb()), kWindow);
  const auto label = screen.find_text("\uff0b New project");
  ASSERT_TRUE(label);
  const QImage image = screen.image();
  // The page colour is sampled two pixels left of the label, where no glyph has put ink, so the
  // test does not depend on the theme's colours.
  const QColor page = image.pixelColor(int(label->x) - 2, int(label->y) + 2);
  // The ink of the label's first glyph: the columns and rows before the gap that follows it.
  int left = -1, right = -1, top = image.height(), bottom = -1;
  for (int x = int(label->x); x < int(label->x + label->width); ++x) {
    bool inked = false;
    for (int y = int(label->y); y < int(label->y + label->height); ++y) {
      const QColor seen = image.pixelColor(x, y);
      // Green and blue differences are summed, and below 120 a pixel counts as background.
      // Differences of 50 and 60 make 110 and are skipped as faint edge smoothing; 70 and 60 make
      // 130 and count as ink.
      if (std::abs(seen.green() - page.green()) + std::abs(seen.blue() - page.blue()) < 120)
        continue;
      inked = true;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
    if (inked && left < 0) left = x;
    if (inked) right = x;
    // The first empty column after some ink ends the glyph. Without this stop the letters of "New
    // project" would be measured along with the plus.
    if (!inked && left >= 0) break;
  }
  ASSERT_GE(left, 0) << "no ink";
  // Half the advance of an N at size 14 is the yardstick, so the limit follows the font's own
  // measures instead of a fixed pixel count.
  const auto letter = screen.measurer().advance(editor_render::hack_font(), 14, "N");
  EXPECT_GT(right - left + 1, letter / 2) << "the plus is " << right - left + 1 << " wide";
  EXPECT_GT(bottom - top + 1, letter / 2) << "the plus is " << bottom - top + 1 << " tall";
  // Leaves a margin of 4 pixels around the label, hence 8 more in width and height.
  zqm_ui::testing::save_shot(image.copy(int(label->x) - 4, int(label->y) - 4, int(label->width) + 8,
                                        int(label->height) + 8),
                             "start-page-wide-plus.png");
}

using StartPageWindow = tollix_test::BootedWindow;

TEST_F(StartPageWindow, ShownWithoutAProjectAndBelowTheTabStripOfABlankEditor) {
  const fs::path game = home_ / "game";
  fs::create_directories(game);
  std::ofstream(game / "vessmer-project.json") << "{}";
  wb().recent_projects = {game};
  {
    // This screen lives in its own block, so it is gone before the workbench it was built from is
    // changed below.
    Screen screen(tollix_app::view(wb()), kWindow);
    EXPECT_TRUE(screen.find_text("TOLLIX"));
    EXPECT_TRUE(screen.find_text("game"));
    zqm_ui::testing::save_shot(screen.image(), "start-page.png");
  }
  tollix_test::set_acme_project(wb(), game);
  feed({});
  // Set again after the project is opened, so the list holds just this folder whatever the steps
  // above did to it.
  wb().recent_projects = {game};
  Screen screen(tollix_app::view(wb()), kWindow);
  const auto title = screen.find_text("TOLLIX");
  ASSERT_TRUE(title);
  EXPECT_TRUE(screen.find_text("game")) << "the open project is listed too";
  zqm_ui::testing::save_shot(screen.image(), "start-page-below-tabs.png");
}

}  // namespace start_page_view_test
