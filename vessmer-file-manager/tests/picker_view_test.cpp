// The Go-to picker drawn offscreen over the panes: its rows, its empty and unmatched lines, its
// title and list height, what its field, rows and button send, and its highlight kept in view
// as the arrow keys move it. Pictures for people to look at are saved beside the test's log.
#include <gtest/gtest.h>

#include <QImage>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-file-manager/src/app/focus_and_scroll.hpp"
#include "vessmer-file-manager/src/app/keys/key_handling.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/views/picker.hpp"
#include "vessmer-file-manager/src/views/root.hpp"
#include "vessmer-file-manager/tests/root_view.hpp"
#include "vessmer-file-manager/tests/screen_tasks.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace picker_view_test {

using app::FileManager;
using app::FileManagerMessage;
using Screen = toolkit::testing::Screen<FileManagerMessage>;
namespace m = app::message;

const std::string kHighlight(pane::kPickerHighlightId);
const std::string kList(pane::kPickerScrollId);

// Both panes get an empty listing, so no pane row adds a file name to the texts the tests search
// for. The two place lists go into the config as given: nothing here shortens them or drops
// duplicates, so a test can set up lists that ordinary use would not build up.
FileManager with_picker(std::vector<config::Place> bookmarks, std::vector<config::Place> recents,
                        std::string filter = "", float height = 780) {
  FileManager fm;
  fm.theme = theme::neon_retro();
  // The width stays at 1100 and the height is left to the caller, because the list's height
  // depends on the window's.
  fm.window_size = fm.layout_size = {1100, height};
  provider::ProviderLocation home;
  home.id = {{"local"}, "/home/ada"};
  home.display = "/home/ada";
  fm.left = pane::make(home);
  pane::apply_listing(fm.left, {});
  fm.right = pane::make(home);
  pane::apply_listing(fm.right, {});
  fm.config.bookmarks = std::move(bookmarks);
  fm.config.recents = std::move(recents);
  fm.picker_filter = std::move(filter);
  return fm;
}

using root_view::drawn;

// The screen is made as large as the state says the window is, so what the view works out from the
// state agrees with the area it is laid out in.
toolkit::Size window_of(const FileManager& fm) {
  return {fm.window_size[0], fm.window_size[1]};
}

// Counts elements whose whole text equals the given one. Finding a text shows that it is there at
// all; a row drawn twice shows up only in a count.
std::size_t count_text(Screen& screen, std::string_view text) {
  std::size_t n = 0;
  for (const auto& v : screen.visit())
    if (v.text && *v.text == text) ++n;
  return n;
}

// The first bookmark is also the first recent. Two bookmarks and three recents therefore make four
// rows, numbered 0 to 3: work, /Usb0/games, D:\Retro\games and demo.d64.
const std::vector<config::Place> kBookmarks = {{"local", "/home/ada/work"},
                                               {"ultimate:192.168.1.64", "/Usb0/games"}};
const std::vector<config::Place> kRecents = {
    {"local", "/home/ada/work"}, {"local", "D:\\Retro\\games"}, {"cbm-image", "/disks/demo.d64"}};

TEST(GoToPicker, BookmarksThenRecentsWithTheHighlightedRow) {
  FileManager fm = with_picker(kBookmarks, kRecents);
  // Rows are numbered from 0 through bookmarks and recents together, so 1 is the second bookmark.
  fm.picker_selected = 1;
  Screen screen(drawn(fm), window_of(fm));
  ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_picker_places.png"));
  EXPECT_TRUE(screen.find_text("Go to — left pane"));
  for (const char* row : {"local:/home/ada/work", "ultimate:192.168.1.64:/Usb0/games",
                          "local:D:\\Retro\\games", "cbm-image:/disks/demo.d64"})
    EXPECT_EQ(count_text(screen, row), 1u) << row << " once, a bookmarked recent among bookmarks";
  EXPECT_EQ(count_text(screen, "★"), 2u) << "stars for the bookmarks only";
  const auto highlighted = screen.find(kHighlight);
  const auto second = screen.find_text("ultimate:192.168.1.64:/Usb0/games");
  ASSERT_TRUE(highlighted && second);
  // The highlight has an id and the row has a text, so the two are tied by place: the middle of
  // the row's text must lie inside the highlight.
  EXPECT_TRUE(highlighted->contains(second->center()));

  fm.picker_selected = 4;  // past the last row
  // The screen keeps the tree it was last given. A change to the state shows up after a rebuild
  // and not before.
  screen.rebuild(drawn(fm));
  EXPECT_FALSE(screen.find(kHighlight));
  fm.active_right = true;
  screen.rebuild(drawn(fm));
  EXPECT_TRUE(screen.find_text("Go to — right pane"));
}

TEST(GoToPicker, EmptyAndUnmatchedLists) {
  {
    // With no places at all the picker explains how to get some; the line for an unmatched filter
    // must not appear beside that.
    FileManager fm = with_picker({}, {});
    Screen screen(drawn(fm), window_of(fm));
    ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_picker_no_places.png"));
    EXPECT_TRUE(screen.find_text(
        "No places yet. Ctrl+D bookmarks the current folder; visited folders appear here."));
    EXPECT_FALSE(screen.find_text("Nothing matches."));
  }
  const struct {
    const char* what;
    std::vector<config::Place> bookmarks, recents;
  } kept[] = {{"a bookmark", {kBookmarks[0]}, {}}, {"a recent", {}, {kRecents[1]}}};
  // Each round keeps a place in just one of the two lists, with a filter that misses it. A view
  // that looked at the bookmarks alone to choose its line would fail the second round.
  for (const auto& k : kept) {
    FileManager fm = with_picker(k.bookmarks, k.recents, "nowhere");
    Screen screen(drawn(fm), window_of(fm));
    // One round saves the picture, since both would write to the same file name.
    if (k.bookmarks.size() == 1) {
      ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_picker_nothing_matches.png"));
    }
    EXPECT_TRUE(screen.find_text("Nothing matches.")) << k.what;
    EXPECT_FALSE(screen.find_text("local:/home/ada/work")) << k.what;
  }
  {
    // The blanks around the filter and its case are ignored, so it finds the two paths ending in
    // "games" and leaves out the work folder.
    FileManager fm = with_picker(kBookmarks, kRecents, "  GAMES ");
    Screen screen(drawn(fm), window_of(fm));
    EXPECT_TRUE(screen.find_text("ultimate:192.168.1.64:/Usb0/games"));
    EXPECT_TRUE(screen.find_text("local:D:\\Retro\\games"));
    EXPECT_FALSE(screen.find_text("local:/home/ada/work"));
  }
  {
    // No path here contains "local", so both rows are found by their provider, and the cbm-image
    // place drops out.
    FileManager fm = with_picker(kBookmarks, kRecents, "local");
    Screen screen(drawn(fm), window_of(fm));
    EXPECT_TRUE(screen.find_text("local:/home/ada/work")) << "a provider id matches";
    EXPECT_TRUE(screen.find_text("local:D:\\Retro\\games"));
    EXPECT_FALSE(screen.find_text("cbm-image:/disks/demo.d64"));
  }
}

TEST(GoToPicker, TheListIsAsHighAsTheWindowAllows) {
  // Windows of 400 and 500 both leave 240 outside the list. At 1000 the list is 320 and not 760,
  // so somewhere in between it stops growing.
  for (const auto& [window, list] :
       {std::pair{400.0f, 160.0f}, {1000.0f, 320.0f}, {500.0f, 260.0f}}) {
    EXPECT_FLOAT_EQ(view::picker_list_height(window), list);
    FileManager fm = with_picker(kBookmarks, kRecents, "", window);
    Screen screen(drawn(fm), window_of(fm));
    // The drawn height is measured as well as the computed one, so a layout that squeezed or
    // stretched the list would be noticed.
    const auto area = screen.find(kList);
    ASSERT_TRUE(area) << window;
    EXPECT_FLOAT_EQ(area->height, list) << window;
  }
}

TEST(GoToPicker, WhatTheFieldRowsAndButtonSend) {
  // Of the places here "wo" matches the work folder alone, which leaves one row to click.
  FileManager fm = with_picker(kBookmarks, kRecents, "wo");
  Screen screen(drawn(fm), window_of(fm));
  ASSERT_TRUE(screen.click_text("local:/home/ada/work"));
  // The click puts the focus in the field, which the typing and the Enter key after it need. It
  // sends no message of its own, so the four checked below are all there are.
  ASSERT_TRUE(screen.click_id("fm-picker-filter"));
  // Messages are collected and not applied: the state keeps "wo" and the picker stays drawn, so
  // Cancel can still be clicked after a place was chosen.
  screen.type("r");
  screen.key(toolkit::NamedKey::Enter);
  ASSERT_TRUE(screen.click_text("Cancel (Esc)"));
  const auto sent = screen.messages();
  ASSERT_EQ(sent.size(), 4u);
  const auto* chosen = std::get_if<m::PickerChoose>(&sent[0]);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->place, (config::Place{"local", "/home/ada/work"}));
  const auto* typed = std::get_if<m::PickerFilterChanged>(&sent[1]);
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->text, "wor") << "the whole text";
  const auto* enter = std::get_if<m::KeyPressed>(&sent[2]);
  ASSERT_TRUE(enter);
  // The field passes Enter on as an ordinary key press instead of choosing a place itself.
  EXPECT_TRUE(enter->key.is_named(toolkit::NamedKey::Enter));
  EXPECT_EQ(enter->modifiers, 0u);
  EXPECT_TRUE(std::holds_alternative<m::ClosePicker>(sent[3]));
}

using screen_tasks::Runner;

// Gives nothing while the element is scrolled out of view, and otherwise the part that shows.
// Screen::find gives the full rectangle, so comparing the two heights reveals a row that is cut
// off.
std::optional<toolkit::Rect> visible(Screen& screen, const std::string& id) {
  return screen_tasks::bounds_of(screen, id, true);
}

TEST(GoToPicker, TheArrowKeysKeepTheHighlightInView) {
  std::vector<config::Place> many;
  // Without bookmarks row i is folder-i, so a row's number can be checked by its text.
  for (int i = 0; i < 40; ++i) many.push_back({"local", "/home/ada/folder-" + std::to_string(i)});
  FileManager fm = with_picker({}, many);
  // Setting the number directly runs no scroll task, so the list still stands at its top.
  fm.picker_selected = 29;
  Screen screen(drawn(fm), window_of(fm));
  Runner runner(screen);
  ASSERT_FALSE(visible(screen, kHighlight)) << "row 29 starts out of view";
  const auto step = [&](toolkit::NamedKey key) {
    // The key changes the state at once and returns a task for the rest. The screen is rebuilt
    // before the task starts, so that the task finds the highlight on its new row; started
    // earlier, it would work on the old tree.
    app::Task task = app::handle_key(fm, toolkit::Key::named(key), 0);
    screen.rebuild(drawn(fm));
    std::move(task).start(runner, [](std::any) {});
  };
  step(toolkit::NamedKey::ArrowDown);
  EXPECT_EQ(fm.picker_selected, 30u);
  const auto seen = visible(screen, kHighlight);
  const auto whole = screen.find(kHighlight);
  ASSERT_TRUE(seen && whole);
  EXPECT_NEAR(seen->height, whole->height, 0.01f) << "the whole row shows";
  EXPECT_TRUE(screen.find_text("local:/home/ada/folder-30"));
  ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_picker_highlight_revealed.png"));
  // Thirty steps lead from row 30 back to row 0, each with its own rebuild and task, so the list
  // has to follow upwards as well.
  for (int i = 0; i < 30; ++i) step(toolkit::NamedKey::ArrowUp);
  EXPECT_EQ(fm.picker_selected, 0u);
  const auto top = visible(screen, kHighlight);
  ASSERT_TRUE(top);
  EXPECT_NEAR(top->height, screen.find(kHighlight)->height, 0.01f);
}

}  // namespace picker_view_test
