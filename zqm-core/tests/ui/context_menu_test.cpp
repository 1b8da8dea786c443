/*
 * Tests a context menu from two sides: the functions for keys, size and placement are compared
 * with tables, and the drawn menu is worked with the pointer on a test screen. App holds the
 * state; its view stacks the menu on a scrolling page, and its update applies the messages. Driver
 * carries messages from the screen to update and then rebuilds, so a gesture changes what is shown
 * only after settle. Messages from the page are gathered in below, which is how the tests notice
 * input that got through the menu.
 */
#include "zqm-core/src/ui/context_menu.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_widget.hpp"
#include "zqm-core/src/theme/font.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace context_menu_test {

using context_menu::Activate;
using context_menu::Close;
using context_menu::Highlight;
using context_menu::Ignored;
using toolkit::Key;
using toolkit::MouseButton;
using toolkit::NamedKey;
using toolkit::Point;
using toolkit::Size;

struct Msg {
  enum class Kind { Hover, Dismiss, Pick, Action, Below };
  Kind kind;
  std::size_t index = 0;
  int action = 0;
  // A message cannot hold another of its own type directly, since the type is still incomplete
  // here; the box provides the indirection.
  std::optional<context_menu::Boxed<Msg>> carried = std::nullopt;

  // The menu wraps the message of a chosen entry with this, so choosing Run arrives as Pick with
  // action 2 inside carried.
  static Msg context_pick(Msg action) {
    Msg m{Kind::Pick};
    m.carried.emplace(std::move(action));
    return m;
  }
};
using Entry = context_menu::ContextMenuEntry<Msg>;
using Entries = std::vector<Entry>;

Msg action(int n) {
  return {Msg::Kind::Action, 0, n};
}

// 0 Open, 1 Run (with a detail), 2 separator, 3 Rename (disabled), 4 Delete.
Entries sample() {
  Entries e;
  e.push_back(Entry::enabled("Open", "Enter", std::nullopt, action(1)));
  // Labels are given as a literal, a std::string and a std::string_view across this list, so all
  // three forms have to be accepted.
  e.push_back(
      Entry::enabled(std::string("Run on C64"), std::nullopt, "x64sc, warp mode", action(2)));
  e.push_back(Entry::separator());
  // The reason is drawn as a second line in the row, and a test finds the row by that text.
  e.push_back(Entry::disabled("Rename", "F2", "The disk image is read-only"));
  e.push_back(Entry::enabled(std::string_view("Delete"), "Del", std::nullopt, action(3)));
  return e;
}

// The same width and the size 15 go to both the view and panel_size; the drawn panel matches the
// estimate only as long as they agree.
float cell15() {
  return theme::cell_metrics(theme::hack_regular(), 15).width;
}

// A page of rows under the menu that answers every button and the wheel, in a scrollable.
struct App {
  Entries entries = sample();
  bool open = true;
  // An index into entries, counting separators and disabled items too; nullopt means that nothing
  // is highlighted.
  std::optional<std::size_t> highlighted;
  // The pointer position the menu opens from; the panel starts 8 pixels below it where there is
  // room.
  Point anchor{100, 100};
  // Serves both as the size of the test screen and as the bounds for placing the panel, so the two
  // cannot disagree.
  Size window{480, 320};
  float scale = 1;
  std::vector<Msg> below;

  toolkit::Element<Msg> view() const {
    const auto th = theme::neon_retro();
    auto rows = toolkit::column<Msg>();
    // Forty rows of 15-pixel text are taller than the 320-pixel window, so the page has something
    // to scroll when the wheel is tested.
    for (int i = 0; i < 40; ++i) {
      rows.push(toolkit::text("row " + std::to_string(i))
                    .font(toolkit::Font::monospace())
                    .size(15)
                    .color(theme::to_toolkit(th.fg)));
    }
    // Presses of all three buttons, entering and scrolling each send Below. The Text pointer
    // differs from the menu's Idle and Pointer, so a pointer shape coming through from the page
    // would show as well.
    auto page =
        toolkit::mouse_area<Msg>(
            toolkit::scrollable<Msg>(
                toolkit::container(std::move(rows)).padding(8).width(toolkit::Length::fill()))
                .width(toolkit::Length::fill())
                .height(toolkit::Length::fill())
                .on_scroll([](const toolkit::ScrollViewport&) { return Msg{Msg::Kind::Below}; }))
            .on_press(Msg{Msg::Kind::Below})
            .on_right_press(Msg{Msg::Kind::Below})
            .on_middle_press(Msg{Msg::Kind::Below})
            .on_enter(Msg{Msg::Kind::Below})
            .interaction(toolkit::Interaction::Text);
    auto root = toolkit::stack<Msg>(toolkit::container(std::move(page))
                                        .width(toolkit::Length::fill())
                                        .height(toolkit::Length::fill())
                                        .background(theme::to_toolkit(th.bg)));
    // The menu is pushed after the page and so lies on top of it; when closed it is left out
    // altogether.
    if (open) {
      root.push(context_menu::view<Msg>(entries, highlighted, anchor, window, th, cell15(), 15,
                                        scale, Msg{Msg::Kind::Dismiss}, [](std::size_t i) {
                                          return Msg{Msg::Kind::Hover, i};
                                        }));
    }
    return root;
  }

  // What the File Manager does with the messages.
  std::vector<int> update(Msg m) {
    std::vector<int> done;
    switch (m.kind) {
      case Msg::Kind::Hover:
        // A hover that is handled after the menu has closed must not set a highlight.
        if (open) highlighted = m.index;
        break;
      case Msg::Kind::Dismiss:
        open = false;
        break;
      case Msg::Kind::Pick:
        open = false;
        // The first dereference opens the optional, the second the box. A Pick always comes with
        // carried set, as context_pick fills it.
        done.push_back((*m.carried)->action);
        break;
      case Msg::Kind::Action:
        done.push_back(m.action);
        break;
      case Msg::Kind::Below:
        below.push_back(m);
        break;
    }
    return done;
  }
};

class Driver {
 public:
  // Keeps a reference, so the App must outlive the driver. The screen size is read once here, and
  // the first view is built here, so a test sets window, anchor and highlight beforehand.
  explicit Driver(App& app) : app_(app), screen_(app.view(), app.window) {}
  // Applies the waiting messages in order, then rebuilds from the new state, and returns the
  // messages for checking. Without this call the screen goes on showing the old view.
  std::vector<Msg> settle() {
    auto messages = screen_.messages();
    for (const auto& m : messages)
      for (int a : app_.update(m)) actions.push_back(a);
    screen_.rebuild(app_.view());
    return messages;
  }
  // The move is settled first, so the result holds the messages of the click alone and not the
  // hover that led up to it.
  std::vector<Msg> click(Point p, MouseButton b = MouseButton::Left) {
    screen_.move_to(p);
    settle();
    screen_.click(p, b);
    return settle();
  }
  std::optional<toolkit::Rect> panel() { return screen_.find("context-menu"); }
  // A missing text is recorded as a failure, and an empty rectangle is returned so that the test
  // can run on.
  toolkit::Rect text(std::string_view t) {
    auto r = screen_.find_text(t);
    EXPECT_TRUE(r) << t;
    return r.value_or(toolkit::Rect{});
  }
  toolkit::testing::Screen<Msg>& screen() { return screen_; }
  std::vector<int> actions;

 private:
  App& app_;
  toolkit::testing::Screen<Msg> screen_;
};

// Msg defines no comparison, so lists of messages are compared by kind.
std::vector<Msg::Kind> kinds(const std::vector<Msg>& ms) {
  std::vector<Msg::Kind> out;
  for (const auto& m : ms) out.push_back(m.kind);
  return out;
}

TEST(ContextMenuKeys, WalkSkipsWhatCannotBeChosenAndWraps) {
  // Only 0, 1 and 4 can be chosen here, which decides every expected step taken in this list.
  const Entries e = sample();
  Entries none;
  none.push_back(Entry::separator());
  none.push_back(Entry::disabled("Rename", std::nullopt, "no"));
  Entries one;
  one.push_back(Entry::separator());
  one.push_back(Entry::enabled("Only", std::nullopt, std::nullopt, action(9)));
  const Entries empty;

  struct Case {
    const char* what;
    const Entries* entries;
    // May be stale and lie past the end. With five entries, down from 7 tries 8 modulo 5 = 3,
    // which is disabled, and goes on to 4; up from 6 tries 5 modulo 5 = 0 and stops at Open.
    std::optional<std::size_t> highlighted;
    NamedKey key;
    std::optional<std::size_t> expected;
  } cases[] = {
      {"down from nothing: first from the top", &e, std::nullopt, NamedKey::ArrowDown, 0},
      {"up from nothing: last from the bottom", &e, std::nullopt, NamedKey::ArrowUp, 4},
      {"down skips separator and disabled", &e, 1, NamedKey::ArrowDown, 4},
      {"up skips them too", &e, 4, NamedKey::ArrowUp, 1},
      {"down wraps", &e, 4, NamedKey::ArrowDown, 0},
      {"up wraps", &e, 0, NamedKey::ArrowUp, 4},
      {"from a separator", &e, 2, NamedKey::ArrowDown, 4},
      {"past the end searches on modulo the length", &e, 7, NamedKey::ArrowDown, 4},
      {"past the end, up", &e, 6, NamedKey::ArrowUp, 0},
      {"only one stays", &one, 1, NamedKey::ArrowDown, 1},
      {"only one stays, up", &one, 1, NamedKey::ArrowUp, 1},
      {"nothing selectable keeps none", &none, std::nullopt, NamedKey::ArrowDown, std::nullopt},
      {"nothing selectable keeps the value", &none, 1, NamedKey::ArrowUp, 1},
      {"empty list", &empty, std::nullopt, NamedKey::ArrowDown, std::nullopt},
      {"empty list keeps a stale value", &empty, 3, NamedKey::ArrowUp, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = context_menu::handle_key<Msg>(*c.entries, c.highlighted, Key::named(c.key));
    // Arrow keys answer with Highlight even when nothing can be chosen; the old value then comes
    // back unchanged, stale or not.
    ASSERT_TRUE(std::holds_alternative<Highlight>(r));
    EXPECT_EQ(std::get<Highlight>(r).index, c.expected);
  }
}

TEST(ContextMenuKeys, EnterEscapeAndEverythingElse) {
  const Entries e = sample();
  auto enter = context_menu::handle_key<Msg>(e, 1, Key::named(NamedKey::Enter));
  ASSERT_TRUE(std::holds_alternative<Activate<Msg>>(enter));
  const Msg& chosen = std::get<Activate<Msg>>(enter).message;
  EXPECT_EQ(chosen.kind, Msg::Kind::Pick);
  // Entry 1 is Run, whose own message has action 2; it arrives inside the Pick.
  EXPECT_EQ((*chosen.carried)->action, 2);

  // Index 5 equals the length of the list, the first value out of range. Enter there is ignored
  // just like Enter on an item that cannot be chosen.
  struct Case {
    const char* what;
    std::optional<std::size_t> highlighted;
    Key key;
  } ignored[] = {
      {"enter without a highlight", std::nullopt, Key::named(NamedKey::Enter)},
      {"enter on a separator", 2, Key::named(NamedKey::Enter)},
      {"enter on a disabled item", 3, Key::named(NamedKey::Enter)},
      {"enter past the end", 5, Key::named(NamedKey::Enter)},
      {"a character", 0, Key::character("j")},
      {"another named key", 0, Key::named(NamedKey::Tab)},
      {"left arrow", 0, Key::named(NamedKey::ArrowLeft)},
  };
  for (const auto& c : ignored) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(
        std::holds_alternative<Ignored>(context_menu::handle_key<Msg>(e, c.highlighted, c.key)));
  }
  // Escape closes whatever the highlight is, here none and a disabled item.
  for (auto h : {std::optional<std::size_t>{}, std::optional<std::size_t>{3}})
    EXPECT_TRUE(std::holds_alternative<Close>(
        context_menu::handle_key<Msg>(e, h, Key::named(NamedKey::Escape))));
}

TEST(ContextMenuSize, FromCharacterCounts) {
  const float cw = cell15();
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    float scale;
    Size expected;
  };
  // Pushes the entries one by one in the order given, moving each; an initializer list would copy
  // its elements.
  auto list = [](auto... e) {
    std::vector<Entry> v;
    (v.push_back(std::move(e)), ...);
    return v;
  };
  std::vector<Case> cases;
  // Even without entries a width of 24 and an edge of 2 remain. In the next case the scale 1.5
  // turns 24 into 36 but leaves the 2 alone.
  cases.push_back({"empty", {}, 1, {24 + 2, 2}});
  cases.push_back({"empty, scaled", {}, 1.5f, {36 + 2, 2}});
  // 4 characters, a gap of 3 and 5 more make 12 cells. A row of one line is 24 high.
  cases.push_back({"label and hint: 3 more cells than both",
                   list(Entry::enabled("Open", "Enter", std::nullopt, action(1))),
                   1,
                   {24 + (4 + 3 + 5) * cw + 2, 24 + 2}});
  // The detail is set at 12 against the label's 15, so its 40 characters take up 32 cells, far
  // more than the 3 of Run. The second line raises the row from 24 to 40.
  cases.push_back({"a long detail sets the width at 12/15",
                   list(Entry::enabled("Run", std::nullopt, std::string(40, 'x'), action(1))),
                   1,
                   {24 + 40 * cw * 12 / 15 + 2, 40 + 2}});
  // At scale 2 the two-line row is 80 high and the separator 14, and the edge still adds 2. An
  // empty reason keeps its line, so the row does not shrink to 48.
  cases.push_back({"disabled with an empty reason is still two lines",
                   list(Entry::disabled("Rename", std::nullopt, ""), Entry::separator()),
                   2,
                   {48 + 6 * 2 * cw + 2, 80 + 14 + 2}});
  // The label has 7 characters but 10 bytes in UTF-8; counting bytes would make the panel three
  // cells too wide.
  cases.push_back({"characters, not bytes",
                   list(Entry::enabled("Öffnen…", std::nullopt, std::nullopt, action(1))),
                   1,
                   {24 + 7 * cw + 2, 24 + 2}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Size s = context_menu::panel_size<Msg>(c.entries, cw, 15, c.scale);
    EXPECT_NEAR(s.width, c.expected.width, 0.001f);
    EXPECT_NEAR(s.height, c.expected.height, 0.001f);
  }
  // The drawn panel is as large as the estimate.
  App app;
  Driver d(app);
  const Size estimate = context_menu::panel_size<Msg>(app.entries, cw, 15, 1);
  const auto panel = d.panel();
  ASSERT_TRUE(panel);
  EXPECT_NEAR(panel->width, estimate.width, 0.01f);
  EXPECT_NEAR(panel->height, estimate.height, 0.01f);
}

TEST(ContextMenuPlacement, StaysInsideTheWindowAtEveryCorner) {
  App probe;
  const Size size = context_menu::panel_size<Msg>(probe.entries, cell15(), 15, 1);
  const Size w = probe.window;
  // Near an edge the panel is pushed back until it touches the window's edge; it does not flip to
  // the other side of the pointer. The sample menu is 24 + 40 + 7 + 40 + 24 + 2 = 137 high, so in
  // a window of 320 its lowest top is 183, and there it covers the anchor.
  struct Case {
    const char* what;
    Point anchor;
    Point expected;
  } cases[] = {
      {"top left: 8 pixels under the pointer", {0, 0}, {0, 8}},
      {"top right: right edge on the window's", {w.width - 1, 0}, {w.width - size.width, 8}},
      {"bottom left: bottom edge on the window's", {0, w.height - 1}, {0, w.height - size.height}},
      {"bottom right", {w.width - 1, w.height - 1}, {w.width - size.width, w.height - size.height}},
      {"middle", {40, 30}, {40, 38}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The function is compared exactly, the drawn panel below only to a hundredth of a pixel, as
    // it has been through layout.
    EXPECT_EQ(context_menu::placement(size, c.anchor, w), c.expected);
    App app;
    app.anchor = c.anchor;
    Driver d(app);
    const auto panel = d.panel();
    ASSERT_TRUE(panel);
    EXPECT_NEAR(panel->x, c.expected.x, 0.01f);
    EXPECT_NEAR(panel->y, c.expected.y, 0.01f);
  }
}

TEST(ContextMenuPlacement, APanelLargerThanTheWindowStartsAtZeroAndRunsPast) {
  App app;
  app.window = {120, 90};
  app.anchor = {60, 50};
  const Size size = context_menu::panel_size<Msg>(app.entries, cell15(), 15, 1);
  // Makes sure that the sample really is larger than this window in both directions; otherwise the
  // test would show nothing.
  ASSERT_GT(size.width, 120);
  ASSERT_GT(size.height, 90);
  Driver d(app);
  const auto panel = d.panel();
  ASSERT_TRUE(panel);
  // Pushing the panel back to the lower edge would give a top of 90 - 137 = -47. Zero wins, so the
  // first entries stay visible, and the panel keeps its full size.
  EXPECT_EQ(panel->position(), (Point{0, 0}));
  EXPECT_NEAR(panel->width, size.width, 0.01f);
  EXPECT_NEAR(panel->height, size.height, 0.01f);
}

TEST(ContextMenuPointer, HoverAndChooseByPointer) {
  App app;
  Driver d(app);
  const auto run = d.text("Run on C64");
  d.screen().move_to(run.center());
  EXPECT_EQ(kinds(d.settle()), (std::vector<Msg::Kind>{Msg::Kind::Hover}));
  EXPECT_EQ(app.highlighted, 1u);
  EXPECT_EQ(d.screen().interaction(), toolkit::Interaction::Pointer);
  // Onto the separator, then the disabled row: the last hovered item stays highlighted.
  d.screen().move_to({run.center().x, d.text("Rename").y - 6});
  d.screen().move_to(d.text("Rename").center());
  // Leaving an item sends nothing either, which is why the highlight has nothing to reset it.
  EXPECT_TRUE(d.settle().empty());
  EXPECT_EQ(app.highlighted, 1u);
  EXPECT_EQ(d.screen().interaction(), toolkit::Interaction::Idle);

  const auto picked = d.click(d.text("Delete").center());
  ASSERT_FALSE(picked.empty());
  EXPECT_EQ(picked.back().kind, Msg::Kind::Pick);
  EXPECT_EQ(d.actions, (std::vector<int>{3}));
  EXPECT_FALSE(app.open);
  EXPECT_FALSE(d.panel());
  // The page reports being entered too, so this also covers the pointer's moves across the menu.
  EXPECT_TRUE(app.below.empty());
}

TEST(ContextMenuPointer, PressesInsideThePanelThatHitNoItemDoNothing) {
  struct Case {
    const char* what;
    // A function and not a point, because positions are known only once the driver has laid out
    // the menu.
    std::function<Point(Driver&)> where;
  } cases[] = {
      {"the separator",
       [](Driver& d) {
         return Point{d.text("Rename").x, d.text("Rename").y - 6};
       }},
      {"the disabled row",
       [](Driver& d) { return d.text("The disk image is read-only").center(); }},
      {"the border",
       [](Driver& d) {
         // Half a pixel in from the left edge is inside the panel but not yet on the row beside
         // it.
         return Point{d.panel()->x + 0.5f, d.text("Open").center().y};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto button : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
      // Every button gets a menu of its own, so one press cannot change the outcome of the next.
      App app;
      Driver d(app);
      EXPECT_TRUE(d.click(c.where(d), button).empty());
      EXPECT_TRUE(app.open);
      EXPECT_TRUE(d.actions.empty());
    }
  }
}

TEST(ContextMenuPointer, OutsideOnlyALeftPressDismissesAndNothingReachesBelow) {
  App app;
  // Puts the panel well away from the point 40, 40 that is used as outside.
  app.anchor = {300, 200};
  Driver d(app);
  const Point outside{40, 40};
  d.screen().move_to(outside);
  // The page under this point asks for the Text pointer, so Idle shows that the menu covers it
  // here as well.
  EXPECT_EQ(d.screen().interaction(), toolkit::Interaction::Idle);
  EXPECT_TRUE(d.click(outside, MouseButton::Right).empty());
  EXPECT_TRUE(d.click(outside, MouseButton::Middle).empty());
  EXPECT_TRUE(app.open);
  // The wheel is swallowed, over the backdrop and over the panel alike: taken, so the
  // application's listeners leave it alone too.
  EXPECT_EQ(d.screen().wheel({toolkit::ScrollDelta::Unit::Lines, 0, -3}),
            toolkit::EventStatus::Captured);
  d.screen().move_to(d.text("Open").center());
  EXPECT_EQ(d.screen().wheel({toolkit::ScrollDelta::Unit::Lines, 0, -3}),
            toolkit::EventStatus::Captured);
  EXPECT_EQ(d.screen().press(MouseButton::Right), toolkit::EventStatus::Captured);
  d.screen().release(MouseButton::Right);
  d.settle();
  EXPECT_TRUE(app.below.empty());
  // Eight is the padding of the page, the place of the first row while nothing has been scrolled.
  EXPECT_EQ(d.screen().find_text("row 0")->y, 8);

  EXPECT_EQ(kinds(d.click(outside)), (std::vector<Msg::Kind>{Msg::Kind::Dismiss}));
  EXPECT_FALSE(app.open);
  EXPECT_TRUE(app.below.empty());

  // Closed, the page beneath answers the same gestures.
  d.screen().move_to({41, 41});
  d.screen().wheel({toolkit::ScrollDelta::Unit::Lines, 0, -3});
  d.settle();
  EXPECT_FALSE(app.below.empty());
  // The list in below could be filled by the pointer entering the page alone; the row moving up
  // shows that the wheel arrived.
  EXPECT_LT(d.screen().find_text("row 0")->y, 8);
}

TEST(ContextMenuView, HighlightOnlyOnEnabledItems) {
  const auto th = theme::neon_retro();
  const QColor surface = QColor::fromRgbF(th.surface.r, th.surface.g, th.surface.b);
  // A highlight on a disabled item or past the end of the list is accepted and simply not drawn.
  struct Case {
    std::size_t highlighted;
    const char* label;
    bool lit;
  } cases[] = {{0, "Open", true}, {3, "Rename", false}, {9, "Open", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.highlighted);
    App app;
    app.highlighted = c.highlighted;
    Driver d(app);
    const QImage image = d.screen().image();
    const auto r = d.text(c.label);
    // Taken 6 pixels to the right of the label at mid-height: inside the row but clear of the
    // letters, so the pixel shows the row's background.
    const QColor at = image.pixelColor(int(r.right() + 6), int(r.center().y));
    EXPECT_EQ(at != surface, c.lit);
  }
}

TEST(ContextMenuView, ScreenshotAtTheBottomRightCorner) {
  App app;
  app.highlighted = 1;
  app.anchor = {app.window.width - 2, app.window.height - 2};
  Driver d(app);
  const QImage image = d.screen().image();
  // The picture is kept for looking at; the checks after it concern only the edges of the panel.
  zqm_ui::testing::save_shot(image, "context-menu-bottom-right.png");
  const auto panel = d.panel();
  ASSERT_TRUE(panel);
  EXPECT_NEAR(panel->right(), app.window.width, 0.01f);
  EXPECT_NEAR(panel->bottom(), app.window.height, 0.01f);
}

}  // namespace context_menu_test
