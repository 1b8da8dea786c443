// Tab through the real inputs of the drawn dialogs, and the listing of a drawn pane scrolled
// just far enough that its cursor row is whole on screen, both carried out the way the loop
// runs tasks: keys go to the widgets first, then to the File Manager, whose task runs on the
// tree drawn for its new state.
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-file-manager/src/app/focus_and_scroll.hpp"
#include "vessmer-file-manager/src/app/host/host.hpp"
#include "vessmer-file-manager/src/app/keys/key_handling.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/views/root.hpp"
#include "vessmer-file-manager/tests/root_view.hpp"
#include "vessmer-file-manager/tests/screen_tasks.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace focus_reveal_test {

using app::FileManager;
using app::FileManagerMessage;
using app::Side;
using provider::EntryKind;
using toolkit::NamedKey;
using Screen = toolkit::testing::Screen<FileManagerMessage>;

using root_view::drawn;
using screen_tasks::bounds_of;
using screen_tasks::offset_of;
using screen_tasks::Runner;

// The ids of the focused widgets; "(no id)" for one without.
std::vector<std::string> focused(toolkit::Simulator& sim) {
  // Collects every focused widget instead of stopping at the first, so two inputs focused at once
  // would show up as two ids and fail the comparison.
  struct Read final : toolkit::Operation {
    std::vector<std::string> ids;
    void focusable(toolkit::Focusable& f, const toolkit::WidgetId* id) override {
      if (f.is_focused()) ids.push_back(id ? *id : "(no id)");
    }
    // Declares the walk read-only, which holds because it does no more than ask is_focused().
    bool changes_state() const override { return false; }
  } read;
  sim.ui().operate(read);
  return read.ids;
}

provider::ProviderLocation folder(std::string path) {
  provider::ProviderLocation l;
  l.id = {{"local"}, path};
  // The part after the last slash: "/home/ada/many" gives "many". Without a slash rfind returns
  // npos, npos + 1 wraps to 0 and the whole path is the name. `path` is moved from only on the
  // next line, after its last use.
  l.name = path.substr(path.rfind('/') + 1);
  l.display = std::move(path);
  return l;
}

provider::ProviderEntry file(const provider::ProviderLocation& in, std::string name) {
  provider::ProviderEntry e;
  // Builds the id before `name` is moved away on the next line.
  e.id = {in.id, in.display + "/" + name};
  e.name = e.display_name = std::move(name);
  e.kind = EntryKind::File;
  e.size = 1000;
  return e;
}

// The left pane lists `rows` files with the cursor on row `cursor` (none when negative).
FileManager listing(int rows, int cursor) {
  // `cursor` must be below `rows`, as it indexes the entries directly.
  FileManager fm;
  fm.theme = theme::neon_retro();
  const auto home = folder("/home/ada/many");
  fm.left = pane::make(home);
  std::vector<provider::ProviderEntry> entries;
  // Counting from 100 keeps every name at three digits for the sizes used here: 80 rows run from
  // file-100 to file-179, so text order equals number order and cursor 60 is file-160.
  for (int i = 0; i < rows; ++i) entries.push_back(file(home, "file-" + std::to_string(100 + i)));
  pane::apply_listing(fm.left, entries);
  if (cursor >= 0) pane::select_only(fm.left, entries[cursor].id);
  fm.right = pane::make(folder("/tmp"));
  pane::apply_listing(fm.right, {});
  return fm;
}

// A key as the window gives it: to the widgets, then to the File Manager unless captured.
void key(FileManager& fm, Screen& screen, Runner& runner, NamedKey named, bool shift = false) {
  toolkit::KeyPressed press{toolkit::Key::named(named),
                            toolkit::Key::named(named),
                            {},
                            toolkit::KeyLocation::Standard,
                            {.shift = shift},
                            std::nullopt,
                            false};
  const toolkit::Event event{toolkit::KeyboardEvent{press}};
  // The widgets see the key first, and handle_event is told whether one of them used it, so a key
  // typed into an input need not also act on the panes.
  const bool captured = screen.event(event) == toolkit::EventStatus::Captured;
  app::Task task = app::handle_event(fm, event, captured);
  // Has to happen between the state change and the task. The task finds widgets by id, and after
  // End, for example, the cursor row's id belongs to another row than in the old tree.
  screen.rebuild(drawn(fm));
  runner.run(std::move(task));
}

TEST(FocusCycling, TabWalksTheDrawnInputsOfEachDialog) {
  // The format decides which inputs the dialog draws: the steps below expect a name, a disk name
  // and a disk id for 0 and 1, but no disk id for 2.
  const auto image = [](std::uint8_t format) {
    app::mutation::New d;
    d.kind = 2;
    d.format = format;
    return app::MutationDialog(d);
  };
  struct Step {
    bool shift;
    std::vector<std::string> then;  // the focused inputs after the key
  };
  // Each is a whole expected result of focused(), so a match also proves that nothing else holds
  // the focus.
  const std::vector<std::string> kName{"fm-mutation-name"}, kDiskName{"fm-disk-name"},
      kDiskId{"fm-disk-id"}, kFilter{"fm-picker-filter"}, kNone{};
  struct Case {
    const char* what;
    std::function<void(FileManager&)> open;
    // In the D64 case, for example, Shift+Tab from no focus takes the disk id, Tab wraps to the
    // name and goes on to the disk name, then Shift+Tab returns to the name and wraps back to the
    // disk id.
    std::vector<Step> steps;
  } cases[] = {
      {"D64: Shift+Tab with none focused takes the last, then both ways wrap",
       [&](FileManager& fm) { fm.mutation_dialog = image(0); },
       {{true, kDiskId}, {false, kName}, {false, kDiskName}, {true, kName}, {true, kDiskId}}},
      {"ADF: the disk name is the last",
       [&](FileManager& fm) { fm.mutation_dialog = image(2); },
       {{true, kDiskName}, {true, kName}, {false, kDiskName}, {false, kName}}},
      {"a list of one keeps the focus on its input",
       [](FileManager& fm) { fm.picker_filter = ""; },
       {{false, kFilter}, {false, kFilter}, {true, kFilter}}},
      {"a question without inputs leaves the focus alone",
       [](FileManager& fm) { fm.mutation_dialog = app::mutation::Delete{}; },
       {{false, kNone}, {true, kNone}}},
      {"the own window walks every focusable widget it draws",
       [&](FileManager& fm) {
         // In this surface the walk covers focusable widgets in general, not a list of the
         // dialog's inputs. The step from the disk id straight to the name shows that no other
         // widget joins the round.
         fm.surface = app::SurfaceKind::OwnWindow;
         fm.mutation_dialog = image(1);
       },
       {{false, kName}, {false, kDiskName}, {false, kDiskId}, {false, kName}, {true, kDiskId}}},
  };
  for (const Case& c : cases) {
    FileManager fm = listing(3, 0);
    c.open(fm);
    Screen screen(drawn(fm), {1100, 780});
    Runner runner(screen);
    // The first step of each case counts on starting without focus; an input focused on opening
    // would shift the whole sequence.
    ASSERT_TRUE(focused(screen).empty()) << c.what;
    int n = 0;
    for (const Step& s : c.steps) {
      key(fm, screen, runner, NamedKey::Tab, s.shift);
      EXPECT_EQ(focused(screen), s.then) << c.what << ", key " << ++n;
    }
  }
}

// --- revealing the cursor row --------------------------------------------------------------

constexpr const char* kScroll = "fm-pane-tree-scroll-left";
// Only the row under the cursor carries this id, so it moves with the cursor and is missing when
// there is none.
constexpr const char* kRow = "fm-pane-cursor-row-left";
// The strip at the top of the listing that shows "..", above the first row.
constexpr const char* kBand = "fm-pane-top-band-left";

// Moves the area directly through the tree, past the File Manager and its tasks, to set up a
// starting position.
void scroll(toolkit::Simulator& sim, const char* id, toolkit::Vector to) {
  sim.ui().operate(*toolkit::operation::scroll_to(id, to));
}

// A drawn listing of 80 rows whose left pane's scroll area the tests move and read.
struct DrawnListing {
  explicit DrawnListing(int cursor, toolkit::Size window = {1100, 600})
      : fm(listing(80, cursor)), screen(drawn(fm), window), runner(screen) {}

  // Redraws first, so that changes a test made to `fm` are in the tree before the task measures
  // it.
  void reveal() {
    screen.rebuild(drawn(fm));
    runner.run(pane::reveal_cursor(Side::Left));
  }
  float y() { return offset_of(screen, kScroll).y; }
  // The last argument of bounds_of chooses between full bounds (false) and the part left visible
  // by scrolling (true). This and row() dereference the result, so the widget must be in the tree.
  toolkit::Rect area() { return *bounds_of(screen, kScroll, false); }
  toolkit::Rect row() { return *bounds_of(screen, kRow, false); }
  // The cursor row is wholly inside the scroll area.
  bool row_whole() {
    // Empty when the row is out of view or not drawn, and the && then keeps row() from being
    // called. A row cut off at an edge has a visible height smaller than its full one.
    const auto seen = bounds_of(screen, kRow, true);
    return seen && std::fabs(seen->height - row().height) < 0.01f;
  }

  // Members are built in this order, whatever the constructor lists: the screen draws `fm` and the
  // runner works on the screen, so the order must stay.
  FileManager fm;
  Screen screen;
  Runner runner;
};

TEST(RevealCursor, TheListingScrollsJustEnoughForTheCursorRow) {
  {
    DrawnListing d(3);
    d.reveal();
    EXPECT_EQ(d.y(), 0) << "a visible row scrolls nothing";
  }
  {
    DrawnListing d(60);
    // Makes sure that row 60 really starts out of view, or the checks below would hold without any
    // scroll.
    ASSERT_FALSE(d.row_whole());
    d.reveal();
    EXPECT_GT(d.y(), 0);
    EXPECT_TRUE(d.row_whole());
    EXPECT_NEAR(d.row().bottom(), d.area().bottom(), 0.5f) << "a row below ends at the bottom";
  }
  {
    DrawnListing d(20);
    // Far more than the listing's height, to get as low as possible; row 20 is then above the view
    // and has to be approached from below.
    scroll(d.screen, kScroll, {0, 100000});
    d.reveal();
    EXPECT_TRUE(d.row_whole());
    EXPECT_NEAR(d.row().y, d.area().y, 0.5f) << "a row above starts at the top";
  }
  {
    DrawnListing d(1);
    scroll(d.screen, kScroll, {0, 400});
    d.reveal();
    EXPECT_NEAR(d.row().y, d.area().y, 0.5f) << "the second row leaves \"..\" out";
    // Row 1 is aligned with its own top edge, so the strip above the first row stays hidden.
    EXPECT_FALSE(bounds_of(d.screen, kBand, true));
  }
  {
    DrawnListing d(0);
    scroll(d.screen, kScroll, {0, 400});
    d.reveal();
    // Row 0 is the exception to scrolling just enough: stopping at its own top would hide "..", so
    // the offset goes to 0.
    EXPECT_EQ(d.y(), 0) << "the first row under \"..\" takes \"..\" with it";
    EXPECT_TRUE(bounds_of(d.screen, kBand, true));
  }
  {
    DrawnListing d(-1);
    scroll(d.screen, kScroll, {0, 400});
    d.reveal();
    // Without a cursor row the task has no target, and the offset set by hand must survive.
    EXPECT_EQ(d.y(), 400) << "no cursor row drawn, no scroll";
  }
}

TEST(RevealCursor, HalfAPixelIsNoScroll) {
  DrawnListing d(60);
  d.reveal();
  // The offset that puts row 60 exactly at the bottom edge, used as the reference for both
  // distances.
  const float needed = d.y();
  for (const float short_by : {0.4f, 0.6f}) {
    scroll(d.screen, kScroll, {0, needed - short_by});
    d.reveal();
    // Up to half a pixel short the view stays where it is, so 0.4 leaves needed - 0.4, while 0.6
    // is corrected to the full offset. The tolerance of 0.001 is fine enough to tell the two
    // outcomes apart.
    EXPECT_NEAR(d.y(), short_by <= 0.5f ? needed - short_by : needed, 1e-3) << short_by;
  }
}

TEST(RevealCursor, TheSidewaysScrollStays) {
  // Every column in a narrow area: the listing is wider than its pane.
  DrawnListing d(60, {900, 500});
  d.fm.config.file.show_permissions = d.fm.config.file.show_type = true;
  // Kept equal to the screen's size, so the state and the drawn tree agree on the width available.
  d.fm.layout_size = {900, 500};
  d.screen.rebuild(drawn(d.fm));
  scroll(d.screen, kScroll, {120, 0});
  // If the columns fitted, the sideways offset could not reach 120 and the checks below would
  // prove nothing.
  ASSERT_EQ(offset_of(d.screen, kScroll).x, 120) << "room to scroll sideways";
  d.reveal();
  EXPECT_GT(d.y(), 0);
  EXPECT_EQ(offset_of(d.screen, kScroll).x, 120);
  d.runner.run(pane::scroll_tree_to_top(Side::Left));
  // Scrolling to the top resets only the vertical offset too.
  EXPECT_EQ(offset_of(d.screen, kScroll), (toolkit::Vector{120, 0}));
}

TEST(RevealCursor, KeysMoveTheCursorAndTheListingFollows) {
  DrawnListing d(0);
  key(d.fm, d.screen, d.runner, NamedKey::End);
  EXPECT_TRUE(d.row_whole());
  EXPECT_NEAR(d.row().bottom(), d.area().bottom(), 0.5f);
  // End put the cursor on row 79, the last of 80, so 79 steps up reach row 0.
  for (int i = 0; i < 79; ++i) key(d.fm, d.screen, d.runner, NamedKey::ArrowUp);
  EXPECT_EQ(d.y(), 0) << "back on the first row, \"..\" shows";
  key(d.fm, d.screen, d.runner, NamedKey::ArrowDown, true);
  // Shift extends the selection from row 0 to row 1 instead of moving it, hence two entries.
  EXPECT_EQ(d.fm.left.selected.size(), 2u);
  EXPECT_TRUE(d.row_whole());
}

TEST(RevealCursor, ShowingTheMenuBarKeepsTheCursorRowInView) {
  DrawnListing d(60);
  d.fm.surface = app::SurfaceKind::OwnWindow;
  // The bar must be hidden for the first reveal, so that showing it later takes height away from
  // the listing.
  d.fm.config.show_menu_bar = false;
  d.reveal();
  ASSERT_NEAR(d.row().bottom(), d.area().bottom(), 0.5f) << "the row ends at the bottom";
  // The update changes the state at once, but its task is held back until the new tree is drawn.
  // That gap lets the test see the row cut off before the task brings it back.
  app::Task shown = app::file_manager_update(d.fm, app::message::ToggleMenuBar{true});
  d.screen.rebuild(drawn(d.fm));
  ASSERT_FALSE(d.row_whole()) << "the bar pushed the row below the listing";
  d.runner.run(std::move(shown));
  EXPECT_TRUE(d.row_whole());
}

// A row taller than the area it scrolls in, on a small layout with the pane's ids.
TEST(RevealCursor, ARowTallerThanTheViewShowsItsTop) {
  using M = FileManagerMessage;
  // The strip (20) and the space (130) put the row's top at 150. It is 300 tall, three times the
  // view, and the 200 below it leave enough room to scroll.
  auto content = toolkit::column<M>()
                     .push(toolkit::container(toolkit::space(toolkit::px(50), toolkit::px(20)))
                               .id(std::string(kBand)))
                     .push(toolkit::space(toolkit::px(50), toolkit::px(130)))
                     .push(toolkit::container(toolkit::space(toolkit::px(50), toolkit::px(300)))
                               .id(std::string(kRow)))
                     .push(toolkit::space(toolkit::px(50), toolkit::px(200)));
  auto area =
      toolkit::scrollable(std::move(content)).id(std::string(kScroll)).height(toolkit::px(100));
  toolkit::Simulator sim(std::move(area).into_widget(), {200, 300});
  Runner runner(sim);
  runner.run(pane::reveal_cursor(Side::Left));
  // Aligning the bottom edges would give 150 + 300 - 100 = 350 and hide the start of the row, so
  // the top wins and the offset is 150.
  EXPECT_EQ(offset_of(sim, kScroll).y, 150);
  runner.run(pane::reveal_cursor(Side::Left));
  // The row still reaches past the view, from 150 to 450 against 150 to 250, yet a second reveal
  // must not move it, or the listing would jump with each key.
  EXPECT_EQ(offset_of(sim, kScroll).y, 150) << "its top in view is enough";
}

}  // namespace focus_reveal_test
