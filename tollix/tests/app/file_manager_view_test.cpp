// The File Manager's tab painted offscreen: the editor's tab strip above the pane with the
// project's files listed, the ":" line typed below it, the colour picker above it, the pane's
// wait question while a project switch waits for it, an editor dialog over the whole window,
// the keys held by the sidebar until a click into the pane, and the keys the workbench takes
// first left out of the row menu and marked in the keyboard help; pictures of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/dispatch/boot.hpp"
#include "tollix/src/app/file_manager/fm_bridge.hpp"
#include "tollix/src/app/fm_pane.hpp"
#include "tollix/src/app/host_keys.hpp"
#include "tollix/src/app/project_lifecycle.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/project/folders.hpp"
#include "tollix/src/sidebar/sidebar_models.hpp"
#include "tollix/tests/app/acme_source.hpp"
#include "tollix/tests/app/support.hpp"
#include "tollix/tests/app/view_probes.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/operation.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "vessmer-file-manager/src/app/context/row_menu.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/views/pane_view.hpp"
#include "vessmer-file-manager/tests/toolbar_reach.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace file_manager_view_test {

// The project switched to: one ACME target whose entry is main.asm.
project::ProjectManifest other_manifest() {
  return project::ProjectManifest{
      1, "other", "c64-acme", {tollix_test::acme_target("c64-acme")}, {}};
}

using Screen = toolkit::testing::Screen<tollix_app::WorkbenchMessage>;
using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;

constexpr toolkit::Size kWindow{1200, 800};

class FileManagerView : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    toolkit::testing::ensure_gui();
    session_test::TempHome::SetUp();
    wb_.emplace(tollix_app::boot({"tollix"}).first);
    escape_first_start_chooser();
    folder_ = home_ / "game";
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "main.asm", std::ios::binary) << "  rts\n";
    std::ofstream(folder_ / "intro-screen.bin", std::ios::binary) << "x";
    tollix_test::set_acme_project(wb(), folder_);
    wb().project->manifest.targets.push_back(tollix_test::acme_target("c64-release"));
    feed({});
    feed(runner_.run(tollix_app::update(
        wb(), WorkbenchMessage{message::Event{
                  toolkit::Event{toolkit::WindowEvent{toolkit::window::Resized{kWindow}}}}})));
    pump(runner_.run(tollix_app::update(wb(), message::OpenFileManager{})));
  }

  // The pane's answers go back in as the loop would send them, the editor's to the editor,
  // until none are left (its listings answer at once here).
  void pump(std::vector<WorkbenchMessage> messages) {
    for (int round = 0; round < 20 && !messages.empty(); ++round) {
      std::vector<WorkbenchMessage> next;
      for (auto& m : messages) {
        if (!std::holds_alternative<message::FileManager>(m)) continue;
        for (auto& more : runner_.run(tollix_app::update(wb(), std::move(m))))
          next.push_back(std::move(more));
      }
      feed(messages);
      messages = std::move(next);
    }
  }

  std::filesystem::path folder_;
};

TEST_F(FileManagerView, TheTabShowsTheStripAboveThePaneListingTheProject) {
  ASSERT_TRUE(wb().file_manager_pane);
  ASSERT_EQ(editor_app::active_host_tab(*wb().editor), std::string(tollix_app::kFileManagerKey));
  Screen screen(tollix_app::view(wb()), kWindow);
  const auto tab = screen.find_text("File Manager");
  const auto listed = screen.find_text("intro-screen.bin");
  ASSERT_TRUE(tab);
  ASSERT_TRUE(listed) << "the project's files are listed in the pane";
  EXPECT_LT(tab->y, listed->y) << "the tab strip lies above the pane";
  EXPECT_FALSE(screen.find_text(":")) << "no command line while none is typed";
  zqm_ui::testing::save_shot(screen.image(), "file-manager-pane.png");
}

TEST_F(FileManagerView, TheTypedCommandLineShowsBelowThePane) {
  for (const char* typed : {"", "w"}) {
    SCOPED_TRACE(typed);
    wb().editor->host_command_line = typed;
    fm_bridge::update_pane_metrics(wb());
    Screen screen(tollix_app::view(wb()), kWindow);
    const auto line = screen.find_text(std::string(":") + typed);
    const auto listed = screen.find_text("intro-screen.bin");
    ASSERT_TRUE(line);
    ASSERT_TRUE(listed);
    EXPECT_GT(line->y, listed->y) << "the line lies below the pane";
    EXPECT_LE(line->y + line->height, kWindow.height - 24) << "above the bottom bar, in sight";
    if (std::string(typed) == "w")
      zqm_ui::testing::save_shot(screen.image(), "file-manager-command-line.png");
  }
}

TEST_F(FileManagerView, TheTabColourPickerLiesAboveThePane) {
  const auto tab = editor_app::host_tab_index(*wb().editor, tollix_app::kFileManagerKey);
  ASSERT_TRUE(tab);
  editor_app::ColourPicker picker;
  picker.id = wb().editor->tabs.tabs[*tab].id;
  picker.at = {500, 50};
  wb().editor->colour_picker = picker;
  Screen screen(tollix_app::view(wb()), kWindow);
  const auto caption = screen.find_text("Tab colour");
  ASSERT_TRUE(caption);
  EXPECT_TRUE(screen.find_text("intro-screen.bin")) << "the pane stays beneath";
  // A press on the picker's caption is the picker's, not the pane's beneath it.
  screen.move_to(caption->center());
  screen.take_messages();
  screen.press(toolkit::MouseButton::Left);
  screen.release(toolkit::MouseButton::Left);
  for (const WorkbenchMessage& sent : screen.messages())
    EXPECT_FALSE(std::holds_alternative<message::FileManager>(sent)) << "the pane got the press";
  zqm_ui::testing::save_shot(screen.image(), "file-manager-colour-picker.png");
}

TEST_F(FileManagerView, ASwitchWaitingForTheBusyPaneShowsItsQuestion) {
  const std::filesystem::path other = home_ / "other";
  std::filesystem::create_directories(other);
  app::FileManager& fm = *wb().file_manager_pane->embedded();
  fm.finishing_operations = 1;
  static_cast<void>(project::guarded_switch(
      wb(), project::OpenRequest{{project::OpenProject{other, other_manifest()}, false}, 0}));
  ASSERT_TRUE(wb().pending_transition);
  EXPECT_EQ(wb().project->folder, folder_);
  Screen screen(tollix_app::view(wb()), kWindow);
  const auto title = screen.find_text("Finishing file operations");
  ASSERT_TRUE(title) << "the pane asks before the project goes";
  EXPECT_TRUE(screen.find_text("Keep open"));
  zqm_ui::testing::save_shot(screen.image(), "file-manager-busy-switch.png");
}

TEST_F(FileManagerView, AnEditorDialogCoversTheWholeWindow) {
  ASSERT_TRUE(drive_until([&] { return tollix_test::entry_loaded(wb(), folder_); }));
  editor_app::DocumentId entry = 0;
  for (const auto& [id, doc] : wb().editor->documents)
    if (doc.path == folder_ / "main.asm") entry = id;
  app_fixture::edit(*wb().editor, entry, "; mine\n");
  pump(runner_.run(tollix_app::update(wb(), message::OpenFileManager{})));
  ASSERT_EQ(editor_app::active_host_tab(*wb().editor), std::string(tollix_app::kFileManagerKey));
  // A point of the sidebar, left of the editor area.
  const int x = 40, y = 400;
  Screen before(tollix_app::view(wb()), kWindow);
  const auto sidebar_before = before.image().pixel(x, y);

  // The editor's Quit with unsaved work asks first, the File Manager's tab still in front.
  send(editor_app::message::MenuAction{7});
  ASSERT_TRUE(wb().editor->pending_close) << "the editor's save prompt is open";
  ASSERT_EQ(editor_app::active_host_tab(*wb().editor), std::string(tollix_app::kFileManagerKey));
  Screen screen(tollix_app::view(wb()), kWindow);
  EXPECT_TRUE(screen.find_text("Cancel")) << "the prompt's buttons are drawn";
  EXPECT_NE(screen.image().pixel(x, y), sidebar_before)
      << "its backdrop lies over the sidebar too, not only over the editor area";
  zqm_ui::testing::save_shot(screen.image(), "file-manager-editor-dialog.png");
}

TEST_F(FileManagerView, TheSidebarKeepsTheKeysUntilAClickIntoThePane) {
  wb().explorer_tree = sidebar::files_model(folders::explorer_roots(*wb().project));
  wb().sidebar_has_keyboard = true;
  ASSERT_FALSE(fm_bridge::pane_has_focus(wb())) << "the focused sidebar holds the keys";
  const std::size_t selected = wb().explorer_tree->selected;
  toolkit::KeyPressed down;
  down.key = toolkit::Key::named(toolkit::NamedKey::ArrowDown);
  down.modified_key = down.key;
  pump(runner_.run(
      tollix_app::update(wb(), message::Event{toolkit::Event{toolkit::KeyboardEvent{down}}})));
  EXPECT_NE(wb().explorer_tree->selected, selected) << "the key moved the Explorer's row";
  {
    Screen screen(tollix_app::view(wb()), kWindow);
    zqm_ui::testing::save_shot(screen.image(), "file-manager-sidebar-keys.png");
  }

  // A press on the pane's row of main.asm: the window's listener hands the raw events to the
  // workbench, the row's own widget sends its message.
  const toolkit::Point row{340, 222};
  for (toolkit::MouseEvent e : {toolkit::MouseEvent{toolkit::mouse::CursorMoved{row}},
                                toolkit::MouseEvent{toolkit::mouse::ButtonPressed{}}}) {
    pump(runner_.run(tollix_app::update(wb(), message::CapturedPointerEvent{toolkit::Event{e}})));
  }
  {
    Screen screen(tollix_app::view(wb()), kWindow);
    screen.click(row);
    pump(screen.messages());
  }
  const app::FileManager& fm = *wb().file_manager_pane->embedded();
  ASSERT_TRUE(fm.left.cursor);
  EXPECT_EQ(fm.left.cursor->opaque, (folder_ / "main.asm").native()) << "the pane took the press";
  EXPECT_FALSE(wb().sidebar_has_keyboard);
  EXPECT_TRUE(fm_bridge::pane_has_focus(wb())) << "later keys reach the pane";
  const std::size_t kept = wb().explorer_tree->selected;
  pump(runner_.run(
      tollix_app::update(wb(), message::Event{toolkit::Event{toolkit::KeyboardEvent{down}}})));
  EXPECT_EQ(wb().explorer_tree->selected, kept) << "the Explorer no longer takes them";
  Screen screen(tollix_app::view(wb()), kWindow);
  zqm_ui::testing::save_shot(screen.image(), "file-manager-pane-keys.png");
}

// A left release that ends no drag leaves the view as it was, so the loop keeps the tree built
// for the press; the next change builds it again. A release that ends a drag never keeps it.
TEST_F(FileManagerView, AReleaseKeepsTheViewUnlessItEndsADrag) {
  const toolkit::Event release{toolkit::MouseEvent{toolkit::mouse::ButtonReleased{}}};
  const auto kept_after = [&](WorkbenchMessage m) {
    pump(runner_.run(tollix_app::update(wb(), std::move(m))));
    return tollix_app::view_kept(wb());
  };
  // A press on the row of main.asm makes it the cursor.
  const toolkit::Point row{340, 222};
  {
    Screen screen(tollix_app::view(wb()), kWindow);
    screen.move_to(row);
    screen.press();
    pump(screen.messages());
  }
  const app::FileManager& fm = *wb().file_manager_pane->embedded();
  ASSERT_TRUE(fm.left.cursor);
  EXPECT_FALSE(tollix_app::view_kept(wb())) << "the press changed the cursor";
  const QImage pressed = Screen(tollix_app::view(wb()), kWindow).image();

  // No widget takes the row's release; a widget's release reaches the window as a captured one.
  EXPECT_TRUE(kept_after(message::Event{release}));
  EXPECT_TRUE(kept_after(message::CapturedPointerEvent{release}));
  EXPECT_FALSE(kept_after(message::Event{toolkit::Event{
      toolkit::MouseEvent{toolkit::mouse::ButtonReleased{toolkit::MouseButton::Right}}}}))
      << "only the left button ends drags";
  EXPECT_TRUE(Screen(tollix_app::view(wb()), kWindow).image() == pressed)
      << "the kept tree still shows the state";

  // The next change is shown: the cursor steps up to the row above (main.asm is listed last).
  const std::optional<provider::EntryId> at_press = fm.left.cursor;
  toolkit::KeyPressed up;
  up.key = toolkit::Key::named(toolkit::NamedKey::ArrowUp);
  up.modified_key = up.key;
  EXPECT_FALSE(kept_after(message::Event{toolkit::Event{toolkit::KeyboardEvent{up}}}));
  EXPECT_NE(fm.left.cursor, at_press);
  EXPECT_FALSE(Screen(tollix_app::view(wb()), kWindow).image() == pressed);

  // Each drag a release ends: the view is built again, taken by a widget or not.
  editor_app::EditorApp& editor = *wb().editor;
  app::FileManager& pane = *wb().file_manager_pane->embedded();
  struct Drag {
    const char* what;
    std::function<void()> start;
  };
  const Drag drags[] = {
      {"a divider",
       [&] {
         wb().split_drag = tollix_app::SplitDrag{0, 10, 10, 200};
       }},
      {"an Explorer entry",
       [&] {
         wb().explorer_drag = tollix_app::ExplorerDrag{folder_ / "main.asm", std::nullopt};
       }},
      {"a tab in the strip",
       [&] {
         editor.drag = editor_app::StripDrag{tabs::drag::Tab{0}, {40, 40}};
       }},
      {"a text selection", [&] { editor.drag_selecting = true; }},
      {"a press in a text pane", [&] { editor.pointer_press = editor_app::PointerPress{}; }},
      {"the pointer's line of a selection", [&] { editor.drag_pointer_y = 12.0f; }},
      {"the character a selection starts on",
       [&] { editor.press_offset = vessmer_text::CharOffset{0}; }},
      {"the sidebar's edge",
       [&] {
         editor.sidebar_resize = std::pair{200.0f, 240.0f};
       }},
      {"a column of the pane", [&] { pane.column_drag = 1; }},
  };
  for (const Drag& drag : drags) {
    for (bool captured : {false, true}) {
      SCOPED_TRACE(std::string(drag.what) + (captured ? ", taken by a widget" : ""));
      drag.start();
      EXPECT_FALSE(captured ? kept_after(message::CapturedPointerEvent{release})
                            : kept_after(message::Event{release}));
      // What the release left of it goes, for the next case.
      wb().split_drag.reset();
      wb().explorer_drag.reset();
      editor.drag.reset();
      editor.drag_selecting = false;
      editor.pointer_press.reset();
      editor.drag_pointer_y.reset();
      editor.press_offset.reset();
      editor.sidebar_resize.reset();
      pane.column_drag = app::kNoColumnDrag;
    }
  }

  // A release that meets the File Manager's tab without its pane, as a restored session has it,
  // makes the pane, which the view must then show.
  wb().file_manager_pane.reset();
  EXPECT_FALSE(kept_after(message::Event{release}));
  EXPECT_TRUE(wb().file_manager_pane);
}

// A move that drags nothing and a row's shade under the pointer leave every part where it
// stood, so the pointer's next press may meet the tree built before; a move that drags
// something, a press, and a move on which the pane carries out a request of its own do not.
TEST_F(FileManagerView, AMoveOrARowShadeKeepsTheLayoutUnlessItDragsOrCarriesOutARequest) {
  const toolkit::Event move{toolkit::MouseEvent{toolkit::mouse::CursorMoved{{340, 222}}}};
  const auto layout_kept_after = [&](WorkbenchMessage m) {
    pump(runner_.run(tollix_app::update(wb(), std::move(m))));
    return tollix_app::layout_kept(wb());
  };
  app::FileManager& fm = *wb().file_manager_pane->embedded();
  const provider::EntryId row = pane::visible_rows(fm.left).back().entry->id;
  EXPECT_TRUE(layout_kept_after(message::Event{move}));
  EXPECT_TRUE(layout_kept_after(message::CapturedPointerEvent{move}));
  EXPECT_TRUE(layout_kept_after(message::FileManager{
      wb().file_manager_pane_id, app::message::RowHovered{app::Side::Left, row}}));
  EXPECT_FALSE(layout_kept_after(message::FileManager{
      wb().file_manager_pane_id, app::message::RowClicked{app::Side::Left, row}}))
      << "a click moves the cursor";
  EXPECT_FALSE(tollix_app::layout_kept(wb())) << "asked once";

  struct Case {
    const char* what;
    std::function<void()> start;
  };
  const Case cases[] = {
      {"a divider dragged",
       [&] {
         wb().split_drag = tollix_app::SplitDrag{0, 10, 10, 200};
       }},
      {"a column of the pane dragged", [&] { fm.column_drag = 1; }},
      {"a tab dragged",
       [&] {
         wb().editor->drag = editor_app::StripDrag{tabs::drag::Tab{0}, {40, 40}};
       }},
      {"a request of the pane's", [&] { fm.host_requests.push_back(app::host_request::Close{}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.start();
    EXPECT_FALSE(layout_kept_after(message::Event{move}));
    wb().split_drag.reset();
    fm.column_drag = app::kNoColumnDrag;
    wb().editor->drag.reset();
  }
  EXPECT_TRUE(layout_kept_after(message::Event{move})) << "nothing dragged again";
}

TEST_F(FileManagerView, TheNewFolderDialogOpensOverThePaneInTheDefaultWindow) {
  // The window's first size, as the real window opens.
  constexpr toolkit::Size kDefault{1024, 768};
  feed(runner_.run(tollix_app::update(
      wb(), WorkbenchMessage{message::Event{
                toolkit::Event{toolkit::WindowEvent{toolkit::window::Resized{kDefault}}}}})));
  pump(runner_.run(
      tollix_app::update(wb(), message::FileManager{wb().file_manager_pane_id,
                                                    app::message::StartNew{app::Side::Left, 1}})));
  ASSERT_TRUE(wb().file_manager_pane->embedded()->mutation_dialog);
  Screen screen(tollix_app::view(wb()), kDefault);
  const auto title = screen.find_text("Create folder");
  const auto create = screen.find_text("Create");
  ASSERT_TRUE(title);
  ASSERT_TRUE(create);
  EXPECT_TRUE(fm_bridge::pane_is_active(wb())) << "the dialog is a layer of the pane's own";
  zqm_ui::testing::save_shot(screen.image(), "file-manager-new-folder.png");
}

// In the window's first size, beside the sidebar, each pane's toolbar is narrower than its
// buttons: every one of them comes wholly into view when the toolbar is scrolled sideways.
TEST_F(FileManagerView, EveryToolbarButtonCanBeReachedInTheDefaultWindow) {
  constexpr toolkit::Size kDefault{1024, 768};
  feed(runner_.run(tollix_app::update(
      wb(), WorkbenchMessage{message::Event{
                toolkit::Event{toolkit::WindowEvent{toolkit::window::Resized{kDefault}}}}})));
  ASSERT_TRUE(wb().sidebar_visible);
  const app::FileManager& fm = *wb().file_manager_pane->embedded();
  Screen screen(tollix_app::view(wb()), kDefault);
  for (const app::Side side : {app::Side::Left, app::Side::Right}) {
    const auto reach = toolbar_reach::reach(screen, side, view::toolbar_buttons(fm, side).size());
    for (const std::string& fault : reach.faults) ADD_FAILURE() << fault;
    EXPECT_TRUE(reach.scrolled) << "the toolbar is wider than its pane here";
    zqm_ui::testing::save_shot(screen.image(), side == app::Side::Left
                                                   ? "file-manager-toolbar-left-scrolled.png"
                                                   : "file-manager-toolbar-right-scrolled.png");
  }
}

// A right-click on a row of the pane opens its menu, whose hints leave out the keys the
// workbench answers first (F5 builds and runs here) and keep the keys that reach the pane;
// without the workbench's word every hint stays, as in the File Manager's own window.
TEST_F(FileManagerView, TheRowMenuNamesOnlyKeysThatReachThePane) {
  app::FileManager& fm = *wb().file_manager_pane->embedded();
  const auto row_menu = [&] {
    Screen screen(tollix_app::view(wb()), kWindow);
    const auto row = screen.find_text("intro-screen.bin");
    EXPECT_TRUE(row);
    if (!row) return;
    // The pane takes the pointer's place from the window's moves: the menu opens there.
    pump(runner_.run(tollix_app::update(wb(), message::Event{toolkit::Event{toolkit::MouseEvent{
                                                  toolkit::mouse::CursorMoved{row->center()}}}})));
    screen.click(row->center(), toolkit::MouseButton::Right);
    pump(screen.messages());
    EXPECT_TRUE(drive_until([&] {
      return fm.context_menu &&
             !std::holds_alternative<run::probe::Pending>(fm.context_menu->run_state);
    }));
  };
  const auto hint_of = [&](std::string_view label) -> std::optional<std::string> {
    for (const auto& entry : fm.context_menu->items)
      if (const auto* item = entry.item(); item && item->label == label) return item->hint;
    ADD_FAILURE() << "no item " << label;
    return std::nullopt;
  };
  const struct {
    const char* label;
    const char* stored;
    const char* shown;
  } keyed[] = {
      {"Rename\u2026", "F2", "F2"},
      {"Move to Trash", "Delete", "Delete"},
      {"Copy to the Other Pane", "F5", "F5"},
      {"Move to the Other Pane", "F6", "F6"},
  };

  row_menu();
  ASSERT_TRUE(fm.context_menu);
  EXPECT_EQ(fm.context_menu->row.kind, provider::EntryKind::File);
  // Trash or not depends on where the test runs; the menu's label follows the capability.
  fm.left.location.capabilities.insert(provider::LocationCapability::Trash);
  fm.context_menu->items = run::row_menu_items(fm, fm.context_menu->side, fm.context_menu->row,
                                               fm.context_menu->run_state);
  for (const auto& k : keyed) {
    const bool reaches = !fm_bridge::workbench_takes(k.stored);
    EXPECT_EQ(hint_of(k.label), reaches ? std::optional<std::string>(k.shown) : std::nullopt)
        << k.label;
  }
  EXPECT_FALSE(hint_of("Copy to the Other Pane")) << "F5 is the workbench's Build and Run";
  EXPECT_EQ(hint_of("Move to the Other Pane"), "F6");
  // A disk image runs with Ctrl+R, which reaches the pane.
  provider::ProviderEntry image = fm.context_menu->row;
  image.kind = provider::EntryKind::DiskImage;
  const auto image_menu = run::row_menu_items(fm, app::Side::Left, image, run::probe::Known{});
  ASSERT_GT(image_menu.size(), 1u);
  ASSERT_TRUE(image_menu[1].item());
  EXPECT_FALSE(fm_bridge::workbench_takes("\u2318R"));
  EXPECT_EQ(image_menu[1].item()->hint, "Ctrl+R");
  {
    Screen screen(tollix_app::view(wb()), kWindow);
    EXPECT_TRUE(screen.find_text("Copy to the Other Pane"));
    EXPECT_TRUE(screen.find_text("F6"));
    EXPECT_FALSE(screen.find_text("F5"));
    zqm_ui::testing::save_shot(screen.image(), "file-manager-row-menu.png");
  }

  // The same pane without the workbench's word: every hint.
  fm.host_takes_key = nullptr;
  fm.context_menu->items = run::row_menu_items(fm, fm.context_menu->side, fm.context_menu->row,
                                               fm.context_menu->run_state);
  for (const auto& k : keyed) EXPECT_EQ(hint_of(k.label), k.shown) << k.label;
}

// The pane's keyboard help still lists every key; a row whose key the workbench takes says so.
TEST_F(FileManagerView, TheKeyboardHelpSaysWhichKeysAreTheWorkbenchs) {
  pump(runner_.run(tollix_app::update(
      wb(), message::FileManager{wb().file_manager_pane_id, app::message::ShowDialog{0}})));
  Screen screen(tollix_app::view(wb()), kWindow);
  ASSERT_TRUE(screen.find_text("Keyboard and Mouse"));
  for (const char* row : {
           "Copy to the other pane \u2014 F5 is the workbench's here",
           "Close the file manager (confirm if transfers are unfinished) \u2014 Ctrl+Q is the "
           "workbench's here",
           "Text size larger / smaller / default \u2014 Ctrl+0 is the workbench's here",
           "Move to the other pane",
           "Rename",
           "Run the file or disk image under the cursor",
       })
    EXPECT_TRUE(screen.find_text(row)) << row;
  zqm_ui::testing::save_shot(screen.image(), "file-manager-keyboard-help.png");
  auto to_end = toolkit::operation::scroll_to("fm-keyboard-help-scroll", {0, 2000});
  screen.ui().operate(*to_end);
  zqm_ui::testing::save_shot(screen.image(), "file-manager-keyboard-help-end.png");
}

// The pane's own layers are modal: the keys go to the layer, the window's quit key among them,
// the pointer's wheel and presses over the layer stop at it, and the window's dialogs lie over
// it.
class PaneLayer : public FileManagerView {
 protected:
  void key(toolkit::Key k, toolkit::Modifiers modifiers = {}) {
    toolkit::KeyPressed pressed;
    pressed.key = k;
    pressed.modified_key = k;
    pressed.modifiers = modifiers;
    pump(runner_.run(tollix_app::update(
        wb(), message::Event{toolkit::Event{toolkit::KeyboardEvent{std::move(pressed)}}})));
  }
  void pane_says(app::FileManagerMessage m) {
    pump(runner_.run(
        tollix_app::update(wb(), message::FileManager{wb().file_manager_pane_id, std::move(m)})));
  }
  const app::FileManager& fm() { return *wb().file_manager_pane->embedded(); }

  struct Layer {
    const char* what;
    std::function<void(PaneLayer&)> open;
  };
  static std::vector<Layer> layers() {
    constexpr toolkit::Modifiers ctrl{.control = true};
    return {
        {"the Go-to picker", [](PaneLayer& t) { t.key(toolkit::Key::character("b"), ctrl); }},
        {"the New folder dialog",
         [](PaneLayer& t) {
           t.pane_says(app::message::StartNew{app::Side::Left, 1});
         }},
        {"the Connections dialog", [](PaneLayer& t) { t.pane_says(app::message::ShowDialog{2}); }},
    };
  }
};

TEST_F(PaneLayer, TheQuitKeyEndsTheWorkbenchOnlyOnceThePanesLayerIsClosed) {
  constexpr toolkit::Modifiers ctrl{.control = true};
  for (const Layer& layer : layers()) {
    SetUp();
    layer.open(*this);
    ASSERT_TRUE(fm_bridge::pane_is_active(wb())) << layer.what;
    key(toolkit::Key::named(toolkit::NamedKey::ArrowDown));
    key(toolkit::Key::character("q"), ctrl);
    EXPECT_TRUE(fm_bridge::pane_is_active(wb())) << layer.what;
    EXPECT_FALSE(runner_.exited) << layer.what << ": the layer took Ctrl+Q";
    key(toolkit::Key::named(toolkit::NamedKey::Escape));
    EXPECT_FALSE(fm_bridge::pane_is_active(wb())) << layer.what << ": Escape closed it";
    key(toolkit::Key::character("q"), ctrl);
    EXPECT_TRUE(runner_.exited) << layer.what << ": Ctrl+Q ended the workbench";
    TearDown();
    runner_.exited = false;
  }
}

TEST_F(PaneLayer, TheWindowsDialogsLieOverALayerOfThePanesOwn) {
  pane_says(app::message::StartNew{app::Side::Left, 1});
  ASSERT_TRUE(fm_bridge::pane_is_active(wb()));
  wb().about_open = true;
  Screen screen(tollix_app::view(wb()), kWindow);
  const auto pane_dialog = tollix_test::drawn_text(screen, "Create folder");
  const auto about = tollix_test::drawn_text(screen, "The integrated IDE for retro development.");
  ASSERT_TRUE(pane_dialog && about);
  EXPECT_LT(pane_dialog->order, about->order);
}

TEST_F(PaneLayer, TheGoToPickerTakesTheKeysTheWindowLeaves) {
  constexpr toolkit::Modifiers ctrl{.control = true};
  key(toolkit::Key::character("b"), ctrl);
  ASSERT_TRUE(fm().picker_filter) << "Ctrl+B in the focused tab opens the picker";
  key(toolkit::Key::named(toolkit::NamedKey::Escape));
  EXPECT_FALSE(fm().picker_filter) << "the picker took the Escape";
  EXPECT_FALSE(runner_.exited);
}

TEST_F(PaneLayer, TheWheelAndPressesOverALayerStopAtItsBackdrop) {
  const struct {
    const char* what;
    toolkit::Point at;
  } points[] = {
      {"the right pane's row of the project folder, beside the card", {1000, 197}},
      {"the sidebar", {40, 400}},
  };
  {
    // Without a layer the press is the row's.
    Screen screen(tollix_app::view(wb()), kWindow);
    screen.click(points[0].at);
    const auto sent = screen.messages();
    ASSERT_TRUE(std::ranges::any_of(sent, [](const WorkbenchMessage& m) {
      const auto* pane = std::get_if<message::FileManager>(&m);
      return pane && std::holds_alternative<app::message::RowClicked>(pane->message);
    }));
  }
  const std::vector<Layer> all = layers();
  for (std::size_t i = 0; i < all.size(); ++i) {
    SetUp();
    all[i].open(*this);
    ASSERT_TRUE(fm_bridge::pane_is_active(wb())) << all[i].what;
    for (const auto& point : points) {
      Screen screen(tollix_app::view(wb()), kWindow);
      screen.move_to(point.at);
      static_cast<void>(screen.messages());
      // Taken, so the window's listener sees them as taken, and answered with nothing: no
      // scroll of a pane, no row pressed, no sidebar row.
      EXPECT_EQ(screen.wheel({toolkit::ScrollDelta::Unit::Lines, 0, -3}),
                toolkit::EventStatus::Captured)
          << all[i].what << " over " << point.what;
      for (toolkit::MouseButton button : {toolkit::MouseButton::Left, toolkit::MouseButton::Right,
                                          toolkit::MouseButton::Middle}) {
        EXPECT_EQ(screen.press(button), toolkit::EventStatus::Captured)
            << all[i].what << " over " << point.what;
        screen.release(button);
      }
      const auto sent = screen.messages();
      EXPECT_TRUE(sent.empty()) << all[i].what << " over " << point.what << ": message "
                                << (sent.empty() ? 0 : sent.front().index());
      if (point.at.x == points[0].at.x)
        zqm_ui::testing::save_shot(screen.image(),
                                   "file-manager-layer-" + std::to_string(i) + ".png");
    }
    TearDown();
  }
}

// A long listing scrolled to its end and a toolbar scrolled sideways keep their places while the
// row menu opens on the last row and closes, and while the Rename dialog opens and closes: the
// row acted on stays in view throughout, in the window's first size.
TEST_F(PaneLayer, TheListingsAndTheToolbarKeepTheirPlacesAcrossTheRowMenuAndADialog) {
  using screen_tasks::bounds_of;
  using screen_tasks::offset_of;
  constexpr toolkit::Size kDefault{1024, 768};
  constexpr toolkit::Modifiers none{};
  feed(runner_.run(tollix_app::update(
      wb(), WorkbenchMessage{message::Event{
                toolkit::Event{toolkit::WindowEvent{toolkit::window::Resized{kDefault}}}}})));
  for (int i = 0; i < 41; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "row-%02d.txt", i);
    std::ofstream(folder_ / name) << "x";
  }
  for (const app::Side side : {app::Side::Left, app::Side::Right}) {
    pane_says(app::message::GoParent{side});
    pane_says(app::message::GoBack{side});
  }
  for (int i = 0; i < 12; ++i)
    app::push_notice(*wb().file_manager_pane->embedded(), "notice " + std::to_string(i), 0);
  const std::string left = "fm-pane-tree-scroll-left", right = "fm-pane-tree-scroll-right";
  const std::string toolbar = view::toolbar_scroll_id(app::Side::Left);
  const std::string notices(app::kNoticesScrollId);
  Screen screen(tollix_app::view(wb()), kDefault);
  screen.ui().operate(*toolkit::operation::scroll_by(left, {0, 100000}));
  screen.ui().operate(*toolkit::operation::scroll_by(right, {0, 100000}));
  screen.ui().operate(*toolkit::operation::scroll_by(toolbar, {100000, 0}));
  screen.ui().operate(*toolkit::operation::scroll_by(notices, {0, 100000}));
  const toolkit::Vector places[] = {offset_of(screen, left), offset_of(screen, right),
                                    offset_of(screen, toolbar), offset_of(screen, notices)};
  ASSERT_GT(places[0].y, 0) << "the listing is longer than its pane";
  ASSERT_GT(places[2].x, 0) << "the toolbar is wider than its pane";
  ASSERT_GT(places[3].y, 0) << "the notices are more than their list shows";
  // Where the last row shows: wholly inside the left listing.
  const auto last_row_in_view = [&] {
    const auto area = bounds_of(screen, left, true);
    for (const auto& v : screen.visit())
      if (v.text && *v.text == "row-40.txt" && area)
        return v.visible.height >= v.bounds.height - 0.5f && v.bounds.y >= area->y &&
               v.bounds.bottom() <= area->bottom() + 0.5f;
    return false;
  };
  const auto kept = [&](const char* when) {
    screen.rebuild(tollix_app::view(wb()));
    EXPECT_EQ(offset_of(screen, left), places[0]) << when;
    EXPECT_EQ(offset_of(screen, right), places[1]) << when;
    EXPECT_EQ(offset_of(screen, toolbar), places[2]) << when;
    EXPECT_EQ(offset_of(screen, notices), places[3]) << when;
    EXPECT_TRUE(last_row_in_view()) << when;
  };
  ASSERT_TRUE(last_row_in_view());

  // Each of the workbench's menus, opened and closed again.
  for (std::size_t menu = 0; menu < 8; ++menu) {
    pump(runner_.run(tollix_app::update(wb(), message::MenuTitlePressed{menu})));
    if (!std::holds_alternative<menu::Open>(wb().menu_bar)) break;
    kept(("with menu " + std::to_string(menu) + " open").c_str());
    if (menu == 2) zqm_ui::testing::save_shot(screen.image(), "file-manager-menu-open.png");
    pump(runner_.run(tollix_app::update(wb(), message::MenuTitlePressed{std::nullopt})));
    kept(("after menu " + std::to_string(menu)).c_str());
  }

  const auto row = screen.find_text("row-40.txt");
  pump(runner_.run(tollix_app::update(
      wb(), message::Event{toolkit::Event{
                toolkit::MouseEvent{toolkit::mouse::CursorMoved{row->center()}}}})));
  screen.click(row->center(), toolkit::MouseButton::Right);
  pump(screen.messages());
  ASSERT_TRUE(fm().context_menu);
  EXPECT_EQ(fm().context_menu->row.name, "row-40.txt");
  kept("with the row menu open");
  zqm_ui::testing::save_shot(screen.image(), "file-manager-row-menu-on-the-last-row.png");
  key(toolkit::Key::named(toolkit::NamedKey::Escape), none);
  ASSERT_FALSE(fm().context_menu);
  kept("after Escape");

  pane_says(app::message::StartRename{app::Side::Left});
  ASSERT_TRUE(fm().mutation_dialog);
  kept("with the Rename dialog open");
  zqm_ui::testing::save_shot(screen.image(), "file-manager-rename-over-the-last-row.png");
  key(toolkit::Key::named(toolkit::NamedKey::Escape), none);
  ASSERT_FALSE(fm().mutation_dialog);
  kept("after the dialog closed");
  zqm_ui::testing::save_shot(screen.image(), "file-manager-after-the-dialog.png");
}

}  // namespace file_manager_view_test
