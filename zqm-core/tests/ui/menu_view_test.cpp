/*
 * Tests a menu bar and its drop-down inside a small application. Pointer input goes to a test
 * screen, the messages it causes pass through App::update into the menu state functions, and the
 * view is rebuilt from the new state. Keyboard steps change the state directly and need a settle
 * before the screen shows them. Points to click are mostly found from the drawn text, which exists
 * only while its menu is open. The size tests work out the expected geometry from character counts
 * and the scale.
 */
#include "zqm-core/src/ui/menu_view.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_widget.hpp"
#include "zqm-core/src/theme/font.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace menu_view_test {

using menu::Closed;
using menu::MenuState;
using menu::Open;
using menu::TitleFocused;
using toolkit::MouseButton;
using toolkit::Point;

// One flat type for what the bar, the drop-down and the page can send; fields a kind does not use
// keep their defaults, so whole messages can be compared.
struct Msg {
  enum class Kind { TitlePressed, TitleHovered, ItemHovered, Command, Content };
  Kind kind;
  // Empty in a TitlePressed that comes from a press outside the titles, which closes the menu.
  std::optional<std::size_t> index = std::nullopt;
  int command = 0;
  friend bool operator==(const Msg&, const Msg&) = default;
};
Msg command(int n) {
  return {Msg::Kind::Command, std::nullopt, n};
}

// n ends up in App::chosen when the item is picked, so a test can tell which one ran.
menu::MenuEntry<Msg> item(std::string_view label, std::optional<std::string> hint, int n,
                          bool enabled = true) {
  return menu::MenuItem<Msg>{label, std::move(hint), command(n), enabled};
}

// File: 0 New, 1 Open…, 2 separator, 3 Close (disabled), 4 Quit. The second menu has a
// prefix, so the third's place counts it.
std::vector<menu::Menu<Msg>> sample_menus() {
  // Command numbers differ from item indices: "Open…" has index 1 but command 2, so mixing them up
  // shows. A separator takes an index as well, which puts "Close" at 3 and "Quit" at 4.
  return {
      {"File",
       std::nullopt,
       {item("New Project", "Ctrl+N", 1), item("Open…", "Ctrl+O", 2), menu::Separator{},
        item("Close", "Ctrl+W", 3, false), item("Quit", std::nullopt, 4)}},
      {"Edit", "*", {item("Undo", "Ctrl+Z", 10), item("Redo", "Ctrl+Shift+Z", 11)}},
      {"Help", std::nullopt, {item("About", std::nullopt, 20)}},
      {"Empty", std::nullopt, {}},
  };
}

// The press callback takes an optional index because it also reports presses that hit no title;
// the hover callbacks always have one.
const menu::MenuMessages<Msg> kMessages{
    [](std::optional<std::size_t> i) {
      return Msg{Msg::Kind::TitlePressed, i};
    },
    [](std::size_t i) {
      return Msg{Msg::Kind::TitleHovered, i};
    },
    [](std::size_t i) {
      return Msg{Msg::Kind::ItemHovered, i};
    },
};

// A small application: the bar above a page that reacts to presses, and the drop-down as
// the topmost layer.
struct App {
  std::vector<menu::Menu<Msg>> menus = sample_menus();
  MenuState state = Closed{};
  float text_size = 15;
  std::vector<int> chosen;
  int content_presses = 0;

  // The scale is 1 at text size 15, follows the size below that and grows half as fast above it:
  // 12 gives 0.8, 18 gives 1.1 and 21 gives 1.2.
  float scale() const {
    const float t = text_size / 15;
    return text_size <= 15 ? t : 1 + (t - 1) / 2;
  }
  // Measured at the full text size, not at the scaled size of the bar.
  float cell_advance() const { return theme::cell_metrics(theme::hack_regular(), text_size).width; }

  toolkit::Element<Msg> view() const {
    const auto th = theme::neon_retro();
    // The page fills the space under the bar and reports left and right presses, so a press that
    // slips through the drop-down's layer raises content_presses.
    auto page = toolkit::mouse_area<Msg>(
                    toolkit::container(toolkit::text("page").color(theme::to_toolkit(th.fg)))
                        .width(toolkit::Length::fill())
                        .height(toolkit::Length::fill())
                        .padding(20)
                        .background(theme::to_toolkit(th.bg)))
                    .on_press(Msg{Msg::Kind::Content})
                    .on_right_press(Msg{Msg::Kind::Content});
    auto trailing = toolkit::Element<Msg>(toolkit::text("demo · c64")
                                              .font(toolkit::Font::monospace())
                                              .size(13 * scale())
                                              .color(theme::to_toolkit(th.muted)));
    auto root = toolkit::stack<Msg>(
        toolkit::column<Msg>(
            menu::menu_bar_view(menus, state, th, scale(), kMessages, std::move(trailing)),
            std::move(page))
            .width(toolkit::Length::fill())
            .height(toolkit::Length::fill()));
    // Gives nothing when the state is closed, has only a focused title or names a menu that is not
    // there. Otherwise the layer is pushed last and so lies above both the bar and the page.
    if (auto dropdown =
            menu::open_menu_view(menus, state, th, cell_advance(), text_size, scale(), kMessages))
      root.push(std::move(*dropdown));
    return root;
  }

  void update(const Msg& m) {
    switch (m.kind) {
      case Msg::Kind::TitlePressed:
        menu::press_title(state, m.index);
        break;
      case Msg::Kind::TitleHovered:
        // Dereferenced without a check: kMessages fills the index for hover messages, so one built
        // by hand must do so too.
        menu::hover_title(state, *m.index);
        break;
      case Msg::Kind::ItemHovered:
        menu::hover_item(state, *m.index);
        break;
      case Msg::Kind::Command:
        // Choosing an item with the pointer only sends its command; closing the menu is left to
        // the application.
        menu::close(state);
        chosen.push_back(m.command);
        break;
      case Msg::Kind::Content:
        ++content_presses;
        break;
    }
  }
};

class Driver {
 public:
  // The first view is built here, so a state set on the app beforehand is drawn at once, while a
  // later change needs settle. The app is held by reference and must outlive the driver.
  explicit Driver(App& app, toolkit::Size window = {640, 360})
      : app_(app), screen_(app.view(), window) {}

  // Feeds what the view sent to the update and draws the new state; returns the messages.
  std::vector<Msg> settle() {
    // All pending messages are applied before the single rebuild, so the new view shows their
    // combined result.
    auto messages = screen_.messages();
    for (const auto& m : messages) app_.update(m);
    screen_.rebuild(app_.view());
    return messages;
  }
  // The click also moves the pointer to p, so entering a title is reported before the press on it.
  std::vector<Msg> click(Point p, MouseButton b = MouseButton::Left) {
    screen_.click(p, b);
    return settle();
  }
  std::vector<Msg> move(Point p) {
    screen_.move_to(p);
    return settle();
  }
  // A missing text fails the test but gives an empty rectangle, so the remaining checks still run.
  toolkit::Rect text(std::string_view t) {
    auto r = screen_.find_text(t);
    EXPECT_TRUE(r) << t;
    return r.value_or(toolkit::Rect{});
  }
  std::optional<toolkit::Rect> dropdown() { return screen_.find("menu-dropdown"); }
  toolkit::testing::Screen<Msg>& screen() { return screen_; }

 private:
  App& app_;
  toolkit::testing::Screen<Msg> screen_;
};

// Cuts the coordinates down to whole pixels; the point must lie inside the image.
QColor pixel(const QImage& image, Point p) {
  return image.pixelColor(static_cast<int>(p.x), static_cast<int>(p.y));
}

TEST(MenuBarView, ChoosingByPointer) {
  App app;
  Driver d(app);
  const auto file = d.text("File");

  // Entering a title of a closed bar is sent but changes nothing; the press opens.
  EXPECT_EQ(d.click(file.center()),
            (std::vector<Msg>{{Msg::Kind::TitleHovered, 0}, {Msg::Kind::TitlePressed, 0}}));
  // Opening by pointer highlights no item, unlike opening with the Down key.
  EXPECT_EQ(app.state, (MenuState{Open{0, std::nullopt}}));
  ASSERT_TRUE(d.dropdown());

  // Moving onto another title switches drop-downs; the bar stays live under both layers.
  d.move(d.text("Help").center());
  EXPECT_EQ(app.state, (MenuState{Open{2, std::nullopt}}));
  // Goes back to the first menu, because "Open…" can be found only while that drop-down is drawn.
  d.move(file.center());

  EXPECT_EQ(d.move(d.text("Open…").center()), (std::vector<Msg>{{Msg::Kind::ItemHovered, 1}}));
  EXPECT_EQ(app.state, (MenuState{Open{0, 1}}));
  EXPECT_EQ(d.screen().interaction(), toolkit::Interaction::Pointer);

  // The pointer already rests on the item, so no second ItemHovered comes before the command.
  EXPECT_EQ(d.click(d.text("Open…").center()), (std::vector<Msg>{command(2)}));
  EXPECT_EQ(app.chosen, (std::vector<int>{2}));
  EXPECT_EQ(app.state, (MenuState{Closed{}}));
  EXPECT_FALSE(d.dropdown());
  // The drop-down covers the page, and the press that chose the item did not go through to it.
  EXPECT_EQ(app.content_presses, 0);
}

TEST(MenuBarView, ChoosingByKeyboardShowsTheHighlight) {
  App app;
  Driver d(app);
  const auto th = theme::neon_retro();
  menu::focus_bar(app.state);
  d.settle();
  // Down opens the focused menu on its first enabled item; Down again moves to the next.
  for (auto key : {toolkit::NamedKey::ArrowDown, toolkit::NamedKey::ArrowDown}) {
    // An empty result means that no item was chosen; the arrows only change the state, which goes
    // to Open{0, 0} and then to Open{0, 1}.
    EXPECT_FALSE(menu::key_navigation(app.state, app.menus, toolkit::Key::named(key)));
    d.settle();
  }
  EXPECT_EQ(app.state, (MenuState{Open{0, 1}}));

  const QImage image = d.screen().image();
  const auto open_row = d.text("Open…");
  const auto new_row = d.text("New Project");
  // Four pixels past the label lies in the gap before the hint, so the row's background is read
  // and not a letter.
  const QColor lit = pixel(image, {open_row.right() + 4, open_row.center().y});
  const QColor plain = pixel(image, {new_row.right() + 4, new_row.center().y});
  EXPECT_NE(lit, plain);
  EXPECT_EQ(plain, QColor::fromRgbF(th.surface.r, th.surface.g, th.surface.b));

  auto chosen =
      menu::key_navigation(app.state, app.menus, toolkit::Key::named(toolkit::NamedKey::Enter));
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, command(2));
  d.settle();
  // Enter closed the menu inside key_navigation itself: no Command message went through update
  // here.
  EXPECT_FALSE(d.dropdown());
}

TEST(MenuBarView, PressesBelowTheBarThatNoEnabledItemTakesClose) {
  struct Case {
    const char* what;
    // A function, since the rows can be located only once the drop-down is drawn.
    std::function<Point(Driver&)> where;
  } cases[] = {
      {"the page",
       [](Driver&) {
         return Point{500, 300};
       }},
      {"a separator",
       [](Driver& d) {
         // Midway between the row above and the row below the separator.
         return Point{d.text("Open…").center().x,
                      (d.text("Open…").bottom() + d.text("Close").y) / 2};
       }},
      {"a disabled item", [](Driver& d) { return d.text("Close").center(); }},
      {"the frame",
       [](Driver& d) {
         // Half a pixel in from the left edge falls on the one-pixel border, beside the row and
         // not in it.
         return Point{d.dropdown()->x + 0.5f, d.text("Quit").center().y};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    App app;
    app.state = Open{0, 3};  // names the disabled item: never highlighted
    Driver d(app);
    const Point p = c.where(d);
    // Moves the screen without settling, so a hover message caused by the move would turn up in
    // the list that click returns below.
    d.screen().move_to(p);
    EXPECT_EQ(d.screen().interaction(), toolkit::Interaction::Idle);
    EXPECT_EQ(d.click(p), (std::vector<Msg>{{Msg::Kind::TitlePressed, std::nullopt}}));
    EXPECT_EQ(app.state, (MenuState{Closed{}}));
    // The press is used up by closing the menu and does not also act on the page.
    EXPECT_EQ(app.content_presses, 0);
    EXPECT_TRUE(app.chosen.empty());
  }
}

TEST(MenuBarView, OtherButtonsAndReleasesSendNothingAndDoNotReachThePage) {
  App app;
  app.state = Open{0, std::nullopt};
  Driver d(app);
  // The page listens for right presses, so an empty list shows that the drop-down's layer held
  // this one back.
  EXPECT_TRUE(d.click({500, 300}, MouseButton::Right).empty());
  // Takes the ItemHovered for "Quit" out of the way, so the clicks below should return nothing; it
  // also sets the highlight, index 4, that must survive the pointer leaving.
  d.move(d.text("Quit").center());
  EXPECT_TRUE(d.click(d.text("Quit").center(), MouseButton::Middle).empty());
  EXPECT_TRUE(d.click(d.text("Quit").center(), MouseButton::Right).empty());
  // Leaving an item keeps its highlight.
  EXPECT_TRUE(d.move({500, 300}).empty());
  EXPECT_EQ(app.state, (MenuState{Open{0, 4}}));
  EXPECT_EQ(app.content_presses, 0);
}

TEST(MenuBarView, WithoutADropDownThePageGetsThePointer) {
  // Open{9, 0} names a menu that does not exist: it must draw nothing and must not block the page.
  for (MenuState state : {MenuState{Closed{}}, MenuState{TitleFocused{1}}, MenuState{Open{9, 0}}}) {
    App app;
    app.state = state;
    Driver d(app);
    EXPECT_FALSE(d.dropdown());
    EXPECT_EQ(d.click({500, 300}), (std::vector<Msg>{{Msg::Kind::Content}}));
  }
}

TEST(MenuBarView, FocusedAndOpenTitlesAreDrawnActive) {
  const auto th = theme::neon_retro();
  const QColor surface = QColor::fromRgbF(th.surface.r, th.surface.g, th.surface.b);
  // Both states name menu 2, "Help", so "File" serves as the inactive title to compare with.
  for (MenuState state : {MenuState{TitleFocused{2}}, MenuState{Open{2, std::nullopt}}}) {
    App app;
    app.state = state;
    Driver d(app);
    const QImage image = d.screen().image();
    const auto help = d.text("Help");
    const auto file = d.text("File");
    // Just inside each cell's left padding.
    EXPECT_NE(pixel(image, {help.x - 4, help.center().y}), surface);
    EXPECT_EQ(pixel(image, {file.x - 4, file.center().y}), surface);
  }
}

TEST(MenuBarView, DropDownSizeAndPlaceComeFromCharacterCounts) {
  for (float text_size : {15.0f, 12.0f, 21.0f}) {
    SCOPED_TRACE(text_size);
    App app;
    app.text_size = text_size;
    const float s = app.scale();
    // The advance grows with the text size, so this converts it to the bar's size of 15 × s. At
    // text size 21 that is 18, a factor of 18 / 21; at 12 and 15 the factor is 1.
    const float cw = app.cell_advance() * 15 * s / text_size;
    struct Case {
      std::size_t menu;
      // The first title starts 6 × s in, and each title before the open one adds its characters ×
      // cw plus 20 × s.
      float x;
      // Longest label, three cells of gap and longest hint, plus 24 × s. "About" has no hint but
      // keeps the three cells; a menu without entries is left with just the 24 × s.
      float width;
    } cases[] = {
        // The longest line is "New Project" + 3 + "Ctrl+N".
        {0, 6 * s, (11 + 3 + 6) * cw + 24 * s},
        {1, 6 * s + 4 * cw + 20 * s, (4 + 3 + 12) * cw + 24 * s},
        // "* Edit" is six cells.
        {2, 6 * s + 4 * cw + 20 * s + 6 * cw + 20 * s, (5 + 3) * cw + 24 * s},
        {3, 6 * s + (4 + 6 + 4) * cw + 60 * s, 24 * s},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.menu);
      app.state = Open{c.menu, std::nullopt};
      Driver d(app, {900, 400});
      const auto panel = d.dropdown();
      ASSERT_TRUE(panel);
      EXPECT_NEAR(panel->x, c.x, 0.01f);
      // The drop-down begins right under the bar, which is 26 × s high.
      EXPECT_NEAR(panel->y, 26 * s, 0.01f);
      EXPECT_NEAR(panel->width, c.width, 0.01f);
      // The drop-down starts under its title's cell: the text sits 9 × s in.
      const std::string_view titles[] = {"File", "* ", "Help", "Empty"};
      // The prefix is drawn as a text of its own, so the second title is located by "* " and not
      // by "Edit".
      EXPECT_NEAR(d.text(titles[c.menu]).x, c.x + 9 * s, 0.01f);
    }
  }
}

TEST(MenuBarView, RowsHaveTheirHeightsAndHintsLineUpRight) {
  App app;
  app.text_size = 18;
  app.state = Open{0, std::nullopt};
  // Text size 18 gives 1.1, so a row is 26.4 high; at a scale of 1 a forgotten factor would not
  // show.
  const float s = app.scale();
  Driver d(app);
  const auto panel = *d.dropdown();
  // Labels are centred in rows 24 × s high, so the row's top lies 12 × s above the label's centre.
  const auto row_top = [&](std::string_view label) { return d.text(label).center().y - 12 * s; };
  // The 1 added here and below is the drop-down's border.
  EXPECT_NEAR(row_top("New Project"), panel.y + 1, 0.01f);
  EXPECT_NEAR(row_top("Open…"), panel.y + 1 + 24 * s, 0.01f);
  // Two rows and the 7 × s separator lie above "Close".
  EXPECT_NEAR(row_top("Close"), panel.y + 1 + 48 * s + 7 * s, 0.01f);
  // Four rows, one separator and two borders: 105.6 + 7.7 + 2 = 115.3.
  EXPECT_NEAR(panel.height, 4 * 24 * s + 7 * s + 2, 0.01f);
  // Both hints end at the same x although their labels differ in length: 12 × s of padding inside
  // the border.
  EXPECT_NEAR(d.text("Ctrl+N").right(), panel.right() - 1 - 12 * s, 0.01f);
  EXPECT_NEAR(d.text("Ctrl+O").right(), panel.right() - 1 - 12 * s, 0.01f);
}

TEST(MenuBarView, ATallMenuRunsPastTheWindowInsteadOfShrinking) {
  App app;
  for (int i = 0; i < 30; ++i) app.menus[2].entries.push_back(item("Row", std::nullopt, 100 + i));
  app.menus[2].entries.push_back(item("A long last row", "Ctrl+L", 200));
  app.state = Open{2, std::nullopt};
  Driver d(app, {200, 300});
  const auto panel = *d.dropdown();
  const float cw = app.cell_advance();
  // "About", the 30 added rows and the long one make 32, so the panel is 770 high in a window of
  // 300.
  EXPECT_NEAR(panel.height, 32 * 24 + 2, 0.01f);
  // The scale is 1 at the default text size, so it drops out: 15 + 3 + 6 = 24 cells plus 24.
  EXPECT_NEAR(panel.width, (15 + 3 + 6) * cw + 24, 0.01f);
  EXPECT_GT(panel.right(), 200);
}

TEST(MenuBarView, Screenshot) {
  App app;
  // Opens with "Open…" highlighted, so the picture shows a lit row beside plain ones.
  app.state = Open{0, 1};
  Driver d(app, {640, 260});
  const QImage image = d.screen().image();
  zqm_ui::testing::save_shot(image, "menu-bar-open-dropdown.png");
  EXPECT_FALSE(image.isNull());
}

}  // namespace menu_view_test
