// The workbench's routing of window input through its update: the frontmost layer, the menu
// bar's keys, the global shortcuts, the quit and text-size keys, F2, the sidebar's keys and trees,
// the split drags, window events, and who holds the keyboard afterwards; the subscriptions and the
// tick.
#include <fstream>
#include <functional>
#include <future>
#include <limits>

#include "tollix/src/app/dispatch/subscription.hpp"
#include "tollix/src/app/layers.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/report/report.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/tests/app/file_manager_standin.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/key_routing.hpp"
#include "vessmer-editor/src/app/messages/settings.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/app/syntax_port.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "zqm-core/src/theme/loading.hpp"

namespace input_test {

using tollix_app::WorkbenchMessage;
using toolkit::Key;
using toolkit::Modifiers;
using toolkit::NamedKey;
namespace message = tollix_app::message;

toolkit::Event press(Key key, Modifiers modifiers = {}, std::optional<std::string> text = {}) {
  toolkit::KeyPressed pressed;
  pressed.key = key;
  pressed.modified_key = key;
  pressed.modifiers = modifiers;
  pressed.text = std::move(text);
  return toolkit::Event{toolkit::KeyboardEvent{std::move(pressed)}};
}
toolkit::Event named(NamedKey k, Modifiers modifiers = {}) {
  return press(Key::named(k), modifiers);
}
toolkit::Event moved(float x, float y) {
  return toolkit::Event{toolkit::MouseEvent{toolkit::mouse::CursorMoved{{x, y}}}};
}
toolkit::Event button(bool down, toolkit::MouseButton which = toolkit::MouseButton::Left) {
  if (down) return toolkit::Event{toolkit::MouseEvent{toolkit::mouse::ButtonPressed{which}}};
  return toolkit::Event{toolkit::MouseEvent{toolkit::mouse::ButtonReleased{which}}};
}
toolkit::Event window(toolkit::WindowEvent w) {
  return toolkit::Event{std::move(w)};
}

// Rows of a fixed tree: a folder "src" holding "a.asm", and a file "b.asm".
class FixedTree final : public tree_list::TreeProvider {
 public:
  explicit FixedTree(std::filesystem::path root) : root_(std::move(root)) {}
  std::vector<tree_list::TreeRow> list_rows(const tree_list::ExpandedSet& expanded) override {
    std::vector<tree_list::TreeRow> rows;
    const bool open = expanded.contains("src");
    rows.push_back({"src", "src", 0, true, open});
    if (open) rows.push_back({"src/a.asm", "a.asm", 1, false, false});
    rows.push_back({"b.asm", "b.asm", 0, false, false});
    return rows;
  }
  std::optional<tree_list::TreeActivation> activate(const std::string& path) override {
    return tree_list::activation::OpenFile{root_ / path};
  }

 private:
  std::filesystem::path root_;
};

class Input : public tollix_test::WorkbenchTest {
 protected:
  // One message through the update and every message its task yields, as the loop runs them.
  void run(WorkbenchMessage m) {
    std::vector<WorkbenchMessage> queue{std::move(m)};
    for (std::size_t i = 0; i < queue.size() && i < 100; ++i) {
      for (auto& next : runner_.run(tollix_app::update(wb(), std::move(queue[i]))))
        queue.push_back(std::move(next));
    }
  }
  void event(toolkit::Event e) { run(message::Event{std::move(e)}); }
  std::string status() const { return wb_->status ? wb_->status->text : ""; }

  void open_project() {
    wb().project = project::OpenProject{home_, project::ProjectManifest{}};
    tollix_app::set_explorer_roots(wb().files, {home_});
    wb().window_width = 1000;
    wb().window_height = 800;
  }
  void explorer() {
    wb().explorer_tree.emplace();
    wb().explorer_tree->provider = std::make_unique<FixedTree>(home_);
    tree_list::rebuild(*wb().explorer_tree);
  }
};

TEST_F(Input, EscapeClosesOnlyTheFrontmostLayer) {
  wb().shortcuts_open = true;
  wb().about_open = true;
  event(named(NamedKey::Escape));
  EXPECT_FALSE(wb().about_open);
  EXPECT_TRUE(wb().shortcuts_open) << "About lies in front of the shortcuts";
  EXPECT_FALSE(wb().editor->owns_keyboard) << "a layer is open";
}

TEST_F(Input, EscapeWithAboutOverSettingsClosesOneLayerAPress) {
  settings::open_with_setup(wb(), 0, {});
  wb().about_open = true;
  event(named(NamedKey::Escape));
  EXPECT_FALSE(wb().about_open);
  EXPECT_TRUE(wb().settings) << "the Settings dialog lies behind About";
  event(named(NamedKey::Escape));
  EXPECT_FALSE(wb().settings);
}

// Every layer open at once: each Escape closes the frontmost, in this order, and no other.
TEST_F(Input, EscapeClosesTheLayersOneAPressInTheirOrder) {
  using tollix_app::Workbench;
  const struct {
    const char* layer;
    std::function<bool(const Workbench&)> is_open;
  } order[] = {
      {"the confirmation", [](const Workbench& w) { return w.confirm.has_value(); }},
      {"Report a Problem", [](const Workbench& w) { return w.report_dialog.has_value(); }},
      {"About", [](const Workbench& w) { return w.about_open; }},
      {"Open Recent Project", [](const Workbench& w) { return w.open_recent_open; }},
      {"Settings", [](const Workbench& w) { return w.settings.has_value(); }},
      {"Keyboard Shortcuts", [](const Workbench& w) { return w.shortcuts_open; }},
      {"New Project", [](const Workbench& w) { return w.new_project.has_value(); }},
      {"the setup wizard", [](const Workbench& w) { return w.setup_wizard.has_value(); }},
  };
  wb().setup_wizard.emplace();
  wb().new_project.emplace();
  wb().shortcuts_open = true;
  settings::open_with_setup(wb(), 0, {});
  wb().open_recent_open = true;
  wb().about_open = true;
  wb().report_dialog.emplace();
  wb().confirm = tollix_app::ConfirmDialog{"Remove?", "", "Remove", {}};
  for (std::size_t closed = 0; closed < std::size(order); ++closed) {
    event(named(NamedKey::Escape));
    for (std::size_t i = 0; i < std::size(order); ++i) {
      EXPECT_EQ(order[i].is_open(wb()), i > closed)
          << "Escape " << closed + 1 << " should close " << order[closed].layer << "; "
          << order[i].layer;
    }
  }
}

// ↑ and ↓ step through the pages and stop at the ends; without a project the Project and
// Target pages are passed over.
TEST_F(Input, ArrowKeysStepThroughTheSettingsPages) {
  using tollix_app::SettingsPage;
  const struct {
    bool project;
    SettingsPage from;
    NamedKey key;
    SettingsPage to;
  } cases[] = {
      {true, SettingsPage::General, NamedKey::ArrowDown, SettingsPage::Editor},
      {true, SettingsPage::Machine, NamedKey::ArrowDown, SettingsPage::Project},
      {true, SettingsPage::Project, NamedKey::ArrowDown, SettingsPage::Target},
      {true, SettingsPage::Target, NamedKey::ArrowDown, SettingsPage::Target},
      {true, SettingsPage::General, NamedKey::ArrowUp, SettingsPage::General},
      {true, SettingsPage::Target, NamedKey::ArrowUp, SettingsPage::Project},
      {true, SettingsPage::Project, NamedKey::ArrowUp, SettingsPage::Machine},
      {false, SettingsPage::General, NamedKey::ArrowDown, SettingsPage::Editor},
      {false, SettingsPage::Editor, NamedKey::ArrowDown, SettingsPage::Machine},
      {false, SettingsPage::Machine, NamedKey::ArrowDown, SettingsPage::Machine},
      {false, SettingsPage::Machine, NamedKey::ArrowUp, SettingsPage::Editor},
      {false, SettingsPage::General, NamedKey::ArrowUp, SettingsPage::General},
  };
  for (const auto& c : cases) {
    SetUp();
    if (c.project) open_project();
    settings::open_with_setup(wb(), static_cast<std::uint8_t>(c.from), {});
    ASSERT_EQ(wb().settings_page, c.from);
    event(named(c.key));
    EXPECT_EQ(wb().settings_page, c.to)
        << (c.project ? "project, " : "no project, ") << static_cast<int>(c.from)
        << (c.key == NamedKey::ArrowUp ? " up" : " down");
    EXPECT_TRUE(wb().settings) << "the dialog stays open";
    TearDown();
  }
}

TEST_F(Input, TheShortcutsOverlayStepsThroughItsGroupsAndWraps) {
  wb().shortcuts_open = true;
  struct Case {
    std::string from;
    NamedKey key;
    std::string to;
  };
  for (const Case& c : {Case{"", NamedKey::ArrowUp, "Help"}, Case{"", NamedKey::ArrowDown, "Build"},
                        Case{"Help", NamedKey::ArrowDown, "Project"},
                        Case{"Build", NamedKey::ArrowUp, "Project"}}) {
    wb().shortcut_category = c.from;
    event(named(c.key));
    EXPECT_EQ(wb().shortcut_category, c.to) << c.from;
  }
}

TEST_F(Input, TheShortcutsChordClosesTheListItOpenedWhileTheListIsInFront) {
  const auto chord = [&] {
    event(toolkit::Event{toolkit::KeyboardEvent{editor_app::parse_chord("Ctrl+Shift+H")}});
  };
  chord();
  ASSERT_TRUE(wb().shortcuts_open);
  wb().shortcut_category = "Window";
  chord();
  EXPECT_FALSE(wb().shortcuts_open);
  chord();
  EXPECT_TRUE(wb().shortcuts_open);
  EXPECT_EQ(wb().shortcut_category, "Window") << "the category lasts while the program runs";

  // With About in front the list gets neither the chord nor the arrows.
  wb().about_open = true;
  chord();
  event(named(NamedKey::ArrowDown));
  EXPECT_TRUE(wb().shortcuts_open);
  EXPECT_EQ(wb().shortcut_category, "Window");
}

TEST_F(Input, TextSizeKeysWorkWithADialogOpenButNotWithShift) {
  wb().about_open = true;
  const float before = wb().editor->font_size;
  event(press(Key::character("="), {.control = true}));
  EXPECT_EQ(wb().editor->font_size, before + 1);
  EXPECT_EQ(wb().text_size, before + 1) << "the workbench follows the editor's size";
  event(press(Key::character("="), {.shift = true, .control = true}));
  EXPECT_EQ(wb().editor->font_size, before + 1);
  event(press(Key::character("0"), {.control = true}));
  EXPECT_EQ(wb().editor->font_size, 15.0f);
}

TEST_F(Input, CtrlQQuitsAndCtrlShiftQGoesToTheEditor) {
  open_project();
  event(press(Key::character("Q"), {.shift = true, .control = true}, "Q"));
  EXPECT_FALSE(runner_.exited);
  event(press(Key::character("q"), {.control = true}));
  EXPECT_TRUE(runner_.exited) << "nothing unsaved: the program ends";
}

TEST_F(Input, F10ArmsTheMenuBarAndAnyPressClosesIt) {
  event(named(NamedKey::F10));
  EXPECT_TRUE(std::holds_alternative<menu::TitleFocused>(wb().menu_bar));
  EXPECT_FALSE(wb().editor->owns_keyboard);
  event(button(true));
  EXPECT_TRUE(std::holds_alternative<menu::Closed>(wb().menu_bar));
  EXPECT_TRUE(wb().editor->owns_keyboard);
}

TEST_F(Input, F2RenamesOnlyASelectedFile) {
  open_project();
  explorer();
  tree_list::expand_path(*wb().explorer_tree, "src");
  wb().explorer_tree->selected = 0;  // the folder
  wb().sidebar_has_keyboard = true;
  event(named(NamedKey::F2));
  EXPECT_FALSE(wb().explorer_edit) << "a folder is not renamed; the sidebar takes nothing";
  wb().explorer_tree->selected = 1;  // src/a.asm
  event(named(NamedKey::F2));
  ASSERT_TRUE(wb().explorer_edit);
  EXPECT_EQ(wb().explorer_edit->name, "a.asm");
}

// A key a global shortcut answers is the workbench's alone; any other goes on to the editor,
// which clears its status line on every key it is given. The sidebar holding the keyboard
// changes neither.
TEST_F(Input, AnsweredShortcutsNeverReachTheEditor) {
  struct Case {
    const char* chord;
    bool sidebar_has_keyboard;
    bool to_editor;
    std::function<bool(const tollix_app::Workbench&)> done;  // what the command changed
  };
  const std::string first_theme = wb().theme.name;
  const float sidebar = 240;
  const Case cases[] = {
      {"Ctrl+Alt+t", false, false, [&](auto& wb) { return wb.theme.name != first_theme; }},
      {"Ctrl+Alt+T", true, false, [&](auto& wb) { return wb.theme.name != first_theme; }},
      {"Ctrl+j", false, false, [](auto& wb) { return wb.output_visible; }},
      {"Ctrl+Alt+ArrowRight", false, false, [&](auto& wb) { return wb.sidebar_width > sidebar; }},
      {"Ctrl+Shift+D", true, false,
       [](auto& wb) { return wb.sidebar_panel == tollix_app::SidebarPanel::Docs; }},
      {"Ctrl+1", true, false, [](auto& wb) { return !wb.sidebar_has_keyboard; }},
      {"F8", false, false, nullptr},
      {"Ctrl+Alt+x", false, true, nullptr},
      {"Ctrl+Alt+Shift+T", false, true, [&](auto& wb) { return wb.theme.name == first_theme; }},
      {"Ctrl+Shift+J", false, true, [](auto& wb) { return !wb.output_visible; }},
      {"Ctrl+J", false, true, [](auto& wb) { return !wb.output_visible; }},
  };
  open_project();
  wb().theme_names = theme::available_names_in(std::nullopt);
  ASSERT_GE(wb().theme_names.size(), 2u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chord);
    editor_app::apply_theme_by_name(*wb().editor, first_theme);
    wb().theme = wb().editor->theme;
    wb().output_visible = false;
    wb().sidebar_width = sidebar;
    wb().sidebar_panel = tollix_app::SidebarPanel::Explorer;
    wb().sidebar_has_keyboard = c.sidebar_has_keyboard;
    wb().editor->status = editor_app::StatusLine{"before the key"};
    event(toolkit::Event{toolkit::KeyboardEvent{editor_app::parse_chord(c.chord)}});
    EXPECT_EQ(!wb().editor->status, c.to_editor);
    if (c.done) {
      EXPECT_TRUE(c.done(wb()));
    }
  }
}

// A shortcut opens its layer, which its close message closes again; the editor's own prompts
// come before every shortcut.
TEST_F(Input, ShortcutsOpenTheirLayersAndWaitForTheEditorsPrompts) {
  struct Case {
    const char* chord;
    layers::Layer layer;
    std::function<bool(const tollix_app::Workbench&)> open;
  };
  const Case cases[] = {
      {"Ctrl+,", layers::Layer::Settings, [](auto& wb) { return wb.settings.has_value(); }},
      {"Ctrl+Shift+H", layers::Layer::KeyboardShortcuts,
       [](auto& wb) { return wb.shortcuts_open; }},
      {"Ctrl+Shift+N", layers::Layer::NewProject,
       [](auto& wb) { return wb.new_project.has_value(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chord);
    wb().status.reset();
    // What the case before opened would take the keys.
    wb().settings.reset();
    wb().shortcuts_open = false;
    wb().new_project.reset();
    event(toolkit::Event{toolkit::KeyboardEvent{editor_app::parse_chord(c.chord)}});
    EXPECT_TRUE(c.open(wb()));
    // Closed again, so that the next chord meets the window and not this layer.
    run(layers::close_message(c.layer));
    EXPECT_FALSE(c.open(wb()));
  }

  open_project();
  wb().editor->help_open = true;
  const std::string theme = wb().theme.name;
  wb().theme_names = theme::available_names_in(std::nullopt);
  event(toolkit::Event{toolkit::KeyboardEvent{editor_app::parse_chord("Ctrl+Alt+t")}});
  EXPECT_EQ(wb().theme.name, theme) << "the editor's help had the key";
}

// A left release that the routing does not see as the window's own, each way it can miss it,
// still ends the split drag, the Explorer drag (without a move) and the editor's tab drag.
TEST_F(Input, ALeftReleaseEndsEveryDragHoweverItArrives) {
  struct Case {
    const char* name;
    void (*before)(tollix_app::Workbench&);
    bool captured;  // a widget took the release
  };
  const Case cases[] = {
      {"taken by a widget", [](tollix_app::Workbench&) {}, true},
      {"while a layer holds the pointer", [](tollix_app::Workbench& wb) { wb.about_open = true; },
       false},
      {"while a menu is open",
       [](tollix_app::Workbench& wb) {
         wb.menu_bar = menu::Open{0, std::nullopt};
       },
       false},
  };
  open_project();
  const auto dragged = home_ / "b.asm";
  std::ofstream(dragged) << "x";
  std::filesystem::create_directories(home_ / "src");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wb().split_drag = tollix_app::SplitDrag{0, 10, 10, 200};
    wb().explorer_drag = tollix_app::ExplorerDrag{dragged, home_ / "src"};
    wb().editor->drag = editor_app::StripDrag{tabs::drag::Tab{0}, {}};
    c.before(wb());
    const toolkit::Event release = button(false);
    if (c.captured)
      run(message::CapturedPointerEvent{release});
    else
      event(release);
    EXPECT_FALSE(wb().split_drag);
    EXPECT_FALSE(wb().explorer_drag);
    EXPECT_TRUE(std::filesystem::exists(dragged)) << "nothing is dropped on a missed release";
    EXPECT_FALSE(wb().editor->drag) << "the tab's ghost would follow the pointer";
    wb().about_open = false;
    wb().menu_bar = menu::Closed{};
  }
  // Any other release a widget took leaves a drag alone.
  wb().split_drag = tollix_app::SplitDrag{0, 10, 10, 200};
  run(message::CapturedPointerEvent{button(false, toolkit::MouseButton::Right)});
  EXPECT_TRUE(wb().split_drag);
}

TEST_F(Input, SidebarKeysDriveTheShownTree) {
  open_project();
  explorer();
  wb().sidebar_has_keyboard = true;
  event(named(NamedKey::ArrowRight));
  ASSERT_EQ(wb().explorer_tree->rows.size(), 3u) << "the folder opened";
  event(named(NamedKey::ArrowDown));
  event(named(NamedKey::ArrowDown));
  EXPECT_EQ(wb().explorer_tree->selected, 2u);
  event(press(Key::character("p"), {}, "p"));
  EXPECT_EQ(wb().bookmarks.entries.size(), 1u) << "P pins the selected row";

  // Enter opens the file in a kept tab and gives the keyboard back to the editor.
  std::ofstream(home_ / "b.asm") << "rts\n";
  event(named(NamedKey::Enter));
  EXPECT_FALSE(wb().sidebar_has_keyboard);
  EXPECT_TRUE(drive_until(
      [&] { return editor_app::focused_document_path(*wb().editor) == home_ / "b.asm"; }));

  // P in the Docs panel goes to its tree, which ignores it.
  wb().status.reset();
  wb().sidebar_has_keyboard = true;
  wb().sidebar_panel = tollix_app::SidebarPanel::Docs;
  event(press(Key::character("p"), {}, "p"));
  EXPECT_EQ(status(), "");
}

TEST_F(Input, SplitDragsMoveTheirSplitAndEndOnARelease) {
  open_project();
  wb().line_height = 20;
  wb().output_visible = true;
  wb().output_body_height = 200;
  event(moved(500, 600));
  wb().split_drag = tollix_app::SplitDrag{2, 500, 600, 200};
  event(moved(500, 580));
  EXPECT_EQ(wb().output_body_height, 220.0f) << "dragging up by 20 makes the panel 20 taller";
  wb().split_drag = tollix_app::SplitDrag{0, 500, 580, 240};
  event(moved(560, 580));
  EXPECT_EQ(wb().sidebar_width, 300.0f);
  event(button(false));
  EXPECT_FALSE(wb().split_drag);
  EXPECT_EQ(stored().sidebar_width, 300.0f) << "the session is saved at once";
}

TEST_F(Input, APressDecidesWhetherTheSidebarHoldsTheKeyboard) {
  open_project();
  event(moved(100, 300));
  event(button(true));
  EXPECT_TRUE(wb().sidebar_has_keyboard);
  EXPECT_FALSE(wb().editor->owns_keyboard);
  event(moved(600, 300));
  event(button(true));
  EXPECT_FALSE(wb().sidebar_has_keyboard);
  EXPECT_TRUE(wb().editor->owns_keyboard);
}

// Escape on an open drop-down leaves the bar armed: the pointer's moves still count, so a
// click into the text lands where it is (the editor takes the keys, not the sidebar it left),
// and the keys typed after it reach the editor. An open drop-down keeps the pointer to itself.
TEST_F(Input, ThePointerMovesOnUnderAnArmedBar) {
  open_project();
  event(moved(100, 300));  // over the sidebar
  event(button(true));
  event(button(false));
  ASSERT_TRUE(wb().sidebar_has_keyboard);
  wb().menu_bar = menu::Open{0, std::nullopt};
  event(moved(150, 400));
  EXPECT_EQ(wb().pointer_x, 100) << "an open drop-down keeps the pointer";
  event(named(NamedKey::Escape));
  ASSERT_EQ(wb().menu_bar, menu::MenuState{menu::TitleFocused{0}});
  event(moved(600, 300));  // over the text
  EXPECT_EQ(wb().pointer_x, 600);
  event(button(true));
  EXPECT_TRUE(std::holds_alternative<menu::Closed>(wb().menu_bar));
  EXPECT_FALSE(wb().sidebar_has_keyboard);
  EXPECT_TRUE(wb().editor->owns_keyboard);
}

TEST_F(Input, WindowEventsResizeAndCloseRequestsQuitWithoutAProject) {
  event(window(toolkit::window::Resized{{900, 700}}));
  EXPECT_EQ(wb().window_width, 900.0f);
  EXPECT_FALSE(wb().editor->window_width) << "no project: the editor is not resized";
  open_project();
  event(window(toolkit::window::Resized{{900, 700}}));
  EXPECT_EQ(wb().editor->window_width, tollix_app::workspace_area(wb()).first);

  // With a project the editor decides: unsaved work asks first.
  app_fixture::edit(*wb().editor, editor_app::focused_leaf(*wb().editor).document, "x");
  event(window(toolkit::window::CloseRequested{}));
  EXPECT_FALSE(runner_.exited);
  EXPECT_TRUE(wb().editor->pending_close);
}

// Rows of the names another program leaves in a folder, as they stand when listed.
class NamesOnDisk final : public tree_list::TreeProvider {
 public:
  explicit NamesOnDisk(const std::vector<std::string>& names) : names_(names) {}
  std::vector<tree_list::TreeRow> list_rows(const tree_list::ExpandedSet&) override {
    std::vector<tree_list::TreeRow> rows;
    for (const std::string& name : names_) rows.push_back({name, name, 0, false, false});
    return rows;
  }
  std::optional<tree_list::TreeActivation> activate(const std::string&) override {
    return std::nullopt;
  }

 private:
  const std::vector<std::string>& names_;
};

// The window's first focus after the start finds the listing the start just made; a focus
// after the window was away lists again what others changed meanwhile.
TEST_F(Input, FocusingTheWindowListsTheExplorerAgain) {
  open_project();
  std::vector<std::string> names{"a.asm"};
  wb().explorer_tree.emplace();
  wb().explorer_tree->provider = std::make_unique<NamesOnDisk>(names);
  tree_list::rebuild(*wb().explorer_tree);
  names.push_back("made-elsewhere.asm");
  event(window(toolkit::window::Focused{}));
  EXPECT_EQ(wb().explorer_tree->rows.size(), 1u) << "the first focus lists nothing again";
  event(window(toolkit::window::Unfocused{}));
  EXPECT_EQ(wb().explorer_tree->rows.size(), 1u) << "leaving the window lists nothing";
  event(window(toolkit::window::Focused{}));
  ASSERT_EQ(wb().explorer_tree->rows.size(), 2u);
  EXPECT_EQ(wb().explorer_tree->rows[1].path, "made-elsewhere.asm");
}

TEST_F(Input, ACloseRequestWithoutAProjectEnds) {
  event(window(toolkit::window::CloseRequested{}));
  EXPECT_TRUE(runner_.exited);
}

TEST_F(Input, AMenuItemChosenWithThePointerClosesTheMenuFirst) {
  wb().menu_bar = menu::Open{0, std::nullopt};
  wb().about_open = false;
  run(message::MenuItem{std::make_shared<const WorkbenchMessage>(message::Noop{})});
  EXPECT_TRUE(std::holds_alternative<menu::Closed>(wb().menu_bar));
}

TEST_F(Input, TheTickCountsIdleTicksAndSaturates) {
  wb().idle_ticks = std::numeric_limits<std::uint32_t>::max() - 1;
  run(message::Tick{});
  EXPECT_EQ(wb().idle_ticks, std::numeric_limits<std::uint32_t>::max());
  run(message::Tick{});
  EXPECT_EQ(wb().idle_ticks, std::numeric_limits<std::uint32_t>::max());
  wb().reveal_request = true;
  run(message::Tick{});
  EXPECT_FALSE(wb().reveal_request) << "consumed by the first tick";
}

TEST(Subscription, EdgeScrollNeedsMoreThanFiveUnitsOnEitherAxis) {
  struct Case {
    float dx, dy;
    bool far;
  };
  for (const Case& c :
       {Case{5, 0, false}, Case{0, -5, false}, Case{5.1f, 0, true}, Case{0, -5.1f, true},
        Case{NAN, 5.1f, true}, Case{5.1f, NAN, true}, Case{NAN, 3, false}, Case{NAN, NAN, false}}) {
    EXPECT_EQ(tollix_app::moved_beyond_press(c.dx, c.dy), c.far) << c.dx << ", " << c.dy;
  }
}

class Ticks : public tollix_test::WorkbenchTest {
 protected:
  std::vector<std::string> keys() {
    auto sub = tollix_app::subscription(wb());
    std::vector<std::string> out;
    for (auto& recipe : sub.recipes()) {
      std::string key;
      for (const auto& part : recipe.key.parts) key += part + "/";
      out.push_back(key);
    }
    return out;
  }
};

TEST_F(Ticks, CrossingNinetyIdleTicksSwapsTheTimer) {
  wb().idle_ticks = 89;
  const auto busy = keys();
  wb().idle_ticks = 90;
  const auto idle = keys();
  ASSERT_EQ(busy.size(), 4u) << "input, captured presses, captured Escape, the tick";
  ASSERT_EQ(idle.size(), 4u);
  EXPECT_EQ(busy[0], idle[0]);
  EXPECT_NE(busy[3], idle[3]) << "two timers with their own keys";
  wb().editor->wheel.glide.pending = 12;
  EXPECT_EQ(keys().size(), 5u) << "the wheel's glide adds its timer";
}

// A slow tick that finds nothing leaves the view as it was, and the loop keeps its tree; a tick
// that has anything to collect or step never does, or what it brought would not be shown.
TEST_F(Ticks, OnlyASlowTickThatFindsNothingKeepsTheView) {
  const auto tick = [&] {
    static_cast<void>(runner_.run(tollix_app::update(wb(), message::Tick{})));
    return tollix_app::view_kept(wb());
  };
  wb().idle_ticks = 90;
  EXPECT_TRUE(tick());
  EXPECT_FALSE(tollix_app::view_kept(wb())) << "told once, for the update just made";

  wb().idle_ticks = 10;
  EXPECT_FALSE(tick()) << "a fast tick";
  wb().idle_ticks = 90;
  wb().reveal_request = true;
  EXPECT_FALSE(tick()) << "the reveal after a restore";

  // A session save's failure waits in its channel: the tick shows it.
  ASSERT_TRUE(wb().session_saves.reply.send(std::string("the disk is full")));
  EXPECT_FALSE(tick());
  EXPECT_EQ(wb().status ? wb().status->text : "", "the disk is full");
  EXPECT_TRUE(tick()) << "taken: nothing waits any more";

  // A job still running may answer on any tick.
  std::promise<void> release;
  auto [job, refused] =
      jobs::start<int>([gate = release.get_future().share()](const jobs::Sender<int>& out) {
        gate.wait();
        out.send(1);
      });
  ASSERT_FALSE(refused);
  EXPECT_FALSE(tick());
  release.set_value();
  ASSERT_TRUE(jobs::settle(std::chrono::seconds(10)));
  EXPECT_FALSE(tick()) << "its answer is not taken yet";
  job.reset();
  EXPECT_TRUE(tick());

  // The Source Control tab on show changes nothing by itself: only the tick that starts its
  // periodic refresh shows something new.
  wb().output_visible = true;
  wb().bottom_tab = tollix_app::BottomTab::SourceControl;
  wb().source_control.repository_root = home_;
  wb().source_control.last_refresh = source_control::Clock::now();
  EXPECT_TRUE(tick()) << "no refresh due";
  wb().source_control.last_refresh = source_control::Clock::now() - std::chrono::seconds(31);
  EXPECT_FALSE(tick()) << "the refresh that came due starts";
  EXPECT_TRUE(wb().source_control.running);
  ASSERT_TRUE(jobs::settle(std::chrono::seconds(30)));
  static_cast<void>(tick());
  EXPECT_FALSE(wb().source_control.running) << "its answer taken";
}

// The loop asks for no subscriptions after a tick that kept the view: such a tick must leave
// them as they were, timers and listeners alike; the tick that slows the timer down keeps
// nothing.
TEST_F(Ticks, ATickThatKeepsTheViewLeavesTheSubscriptions) {
  for (const std::uint32_t idle : {90u, 1000u, std::numeric_limits<std::uint32_t>::max() - 1}) {
    wb().idle_ticks = idle;
    const auto before = keys();
    static_cast<void>(runner_.run(tollix_app::update(wb(), message::Tick{})));
    ASSERT_TRUE(tollix_app::view_kept(wb())) << idle;
    EXPECT_EQ(keys(), before) << idle;
  }
  wb().idle_ticks = 89;
  static_cast<void>(runner_.run(tollix_app::update(wb(), message::Tick{})));
  EXPECT_FALSE(tollix_app::view_kept(wb())) << "the tick that crosses to the slow timer";
}

// The loop asks for no subscriptions after an update that leaves what they read (a typed key,
// mostly): whenever the workbench says so, they are the ones it had; a change of the tick's
// speed, a glide of the wheel or a File Manager pane (whose state only its own subscription
// reads) always asks again.
TEST_F(Ticks, AnUpdateKeepsTheSubscriptionsOnlyWhileWhatTheyReadStands) {
  struct Case {
    const char* what;
    std::function<void(tollix_app::Workbench&)> change;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"nothing", [](tollix_app::Workbench&) {}, true},
      {"a busy tick", [](tollix_app::Workbench& wb) { wb.idle_ticks = 40; }, true},
      {"the slow tick", [](tollix_app::Workbench& wb) { wb.idle_ticks = 90; }, false},
      {"slow still", [](tollix_app::Workbench& wb) { wb.idle_ticks = 500; }, true},
      {"busy again", [](tollix_app::Workbench& wb) { wb.idle_ticks = 0; }, false},
      {"the wheel glides", [](tollix_app::Workbench& wb) { wb.editor->wheel.glide.pending = 12; },
       false},
      {"it glides on", [](tollix_app::Workbench& wb) { wb.editor->wheel.glide.pending = 6; }, true},
      {"it stops", [](tollix_app::Workbench& wb) { wb.editor->wheel.glide.pending = 0; }, false},
      {"a pane", [](tollix_app::Workbench& wb) { tollix_test::FileManagerStandIn::open(wb); },
       false},
      {"the pane still there", [](tollix_app::Workbench&) {}, true},
      {"the pane gone", [](tollix_app::Workbench& wb) { wb.file_manager_pane.reset(); }, false},
      {"nothing again", [](tollix_app::Workbench&) {}, true},
  };
  wb().idle_ticks = 10;
  EXPECT_FALSE(tollix_app::subscriptions_kept(wb())) << "nothing to compare the first with";
  for (const Case& c : cases) {
    const auto before = keys();
    c.change(wb());
    const bool kept = tollix_app::subscriptions_kept(wb());
    EXPECT_EQ(kept, c.kept) << c.what;
    if (kept) {
      EXPECT_EQ(keys(), before) << c.what;
    }
  }
}

// The editor's colouring is asked for on every tick but on a quiet one that follows another:
// the lines it shows are those of the request just made. Any other message in between, or a
// tick with anything to do, asks again.
TEST_F(Ticks, AQuietTickAfterAQuietTickAsksForNoColouring) {
  struct Counting final : editor_app::SyntaxPort {
    std::unique_ptr<editor_app::SyntaxPort> inner;
    int requests = 0;
    void request(vessmer_text::TextDocument& document,
                 std::span<const vessmer_text::CharRange> ranges) override {
      ++requests;
      inner->request(document, ranges);
    }
    bool collect(vessmer_text::TextDocument& document) override { return inner->collect(document); }
  };
  auto counting = std::make_unique<Counting>();
  counting->inner = std::move(wb().editor->syntax);
  Counting& port = *counting;
  wb().editor->syntax = std::move(counting);
  const auto requests_after = [&](tollix_app::WorkbenchMessage m) {
    const int before = port.requests;
    static_cast<void>(runner_.run(tollix_app::update(wb(), std::move(m))));
    return port.requests - before;
  };
  wb().idle_ticks = 10;
  EXPECT_EQ(requests_after(message::Tick{}), 1) << "a fast tick";
  wb().idle_ticks = 90;
  EXPECT_EQ(requests_after(message::Tick{}), 1) << "the first quiet tick";
  EXPECT_EQ(requests_after(message::Tick{}), 0);
  EXPECT_EQ(requests_after(message::Tick{}), 0);
  EXPECT_EQ(requests_after(message::Noop{}), 0);
  EXPECT_EQ(requests_after(message::Tick{}), 1) << "after another message";
  EXPECT_EQ(requests_after(message::Tick{}), 0);
  wb().reveal_request = true;
  EXPECT_EQ(requests_after(message::Tick{}), 1) << "a tick with a reveal to make";
  EXPECT_EQ(requests_after(message::Tick{}), 1) << "the first quiet one after it";
}

}  // namespace input_test
