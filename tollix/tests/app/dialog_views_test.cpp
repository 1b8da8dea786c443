// The New Project, Open Recent Project, Keyboard Shortcuts and About dialogs painted offscreen and
// driven through the update on real folders: the texts each state draws and their colours, what the
// controls send, the rows following the disk while the dialog is open, the update line in each
// state of the check, the cards against the window and the UI scale, and pictures of each.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/project/create.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/src/updates/updates.hpp"
#include "tollix/tests/app/support.hpp"
#include "tollix/tests/app/view_probes.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "vessmer-editor/src/app/key_routing.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace dialog_views_test {

namespace fs = std::filesystem;
using Screen = toolkit::testing::Screen<tollix_app::WorkbenchMessage>;
using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;

// DialogViews::SetUp copies this size into the workbench, and the screens are laid out at it
// unless a test varies the window. The two must agree: the views reckon their card widths from the
// workbench's size, while the Screen sets the surface they are painted on.
constexpr toolkit::Size kWindow{1024, 768};

using tollix_test::painted;
using tollix_test::press_on;
using tollix_test::widest_frame;

// Every whole text the tree holds, in order.
std::vector<std::string> texts_of(Screen& screen) {
  // Nodes without a text are skipped. The tests print this list when an expected text is missing,
  // so that a failure shows what was drawn instead.
  std::vector<std::string> out;
  for (const auto& v : screen.visit())
    if (v.text) out.push_back(*v.text);
  return out;
}

// The match has to be on a whole text, since the Open Recent test counts the folder "open" as not
// listed while the hint of the same dialog contains "Enter: open".
bool holds_text(Screen& screen, const std::string& text) {
  return screen.find_text(text).has_value();
}

// The first painted run of the text: its size and colour.
std::optional<toolkit::RecordingPainter::TextRun> run_of(Screen& screen, const std::string& text) {
  // Reads the painter's record, not the widget tree, because size and colour are known only once
  // the text is painted. The run is returned as a copy, since the record ends with this call; a
  // text that was not drawn gives nullopt, which callers assert on before they read the run.
  const auto drawn = painted(screen).texts;
  const auto at = std::ranges::find(drawn, text, &toolkit::RecordingPainter::TextRun::text);
  if (at == drawn.end()) return std::nullopt;
  return *at;
}

// Builds a plain press with no modifiers, so the key and the modified key are the same. Chords
// such as Ctrl+Shift+N are made with parse_chord instead.
toolkit::Event key_event(toolkit::NamedKey named) {
  toolkit::KeyPressed key;
  key.key = toolkit::Key::named(named);
  key.modified_key = key.key;
  return toolkit::Event{toolkit::KeyboardEvent{key}};
}

// Fixture for tests that paint or drive the dialogs. A test either sets the workbench's fields
// directly and draws one view, or goes through send and press so that the update makes the change;
// painting always starts from a freshly built view.
class DialogViews : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    // Offscreen painting needs the GUI to exist before the first Screen is made, so every test of
    // this fixture gets it here.
    toolkit::testing::ensure_gui();
    WorkbenchTest::SetUp();
    wb().window_width = kWindow.width;
    wb().window_height = kWindow.height;
  }
  // Runs one message to its end: the update's returned work goes to picker_, and each message that
  // comes back is sent in turn, recursively, until none is left. A Browse message has therefore
  // already stored the picked folder when this returns, provided that picker_.answer was set
  // beforehand.
  void send(WorkbenchMessage m) {
    for (auto& answer : picker_.run(tollix_app::update(wb(), std::move(m))))
      send(std::move(answer));
  }
  // The key goes in as a raw event, so the update's own routing decides which open dialog gets it;
  // no dialog message is sent directly.
  void press(toolkit::NamedKey key) { send(message::Event{key_event(key)}); }
  // A project made as New Project makes one, so that it opens.
  static fs::path make_project(const fs::path& folder) {
    // EXPECT is used because ASSERT cannot be used in a function that returns a value. A failed
    // creation is thus reported, but the path is still returned and the test goes on. The project
    // is named after the last part of the folder's path.
    EXPECT_TRUE(project::create_project(folder, folder.filename().native(),
                                        project::template_row(1), false));
    return folder;
  }
  // Brings a theme colour into the toolkit's type, so that it can be compared with the colours the
  // painter recorded.
  toolkit::Color color(theme::Color c) const { return theme::to_toolkit(c); }

  // Answers the folder picker in place of a user. Set its answer before sending the message that
  // browses, because send uses it within the same call.
  tollix_test::Picker picker_;
};

// Open together, Settings lies lowest, then Keyboard Shortcuts, then New Project on top.
TEST_F(DialogViews, SettingsShortcutsAndNewProjectLieInThatOrderOverTheWindow) {
  settings::open_with_setup(wb(), 0, {});
  wb().shortcuts_open = true;
  wb().new_project = tollix_app::NewProjectDialog{};
  Screen screen(tollix_app::view(wb()), kWindow);
  // Each dialog is found by one text of its own, and the order in which the texts are drawn stands
  // for the stacking: what is painted later covers what was painted before.
  const auto settings = tollix_test::drawn_text(screen, "Dismiss (Esc)");
  const auto shortcuts =
      tollix_test::drawn_text(screen, "\u2191 / \u2193: category \u00b7 Esc: close");
  const auto new_project = tollix_test::drawn_text(screen, "New project");
  ASSERT_TRUE(settings && shortcuts && new_project) << testing::PrintToString(texts_of(screen));
  EXPECT_LT(settings->order, shortcuts->order);
  EXPECT_LT(shortcuts->order, new_project->order);
}

// New Project.

TEST_F(DialogViews, NewProjectTextsFollowTheModeTheLocationAndTheName) {
  // This folder is not created. The location and description are formatted from the dialog's
  // state, so these cases need nothing on disk.
  const fs::path work = home_ / "work";
  enum Tone { Muted, Fg };
  // In create_in, 0 is a new folder and 1 an existing one. The name is trimmed before it joins the
  // path, so "  game  " gives work/game, and a name of nothing but spaces gives the placeholder
  // work/<name>. With an existing folder the name has no part in the description.
  const struct {
    const char* what;
    std::uint8_t create_in;
    std::optional<fs::path> location;
    std::string name;
    std::uint64_t template_index;
    const char* label;
    std::string location_text;
    Tone location_tone;
    std::string description;
    std::string template_shown;
  } cases[] = {
      {"a new folder, no location", 0, std::nullopt, "game", 0, "Location",
       "\u2014 choose a parent folder \u2014", Muted,
       "Creates a new folder with vessmer-project.json and a starter main.asm.",
       "C64 Assembly (KickAssembler)"},
      {"a new folder in work", 0, work, "  game  ", 2, "Location", work.native(), Fg,
       "Creates " + (work / "game").native() + " with vessmer-project.json and a starter main.bas.",
       "C64 BASIC (petcat)"},
      {"a name of only spaces", 0, work, "   ", 5, "Location", work.native(), Fg,
       "Creates " + (work / "<name>").native() + " with vessmer-project.json and a starter main.s.",
       "Amiga Assembly (vasm)"},
      {"an existing folder not picked", 1, std::nullopt, "", 6, "Folder",
       "\u2014 choose the project folder \u2014", Muted,
       "Writes vessmer-project.json into the folder you pick; its files stay as they are, and "
       "main.c is only written if there is none.",
       "Amiga C (vbcc)"},
      {"an existing folder picked", 1, work, "x", 1, "Folder", work.native(), Fg,
       "Writes vessmer-project.json into " + work.native() +
           "; its files stay as they are, and main.asm is only written if there is none.",
       "C64 Assembly (ACME)"},
      {"an index past the registry", 0, std::nullopt, "", 9, "Location",
       "\u2014 choose a parent folder \u2014", Muted,
       "Creates a new folder with vessmer-project.json and a starter main.c.", ""},
  };
  // Listed so that a title's place equals its template_index: index 5 shows the vasm title and
  // main.s. Index 9 is past the end, so its expected title is empty, which equals none of these,
  // and the loop below then requires that no title is drawn, although the description still names
  // main.c.
  const std::vector<std::string> titles{"C64 Assembly (KickAssembler)",
                                        "C64 Assembly (ACME)",
                                        "C64 BASIC (petcat)",
                                        "MEGA65 Assembly (ACME)",
                                        "MEGA65 BASIC (petcat)",
                                        "Amiga Assembly (vasm)",
                                        "Amiga C (vbcc)"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wb().new_project = tollix_app::NewProjectDialog{c.name, c.location, std::nullopt,
                                                    c.template_index, c.create_in};
    Screen screen(dialogs::new_project_dialog_view(wb()), kWindow);
    for (const std::string text : {"New project", "Name", "Create in", c.label, "Template"})
      EXPECT_TRUE(holds_text(screen, text)) << text;
    // The label of the folder row changes with the mode, so the other mode's label must be gone
    // and not merely joined by the right one.
    EXPECT_FALSE(holds_text(screen, c.create_in == 1 ? "Location" : "Folder"));
    EXPECT_TRUE(holds_text(screen, c.description))
        << "drawn: " << testing::PrintToString(texts_of(screen));
    const auto location = run_of(screen, c.location_text);
    ASSERT_TRUE(location.has_value()) << c.location_text;
    // A location still to be chosen is muted like a hint, while a real path has the normal text
    // colour.
    EXPECT_EQ(location->color, color(c.location_tone == Muted ? wb().theme.muted : wb().theme.fg));
    // The list shows the chosen title and none of the others.
    for (const std::string& title : titles)
      EXPECT_EQ(run_of(screen, title).has_value(), title == c.template_shown) << title;
    const auto mode = [&](const std::string& label) { return run_of(screen, label)->color; };
    // Exactly one of the two mode labels has the accent colour: with create_in 0 "New folder" is
    // accented and "Existing folder" muted, and with 1 the other way round.
    EXPECT_EQ(mode("New folder"), color(c.create_in == 0 ? wb().theme.accent : wb().theme.muted));
    EXPECT_EQ(mode("Existing folder"),
              color(c.create_in == 1 ? wb().theme.accent : wb().theme.muted));
  }
}

TEST_F(DialogViews, NewProjectStatusLineTakesItsTonesColour) {
  // The colour is held as a pointer to a theme member and read from the workbench's theme at the
  // check, so the test holds for whichever theme the fixture starts with.
  const struct {
    std::uint8_t level;
    theme::Color theme::ResolvedTheme::*colour;
  } cases[] = {{tollix_app::kInfo, &theme::ResolvedTheme::fg},
               {tollix_app::kWarning, &theme::ResolvedTheme::attention},
               {tollix_app::kError, &theme::ResolvedTheme::danger}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.level));
    // A new dialog for each level, so that nothing is carried over from the round before.
    wb().new_project = tollix_app::NewProjectDialog{};
    wb().new_project->message = tollix_app::StatusLine{"choose a location", c.level};
    Screen screen(dialogs::new_project_dialog_view(wb()), kWindow);
    const auto line = run_of(screen, "choose a location");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->color, color(wb().theme.*c.colour));
    EXPECT_NEAR(line->size, 13, 0.01);
  }
}

TEST_F(DialogViews, NewProjectNameFieldSendsEveryEdit) {
  wb().new_project = tollix_app::NewProjectDialog{"old", home_, std::nullopt, 0, 0};
  Screen screen(dialogs::new_project_dialog_view(wb()), kWindow);
  const auto field = run_of(screen, "old");
  ASSERT_TRUE(field.has_value());
  // The baseline is the foot of the letters and y grows downwards, so 4 right and 4 up lands on
  // the text itself. The click gives the field the focus that the keys below need.
  screen.click({field->baseline.x + 4, field->baseline.y - 4});
  // Drops whatever the click sent, so that the messages read below come from the keys alone.
  screen.take_messages();
  // The click left the caret somewhere inside "old"; End moves it behind the last letter, so that
  // typing x gives "oldx" and not "oxld".
  screen.key(toolkit::NamedKey::End);
  screen.type("x");
  const auto sent = screen.messages();
  ASSERT_FALSE(sent.empty());
  // The last message is the one that counts, and it carries the field's whole new text, not just
  // the typed letter.
  const auto* edited = std::get_if<message::NewProjectNameEdited>(&sent.back());
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(edited->name, "oldx");
}

TEST_F(DialogViews, NewProjectOnRealFolders) {
  // Ctrl+Shift+N opens the dialog in the projects folder.
  send(message::Event{
      toolkit::Event{toolkit::KeyboardEvent{editor_app::parse_chord("Ctrl+Shift+N")}}});
  ASSERT_TRUE(wb().new_project) << "Ctrl+Shift+N opens the dialog";
  {
    // A Screen holds the tree built from the state at that moment and does not follow later
    // messages, so each step below builds a new one in its own block.
    Screen screen(tollix_app::view(wb()), kWindow);
    EXPECT_TRUE(holds_text(screen, (home_ / "Documents" / "Tollix").native()));
    zqm_ui::testing::save_shot(screen.image(), "new-project-opened.png");
  }

  // An existing folder named demo, picked with no name typed, names the project.
  const fs::path demo = home_ / "stuff" / "demo";
  fs::create_directories(demo);
  // The mode is set before browsing because it decides what a picked folder means: here the folder
  // is the project itself, so its name can fill the empty name field.
  send(message::NewProjectCreateIn{1});
  picker_.answer = demo;
  send(message::BrowseNewProjectLocation{});
  EXPECT_EQ(wb().new_project->name, "demo");
  {
    Screen screen(tollix_app::view(wb()), kWindow);
    EXPECT_TRUE(run_of(screen, "demo")) << "the name field holds it";
    EXPECT_TRUE(holds_text(screen, "Writes vessmer-project.json into " + demo.native() +
                                       "; its files stay as they are, and main.asm is only "
                                       "written if there is none."));
    zqm_ui::testing::save_shot(screen.image(), "new-project-existing-demo.png");
  }

  // A folder that holds a project already is refused, and the dialog says so in red.
  std::ofstream(demo / "vessmer-project.json") << "{}";
  // The project file was written after the folder had been picked, so the refusal has to come from
  // a look at the disk when Create is sent. A file holding just "{}" is enough for it.
  send(message::CreateProject{});
  ASSERT_TRUE(wb().new_project) << "a refusal keeps the dialog";
  // The refusal names the resolved path, which differs from demo where the home folder is reached
  // through a symbolic link. Without canonical the expected text would not match on such a system.
  const std::string refusal = fs::canonical(demo).native() + " already has a vessmer-project.json";
  {
    Screen screen(tollix_app::view(wb()), kWindow);
    const auto line = run_of(screen, refusal);
    ASSERT_TRUE(line.has_value()) << testing::PrintToString(texts_of(screen));
    EXPECT_EQ(line->color, color(wb().theme.danger));
    zqm_ui::testing::save_shot(screen.image(), "new-project-refused.png");
  }

  // A blank name in a new folder: the description holds the place of the name.
  send(message::NewProjectCreateIn{0});
  picker_.answer = home_ / "stuff";
  send(message::BrowseNewProjectLocation{});
  // The name is still "demo" from the earlier pick, so it has to be replaced by spaces for the
  // description to fall back to <name>.
  send(message::NewProjectNameEdited{"  "});
  {
    Screen screen(tollix_app::view(wb()), kWindow);
    EXPECT_TRUE(holds_text(screen, "Creates " + (home_ / "stuff" / "<name>").native() +
                                       " with vessmer-project.json and a starter main.asm."));
    zqm_ui::testing::save_shot(screen.image(), "new-project-blank-name.png");
  }
  press(toolkit::NamedKey::Escape);
  EXPECT_FALSE(wb().new_project) << "Escape closes it";
}

using DialogViewsAlone = tollix_test::WorkbenchTest;

// Uses the plain workbench fixture, without the GUI set up by DialogViews, as nothing is painted
// here. A new workbench has no New Project dialog open, which is just the state the view refuses.
TEST_F(DialogViewsAlone, NewProjectReachedClosedStops) {
  // In this style the child process starts the test program anew and runs up to the death
  // statement, instead of going on from a fork of a process that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(static_cast<void>(dialogs::new_project_dialog_view(wb())),
               "new_project_view is only reached while the modal is open");
}

// Open Recent Project.

TEST(RecentRowTexts, NameAndPlaceOfAFolder) {
  // The name is the last part of the path and the place is its parent. A closing slash changes
  // nothing, and the root is its own name with no place. The byte E9 alone is not valid UTF-8, so
  // it is shown as the replacement character U+FFFD.
  const struct {
    fs::path folder;
    dialogs::RecentRowTexts texts;
  } cases[] = {
      {"/work/games/space", {"space", "/work/games"}},
      {"/work/games/space/", {"space", "/work/games"}},
      {"/space", {"space", "/"}},
      {"/", {"/", ""}},
      {"games/space", {"space", "games"}},
      {fs::path(std::string("/work/caf\xe9")), {"caf\uFFFD", "/work"}},
  };
  for (const auto& c : cases) EXPECT_EQ(dialogs::recent_row_texts(c.folder), c.texts) << c.folder;
}

TEST_F(DialogViews, OpenRecentRowsFollowTheDiskWhileOpen) {
  const fs::path a = make_project(home_ / "games" / "a");
  // This is the project that will be open. It is put among the recent ones to show that the dialog
  // leaves it out.
  const fs::path open = make_project(home_ / "games" / "open");
  const fs::path c = make_project(home_ / "games" / "c");
  const fs::path d = make_project(home_ / "more" / "d");
  // The open project's folder is stored in its canonical form, while the recent list holds the
  // path as it was made. The row must be left out even where the two spellings differ.
  wb().project.emplace(fs::canonical(open), project::ProjectManifest{});
  wb().recent_projects = {a, open, c, d};
  send(message::ToggleOpenRecentDialog{});
  ASSERT_TRUE(wb().open_recent_open);

  // The marked row is the one with the raised background: its name lies inside it.
  const auto marked = [&](Screen& screen) -> std::string {
    const toolkit::RecordingPainter drawn = painted(screen);
    for (const auto& fill : drawn.fills) {
      // Something else may be filled with the same colour, so a fill counts only if one of the
      // names starts inside it and fits its height. If no fill qualifies the result is empty,
      // which fails the comparison in the caller.
      if (fill.color != color(wb().theme.surface_2)) continue;
      for (const std::string name : {"a", "c", "d"}) {
        const auto at = screen.find_text(name);
        if (at && fill.rect.x <= at->x && fill.rect.y <= at->y &&
            at->y + at->height <= fill.rect.y + fill.rect.height)
          return name;
      }
    }
    return "";
  };
  // Goes through a fixed list of names, so the result says which rows are there, not in which
  // order they are drawn.
  const auto names = [&](Screen& screen) {
    std::vector<std::string> out;
    for (const std::string name : {"a", "open", "c", "d"})
      if (holds_text(screen, name)) out.push_back(name);
    return out;
  };
  // The rows are read from the dialog alone: the start page beneath it lists the same folders.
  const auto dialog = [&] { return Screen(dialogs::open_recent_dialog_view(wb()), kWindow); };
  {
    Screen screen = dialog();
    EXPECT_EQ(names(screen), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_TRUE(holds_text(screen, (home_ / "games").native()));
    EXPECT_TRUE(holds_text(screen, (home_ / "more").native()));
    EXPECT_EQ(marked(screen), "a");
    Screen window(tollix_app::view(wb()), kWindow);
    zqm_ui::testing::save_shot(window.image(), "open-recent-three.png");
  }

  // The steps build on each other, since the mark stays where the last key left it. With the rows
  // a, c, d it starts at 0, Up wraps to 2 (d), Down wraps to 0 (a), and two more Downs give 1 (c)
  // and 2 (d).
  const struct {
    const char* what;
    toolkit::NamedKey key;
    std::string marked;
  } steps[] = {
      {"Up on the first row goes to the last", toolkit::NamedKey::ArrowUp, "d"},
      {"Down on the last goes to the first", toolkit::NamedKey::ArrowDown, "a"},
      {"Down again", toolkit::NamedKey::ArrowDown, "c"},
      {"and on to the last", toolkit::NamedKey::ArrowDown, "d"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    press(step.key);
    Screen screen = dialog();
    EXPECT_EQ(marked(screen), step.marked);
  }

  // The last row's project file goes while the dialog is open: its row goes, and the mark
  // stays within the list.
  fs::remove(d / "vessmer-project.json");
  {
    // No message was sent after the file was removed, so the view itself must look at the disk
    // when it is built. The mark stood on the third row; with two rows left it is drawn on the
    // last one, c.
    Screen screen = dialog();
    EXPECT_EQ(names(screen), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(marked(screen), "c");
    Screen window(tollix_app::view(wb()), kWindow);
    zqm_ui::testing::save_shot(window.image(), "open-recent-folder-removed.png");
  }
  // Enter has to hold the mark within the shorter list just as the view does, or it would open
  // something other than the row shown as marked.
  press(toolkit::NamedKey::Enter);
  EXPECT_FALSE(wb().open_recent_open) << "opening closes the dialog";
  // The project is not necessarily open when the key press returns, so the test drives the
  // workbench until it is.
  EXPECT_TRUE(drive_until([&] { return wb().project && wb().project->folder == fs::canonical(c); }))
      << "Enter opens the marked row's project";

  // Every listed folder gone: the dialog says so, and the keys do nothing.
  wb().project.emplace(fs::canonical(open), project::ProjectManifest{});
  // The project was put back by hand and not through opening, so the active target is cleared by
  // hand as well.
  wb().active_target.reset();
  fs::remove(a / "vessmer-project.json");
  fs::remove(c / "vessmer-project.json");
  send(message::ToggleOpenRecentDialog{});
  ASSERT_TRUE(wb().open_recent_open);
  // The mark was further down when the dialog closed, so opening it must set the row back to 0.
  EXPECT_EQ(wb().open_recent_row, 0u) << "opened again on the first row";
  // With no rows there is nothing to wrap around to, so the arrows must leave the index at 0, and
  // Enter must neither close the dialog nor change the open project.
  for (const auto key :
       {toolkit::NamedKey::ArrowDown, toolkit::NamedKey::ArrowUp, toolkit::NamedKey::Enter}) {
    press(key);
    EXPECT_EQ(wb().open_recent_row, 0u);
    EXPECT_TRUE(wb().open_recent_open);
    EXPECT_EQ(wb().project->folder, fs::canonical(open));
  }
  Screen screen(tollix_app::view(wb()), kWindow);
  const auto none = run_of(screen, "No other recent project to open.");
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->color, color(wb().theme.muted));
  zqm_ui::testing::save_shot(screen.image(), "open-recent-empty.png");
  press(toolkit::NamedKey::Escape);
  EXPECT_FALSE(wb().open_recent_open);
}

// Checks the kind of message and not its contents. As a function template it can be named in the
// table below as a ready predicate; messages whose contents matter get a lambda instead.
template <class T>
bool is(const WorkbenchMessage& m) {
  return std::holds_alternative<T>(m);
}

TEST_F(DialogViews, EachControlSendsItsMessage) {
  const fs::path a = make_project(home_ / "a");
  const fs::path b = make_project(home_ / "b");
  wb().recent_projects = {a, b};
  // The returned check captures the choice by value, because it is called long after create_in has
  // returned.
  const auto create_in = [](std::uint8_t choice) {
    return [choice](const WorkbenchMessage& m) {
      const auto* in = std::get_if<message::NewProjectCreateIn>(&m);
      return in != nullptr && in->choice == choice;
    };
  };
  // Each case names the view it draws, so a dialog is painted alone. This matters for "Close
  // (Esc)", which both Open Recent and About have, each with a different message.
  const struct {
    tollix_app::Element (*view)(const tollix_app::Workbench&);
    const char* text;
    std::function<bool(const WorkbenchMessage&)> sent;
  } cases[] = {
      {dialogs::new_project_dialog_view, "New folder", create_in(0)},
      {dialogs::new_project_dialog_view, "Existing folder", create_in(1)},
      {dialogs::new_project_dialog_view, "Browse\u2026", is<message::BrowseNewProjectLocation>},
      {dialogs::new_project_dialog_view, "Create", is<message::CreateProject>},
      {dialogs::new_project_dialog_view, "Cancel (Esc)", is<message::CloseNewProjectDialog>},
      {dialogs::open_recent_dialog_view, "b",
       [&](const WorkbenchMessage& m) {
         // The row must send the folder from the recent list, not just the short name that it
         // shows.
         const auto* open = std::get_if<message::OpenRecentProject>(&m);
         return open != nullptr && open->folder == b;
       }},
      {dialogs::open_recent_dialog_view, "Close (Esc)", is<message::ToggleOpenRecentDialog>},
      {dialogs::about_dialog_view, "Close (Esc)", is<message::ToggleAbout>},
      {dialogs::about_dialog_view, "Third-Party Licences", is<message::OpenThirdPartyLicences>},
  };
  // One state serves all cases. The New Project view must have its dialog set or it stops the
  // program, whereas the About view is drawn here without about_open.
  wb().new_project = tollix_app::NewProjectDialog{"old", home_, std::nullopt, 0, 0};
  wb().open_recent_open = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Screen screen(c.view(wb()), kWindow);
    const auto sent = press_on(screen, c.text);
    // Exactly one message for each press: none would mean that the control is dead, and two that a
    // press also reached something else.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(c.sent(sent[0])) << "message " << sent[0].index();
  }
  Screen screen(dialogs::open_recent_dialog_view(wb()), kWindow);
  // The pointer is moved without a click, so this reads the cursor that hovering over the row asks
  // for.
  screen.move_to(screen.find_text("a")->center());
  EXPECT_EQ(screen.interaction(), toolkit::Interaction::Pointer) << "a row shows the hand";
}

TEST_F(DialogViews, OpenRecentListScrollsWithinItsHeight) {
  // Twelve rows are taller than the list may be, so the list takes its whole height.
  for (int i = 0; i < 12; ++i)
    wb().recent_projects.push_back(make_project(home_ / ("p" + std::to_string(i))));
  wb().open_recent_open = true;
  // The limit is the smaller of 360 × scale and the window's height less 48. The scale is 1 at
  // text size 15 and 1.5 at 30, so a 500 high window at 30 gives 452, as that is less than 540. A
  // height of 48 would leave 0, and then the limit by the window is dropped.
  const struct {
    float window_height;
    float text_size;
    float list;
  } cases[] = {
      {768, 15, 360},  // its own height
      {300, 15, 252},  // the window's less 48
      {768, 30, 540},  // 360 × 1.5
      {500, 30, 452},  // the window's less 48 again
      {48, 15, 360},   // a window that leaves nothing keeps its own
  };
  const std::string hint = "\u2191 / \u2193: choose \u00b7 Enter: open \u00b7 Esc: close";
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window_height << " at " << c.text_size);
    wb().window_height = c.window_height;
    wb().text_size = c.text_size;
    const float s = tollix_app::ui_scale(c.text_size);
    // Painted 2000 high so that the surface does not squeeze the card. The height under test
    // reaches the view through wb().window_height alone.
    Screen screen(dialogs::open_recent_dialog_view(wb()), {kWindow.width, 2000});
    const auto above = screen.find_text(hint);
    const auto below = screen.find_text("Close (Esc)");
    ASSERT_TRUE(above && below);
    // Between the hint and the close button's frame, 16 apart from each.
    const float button_padding = std::round(0.25f * 16 * s);
    // The list has no text of its own to measure by, so its height is what remains between its
    // neighbours. The button's padding comes off because find_text gives the box of the label, not
    // the frame; it is 4 at scale 1 and 6 at 1.5. The gaps of 16 do not grow with the scale.
    EXPECT_NEAR(below->y - button_padding - 16 - (above->y + above->height + 16), c.list, 0.01);
  }
}

// Keyboard Shortcuts.

// Every run of one size, in drawing order: the shortcut rows are the only texts at 13.
std::vector<toolkit::RecordingPainter::TextRun> runs_at(Screen& screen, float size) {
  // The size is compared with a small tolerance, because scaled sizes are results of float
  // arithmetic.
  std::vector<toolkit::RecordingPainter::TextRun> out;
  for (auto& run : painted(screen).texts)
    if (std::abs(run.size - size) < 0.01f) out.push_back(std::move(run));
  return out;
}

TEST_F(DialogViews, KeyboardShortcutsListTheCategoryWithEachRowsKeyText) {
  const std::string editor_note =
      "Editor keys (motions, editing, search): Edit \u25b8 Help, or Ctrl+/ with a project open.";
  using Rows = std::vector<std::pair<std::string, std::string>>;  // key text, label
  // A dash as key text stands for a command that has no key. Explorer is the one group here with a
  // note of its own. "Nowhere" is not a group: it has no rows, yet the title, the editor note and
  // the list of groups must still be drawn.
  const struct {
    std::string category;
    Rows rows;
    std::string note;
    const char* shot;
  } cases[] = {
      {"Build",
       {{"Ctrl+Shift+B", "Build"},
        {"Ctrl+F5", "Run"},
        {"F5", "Build and Run"},
        {"\u2014", "Use Active File as Entry"},
        {"F8", "Next Diagnostic"}},
       editor_note,
       "keyboard-shortcuts-build.png"},
      {"Explorer",
       {{"F2", "Rename\u2026"}, {"Del", "Delete\u2026"}},
       "These work while the file tree has focus.",
       "keyboard-shortcuts-explorer.png"},
      {"Window",
       {{"Ctrl+Shift+E", "Show Files"},
        {"Ctrl+Shift+D", "Show Docs"},
        {"Ctrl+Shift+L", "Show Outline"},
        {"Ctrl+Shift+F", "Search in Files\u2026"},
        {"Ctrl+J", "Show Bottom Panel"},
        {"Ctrl+1", "Focus Editor"},
        {"Ctrl+Alt+T", "Cycle Theme"}},
       editor_note,
       nullptr},
      {"Machine",
       {{"Ctrl+Alt+R", "Reset"},
        {"Ctrl+Alt+B", "Reboot"},
        {"Ctrl+Alt+U", "Menu Button"},
        {"Ctrl+Alt+P", "Pause"},
        {"Ctrl+Alt+C", "Clean Start"},
        {"Ctrl+Alt+O", "Power Off\u2026"},
        {"Ctrl+Alt+4", "Reset \u2192 C64 Mode"}},
       editor_note,
       "keyboard-shortcuts-machine.png"},
      {"Help", {{"Ctrl+Shift+H", "Keyboard Shortcuts\u2026"}}, editor_note, nullptr},
      {"Nowhere", {}, editor_note, "keyboard-shortcuts-no-such-category.png"},
  };
  wb().shortcuts_open = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.category);
    wb().shortcut_category = c.category;
    Screen screen(shortcuts::keyboard_shortcuts_view(wb()), kWindow);
    const auto title = run_of(screen, c.category + " \u2014 Tollix 0.5.0-beta.7");
    ASSERT_TRUE(title.has_value()) << testing::PrintToString(texts_of(screen));
    EXPECT_NEAR(title->size, 18, 0.01);
    const auto hint = run_of(screen, "\u2191 / \u2193: category \u00b7 Esc: close");
    ASSERT_TRUE(hint.has_value());
    EXPECT_NEAR(hint->size, 12, 0.01);
    EXPECT_EQ(hint->color, color(wb().theme.muted));
    const auto note = run_of(screen, c.note);
    ASSERT_TRUE(note.has_value());
    EXPECT_NEAR(note->size, 12, 0.01);
    EXPECT_EQ(note->color, color(wb().theme.muted));
    EXPECT_TRUE(holds_text(screen, "Close (Esc)"));
    // Every group stays listed, whichever is shown.
    for (const char* group : {"Project", "Build", "Window", "Machine", "Explorer", "Help"})
      EXPECT_TRUE(holds_text(screen, group)) << group;

    // Each row: its key text, then its label where the key column of 140 ends.
    const auto rows = runs_at(screen, 13);
    // Two runs to a row, so Build with its five rows must give ten. The count is asserted first,
    // since the loop below indexes by it.
    ASSERT_EQ(rows.size(), 2 * c.rows.size()) << testing::PrintToString(texts_of(screen));
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const auto& key = rows[2 * i];
      const auto& label = rows[2 * i + 1];
      EXPECT_EQ(key.text, c.rows[i].first);
      EXPECT_EQ(label.text, c.rows[i].second);
      EXPECT_NEAR(label.baseline.x - key.baseline.x, 140, 0.01) << label.text;
      EXPECT_NEAR(label.baseline.y, key.baseline.y, 0.01) << label.text;
      // Compares with the key of the row before, at 2 * i - 2, so each row must lie below the last
      // one.
      if (i > 0) {
        EXPECT_GT(key.baseline.y, rows[2 * i - 2].baseline.y) << "in table order";
      }
    }
    // Cases with no file name are checked but leave no picture. The picture shows the whole
    // window, while the checks above read the dialog alone.
    if (c.shot) {
      Screen window(tollix_app::view(wb()), kWindow);
      zqm_ui::testing::save_shot(window.image(), c.shot);
    }
  }
}

TEST_F(DialogViews, KeyboardShortcutsEntriesSelectTheirGroupAndCloseCloses) {
  wb().shortcuts_open = true;
  wb().shortcut_category = "Build";
  // One Screen serves all the presses, because their messages are only looked at and not sent, so
  // the state behind the view does not change.
  Screen screen(shortcuts::keyboard_shortcuts_view(wb()), kWindow);
  for (const char* group : {"Explorer", "Project", "Help"}) {
    const auto sent = press_on(screen, group);
    ASSERT_EQ(sent.size(), 1u) << group;
    const auto* select = std::get_if<message::SelectShortcutCategory>(&sent[0]);
    ASSERT_NE(select, nullptr) << group;
    EXPECT_EQ(select->group, group);
  }
  const auto sent = press_on(screen, "Close (Esc)");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<message::ToggleKeyboardShortcuts>(sent[0]));
  // The selections above were never sent, so "Build" is still the category, and closing must leave
  // it as it is.
  send(sent[0]);
  EXPECT_FALSE(wb().shortcuts_open);
  EXPECT_EQ(wb().shortcut_category, "Build") << "kept for the next opening";
}

TEST_F(DialogViews, KeyboardShortcutsOnlyTheCurrentGroupsEntryIsSelected) {
  const auto groups = shortcuts::group_names();
  // The comparison is exact: "machine" in lower case and the empty name match no group, so no
  // entry at all may be selected for them.
  for (const std::string current : {"Machine", "Project", "machine", ""}) {
    const auto entries = shortcuts::category_entries(groups, current);
    ASSERT_EQ(entries.size(), groups.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].label, groups[i]);
      EXPECT_EQ(entries[i].selected, groups[i] == current) << current << " " << groups[i];
      const auto* select = std::get_if<message::SelectShortcutCategory>(&entries[i].message);
      ASSERT_NE(select, nullptr);
      EXPECT_EQ(select->group, groups[i]);
    }
  }
}

TEST_F(DialogViews, KeyboardShortcutsCardAndListFollowTheWindowAndTheScale) {
  wb().shortcuts_open = true;
  wb().shortcut_category = "Machine";  // seven rows: taller than the smallest list below
  // The card is the smaller of 720 × scale and the width less 16: 600 gives 584, and at text size
  // 30 the 1080 it would like is cut to 1008. The list's limit is the smaller of 300 × scale and
  // the height less 48, so 200 gives 152. A height of 40 would go below zero, and 300 is kept.
  const struct {
    float width;
    float height;
    float text_size;
    float card;
    float list_limit;
  } cases[] = {
      {1024, 768, 15, 720, 300},   // its own sizes
      {600, 768, 15, 584, 300},    // a narrower window
      {1024, 200, 15, 720, 152},   // a lower one
      {1024, 40, 15, 720, 300},    // one that leaves nothing keeps its own
      {1024, 768, 30, 1008, 450},  // 720 × 1.5 is wider than the window less 16
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.text_size);
    wb().window_width = c.width;
    wb().window_height = c.height;
    wb().text_size = c.text_size;
    const float s = tollix_app::ui_scale(c.text_size);
    // The width is the real one, since the card is centred in it. The height is 2000, so that the
    // list's limit comes from wb().window_height and not from the surface.
    Screen screen(tollix_app::view(wb()), {c.width, 2000});
    const auto card = widest_frame(screen, color(wb().theme.accent));
    ASSERT_TRUE(card.has_value());
    EXPECT_NEAR(card->width, c.card, 0.01);
    EXPECT_NEAR(card->x, (c.width - c.card) / 2, 0.01) << "centred";
    // The list of groups first, inside the padding; the title 16 × s right of its 140 × s.
    const auto first_group = screen.find_text("Project");
    const auto title = screen.find_text("Machine \u2014 Tollix 0.5.0-beta.7");
    ASSERT_TRUE(first_group && title);
    // The padding of 20 stays the same at every scale, while the column of groups and the gap
    // grow: 20 + 140 + 16 = 176 at scale 1, and 20 + 210 + 24 = 254 at 1.5.
    EXPECT_NEAR(title->x - card->x, 20 + 140 * s + 16 * s, 0.01);
    // The rows scroll inside the area between the hint and the note, 16 × s from each.
    const auto hint = screen.find_text("\u2191 / \u2193: category \u00b7 Esc: close");
    const auto note = screen.find_text(shortcuts::context_help("Machine"));
    ASSERT_TRUE(hint && note);
    // The height of the scrolling area is taken from the texts around it, less the gap on either
    // side. Unlike in Open Recent, these gaps grow with the scale.
    const float area = note->y - 16 * s - (hint->y + hint->height + 16 * s);
    const auto rows = runs_at(screen, 13 * s);
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(area, c.list_limit + 0.01);
    // The limit is a maximum, and the seven rows may be shorter than 300 or 450. The exact height
    // can be checked only where the rows are certain to overflow, which is the case with 152.
    if (c.list_limit < 300) {
      EXPECT_NEAR(area, c.list_limit, 0.01) << "seven rows fill it";
    }
  }
}

// About.

TEST_F(DialogViews, AboutUpdateLineInEachStateOfTheCheck) {
  // Makes an answer that offers one release of the given version and leaves the second place
  // empty.
  const auto releases = [](std::string version) {
    manifest::ManifestStatus status;
    status.releases = manifest::Releases{
        manifest::Release{std::move(version), "", "", "https://example.invalid/notes"},
        std::nullopt};
    return status;
  };
  // The answer has three forms: nullopt while none has come, a text when the check failed, and a
  // status when it succeeded. A release equal to the running version, 0.5.0-beta.7, counts as
  // nothing newer. Only 0.6.0 gives the larger line in the ok colour and the Release Notes
  // control.
  const struct {
    const char* shot;
    bool checks_on;
    std::optional<std::variant<manifest::ManifestStatus, std::string>> answer;
    std::string line;
    float size;
    theme::Color theme::ResolvedTheme::*colour;
    bool release_notes;
  } cases[] = {
      {"about-checks-off.png", false, std::nullopt,
       "Update check is off (Settings \u25b8 General).", 12, &theme::ResolvedTheme::muted, false},
      {"about-checking.png", true, std::nullopt, "Checking for updates\u2026", 12,
       &theme::ResolvedTheme::muted, false},
      {"about-check-failed.png", true, std::string("the host did not answer"),
       "Could not check for updates: the host did not answer.", 12, &theme::ResolvedTheme::muted,
       false},
      {"about-nothing-newer.png", true, releases("0.5.0-beta.7"), "No newer version is published.",
       12, &theme::ResolvedTheme::muted, false},
      {"about-newer.png", true, releases("0.6.0"), "Version 0.6.0 is available.", 13,
       &theme::ResolvedTheme::ok, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The workbench is shared by all cases, so both the setting and the answer are written each
    // time; otherwise the answer of the case before would still be there.
    wb().update_check->check_for_updates = c.checks_on;
    wb().update_check->answer = c.answer;
    wb().about_open = true;
    Screen screen(tollix_app::view(wb()), kWindow);
    const auto line = run_of(screen, c.line);
    ASSERT_TRUE(line.has_value()) << testing::PrintToString(texts_of(screen));
    EXPECT_NEAR(line->size, c.size, 0.01);
    EXPECT_EQ(line->color, color(wb().theme.*c.colour));
    EXPECT_EQ(holds_text(screen, "Release Notes"), c.release_notes);
    for (const std::string text :
         {"Tollix", "Version 0.5.0-beta.7", "The integrated IDE for retro development.",
          "Tollix is built with open-source libraries, the Hack font and Lucide icons."})
      EXPECT_TRUE(holds_text(screen, text)) << text;
    zqm_ui::testing::save_shot(screen.image(), c.shot);
    if (!c.release_notes) continue;
    // The notes open beside the dialog, which stays.
    const auto sent = press_on(screen, "Release Notes");
    ASSERT_EQ(sent.size(), 1u);
    const auto* updates = std::get_if<message::Updates>(&sent[0]);
    ASSERT_NE(updates, nullptr);
    EXPECT_TRUE(
        std::holds_alternative<tollix_app::updates_action::OpenReleaseNotes>(updates->action));
    // The update is called directly and the work it returns is dropped, where send would have
    // passed it to picker_. What is checked is the state it leaves behind.
    static_cast<void>(tollix_app::update(wb(), sent[0]));
    EXPECT_TRUE(wb().about_open);
  }
}

TEST_F(DialogViews, ThirdPartyLicencesCloseAboutAndItOpensAfresh) {
  send(message::ToggleAbout{});
  ASSERT_TRUE(wb().about_open);
  {
    Screen screen(tollix_app::view(wb()), kWindow);
    const auto licences = press_on(screen, "Third-Party Licences");
    ASSERT_EQ(licences.size(), 1u);
    send(licences[0]);
  }
  EXPECT_FALSE(wb().about_open) << "the licences close the dialog";
  Screen screen(tollix_app::view(wb()), kWindow);
  // The start page is painted as well, so this looks for the version line of About to tell whether
  // the dialog is gone.
  EXPECT_FALSE(holds_text(screen, "Version 0.5.0-beta.7"));
  send(message::ToggleAbout{});
  Screen again(tollix_app::view(wb()), kWindow);
  EXPECT_TRUE(holds_text(again, "Version 0.5.0-beta.7")) << "About opens afresh";
}

// The three cards.

TEST_F(DialogViews, EachCardIsItsOwnWidthUnlessTheWindowLeavesLess) {
  // Gives Open Recent a row to draw; no project is open that would take it out of the list.
  const fs::path a = make_project(home_ / "a");
  wb().recent_projects = {a};
  const auto new_project = [](tollix_app::Workbench& wb) {
    wb.new_project = tollix_app::NewProjectDialog{};
  };
  const auto open_recent = [](tollix_app::Workbench& wb) { wb.open_recent_open = true; };
  const auto about = [](tollix_app::Workbench& wb) { wb.about_open = true; };
  // The card is the smaller of its own width × scale and the window's width less 16. About is 460
  // wide, so text size 30 gives 690, and in a window of 500 it gets 484. The title grows with the
  // text, from 20 to 30, even where the card is held back.
  const struct {
    const char* what;
    std::function<void(tollix_app::Workbench&)> open;
    float window;
    float text_size;
    float card;
    const char* title;
    float title_size;
  } cases[] = {
      {"New Project in a wide window", new_project, 1024, 15, 560, "New project", 18},
      {"New Project in a window narrower than 576", new_project, 560, 15, 544, "New project", 18},
      {"Open Recent in a window 1000 wide", open_recent, 1000, 15, 520, "Open Recent Project", 18},
      {"Open Recent in a window 400 wide", open_recent, 400, 15, 384, "Open Recent Project", 18},
      {"About at text size 30", about, 1024, 30, 690, "Tollix", 30},
      {"About at text size 30 in a window 500 wide", about, 500, 30, 484, "Tollix", 30},
      {"About at text size 15", about, 1024, 15, 460, "Tollix", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All three are closed before the case opens its own, because widest_frame would otherwise be
    // free to pick a wider card left open by an earlier case.
    wb().new_project.reset();
    wb().open_recent_open = false;
    wb().about_open = false;
    c.open(wb());
    wb().window_width = c.window;
    wb().text_size = c.text_size;
    Screen screen(tollix_app::view(wb()), {c.window, kWindow.height});
    const auto card = widest_frame(screen, color(wb().theme.accent));
    ASSERT_TRUE(card.has_value());
    EXPECT_NEAR(card->width, c.card, 0.01);
    EXPECT_NEAR(card->x, (c.window - c.card) / 2, 0.01) << "centred";
    const auto title = run_of(screen, c.title);
    ASSERT_TRUE(title.has_value());
    EXPECT_NEAR(title->size, c.title_size, 0.01);
    const auto first = screen.find_text(c.title);
    ASSERT_TRUE(first.has_value());
    // About has a padding of 24 and the other two 20. It is not multiplied by the scale: the cases
    // at text size 30 expect the same 24.
    const float padding = std::string(c.title) == "Tollix" ? 24 : 20;
    EXPECT_NEAR(first->x - card->x, padding, 0.01) << "the card's padding";
  }
}

}  // namespace dialog_views_test
