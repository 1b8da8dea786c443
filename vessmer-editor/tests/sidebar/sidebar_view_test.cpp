// The workspace sidebar drawn offscreen: what each control shows and the message it sends.
#include "vessmer-editor/src/sidebar/sidebar_view.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "vessmer-editor/src/app/compare/compare_state.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/explorer/reveal.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/tests/explorer/explorer_support.hpp"
#include "vessmer-editor/tests/sidebar/widget_walk.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "zqm-core/src/theme/contrast.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace sidebar_view_test {

using namespace std::chrono_literals;
using editor_app::EditorApp;
using editor_app::EditorMessage;
using explorer::Path;
using explorer_test::Bound;
using explorer_test::listing_of;
using sidebar_test::TippedButton;
namespace m = editor_app::message;

// Tests here set up an EditorApp, give it to a Sidebar, and then read colours and sizes from the
// widgets or look at the messages that clicks produce. Those messages are never applied to the
// app: a test that wants another state changes the app itself and calls rebuild or makes a new
// Sidebar. Sidebar holds the app by reference, so the app must outlive it, and a change shows only
// after the next build. Trees mostly come from a Bound, whose workspace is put into the app once
// its clock and listings have been driven to the wanted state.
toolkit::Color colour(theme::Color c) {
  return theme::to_toolkit(c);
}

// Font size 15 is where the sidebar's scale is 1, so tests can expect unscaled sizes. The theme is
// fixed because the status row test depends on how neon-retro's fg and danger read on its
// selection.
EditorApp make_app() {
  EditorApp app = app_fixture::window();
  app.theme = theme::neon_retro();
  app.font_size = 15;
  return app;
}

// The sidebar of the app, laid out in a tall window; rebuilt after the test changes the app.
class Sidebar {
 public:
  explicit Sidebar(const EditorApp& app, toolkit::Size window = {360, 1000})
      : app_(app), window_(window) {
    rebuild();
  }

  // The first call makes the screen, and later calls give that same screen a new view. Widget
  // pointers and bounds taken earlier belong to the old view, so look them up again after a
  // rebuild.
  void rebuild() {
    toolkit::testing::ensure_gui();
    auto view = editor_render::workspace_sidebar(app_);
    // The address has to be taken before the view is moved into the screen; the lookups below use
    // it for as long as this view is shown.
    root_ = &view.widget();
    if (!screen_)
      screen_ = std::make_unique<toolkit::testing::Screen<EditorMessage>>(std::move(view), window_);
    else
      screen_->rebuild(std::move(view));
  }

  // A single press and release; the clock then moves on, so the next press is no double click.
  std::vector<EditorMessage> click(const toolkit::Rect& at) {
    screen_->click(at.center());
    screen_->advance(1s);
    // Each call returns only what was sent since the last one, which is why a test can expect
    // exactly one message per click.
    return screen_->messages();
  }
  // Two presses 100 ms apart count as a double click. The result may also hold what the first
  // press sent, so callers look at the last message.
  std::vector<EditorMessage> double_click(const toolkit::Rect& at) {
    screen_->click(at.center());
    screen_->advance(100ms);
    screen_->click(at.center());
    screen_->advance(1s);
    return screen_->messages();
  }
  // A text that is not found records a failure and yields an empty rectangle, so the test runs on
  // to its own checks.
  toolkit::Rect text_at(std::string_view text) {
    auto found = screen_->find_text(text);
    EXPECT_TRUE(found) << text;
    return found.value_or(toolkit::Rect{});
  }
  // The widgets and their layout nodes are walked side by side, so both must come from the same
  // build. The tip has to match in full, and the bounds are those of the tooltip around the
  // button, in window coordinates.
  std::vector<TippedButton> buttons(std::string_view tip) {
    return sidebar_test::tipped_buttons(*root_, screen_->ui().root_node(), tip);
  }
  // Exactly one match is expected. With none, the result has null pointers, so callers assert on
  // icon or button before they read through them.
  TippedButton button(std::string_view tip) {
    auto all = buttons(tip);
    EXPECT_EQ(all.size(), 1u) << tip;
    return all.empty() ? TippedButton{} : all.front();
  }
  // Gives the first widget whose whole content matches, or null; a part of a longer label does not
  // match.
  const toolkit::TextWidget* text(std::string_view content) {
    return sidebar_test::text_named(*root_, content);
  }
  toolkit::Widget& root() { return *root_; }
  toolkit::testing::Screen<EditorMessage>& screen() { return *screen_; }

 private:
  const EditorApp& app_;
  toolkit::Size window_;
  toolkit::Widget* root_ = nullptr;
  std::unique_ptr<toolkit::testing::Screen<EditorMessage>> screen_;
};

// Roots /w (listed: folder src, file a.asm) and /x (still loading after 300 ms). Rows:
// 0 /w, 1 src, 2 a.asm, 3 /x, 4 the loading row of /x.
Bound two_roots() {
  Bound b({{1, "/w"}, {2, "/x"}}, 7);
  b.open("/w");
  explorer::listing_arrived(b.ws, "/w", listing_of("/w", {{"src", 'd'}, {"a.asm"}}));
  // No listing ever arrives for /x, so the tick after 300 ms finds it still waiting and its
  // loading row is in the tree.
  b.open("/x");
  b.advance(300ms);
  explorer::tick(b.ws);
  // Opening the folders queued requests of its own; a test starts without them.
  b.ws.requests.clear();
  // Fifty is more than the five rows here, so the whole tree falls inside the window and every row
  // gets built.
  b.ws.explorer_visible_rows = 50;
  b.ws.explorer_first_row = 0;
  return b;
}

TEST(WorkspaceSidebar, ChooserShowsEveryWorkspaceWithTheBoundOneInAccent) {
  EditorApp app = make_app();
  // The workspace is bound under id 22, the id listed for beta, and that is how the chooser can
  // tell which chip is the bound one.
  app.workspace = Bound({{1, "/w"}}, 22).ws;
  app.workspace_list = {{"alpha", 11}, {"beta", 22}, {"gamma", 33}};
  Sidebar bar(app);

  const std::vector<toolkit::ButtonWidget*> chips = [&] {
    std::vector<toolkit::ButtonWidget*> out;
    // Going name by name keeps the chips in the order of the list, whatever order the walk meets
    // them in, so chips[1] is beta.
    for (const char* name : {"alpha", "beta", "gamma"}) {
      for (auto* b : sidebar_test::all_of<toolkit::ButtonWidget>(bar.root()))
        if (sidebar_test::text_named(*b, name)) out.push_back(b);
    }
    return out;
  }();
  ASSERT_EQ(chips.size(), 3u);
  // Active means a button that can be pressed and is at rest; it does not mean the chosen
  // workspace.
  const auto idle = toolkit::ButtonStatus::Active;
  EXPECT_EQ(chips[0]->style(idle).border.color, colour(app.theme.muted));
  EXPECT_EQ(chips[1]->style(idle).border.color, colour(app.theme.accent));
  EXPECT_EQ(chips[2]->style(idle).border.color, colour(app.theme.muted));

  // Beta is already bound, yet its chip sends the switch like any other: the view does not filter
  // it out.
  for (const auto& [name, id] : {std::pair{"beta", 22u}, std::pair{"gamma", 33u}}) {
    const auto sent = bar.click(bar.text_at(name));
    ASSERT_EQ(sent.size(), 1u) << name;
    const auto* switched = std::get_if<m::SwitchWorkspace>(&sent[0]);
    ASSERT_TRUE(switched) << name;
    EXPECT_EQ(switched->workspace, id);
  }
}

TEST(WorkspaceSidebar, CommandButtonsSendTheirMessages) {
  EditorApp app = make_app();
  app.workspace = two_roots().ws;
  Sidebar bar(app);
  const struct {
    const char* tip;
    // The index of the message's alternative is enough to compare kinds in one loop; what a
    // message carries is not checked here.
    std::size_t message;
  } cases[] = {
      {"New workspace", EditorMessage(m::NewWorkspace{}).index()},
      {"Rename workspace", EditorMessage(m::BeginWorkspaceRename{}).index()},
      {"Attach a folder as a root", EditorMessage(m::PickRootFolder{}).index()},
      {"Reveal the active file", EditorMessage(m::RevealActiveFile{}).index()},
      {"Refresh the tree", EditorMessage(m::RefreshExplorer{}).index()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tip);
    const TippedButton b = bar.button(c.tip);
    ASSERT_TRUE(b.icon);
    EXPECT_EQ(b.icon->opacity, 1.0f);
    const auto sent = bar.click(b.bounds);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].index(), c.message);
  }
}

TEST(WorkspaceSidebar, RootCommandsWorkOnlyWithARootSelected) {
  EditorApp app = make_app();
  app.workspace = two_roots().ws;
  // The cases below address rows by number, so the shape of the tree is pinned first.
  ASSERT_EQ(app.workspace->tree.rows.size(), 5u);
  const struct {
    std::size_t row;
    // The id the commands must carry, or nothing where they must be dead. It is the root's id and
    // not its row: row 3 is /x, whose id is 2.
    std::optional<std::uint64_t> root;
    const char* what;
  } cases[] = {
      {0, 1, "the first root"},    {3, 2, "the second root"},         {1, std::nullopt, "a folder"},
      {2, std::nullopt, "a file"}, {4, std::nullopt, "a status row"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app.workspace->tree.selected = c.row;
    // A fresh sidebar for each case, because the selection is read when the view is built.
    Sidebar bar(app);
    const TippedButton up = bar.button("Move the selected root up");
    const TippedButton down = bar.button("Move the selected root down");
    const TippedButton detach = bar.button("Detach the selected root");
    for (const TippedButton& b : {up, down, detach}) {
      ASSERT_TRUE(b.icon && b.button);
      EXPECT_EQ(b.icon->opacity, c.root ? 1.0f : 0.35f);
      EXPECT_EQ(b.button->on_press.has_value(), c.root.has_value());
    }
    // All three are pressed even when they should be dead, so the test shows that a press sends
    // nothing and not just that the icon is dim. Nothing is rebuilt in between, so the bounds
    // still hold.
    const auto up_sent = bar.click(up.bounds);
    const auto down_sent = bar.click(down.bounds);
    const auto detach_sent = bar.click(detach.bounds);
    if (!c.root) {
      EXPECT_TRUE(up_sent.empty() && down_sent.empty() && detach_sent.empty());
      continue;
    }
    ASSERT_EQ(up_sent.size(), 1u);
    ASSERT_EQ(down_sent.size(), 1u);
    ASSERT_EQ(detach_sent.size(), 1u);
    const auto* moved_up = std::get_if<m::MoveRoot>(&up_sent[0]);
    const auto* moved_down = std::get_if<m::MoveRoot>(&down_sent[0]);
    const auto* detached = std::get_if<m::DetachRoot>(&detach_sent[0]);
    ASSERT_TRUE(moved_up && moved_down && detached);
    EXPECT_EQ(moved_up->root, *c.root);
    // Steps are relative: -1 is towards the top of the list and 1 towards the bottom.
    EXPECT_EQ(moved_up->step, -1);
    EXPECT_EQ(moved_down->root, *c.root);
    EXPECT_EQ(moved_down->step, 1);
    EXPECT_EQ(detached->root, *c.root);
  }
}

TEST(WorkspaceSidebar, TreeRowsPreviewOpenAndToggle) {
  EditorApp app = make_app();
  app.workspace = two_roots().ws;
  Sidebar bar(app);

  const auto pressed = bar.click(bar.text_at("a.asm"));
  ASSERT_EQ(pressed.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<m::ExplorerPreview>(pressed[0]));
  EXPECT_EQ(std::get<m::ExplorerPreview>(pressed[0]).key, "/w/a.asm");

  const auto twice = bar.double_click(bar.text_at("a.asm"));
  // The first press of the pair may send a preview of its own, so only the last message has to be
  // the open.
  ASSERT_FALSE(twice.empty());
  ASSERT_TRUE(std::holds_alternative<m::ExplorerOpen>(twice.back()));
  EXPECT_EQ(std::get<m::ExplorerOpen>(twice.back()).key, "/w/a.asm");

  // The caret of a folder toggles it, and only that: the row is not pressed as well.
  const toolkit::Rect src = bar.text_at("src");
  std::vector<toolkit::Rect> carets;  // buttons on the row of "src", left of its label
  // A caret has neither text nor tip, so it is found by its place: its height spans the middle of
  // the label and it ends before the label starts. Widgets without a layout node come with empty
  // bounds and cannot match.
  sidebar_test::walk(
      bar.root(), &bar.screen().ui().root_node(), {},
      [&](toolkit::Widget& w, const toolkit::Rect& r) {
        auto* b = dynamic_cast<toolkit::ButtonWidget*>(&w);
        if (b && r.y <= src.center().y && src.center().y < r.bottom() && r.right() <= src.x)
          carets.push_back(r);
      });
  ASSERT_EQ(carets.size(), 1u);
  const auto toggled = bar.click(carets[0]);
  ASSERT_EQ(toggled.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<m::ExplorerToggleFolder>(toggled[0]));
  EXPECT_EQ(std::get<m::ExplorerToggleFolder>(toggled[0]).path, "/w/src");

  // A status row names no item, but pressing it selects it by its key.
  const auto& status = app.workspace->tree.rows[4];
  const auto status_pressed = bar.click(bar.text_at(status.label));
  ASSERT_EQ(status_pressed.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<m::ExplorerPreview>(status_pressed[0]));
  EXPECT_EQ(std::get<m::ExplorerPreview>(status_pressed[0]).key, status.path);
}

TEST(WorkspaceSidebar, StatusRowsTakeTheirColoursAndASlowFolderCanBeStopped) {
  Bound b = two_roots();
  // The folder gets a request, is marked expanded by hand, and then fails, which puts an error row
  // beneath it and moves the later rows down by one.
  explorer::request_listing(b.ws, "/w/src", false);
  b.ws.tree.expanded.insert(b.key("/w/src"));
  explorer::listing_failed(b.ws, "/w/src", 1, "denied");
  b.advance(2s);  // /x has been loading for 2.3 s now
  explorer::tick(b.ws);
  EditorApp app = make_app();
  app.workspace = std::move(b.ws);
  // Taken after the workspace has moved into the app, so it refers to the rows the sidebar draws.
  // Only the selection changes from here on, and the row numbers stay good.
  const auto& rows = app.workspace->tree.rows;
  // 0 /w, 1 src, 2 its error row, 3 a.asm, 4 /x, 5 the slow row of /x.
  ASSERT_EQ(rows.size(), 6u);
  ASSERT_EQ(explorer::status_row_kind(rows[2]), explorer::StatusKind::Error);
  ASSERT_EQ(explorer::status_row_kind(rows[5]), explorer::StatusKind::Slow);

  // Selecting /w keeps the selection off the rows checked next; a selected row takes a different
  // text colour.
  app.workspace->tree.selected = 0;
  Sidebar bar(app);
  EXPECT_EQ(bar.text(rows[2].label)->color, colour(app.theme.danger));
  EXPECT_EQ(bar.text(rows[5].label)->color, colour(app.theme.muted));
  EXPECT_EQ(bar.text("a.asm")->color, colour(app.theme.fg));

  // Just one such button may exist, though /w/src has a status row too: an error row offers
  // nothing to stop.
  const TippedButton stop = bar.button("Stop reading this folder");
  ASSERT_TRUE(stop.icon);
  EXPECT_EQ(stop.icon->tint, colour(app.theme.danger));
  EXPECT_EQ(stop.icon->opacity, 1.0f);
  const auto sent = bar.click(stop.bounds);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<m::StopListing>(sent[0]));
  EXPECT_EQ(std::get<m::StopListing>(sent[0]).folder, Path("/x"));

  // A selected status row is drawn like any other selected row. This theme's danger does not
  // read on its selection, so a selected error row is drawn like them too.
  ASSERT_LT(theme::contrast_ratio(app.theme.danger, app.theme.selection), theme::kReadableContrast);
  app.workspace->tree.selected = 3;
  bar.rebuild();
  // The colour of a selected file row serves as the measure for the two status rows that follow.
  const std::optional<toolkit::Color> selected_file = bar.text("a.asm")->color;
  EXPECT_NE(selected_file, colour(app.theme.fg)) << "neon-retro's fg does not read on selection";
  app.workspace->tree.selected = 5;
  bar.rebuild();
  EXPECT_EQ(bar.text(rows[5].label)->color, selected_file);
  app.workspace->tree.selected = 2;
  bar.rebuild();
  EXPECT_EQ(bar.text(rows[2].label)->color, selected_file);
}

// The selected row's label over what is drawn beneath it, on every built-in theme: a file, a
// folder and an error row, each readable on the theme's selection colour.
TEST(WorkspaceSidebar, ASelectedRowReadsOnEveryBuiltInThemesSelection) {
  // The same failed folder as in the test before, but without the wait that would make /x slow.
  Bound b = two_roots();
  explorer::request_listing(b.ws, "/w/src", false);
  b.ws.tree.expanded.insert(b.key("/w/src"));
  explorer::listing_failed(b.ws, "/w/src", 1, "denied");
  EditorApp app = make_app();
  app.workspace = std::move(b.ws);
  const auto& rows = app.workspace->tree.rows;
  // 0 /w, 1 src, 2 its error row, 3 a.asm, then /x.
  ASSERT_EQ(explorer::status_row_kind(rows[2]), explorer::StatusKind::Error);
  // The painter records toolkit colours, while contrast_ratio takes the theme's kind.
  const auto of = [](toolkit::Color c) { return theme::Color{c.r, c.g, c.b, c.a}; };
  for (const theme::ResolvedTheme& th : theme::builtin_themes()) {
    app.theme = th;
    for (const std::size_t row : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      SCOPED_TRACE(th.name + ", row " + rows[row].label);
      app.workspace->tree.selected = row;
      // The view is built again for each theme and row, because colours and selection are fixed
      // when it is built.
      Sidebar bar(app, {280, 260});  // the tree and no more, for the pictures
      toolkit::RecordingPainter recorder;
      bar.screen().ui().draw(recorder, bar.screen().cursor());
      // The label is looked up among the texts actually drawn, so the colour checked is the one
      // that reaches the screen.
      const auto run = std::ranges::find(recorder.texts, rows[row].label,
                                         &toolkit::RecordingPainter::TextRun::text);
      ASSERT_NE(run, recorder.texts.end());
      // Inside the glyphs, above the baseline; the last fill there is the one on top.
      const toolkit::Point inside{run->baseline.x + 1, run->baseline.y - run->size / 3};
      const auto under =
          std::ranges::find_if(recorder.fills.rbegin(), recorder.fills.rend(),
                               [&](const auto& f) { return f.rect.contains(inside); });
      ASSERT_NE(under, recorder.fills.rend()) << "the selected row has no background";
      EXPECT_EQ(under->color, colour(th.selection));
      // Measured against the fill found beneath the label, not against what the theme says should
      // be there.
      EXPECT_GE(theme::contrast_ratio(of(run->color), of(under->color)), theme::kReadableContrast);
      // One picture for each theme, of the file row; the other rows are checked without one.
      if (row == 3) {
        const bool saved = zqm_ui::testing::save_shot(bar.screen().image(),
                                                      "sidebar/selected-row-" + th.name + ".png");
        EXPECT_TRUE(saved);
      }
    }
  }
}

TEST(WorkspaceSidebar, OnlyTheWindowOfALongTreeIsBuilt) {
  EditorApp app = make_app();
  app.workspace = Bound({{1, "/w"}}).ws;
  explorer::Workspace& ws = *app.workspace;
  // The rows are written straight into the tree, so ten thousand of them need no listing.
  ws.tree.rows.clear();
  for (int i = 0; i < 10000; ++i) {
    const Path path = "/w/f" + std::to_string(i);
    ws.tree.rows.push_back(
        {explorer::tree_key(*ws.shared, path), path.filename().string(), 1, false, false});
  }
  ws.explorer_visible_rows = 20;
  ws.explorer_first_row = 5000;
  Sidebar bar(app);

  // Every row's label starts with a small f, and the heading FILES with a capital, so the heading
  // is not counted.
  auto shown = [&] {
    std::vector<std::string> out;
    for (auto* t : sidebar_test::all_of<toolkit::TextWidget>(bar.root()))
      if (t->content.starts_with("f")) out.push_back(t->content);
    return out;
  };
  auto labels = shown();
  // Starting at 5000, twenty rows end at 5000 + 20 - 1 = 5019.
  ASSERT_EQ(labels.size(), 20u);
  EXPECT_EQ(labels.front(), "f5000");
  EXPECT_EQ(labels.back(), "f5019");
  EXPECT_EQ(sidebar_test::all_of<toolkit::MouseAreaWidget>(bar.root()).size(), 21u)
      << "the twenty rows and the wheel area";

  // A window reaching past the end is cut to the rows there are.
  ws.explorer_first_row = 9990;
  bar.rebuild();
  labels = shown();
  ASSERT_EQ(labels.size(), 10u);
  EXPECT_EQ(labels.back(), "f9999");
}

TEST(WorkspaceSidebar, TheWheelMovesTheWindowByThreeRowsFromItsTop) {
  // The step alone: the top row is the dispatcher's to move and clamp.
  const struct {
    std::size_t top;
    // Positive is a turn upwards, which gives a negative number of rows.
    float wheel_y;
    std::int64_t rows;
  } cases[] = {
      {10, 1, -3},  // a step up
      {10, -1, 3},
      {0, 1, -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << " " << c.wheel_y);
    EditorApp app = make_app();
    app.workspace = two_roots().ws;
    app.workspace->explorer_first_row = c.top;
    Sidebar bar(app);
    // The pointer goes to the heading because that is drawn whichever rows are in the window. It
    // also shows that the wheel works there and not just over a row.
    bar.screen().move_to(bar.text_at("FILES").center());
    bar.screen().wheel({toolkit::ScrollDelta::Unit::Lines, 0, c.wheel_y});
    const auto sent = bar.screen().messages();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<m::ExplorerScrolled>(sent[0]));
    EXPECT_EQ(std::get<m::ExplorerScrolled>(sent[0]).rows, c.rows);
  }
}

TEST(WorkspaceSidebar, BookmarkRowsAndTheirButtons) {
  Bound b = two_roots();
  explorer::add_bookmark(b.ws, "/w/a.asm", bookmarks::BookmarkKind::File);
  explorer::add_bookmark(b.ws, "/w/src", bookmarks::BookmarkKind::Folder);
  EditorApp app = make_app();
  app.workspace = std::move(b.ws);
  const auto& entries = app.workspace->bookmarks.entries;
  ASSERT_EQ(entries.size(), 2u);
  // The labels come from the function that makes them, so this test fixes the buttons and messages
  // and leaves the wording open.
  const std::vector<std::string> texts = explorer::bookmark_rows(*app.workspace);
  Sidebar bar(app);
  ASSERT_TRUE(bar.text("BOOKMARKS"));

  // The walk meets the bookmarks in the order they are drawn, so the nth button of each kind
  // belongs to the nth entry.
  const auto ups = bar.buttons("Move this bookmark up");
  const auto downs = bar.buttons("Move this bookmark down");
  const auto removes = bar.buttons("Remove this bookmark — the file stays");
  ASSERT_EQ(ups.size(), 2u);
  ASSERT_EQ(downs.size(), 2u);
  ASSERT_EQ(removes.size(), 2u);
  for (std::size_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    // Moving and removing name a bookmark by its id, while selecting and opening name it by its
    // row, so both are checked.
    const std::uint64_t id = entries[n].id;
    // Moving the first bookmark up is sent as it is; the list keeps it first.
    const auto up = bar.click(ups[n].bounds);
    ASSERT_EQ(up.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<m::BookmarkMove>(up[0]));
    EXPECT_EQ(std::get<m::BookmarkMove>(up[0]).bookmark, id);
    EXPECT_EQ(std::get<m::BookmarkMove>(up[0]).step, -1);
    const auto down = bar.click(downs[n].bounds);
    ASSERT_EQ(down.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<m::BookmarkMove>(down[0]));
    EXPECT_EQ(std::get<m::BookmarkMove>(down[0]).step, 1);
    // The message is not carried out, so the entry stays and its row can still be pressed below.
    const auto removed = bar.click(removes[n].bounds);
    ASSERT_EQ(removed.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<m::BookmarkRemove>(removed[0]));
    EXPECT_EQ(std::get<m::BookmarkRemove>(removed[0]).bookmark, id);

    const auto pressed = bar.click(bar.text_at(texts[n]));
    ASSERT_EQ(pressed.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<m::BookmarkSelect>(pressed[0]));
    EXPECT_EQ(std::get<m::BookmarkSelect>(pressed[0]).row, n);
    const auto opened = bar.double_click(bar.text_at(texts[n]));
    ASSERT_FALSE(opened.empty());
    ASSERT_TRUE(std::holds_alternative<m::BookmarkOpen>(opened.back()));
    EXPECT_EQ(std::get<m::BookmarkOpen>(opened.back()).row, n);
  }

  // With no entries the whole section goes, heading and buttons alike.
  app.workspace->bookmarks.entries.clear();
  bar.rebuild();
  EXPECT_FALSE(bar.text("BOOKMARKS"));
  EXPECT_TRUE(bar.buttons("Move this bookmark up").empty());
}

// The flag is what the list shows as "(unsaved)". Without a from path renamed_from stays unset,
// and with one the row reads "old → new".
fs_agent::ChangedFile changed(std::string_view path, fs_agent::ChangeStatus kind,
                              bool unsaved = false,
                              std::optional<std::string_view> from = std::nullopt) {
  fs_agent::ChangedFile file;
  file.path = wire_path::from_path(path);
  if (from) file.renamed_from = wire_path::from_path(*from);
  file.status = kind;
  file.flag = unsaved;
  return file;
}

TEST(WorkspaceSidebar, ChangesListTheComparisonWithItsSelection) {
  EditorApp app = make_app();
  app.workspace = two_roots().ws;
  editor_app::Comparison comparison;
  comparison.baseline.reference = "main";
  comparison.baseline.commit = "c0ffee0123456789c0ffee0123456789c0ffee01";
  comparison.changes = {
      changed("src/new.asm", fs_agent::ChangeStatus::Renamed, false, "src/old.asm"),
      changed("src/b.asm", fs_agent::ChangeStatus::Modified, true),
      changed("src/c.asm", fs_agent::ChangeStatus::Modified, true),
      changed("bin/x", fs_agent::ChangeStatus::Unreadable),
  };
  // The selection is kept as a path and not as a row number.
  comparison.selected = "src/c.asm";
  app.comparison = comparison;
  Sidebar bar(app);

  ASSERT_TRUE(bar.text(baseline::reference_label(comparison.baseline)));
  EXPECT_EQ(bar.text(baseline::reference_label(comparison.baseline))->color,
            colour(app.theme.accent));
  const struct {
    const char* text;
    // A pointer to the theme's member, so the table names a role and the colour is looked up in
    // the app's theme.
    theme::Color theme::ResolvedTheme::*colour;
  } rows[] = {
      {"src/old.asm → src/new.asm  renamed", &theme::ResolvedTheme::fg},
      {"src/b.asm  modified (unsaved)", &theme::ResolvedTheme::accent_2},
      {"src/c.asm  modified (unsaved)", &theme::ResolvedTheme::bg},  // the selected row
      {"bin/x  unreadable", &theme::ResolvedTheme::danger},
  };
  for (const auto& row : rows) {
    const toolkit::TextWidget* shown = bar.text(row.text);
    ASSERT_TRUE(shown) << row.text;
    EXPECT_EQ(shown->color, colour(app.theme.*row.colour)) << row.text;
  }
  // Only the selected row has the accent background.
  std::vector<toolkit::ContainerWidget*> accented;
  // The box is found by its fill, and its text then shows that it is the row of the selected path.
  for (auto* box : sidebar_test::all_of<toolkit::ContainerWidget>(bar.root()))
    if (box->style.background == colour(app.theme.accent)) accented.push_back(box);
  ASSERT_EQ(accented.size(), 1u);
  EXPECT_TRUE(sidebar_test::text_named(*accented[0], "src/c.asm  modified (unsaved)"));

  const auto pressed = bar.click(bar.text_at(rows[0].text));
  ASSERT_EQ(pressed.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<m::ChangesSelect>(pressed[0]));
  // A renamed file is selected by its new path; the old one is only shown.
  EXPECT_EQ(std::get<m::ChangesSelect>(pressed[0]).path, "src/new.asm");
  // A file that cannot be read still answers a double click; the view leaves it to the receiver
  // what to make of it.
  const auto opened = bar.double_click(bar.text_at(rows[3].text));
  ASSERT_FALSE(opened.empty());
  EXPECT_TRUE(std::holds_alternative<m::ChangesOpenSelected>(opened.back()));

  const auto rescan = bar.click(bar.button("Re-scan this comparison").bounds);
  ASSERT_EQ(rescan.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<m::RescanComparison>(rescan[0]));
  const auto close = bar.click(bar.button("Close this comparison").bounds);
  ASSERT_EQ(close.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<m::CloseComparison>(close[0]));

  // A comparison without changes keeps its section and says so, while having no comparison at all,
  // further down, removes the section.
  app.comparison->changes.clear();
  bar.rebuild();
  EXPECT_TRUE(bar.text("nothing differs"));
  app.comparison.reset();
  bar.rebuild();
  EXPECT_FALSE(bar.text("CHANGES"));
  EXPECT_FALSE(bar.text("nothing differs"));
}

TEST(WorkspaceSidebar, EmptyTreeAndNotices) {
  EditorApp app = make_app();
  app.workspace = Bound(std::vector<explorer::WorkspaceRoot>{}).ws;
  Sidebar bar(app);
  ASSERT_TRUE(bar.text("No folders. Add one to this workspace."));
  EXPECT_EQ(bar.text("No folders. Add one to this workspace.")->color, colour(app.theme.muted));

  const struct {
    // The tone is a bare number: 0 is plain, 1 asks for attention and 2 is shown in the danger
    // colour.
    std::uint8_t tone;
    theme::Color theme::ResolvedTheme::*colour;
  } tones[] = {
      {0, &theme::ResolvedTheme::fg},
      {1, &theme::ResolvedTheme::attention},
      {2, &theme::ResolvedTheme::danger},
  };
  for (const auto& t : tones) {
    app.workspace->notice = explorer::Notice{"The active file is outside this workspace", t.tone};
    bar.rebuild();
    const toolkit::TextWidget* notice = bar.text("The active file is outside this workspace");
    // The cast makes the tone print as a number; a uint8_t would go to the stream as a character.
    ASSERT_TRUE(notice) << int(t.tone);
    EXPECT_EQ(notice->color, colour(app.theme.*t.colour)) << int(t.tone);
  }
}

TEST(WorkspaceSidebar, RenameFieldReplacesTheRenameButton) {
  EditorApp app = make_app();
  app.workspace = two_roots().ws;
  // Giving this a text is what puts the sidebar into renaming; the field then stands where the
  // button was.
  app.workspace_rename = "old";
  Sidebar bar(app);
  EXPECT_TRUE(bar.buttons("Rename workspace").empty());
  const auto field = bar.screen().find("editor-workspace-rename");
  ASSERT_TRUE(field);

  // Typing goes to the field that has the focus, so it is clicked first. The click also collects
  // any message of its own, which keeps it out of the count below.
  bar.click(*field);
  bar.screen().type("x");
  const auto typed = bar.screen().messages();
  ASSERT_EQ(typed.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<m::WorkspaceRenameInput>(typed[0]));
  // Only the new letter is looked for, since where it lands in "old" depends on where the click
  // put the caret.
  EXPECT_NE(std::get<m::WorkspaceRenameInput>(typed[0]).text.find('x'), std::string::npos);
  bar.screen().key(toolkit::NamedKey::Enter);
  const auto committed = bar.screen().messages();
  ASSERT_EQ(committed.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<m::CommitWorkspaceRename>(committed[0]));
}

TEST(WorkspaceSidebar, SizesFollowTheScaleAndTheWidthIsTheWorkspaces) {
  // The scale is the font size over 15, held at 1.5 from above: 10 gives 2/3, but 30 gives 1.5 and
  // not 2.
  const struct {
    float font_size;
    float scale;
  } cases[] = {{15, 1}, {30, 1.5f}, {10, 2.0f / 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font_size);
    EditorApp app = make_app();
    app.font_size = c.font_size;
    app.workspace = two_roots().ws;
    // The width belongs to the workspace and is not scaled: it stays 301 at each of the three
    // sizes.
    app.workspace->explorer_width = 301;
    Sidebar bar(app);
    auto* frame = dynamic_cast<toolkit::ContainerWidget*>(&bar.root());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, toolkit::px(301));
    EXPECT_EQ(frame->style.background, colour(app.theme.surface));
    // At 1.5 the padding is 8 * 1.5 = 12 and the heading's text 11 * 1.5 = 16.5; neither is
    // rounded.
    EXPECT_FLOAT_EQ(frame->padding.left, 8 * c.scale);
    EXPECT_FLOAT_EQ(bar.text("FILES")->text_size, 11 * c.scale);
    EXPECT_FLOAT_EQ(bar.text("a.asm")->text_size, 13 * c.scale);
    const auto rescan = bar.button("Refresh the tree");
    ASSERT_TRUE(rescan.icon);
    EXPECT_EQ(rescan.icon->width, toolkit::px(16 * c.scale));
  }
}

TEST(WorkspaceSidebarDeathTest, RequiresABoundWorkspace) {
  // This style runs the check in a freshly started copy of the test program instead of a bare
  // fork, which matters once GUI code may have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // make_app binds no workspace, and that is the very state the view refuses to draw.
  const EditorApp app = make_app();
  EXPECT_DEATH((void)editor_render::workspace_sidebar(app),
               "workspace_sidebar requires a bound workspace");
}

}  // namespace sidebar_view_test
