// The editor's menu bar drawn offscreen above a page, with the drop-down as the top layer, and
// driven as the editor program drives it: what the widgets send goes through the editor's
// update and the view is built again. Places and sizes at two text sizes, the pointer on
// titles, items and the backdrop, and pictures of an open menu.
#include "vessmer-editor/src/render/menu_bar.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/messages/settings.hpp"
#include "vessmer-editor/src/keyhelp/menu_registry.hpp"
#include "vessmer-editor/src/keyhelp/menus.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace menu_bar_test {

using editor_app::EditorApp;
using editor_app::EditorMessage;
using toolkit::Point;
namespace m = editor_app::message;

constexpr std::string_view kText = "alpha beta";

// A Standard-profile window over one document with a file; its Edit menu: 0 Undo, 1 Redo,
// 2 —, 3 Cut, 4 Copy, 5 Paste, 6 —, 7 Indent, 8 Outdent, 9 —, 10 Complete Word, 11 —,
// 12 Renumber BASIC Lines (disabled: the document is not BASIC).
EditorApp bar_window(float font_size) {
  EditorApp app = app_fixture::window(kText, editor_app::Path("/w/a.txt"));
  app.keymap_profile = 0;
  editor_app::set_font_size(app, font_size);
  return app;
}

// The menus' character width: the cell of the current text size scaled to 15 × S.
float char_width(const EditorApp& app) {
  return app.cell_width / app.font_size * 15 * editor_app::chrome_scale(app.font_size);
}

class Bar {
 public:
  explicit Bar(EditorApp& app, toolkit::Size window = {1000, 600})
      : app_(app), screen_(view(), window) {}

  toolkit::Element<EditorMessage> view() const {
    auto page = toolkit::container(toolkit::text("page").color(theme::to_toolkit(app_.theme.fg)))
                    .width(toolkit::Length::fill())
                    .height(toolkit::Length::fill())
                    .background(theme::to_toolkit(app_.theme.bg));
    auto layers = toolkit::stack<EditorMessage>(
        toolkit::column<EditorMessage>(editor_menu::menu_row_view(app_), std::move(page))
            .width(toolkit::Length::fill())
            .height(toolkit::Length::fill()));
    if (auto dropdown = editor_menu::dropdown_view(app_)) layers.push(std::move(*dropdown));
    return layers;
  }

  // The messages the widgets sent, after the editor has handled them and the view is new.
  std::vector<EditorMessage> click(Point p) {
    screen_.click(p);
    return settle();
  }
  std::vector<EditorMessage> move(Point p) {
    screen_.move_to(p);
    return settle();
  }
  toolkit::Rect text(std::string_view t) {
    const auto found = screen_.find_text(t);
    EXPECT_TRUE(found) << t;
    return found.value_or(toolkit::Rect{});
  }
  std::optional<toolkit::Rect> panel() { return screen_.find("menu-dropdown"); }
  toolkit::testing::Screen<EditorMessage>& screen() { return screen_; }

 private:
  std::vector<EditorMessage> settle() {
    auto messages = screen_.messages();
    for (const auto& message : messages) app_fixture::run(app_, message);
    screen_.rebuild(view());
    return messages;
  }

  EditorApp& app_;
  toolkit::testing::Screen<EditorMessage> screen_;
};

template <class T>
std::vector<T> sent(const std::vector<EditorMessage>& messages) {
  std::vector<T> out;
  for (const auto& message : messages)
    if (const auto* x = std::get_if<T>(&message)) out.push_back(*x);
  return out;
}

TEST(EditorMenuBar, PlacesAndSizesFollowTheTextSize) {
  toolkit::testing::ensure_gui();
  for (const float size : {15.0f, 30.0f}) {
    SCOPED_TRACE(size);
    EditorApp app = bar_window(size);
    const float s = editor_app::chrome_scale(size);
    const float u = char_width(app);
    app.menu = menu::Open{1, std::nullopt};  // Workspace
    Bar bar(app);

    // The bar is 26 × S high; the page begins under it.
    EXPECT_NEAR(bar.text("page").y, 26 * s, 0.01f);
    EXPECT_NEAR(bar.text("File").center().y, 13 * s, 0.5f);
    // Titles sit 6 × S in from the window's edge, then 9 × S inside their cells.
    EXPECT_NEAR(bar.text("File").x, 6 * s + 9 * s, 0.01f);
    const float second = 6 * s + 4 * u + 20 * s;
    EXPECT_NEAR(bar.text("Workspace").x, second + 9 * s, 0.01f);
    if (size == 15) {
      EXPECT_NEAR(second, 6 + 4 * app.cell_width + 20, 0.01f);
    }

    const auto panel = bar.panel();
    ASSERT_TRUE(panel);
    EXPECT_NEAR(panel->x, second, 0.01f);
    EXPECT_NEAR(panel->y, 26 * s, 0.01f);
    // The longest row is "Pin / Unpin Active File" (23 characters, no hint), plus 3.
    EXPECT_NEAR(panel->width, 2 * 12 * s + 26 * u, 0.01f);
    // Rows of 24 × S below the 1-pixel frame, separators of 7 × S: the fifth row, "Add
    // Folder…", follows four items and a separator.
    EXPECT_NEAR(bar.text("Add Folder…").center().y, panel->y + 1 + 4 * 24 * s + 7 * s + 12 * s,
                0.5f);
  }
}

TEST(EditorMenuBar, TitlesOpenSwitchAndClose) {
  toolkit::testing::ensure_gui();
  EditorApp app = bar_window(15);
  Bar bar(app);
  EXPECT_FALSE(bar.panel());
  const Point edit = bar.text("Edit").center();
  const Point find = bar.text("Find").center();

  // Entering a title of a closed bar opens nothing; the press does.
  EXPECT_TRUE(sent<m::MenuTitleHovered>(bar.move(edit)).size() == 1);
  EXPECT_EQ(app.menu, menu::MenuState{menu::Closed{}});
  EXPECT_EQ(bar.screen().interaction(), toolkit::Interaction::Pointer);
  ASSERT_EQ(sent<m::MenuTitlePressed>(bar.click(edit)).size(), 1u);
  EXPECT_EQ(app.menu, (menu::MenuState{menu::Open{2, std::nullopt}}));
  EXPECT_TRUE(bar.panel());

  // Pointing at another title switches drop-downs; a press on the open menu's title closes it.
  bar.move(find);
  EXPECT_EQ(app.menu, (menu::MenuState{menu::Open{4, std::nullopt}}));
  bar.click(find);
  EXPECT_EQ(app.menu, menu::MenuState{menu::Closed{}});
  EXPECT_FALSE(bar.panel());
  EXPECT_EQ(editor_app::focused_document(app).text()->text().to_string(), kText);
}

TEST(EditorMenuBar, ItemsAndTheBackdrop) {
  toolkit::testing::ensure_gui();
  {
    SCOPED_TRACE("an enabled item is highlighted by the pointer and runs its command");
    EditorApp app = bar_window(15);
    app.menu = menu::Open{2, std::nullopt};
    Bar bar(app);
    const Point indent = bar.text("Indent").center();
    const auto hovered = sent<m::MenuItemHovered>(bar.move(indent));
    ASSERT_EQ(hovered.size(), 1u);
    EXPECT_EQ(hovered[0].item, 7u);
    EXPECT_EQ(app.menu, (menu::MenuState{menu::Open{2, 7}}));
    EXPECT_EQ(bar.screen().interaction(), toolkit::Interaction::Pointer);
    const auto chosen = sent<m::MenuAction>(bar.click(indent));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].command, 30);
    EXPECT_EQ(app.menu, menu::MenuState{menu::Closed{}});
    EXPECT_EQ(editor_app::focused_document(app).text()->text().to_string(), "    alpha beta");
  }
  {
    SCOPED_TRACE("a disabled item is neither highlighted nor chosen");
    EditorApp app = bar_window(15);
    app.menu = menu::Open{2, 4};
    Bar bar(app);
    const Point renumber = bar.text("Renumber BASIC Lines").center();
    EXPECT_TRUE(bar.move(renumber).empty());
    EXPECT_EQ(bar.screen().interaction(), toolkit::Interaction::Idle);
    EXPECT_EQ(app.menu, (menu::MenuState{menu::Open{2, 4}}));
    EXPECT_TRUE(sent<m::MenuAction>(bar.click(renumber)).empty());
    EXPECT_EQ(editor_app::focused_document(app).text()->text().to_string(), kText);
  }
  {
    SCOPED_TRACE("a press on the backdrop closes the menu and reaches nothing else");
    EditorApp app = bar_window(15);
    app.menu = menu::Open{2, 4};
    Bar bar(app);
    const auto messages = bar.click({700, 400});
    ASSERT_EQ(messages.size(), 1u);
    const auto* press = std::get_if<m::MenuTitlePressed>(&messages[0]);
    ASSERT_NE(press, nullptr);
    EXPECT_FALSE(press->open);
    EXPECT_EQ(app.menu, menu::MenuState{menu::Closed{}});
    EXPECT_FALSE(bar.panel());
  }
}

// The bar is kept between frames while its state, theme and size stay: after each change it
// must paint what a bar built afresh for the same window paints.
TEST(EditorMenuBar, AKeptBarPaintsAsAFreshOne) {
  toolkit::testing::ensure_gui();
  EditorApp app = bar_window(15);
  Bar kept(app);
  const std::vector<std::pair<const char*, std::function<void(EditorApp&)>>> changes{
      {"title focused", [](EditorApp& a) { a.menu = menu::TitleFocused{1}; }},
      {"opened",
       [](EditorApp& a) {
         a.menu = menu::Open{2, std::nullopt};
       }},
      {"an entry lit",
       [](EditorApp& a) {
         a.menu = menu::Open{2, 3};
       }},
      {"another menu",
       [](EditorApp& a) {
         a.menu = menu::Open{4, 3};
       }},
      {"closed", [](EditorApp& a) { a.menu = menu::Closed{}; }},
      {"another theme", [](EditorApp& a) { a.theme = theme::builtin_themes().back(); }},
      {"a larger text", [](EditorApp& a) { editor_app::set_font_size(a, 30); }},
  };
  for (const auto& [name, change] : changes) {
    change(app);
    kept.screen().rebuild(kept.view());
    Bar fresh(app);
    EXPECT_EQ(kept.screen().image(), fresh.screen().image()) << name;
  }
}

TEST(EditorMenuBar, NoDropDownUnlessAMenuIsOpen) {
  for (const menu::MenuState state :
       {menu::MenuState{menu::Closed{}}, menu::MenuState{menu::TitleFocused{3}}}) {
    EditorApp app = bar_window(15);
    app.menu = state;
    EXPECT_FALSE(editor_menu::dropdown_view(app).has_value());
  }
}

// At text size 30 the View menu is taller than a 1024 by 768 window leaves under the bar. The
// drop-down stays under its title and runs past the window's bottom edge rather than moving or
// scrolling; the keyboard still reaches the entries out of sight.
TEST(EditorMenuBar, ATallMenuRunsPastTheWindowAndTheKeysReachItsLastEntry) {
  toolkit::testing::ensure_gui();
  EditorApp app = bar_window(30);
  const auto view = static_cast<std::size_t>(std::ranges::find(keyhelp::kMenuTitles, "View") -
                                             keyhelp::kMenuTitles.begin());
  app.menu = menu::Open{view, std::nullopt};
  const toolkit::Size window{1024, 768};
  Bar bar(app, window);
  const auto panel = bar.panel();
  ASSERT_TRUE(panel);
  const float s = editor_app::chrome_scale(30);
  EXPECT_NEAR(panel->x + 9 * s, bar.text("View").x, 0.01f) << "under its title";
  EXPECT_GT(panel->bottom(), window.height) << "taller than the window";
  EXPECT_TRUE(
      zqm_ui::testing::save_shot(bar.screen().image(), "menus/menu-bar-view-open-30-1024.png"));

  // Up from no highlight goes round to the last enabled entry, which lies below the window.
  toolkit::KeyPressed up;
  up.key = toolkit::Key::named(toolkit::NamedKey::ArrowUp);
  static_cast<void>(editor_menu::update(app, up));
  const auto* open = std::get_if<menu::Open>(&app.menu);
  ASSERT_TRUE(open && open->highlighted);
  const auto menus = editor_menu::command_menus(app);
  const auto& last =
      std::get<menu::MenuItem<std::uint8_t>>(menus[view].entries[*open->highlighted]);
  bar.screen().rebuild(bar.view());
  EXPECT_GT(bar.text(last.label).y, window.height) << last.label;
}

TEST(EditorMenuBar, Pictures) {
  toolkit::testing::ensure_gui();
  for (const float size : {15.0f, 30.0f}) {
    SCOPED_TRACE(size);
    EditorApp app = bar_window(size);
    // Edit with Copy highlighted; Renumber BASIC Lines is disabled.
    app.menu = menu::Open{2, 4};
    const float s = editor_app::chrome_scale(size);
    Bar bar(app, {std::ceil(900 * s), std::ceil(420 * s)});
    const QImage image = bar.screen().image();
    const std::string name = "menu-bar-edit-open-" + std::to_string(int(size)) + ".png";
    EXPECT_TRUE(zqm_ui::testing::save_shot(image, std::string("menus/") + name));
  }
}

}  // namespace menu_bar_test
