// The menu bar rebuilt from the state: the bars of each mode, the project block's 19 entries
// and their rules, the hints, the Build menu's rules, what an open menu holds back, and the
// File Manager's menus while its tab is in front.
#include "tollix/src/app/menus.hpp"

#include "tollix/src/app/layers.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/update.hpp"

#include <fstream>

#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-file-manager/src/app/state.hpp"

namespace menus_test {

using menus::Menu;
using menus::MenuEntry;
using tollix_app::WorkbenchMessage;
using Item = menu::MenuItem<WorkbenchMessage>;
namespace message = tollix_app::message;

std::vector<std::string> titles(const std::vector<Menu>& bar) {
  std::vector<std::string> out;
  for (const auto& m : bar) out.emplace_back(m.title);
  return out;
}

// "label" for an item, "-" for a separator, "!" before a disabled item, "[hint]" after one.
std::vector<std::string> spelled(const std::vector<MenuEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) {
    const auto* i = std::get_if<Item>(&e);
    // Whatever is not an item is spelled as a separator, so another kind of entry would show as
    // "-" too.
    if (i == nullptr) {
      out.emplace_back("-");
      continue;
    }
    // A disabled Rename with the hint F2 becomes "!Rename… [F2]", so a single string comparison
    // covers the label, the enabled state and the hint.
    std::string s = (i->enabled ? "" : "!") + std::string(i->label);
    if (i->hint) s += " [" + *i->hint + "]";
    out.push_back(s);
  }
  return out;
}

// Returns the first item in bar order whose label matches exactly, which matters when two menus
// use the same label. The result refers into the bar passed in: with a temporary bar it may be
// used only within the same full expression.
const Item& find(const std::vector<Menu>& bar, std::string_view label) {
  for (const auto& m : bar) {
    for (const auto& e : m.entries) {
      if (const auto* i = std::get_if<Item>(&e); i && i->label == label) return *i;
    }
  }
  ADD_FAILURE() << "no item " << label;
  // A recorded failure does not stop the test, so a reference to something that outlives the call
  // is still needed.
  static const Item none{};
  return none;
}

class Menus : public tollix_test::WorkbenchTest {
 protected:
  // Sets the project in memory only and replaces an open one. With two targets they are named t0
  // and t1, and t0 is both the default and the active one.
  void open_project(std::size_t targets) {
    project::ProjectManifest manifest;
    manifest.name = "game";
    for (std::size_t i = 0; i < targets; ++i) {
      project::Target t;
      t.name = "t" + std::to_string(i);
      t.machine = "c64";
      // The C64 machine and the MEGA65 run target together let one project enable both Create
      // Distribution Image and Put Assets on MEGA65.
      t.run_target = "mega65-etherload";
      manifest.targets.push_back(t);
    }
    manifest.default_target = "t0";
    wb().project = project::OpenProject{home_, manifest};
    wb().active_target = "t0";
  }
};

TEST_F(Menus, WithoutAProjectOneFileMenuHoldsTheProjectBlockAndQuit) {
  // The bar is not open here. The indices below follow the order of the titles: 1 is Build, 2 is
  // Machine and 4 is Help.
  const auto bar = menus::menu_bar_model(wb());
  EXPECT_EQ(titles(bar), (std::vector<std::string>{"File", "Build", "Machine", "Window", "Help"}));
  EXPECT_EQ(spelled(bar[0].entries), (std::vector<std::string>{"New Project\u2026 [Ctrl+Shift+N]",
                                                               "Open Project\u2026 [Ctrl+Shift+O]",
                                                               "!Open Recent Project\u2026",
                                                               "!Close Project",
                                                               "!Switch Target [Ctrl+Shift+T]",
                                                               "Set Up Machines\u2026",
                                                               "Set Up Commodore 64\u2026",
                                                               "Set Up MEGA65\u2026",
                                                               "Set Up Amiga\u2026",
                                                               "Settings\u2026 [Ctrl+,]",
                                                               "-",
                                                               "!New File\u2026",
                                                               "!New Folder\u2026",
                                                               "!Rename\u2026 [F2]",
                                                               "!Delete\u2026 [Del]",
                                                               "!Refresh Explorer",
                                                               "-",
                                                               "!Add Folder to Explorer\u2026",
                                                               "!Remove Folder from Explorer",
                                                               "-",
                                                               "Quit [Ctrl+Q]"}));
  EXPECT_EQ(
      spelled(bar[1].entries),
      (std::vector<std::string>{"!Build [Ctrl+Shift+B]", "!Run [Ctrl+F5]", "!Build and Run [F5]",
                                "!Create Distribution Image", "!Use Active File as Entry",
                                "!Put Assets on MEGA65", "!Next Diagnostic [F8]"}));
  EXPECT_EQ(spelled(bar[4].entries),
            (std::vector<std::string>{"Keyboard Shortcuts\u2026 [Ctrl+Shift+H]", "-",
                                      "Report a Problem\u2026", "About Tollix"}));
  // Only the enabled state is checked for the Machine menu, so its labels may change without
  // touching this test.
  for (const auto& e : bar[2].entries) {
    if (const auto* i = std::get_if<Item>(&e)) {
      EXPECT_FALSE(i->enabled) << i->label;
    }
  }
  EXPECT_FALSE(find(bar, "File Manager").enabled);
  EXPECT_FALSE(find(bar, "Source Control").enabled);
  EXPECT_FALSE(find(bar, "Search in Files\u2026").enabled);
}

// The two functions must agree on order and prefixes, because an index found among the titles is
// used to open a menu of the model.
TEST_F(Menus, TheClosedBarsTitlesAreTheWholeModelsWithoutEntries) {
  for (const bool with_project : {false, true}) {
    // The second pass adds the project to the same workbench, so both the bar without a project
    // and the editor's bar are compared.
    if (with_project) open_project(1);
    const auto model = menus::menu_bar_model(wb());
    const auto bar = menus::menu_bar_titles(wb());
    EXPECT_EQ(titles(bar), titles(model)) << with_project;
    // Bounded by both sizes, since a mismatch of the titles above is recorded without ending the
    // test.
    for (std::size_t i = 0; i < bar.size() && i < model.size(); ++i) {
      EXPECT_EQ(bar[i].prefix, model[i].prefix) << bar[i].title;
      EXPECT_TRUE(bar[i].entries.empty()) << bar[i].title;
    }
  }
}

// The box matters while a menu is open: blocks_message lets a MenuItem message through but holds
// back a bare one such as Build, so an unboxed choice would be held back by its own open menu.
TEST_F(Menus, EveryItemSendsItsMessageBoxed) {
  for (const auto& m : menus::menu_bar_model(wb())) {
    for (const auto& e : m.entries) {
      if (const auto* i = std::get_if<Item>(&e)) {
        const auto* boxed = std::get_if<message::MenuItem>(&i->message);
        ASSERT_NE(boxed, nullptr) << i->label;
        EXPECT_NE(boxed->message, nullptr);
      }
    }
  }
  // Kept in a variable because quit points into one of its items. A temporary bar would be gone
  // before the next line reads it.
  const auto bar = menus::menu_bar_model(wb());
  const auto* quit = std::get_if<message::MenuItem>(&find(bar, "Quit").message);
  EXPECT_TRUE(std::holds_alternative<message::Quit>(*quit->message));
}

TEST_F(Menus, EditorModeTakesTheEditorsMenusWithTheProjectBlockAfterItsFirstSeparator) {
  open_project(1);
  const auto bar = menus::menu_bar_model(wb());
  EXPECT_EQ(titles(bar), (std::vector<std::string>{"File", "Edit", "Selection", "Find", "View",
                                                   "Tabs", "Build", "Machine", "Window", "Help"}));
  const auto file = spelled(bar[0].entries);
  const auto reload = std::ranges::find_if(
      file, [](const auto& s) { return s.find("Reload from Disk") != std::string::npos; });
  ASSERT_NE(reload, file.end());
  // Offsets from Reload from Disk: +1 is the editor's first separator, +2 to +20 are the project
  // block's 19 entries with its two inner separators counted, +21 is the separator that closes it
  // and +22 is the editor's Save. Adding an entry to the block moves the last two.
  EXPECT_EQ(*(reload + 1), "-");
  EXPECT_NE((reload + 2)->find("New Project\u2026"), std::string::npos) << *(reload + 2);
  EXPECT_EQ(*(reload + 21), "-");
  EXPECT_NE((reload + 22)->find("Save ["), std::string::npos) << *(reload + 22);
  int settings = 0;
  // Goes through every menu, not just File, so an entry of the editor's that duplicates the
  // project's Settings would raise the count to 2 wherever it stood.
  for (const auto& m : bar) {
    for (const auto& s : spelled(m.entries)) {
      EXPECT_EQ(s.find("New Window"), std::string::npos);
      if (s.find("Settings\u2026") != std::string::npos) ++settings;
    }
  }
  EXPECT_EQ(settings, 1) << "the project's Settings… is the only one";
  EXPECT_FALSE(find(bar, "Switch Target").enabled) << "one target";
  EXPECT_TRUE(find(bar, "Close Project").enabled);
  EXPECT_TRUE(find(bar, "Put Assets on MEGA65").enabled);
  EXPECT_TRUE(find(bar, "Create Distribution Image").enabled) << "a C64 target's default image";
  // Replaces the one-target project. Switch Target needs a second target to switch to.
  open_project(2);
  EXPECT_TRUE(find(menus::menu_bar_model(wb()), "Switch Target").enabled);
}

TEST_F(Menus, BuildRulesFollowTheLastBuild) {
  open_project(1);
  wb().build.status = build::BuildStatus::Succeeded;
  // A successful status alone is not enough; Run also needs something the build produced.
  EXPECT_FALSE(find(menus::menu_bar_model(wb()), "Run").enabled) << "no artifact";
  wb().build.artifacts = {{"build/main.prg", "c64-prg"}};
  EXPECT_TRUE(find(menus::menu_bar_model(wb()), "Run").enabled);
  // The artifact from before is still listed, so what changes from here on comes from the running
  // status alone. Build stays enabled during a build, while Build and Run and the distribution
  // image do not.
  wb().build.status = build::BuildStatus::Running;
  const auto bar = menus::menu_bar_model(wb());
  EXPECT_TRUE(find(bar, "Build").enabled);
  EXPECT_FALSE(find(bar, "Build and Run").enabled);
  EXPECT_FALSE(find(bar, "Create Distribution Image").enabled);
  // A diagnostic without a file gives no place to go to. With only "a" in the list the entry is
  // disabled, and adding "b", which names a file, enables it.
  wb().build.diagnostics = {{.file = std::nullopt, .message = "a"}};
  EXPECT_FALSE(find(menus::menu_bar_model(wb()), "Next Diagnostic").enabled);
  wb().build.diagnostics.push_back({.file = home_ / "main.asm", .message = "b"});
  EXPECT_TRUE(find(menus::menu_bar_model(wb()), "Next Diagnostic").enabled);
}

// The label turns from Show to Hide with the panel's state, but the shortcut is the same both
// ways, so the hint must not be lost with the change of label.
TEST_F(Menus, ToggledLabelsKeepTheirShowHint) {
  wb().sidebar_visible = true;
  wb().output_visible = true;
  const auto bar = menus::menu_bar_model(wb());
  EXPECT_EQ(find(bar, "Hide Files").hint, "Ctrl+Shift+E");
  EXPECT_EQ(find(bar, "Hide Bottom Panel").hint, "Ctrl+J");
}

TEST_F(Menus, TheDiskIsReadOnlyWhileAMenuIsOpen) {
  const auto other = home_ / "other";
  std::filesystem::create_directories(other);
  std::ofstream(other / "vessmer-project.json") << "{}";
  // An empty JSON object is enough here: the folder counts as a recent project that can be opened.
  wb().recent_projects = {other};
  EXPECT_FALSE(find(menus::menu_bar_model(wb()), "Open Recent Project\u2026").enabled)
      << "a closed bar shows titles only";
  wb().menu_bar = menu::Open{0, std::nullopt};
  EXPECT_TRUE(find(menus::menu_bar_model(wb()), "Open Recent Project\u2026").enabled);
  // This folder was never created. The menu is still open, so it is the look at the disk that
  // disables the entry now.
  wb().recent_projects = {home_ / "gone"};
  EXPECT_FALSE(find(menus::menu_bar_model(wb()), "Open Recent Project\u2026").enabled);
}

TEST_F(Menus, AnOpenMenuHoldsBackAllButInputMenuMessagesAndTheTick) {
  const toolkit::Event press{toolkit::MouseEvent{toolkit::mouse::ButtonPressed{}}};
  struct Case {
    WorkbenchMessage message;
    bool blocked;
  };
  // The same press appears twice with opposite results: as a plain Event it passes, so the bar can
  // act on it, while as a CapturedPointerEvent it is held back from what lies under the menu.
  const std::vector<Case> cases = {
      {message::Event{press}, false},
      {message::Tick{}, false},
      {message::MenuItem{std::make_shared<const WorkbenchMessage>(message::Noop{})}, false},
      {message::MenuTitlePressed{0}, false},
      {message::MenuTitleHovered{1}, false},
      {message::MenuItemHovered{2}, false},
      {message::Editor{editor_app::message::PanePointerLeft{}}, true},
      {message::CapturedPointerEvent{press}, true},
      {message::Build{}, true},
      {message::ProjectFolderPicked{}, true},
  };
  for (const auto& c : cases) {
    // The state is set anew for each message and each half of the check because blocks_message can
    // itself change the bar, as the last lines of this test show.
    wb().menu_bar = menu::Open{0, std::nullopt};
    EXPECT_EQ(menus::blocks_message(wb(), c.message), c.blocked) << c.message.index();
    wb().menu_bar = menu::Closed{};
    EXPECT_FALSE(menus::blocks_message(wb(), c.message)) << c.message.index();
  }
  // A press closes a bar armed from the keyboard, then goes through.
  wb().menu_bar = menu::TitleFocused{0};
  // This call has a side effect: besides answering, it closes the armed bar. The next line checks
  // that, so the two must stay in this order.
  EXPECT_FALSE(menus::blocks_message(wb(), message::CapturedPointerEvent{press}));
  EXPECT_TRUE(std::holds_alternative<menu::Closed>(wb().menu_bar));
}

// Every enabled entry of the bar, sent as the bar sends it from a fresh workbench in the state
// it was offered in: a layer it opens takes the keys, and its close message (what Escape
// sends) closes it again, so no entry leaves the window behind a layer it cannot leave.
TEST_F(Menus, EveryLayerAnEnabledEntryOpensClosesAgain) {
  const auto other = home_ / "other";
  std::filesystem::create_directories(other);
  std::ofstream(other / "vessmer-project.json") << "{}";
  struct State {
    const char* name;
    std::size_t targets;  // 0: no project
  };
  for (const State state : {State{"no project", 0}, State{"a project of two targets", 2}}) {
    const auto fresh = [&] {
      // Destroys the earlier workbench and builds a new one, so references into the old one end
      // here. The items offered are kept as copies for that reason.
      wb_.emplace(tollix_app::new_editor(), app::start_file_services());
      wb().theme = wb().editor->theme;
      wb().recent_projects = {other};
      if (state.targets > 0) open_project(state.targets);
      wb().menu_bar = menu::Open{0, std::nullopt};  // the entries that read the disk count
    };
    fresh();
    std::vector<Item> offered;
    for (const auto& m : menus::menu_bar_model(wb())) {
      for (const auto& e : m.entries)
        if (const auto* i = std::get_if<Item>(&e)) offered.push_back(*i);
    }
    for (const Item& item : offered) {
      SCOPED_TRACE(std::string(state.name) + ": " + std::string(item.label));
      // A new workbench for each item, so a layer or a change left by one entry cannot hide or
      // cause the result of the next.
      fresh();
      if (!item.enabled) continue;
      // The returned work is dropped and not run, so this covers the layers that update opens
      // directly and not those that would follow from finished work.
      static_cast<void>(tollix_app::update(wb(), item.message));
      const auto open = layers::frontmost(wb());
      if (!open) continue;
      static_cast<void>(tollix_app::update(wb(), layers::close_message(*open)));
      // Compared with the layer that was opened and not with an empty result, so another layer may
      // come to the front once this one has closed.
      EXPECT_NE(layers::frontmost(wb()), open) << "layer " << static_cast<int>(*open);
    }
  }
}

// With the File Manager's tab in front the bar shows the pane's menus, its choices sent to the
// pane and checked there, the project's entries opening its File menu and its Help before the
// workbench's own menus.
TEST_F(Menus, TheFileManagerTabShowsThePanesMenus) {
  open_project(1);
  // The work the message starts has to be run and its results fed back before the pane's menus and
  // folder are read.
  feed(runner_.run(tollix_app::update(wb(), message::OpenFileManager{})));
  ASSERT_TRUE(wb().file_manager_pane);
  // Refers into the pane held by the workbench, so it is good only while that pane exists.
  app::FileManager& fm = *wb().file_manager_pane->embedded();
  wb().menu_bar = menu::Open{0, std::nullopt};
  const auto bar = menus::menu_bar_model(wb());
  EXPECT_EQ(titles(bar), (std::vector<std::string>{"File", "Edit", "Go", "View", "Help", "Build",
                                                   "Machine", "Window"}));
  // The short form of the bar has to follow the pane's order as well, with Help in fifth place,
  // ahead of Build.
  EXPECT_EQ(titles(menus::menu_bar_titles(wb())), titles(bar));
  const auto file = spelled(bar[0].entries);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file[0], "New Project\u2026 [Ctrl+Shift+N]");
  // The project's entries end with the Explorer's folders and a separator; the pane's follow.
  const auto pane_first = std::ranges::find(file, "New File\u2026 [F4]");
  // The search was for the label with its F4 hint. The project's own New File has no hint, so this
  // can only match the pane's entry.
  ASSERT_NE(pane_first, file.end());
  ASSERT_NE(pane_first, file.begin());
  EXPECT_EQ(*(pane_first - 1), "-");
  // The search ends at the pane's first entry, so getting that position back means the label was
  // not found. Refresh Explorer therefore has to stand in the project's part.
  EXPECT_TRUE(std::ranges::find(file.begin(), pane_first, "Refresh Explorer") != pane_first);
  // The Explorer's file operations are left out: these are the pane's.
  const auto labelled = [&](std::string_view label) {
    // Counts by label alone, whatever the hint or enabled state. If the project's New File were
    // kept beside the pane's, the count would be 2.
    return std::ranges::count_if(bar[0].entries, [&](const MenuEntry& e) {
      const auto* i = std::get_if<Item>(&e);
      return i != nullptr && i->label == label;
    });
  };
  for (std::string_view label :
       {"New File\u2026", "New Folder\u2026", "Rename\u2026", "Refresh Explorer"})
    EXPECT_EQ(labelled(label), 1) << label;
  // The pane's Quit stays where it stood, last, and quits the workbench.
  EXPECT_EQ(file.back(), "Quit [Ctrl+Q]");
  // Without the File Manager the project block is followed by a Quit of its own. Here only the
  // pane's may remain.
  EXPECT_EQ(std::ranges::count(file, "Quit [Ctrl+Q]"), 1);
  const auto* quit = std::get_if<message::MenuItem>(&find(bar, "Quit").message);
  ASSERT_NE(quit, nullptr);
  EXPECT_TRUE(std::holds_alternative<message::Quit>(*quit->message));
  // Next Theme and Hide Menu Bar do nothing in a pane; Ctrl+0 switches the editor's tabs.
  EXPECT_EQ(spelled(bar[3].entries),
            (std::vector<std::string>{"Swap Sides", "Show Hidden Files", "Hide Notices & Transfers",
                                      "-", "Larger Text [Ctrl++]", "Smaller Text [Ctrl+\u2212]",
                                      "!Default Text Size"}));
  // F5 builds and runs, Ctrl+Shift+H and Ctrl+, open the workbench's own.
  EXPECT_FALSE(find(bar, "Copy to the Other Pane").hint);
  // F6 keeps its hint, unlike the copy entry's key, which the workbench uses for Build and Run.
  EXPECT_EQ(find(bar, "Move to the Other Pane").hint, "F6");
  // The label Run occurs twice, and File comes before Build, so this finds the pane's entry. The
  // Build menu's Run would show Ctrl+F5.
  EXPECT_EQ(find(bar, "Run").hint, "Ctrl+R");
  EXPECT_EQ(find(bar, "Back").hint, "Alt+\u2190");
  EXPECT_FALSE(find(bar, "Go to Bookmark or Recent\u2026").hint);
  // The pane's Keyboard Shortcuts carries no hint, since that key opens the workbench's entry
  // further down, which does show it.
  EXPECT_EQ(spelled(bar[4].entries),
            (std::vector<std::string>{"Keyboard Shortcuts", "File Manager Preferences\u2026", "-",
                                      "Third-Party Licences", "About Vessmer File Manager", "-",
                                      "Keyboard Shortcuts\u2026 [Ctrl+Shift+H]", "-",
                                      "Report a Problem\u2026", "About Tollix"}));

  // Chosen, an item goes to the pane: the panel hides, the folder is bookmarked.
  ASSERT_FALSE(fm.notices_hidden);
  // The messages come from the bar built earlier; each is sent through update and its work is run
  // before the pane's state is read.
  feed(runner_.run(tollix_app::update(wb(), find(bar, "Hide Notices & Transfers").message)));
  EXPECT_TRUE(fm.notices_hidden);
  feed(runner_.run(tollix_app::update(wb(), find(bar, "Bookmark This Folder").message)));
  // Stops the test if there is no bookmark, because the next line reads the first one.
  ASSERT_EQ(fm.config.bookmarks.size(), 1u);
  EXPECT_EQ(fm.config.bookmarks[0].path, fm.left.location.id.opaque);
  // Needs a newly built bar, as the label follows the pane's state. The lookup is the real check:
  // find records a failure when no item has this label.
  EXPECT_EQ(find(menus::menu_bar_model(wb()), "Remove Bookmark").label, "Remove Bookmark");

  // Another tab in front: the editor's menus again.
  editor_app::open_file_at(*wb().editor, home_ / "a.s");
  EXPECT_EQ(titles(menus::menu_bar_model(wb()))[1], "Edit");
  // The third title decides it. Edit is second in both bars, but the File Manager has Go here
  // where the editor has Selection.
  EXPECT_EQ(titles(menus::menu_bar_model(wb()))[2], "Selection");
}

// Escape on an open drop-down leaves the bar armed with no drop-down: the messages of what the
// pointer touches (they come before the press itself) and the work that finishes meanwhile
// reach the workbench, and the press then lets the bar go.
TEST_F(Menus, AnArmedBarHoldsNothingBack) {
  // These three are held back while a drop-down is open, so the difference lies in the bar's state
  // and not in the messages.
  const std::vector<WorkbenchMessage> passing = {
      message::Editor{editor_app::message::PanePointerLeft{}},
      message::Build{},
      message::ProjectFolderPicked{},
  };
  for (const auto& m : passing) {
    wb().menu_bar = menu::TitleFocused{2};
    EXPECT_FALSE(menus::blocks_message(wb(), m)) << m.index();
    // Asking must leave the bar armed on the same title, index 2 included. A press is the
    // exception, since it closes the bar.
    EXPECT_EQ(wb().menu_bar, menu::MenuState{menu::TitleFocused{2}}) << "only a press lets go";
  }
}

}  // namespace menus_test
