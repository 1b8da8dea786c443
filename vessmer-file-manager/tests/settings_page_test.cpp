// The Settings page drawn offscreen: its sections inside the workbench and in the File Manager's
// own window at two text sizes, what each control sends, the Emulators section's choices,
// readiness lines, location rows and Save. Pictures for people to look at are saved beside the
// test's log.
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/run/emulators.hpp"
#include "vessmer-file-manager/src/views/root.hpp"
#include "vessmer-file-manager/src/views/settings_page.hpp"
#include "vessmer-file-manager/tests/root_view.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace settings_page_test {

using app::FileManager;
using app::FileManagerMessage;
using Screen = toolkit::testing::Screen<FileManagerMessage>;
namespace m = app::message;
namespace action = run::action;

// Builds the smallest state that draws the Settings page, with no boot and no loop behind it.
// Section 0 is Appearance, 1 File panes and 2 Emulators. Since nothing handles the messages, a
// click reports what a control sends but leaves the state and the drawn page as they were.
FileManager page(app::SurfaceKind surface, std::uint8_t section, float text_size) {
  FileManager fm;
  fm.theme = theme::neon_retro();
  fm.theme_names = {"neon-retro", "amber-terminal", "paper-white",
                    "c64-blue",   "workbench-13",   "midnight"};
  fm.surface = surface;
  fm.text_size = text_size;
  // Overlay 1 is the Settings page, the value the loop also holds after Help ▸ Settings…; without
  // it the section number would have no page to show in.
  fm.overlay = 1;
  fm.settings_section = section;
  return fm;
}

using root_view::drawn;

// A Screen gets its size from layout_size, so a test that wants a taller window must change that
// field before it builds the Screen.
toolkit::Size window_of(const FileManager& fm) {
  return {fm.layout_size[0], fm.layout_size[1]};
}

// The assertion returns from this helper only. A picture that can't be saved marks the test as
// failed, but the checks after the call still run.
void shoot(Screen& screen, const std::string& name) {
  ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), name + ".png"));
}

// The one message a click on the text sent, or none.
std::optional<FileManagerMessage> click(Screen& screen, std::string_view text) {
  // A text that isn't there is recorded as a failure and the function goes on, so the caller's own
  // check of the returned message fails as well.
  EXPECT_TRUE(screen.click_text(text)) << text;
  // Several tests click one Screen again and again, so this has to yield only what was sent since
  // the previous call; older messages would spoil the count below.
  auto sent = screen.messages();
  // Pointer and modifier reports can accompany a click whatever lies under it. They are dropped so
  // that the count covers the control's own messages.
  std::erase_if(sent, [](const FileManagerMessage& msg) {
    return std::holds_alternative<m::CursorMoved>(msg) ||
           std::holds_alternative<m::ModifiersChanged>(msg);
  });
  // Two or more messages also give none, so a control that sends twice fails its test just like
  // one that stays silent.
  if (sent.size() != 1) return std::nullopt;
  return sent[0];
}

// The action a run message carries; a pointer into the message itself, so never into a copy.
template <class Action>
const Action* run_action(const FileManagerMessage& msg) {
  // Two variants are opened in turn, first the message and then the action inside it. Null means
  // either that this is no run message or that it carries another action.
  const auto* run = std::get_if<m::Run>(&msg);
  return run ? std::get_if<Action>(&run->action) : nullptr;
}
// The pointer refers into the caller's optional, so callers keep the click's result in a named
// variable for as long as they read the action. The dereferenced message matches the overload
// above exactly, so this one doesn't call itself.
template <class Action>
const Action* run_action(const std::optional<FileManagerMessage>& msg) {
  return msg ? run_action<Action>(*msg) : nullptr;
}

// An Emulators model: VICE ready, Xemu not set up, the Amiga emulators with a floppy check each,
// and locations edited as saved.
void fill_emulators(FileManager& fm) {
  // Each readiness entry holds either the program's path or the reason it can't run. The reasons
  // end in advice to open Settings, once as a sentence of its own and once after a dash, so the
  // page has both forms to cut.
  fm_state::EmulatorSettings& model = fm.run.emulator_settings;
  model.readiness[run::kVice] = "x64sc";
  model.readiness[run::kXemu] =
      std::unexpected("xmega65 is not on the PATH. Set it in Settings \u25b8 Emulators.");
  model.readiness[run::kAmiberry] = std::unexpected(
      "the Amiberry config (.uae) is not configured \u2014 set it in Settings \u25b8 Emulators");
  model.readiness[run::kFsUae] = "/usr/bin/fs-uae";
  model.readiness[run::kWinUae] =
      std::unexpected("winuae64 is not on the PATH. Set it in Settings \u25b8 Emulators.");
  // Floppies are checked separately because they need only the program. Amiberry shows the
  // difference: it is ready here, yet refused above for its missing config.
  model.floppy_readiness[run::kAmiberry] = "/opt/amiberry/amiberry";
  model.floppy_readiness[run::kFsUae] = "/usr/bin/fs-uae";
  model.floppy_readiness[run::kWinUae] = std::unexpected("winuae64 is not on the PATH.");
  model.saved_tool_values = {{{"amiberry", "program"}, "/opt/amiberry/amiberry"},
                             {{"fs-uae", "config"}, "/home/ada/FS-UAE/A1200.fs-uae"}};
  // Copied after the saved values are filled in, so edits and saved values are equal and Save has
  // nothing to do. A test makes Save live by adding one more edit.
  model.tool_edits = model.saved_tool_values;
  // The flag says whether the recorded copy is still there: true gives VICE its "Installed by"
  // line, false gives Xemu the "missing" one.
  model.managed_paths = {
      {{"vice-x64sc", "program"}, {"/home/ada/.local/share/tollix/x64sc", true}},
      {{"xemu-xmega65", "program"}, {"/home/ada/.local/share/tollix/xmega65", false}}};
  // An empty setup counts as read but stores no choice, which leaves the page to pick the current
  // Amiga emulator itself.
  model.setup.emplace();
}

TEST(SettingsPage, InsideTheWorkbenchAppearanceFollowsTollix) {
  for (float t : {15.0f, 30.0f}) {
    FileManager fm = page(app::SurfaceKind::WorkbenchPane, 0, t);
    Screen screen(drawn(fm), window_of(fm));
    shoot(screen, "fm_settings_workbench_appearance_" + std::to_string(int(t)));
    EXPECT_TRUE(screen.find_text("Settings"));
    EXPECT_TRUE(screen.find_text("Appearance"));
    EXPECT_TRUE(screen.find_text("File panes"));
    EXPECT_FALSE(screen.find_text("Emulators")) << "the host keeps the emulators";
    EXPECT_TRUE(screen.find_text("Theme and menu bar follow Tollix."));
    EXPECT_TRUE(screen.find_text("File Manager text size"));
    EXPECT_TRUE(screen.find_text(view::text_size_label(t)));
    // The line "Theme and menu bar follow Tollix." is on the page, so this check works only
    // because find_text compares a widget's whole text and not a part of it.
    EXPECT_FALSE(screen.find_text("Theme"));
    EXPECT_FALSE(screen.find_text("Menu bar"));
    EXPECT_FALSE(screen.find_text("Save")) << "Save belongs to the Emulators section";
  }
  // Whole sizes are written without decimals, while a half point keeps its digit.
  EXPECT_EQ(view::text_size_label(15), "15 pt");
  EXPECT_EQ(view::text_size_label(16), "16 pt");
  EXPECT_EQ(view::text_size_label(15.5f), "15.5 pt");

  FileManager fm = page(app::SurfaceKind::WorkbenchPane, 0, 15);
  Screen screen(drawn(fm), window_of(fm));
  // The step is a code and not a signed amount: 0 enlarges, 1 shrinks and 2 resets.
  const struct {
    std::string_view control;
    std::uint8_t step;
  } sizes[] = {{"\u2212", 1}, {"+", 0}, {"Reset", 2}};
  for (const auto& c : sizes) {
    const auto sent = click(screen, c.control);
    ASSERT_TRUE(sent && std::holds_alternative<m::TextSize>(*sent)) << c.control;
    EXPECT_EQ(std::get<m::TextSize>(*sent).step, c.step) << c.control;
  }
  const auto panes = click(screen, "File panes");
  ASSERT_TRUE(panes && std::holds_alternative<m::SettingsSection>(*panes));
  EXPECT_EQ(std::get<m::SettingsSection>(*panes).section, 1);
  const auto close = click(screen, "Close (Esc)");
  EXPECT_TRUE(close && std::holds_alternative<m::CloseDialog>(*close));
}

// The size row's controls keep their words whole at every text size, inside the workbench and
// in the own window: "Reset" stands on one line, as high as "+".
TEST(SettingsPage, TheSizeRowKeepsResetOnOneLineAtTheLargestSize) {
  for (const auto surface : {app::SurfaceKind::WorkbenchPane, app::SurfaceKind::OwnWindow}) {
    for (const float t : {15.0f, 40.0f}) {
      const std::string name = std::string(surface == app::SurfaceKind::OwnWindow ? "own" : "tab") +
                               " at " + std::to_string(int(t));
      FileManager fm = page(surface, 0, t);
      Screen screen(drawn(fm), window_of(fm));
      const auto reset = screen.find_text("Reset");
      const auto plus = screen.find_text("+");
      ASSERT_TRUE(reset && plus) << name;
      // A "Reset" broken over two lines would be about twice as high as the single "+", so equal
      // heights show that it stayed on one line.
      EXPECT_FLOAT_EQ(reset->height, plus->height) << name;
      // Height alone wouldn't show a word squeezed narrow, so its five letters must also take more
      // than four times the width of "+".
      EXPECT_GT(reset->width, 4 * plus->width) << name;
      // Both names start with a three-letter word, so the first three characters tell the pictures
      // apart, as in "fm_settings_size_row_own_40".
      if (t == 40) shoot(screen, "fm_settings_size_row_" + name.substr(0, 3) + "_40");
    }
  }
}

TEST(SettingsPage, FilePanesMarkTheShownColumnsAndTheSizeFormat) {
  FileManager fm = page(app::SurfaceKind::WorkbenchPane, 1, 15);
  // Two columns are on and two off, so both marks appear below and the expected labels don't
  // depend on the defaults.
  fm.config.file.show_size = true;
  fm.config.file.show_modified = true;
  fm.config.file.show_permissions = false;
  fm.config.file.show_type = false;
  fm.config.file.exact_size = false;
  {
    FileManager larger = page(app::SurfaceKind::WorkbenchPane, 1, 30);
    larger.config.file = fm.config.file;
    Screen screen(drawn(larger), window_of(larger));
    shoot(screen, "fm_settings_file_panes_30");
    EXPECT_TRUE(screen.find_text("\u25cf Size"));
  }
  Screen screen(drawn(fm), window_of(fm));
  shoot(screen, "fm_settings_file_panes_15");
  EXPECT_TRUE(
      screen.find_text("Name is always shown. The same choices and widths apply to both "
                       "panes."));
  // The mark is part of the label that is clicked, so a column drawn with the wrong mark fails
  // here even if it would send the right number. Name has no entry because it can't be hidden.
  const struct {
    std::string_view label;
    std::uint8_t column;
  } columns[] = {
      {"\u25cf Size", 1}, {"\u25cf Modified", 2}, {"\u25cb Permissions", 3}, {"\u25cb Type", 4}};
  for (const auto& c : columns) {
    const auto sent = click(screen, c.label);
    ASSERT_TRUE(sent && std::holds_alternative<m::ToggleColumn>(*sent)) << c.label;
    EXPECT_EQ(std::get<m::ToggleColumn>(*sent).column, c.column) << c.label;
  }
  EXPECT_TRUE(screen.find_text("\u25cf Human size"));
  // Columns carry a filled or an empty circle, but in a choice of one among several only the
  // current entry is marked, so this label stands bare.
  const auto exact = click(screen, "Exact bytes");
  ASSERT_TRUE(exact && std::holds_alternative<m::SetExactSize>(*exact));
  EXPECT_TRUE(std::get<m::SetExactSize>(*exact).on);
}

TEST(SettingsPage, TheOwnWindowChoosesThemeAndMenuBar) {
  for (float t : {15.0f, 30.0f}) {
    FileManager fm = page(app::SurfaceKind::OwnWindow, 0, t);
    // With the bar hidden, "Shown" is the entry that isn't current, and clicking it must ask for
    // the bar to be shown.
    fm.config.show_menu_bar = false;
    Screen screen(drawn(fm), window_of(fm));
    shoot(screen, "fm_settings_own_appearance_" + std::to_string(int(t)));
    EXPECT_TRUE(screen.find_text("Emulators"));
    EXPECT_TRUE(screen.find_text("\u25cf neon-retro")) << "the current theme";
    EXPECT_TRUE(screen.find_text("Text size (default 15 pt; chrome follows at half rate)"));
    EXPECT_TRUE(
        screen.find_text("Ctrl+Shift+M shows and hides it. F10 opens it, showing it "
                         "first if it is hidden."));
    // This holds at 30 pt too, because find_text also finds rows that are scrolled out of view;
    // the clicks further down need theirs in view.
    EXPECT_TRUE(screen.find_text("\u25cf Hidden"));
    if (t != 15) continue;  // larger, the menu-bar row is below the fold
    const auto theme = click(screen, "paper-white");
    ASSERT_TRUE(theme && std::holds_alternative<m::SetTheme>(*theme));
    EXPECT_EQ(std::get<m::SetTheme>(*theme).name, "paper-white");
    const auto shown = click(screen, "Shown");
    ASSERT_TRUE(shown && std::holds_alternative<m::ToggleMenuBar>(*shown));
    EXPECT_TRUE(std::get<m::ToggleMenuBar>(*shown).show);
  }
}

TEST(SettingsPage, TheEmulatorsSection) {
  for (float t : {15.0f, 30.0f}) {
    FileManager fm = page(app::SurfaceKind::OwnWindow, 2, t);
    fill_emulators(fm);
    Screen screen(drawn(fm), window_of(fm));
    shoot(screen, "fm_settings_own_emulators_" + std::to_string(int(t)));
    // The distance is far more than the section's length, so the scroll stops at the end and the
    // second picture shows the last rows at either text size.
    ASSERT_TRUE(screen.wheel_id(
        "fm-settings-scroll", toolkit::ScrollDelta{toolkit::ScrollDelta::Unit::Pixels, 0, -4000}));
    shoot(screen, "fm_settings_own_emulators_" + std::to_string(int(t)) + "_end");
  }
  FileManager fm = page(app::SurfaceKind::OwnWindow, 2, 15);
  fill_emulators(fm);
  // Both sizes are set before the Screen is built, since it draws the state as it is at that
  // moment.
  fm.window_size[1] = 2400;  // everything in view at once
  fm.layout_size = {1100, 2400};
  Screen screen(drawn(fm), window_of(fm));
  EXPECT_TRUE(screen.find_text("C64 \u2014 VICE"));
  EXPECT_TRUE(screen.find_text("MEGA65 \u2014 Xemu"));
  EXPECT_TRUE(screen.find_text("Amiga \u2014 WinUAE"));
  EXPECT_TRUE(screen.find_text("xmega65 is not on the PATH.")) << "the advice to come here is cut";
  EXPECT_TRUE(screen.find_text("the Amiberry config (.uae) is not configured"));
  EXPECT_TRUE(screen.find_text("Config (.fs-uae)"));
  // Nothing stored and no configuration recorded: Amiberry runs both kinds.
  EXPECT_TRUE(screen.find_text("\u25cf Amiberry"));
  const auto fs_uae = click(screen, "FS-UAE");
  ASSERT_TRUE(run_action<action::SaveAmigaEmulator>(fs_uae));
  EXPECT_EQ(run_action<action::SaveAmigaEmulator>(fs_uae)->emulator, run::kFsUae);
  EXPECT_TRUE(
      screen.find_text("Run through varadad \u2014 chosen above. The deploy folder is "
                       "mounted in the Amiga as a drive, and varadad watches it."));
  // An app-installed VICE fills the blank field's placeholder and says so; Xemu's copy is gone.
  EXPECT_TRUE(screen.find_text("Installed by Tollix: /home/ada/.local/share/tollix/x64sc"));
  EXPECT_TRUE(screen.find_text(
      "Recorded by Tollix \u2014 missing; a run refuses: /home/ada/.local/share/tollix/xmega65"));
  // No edits: Save is muted and sends nothing.
  EXPECT_FALSE(click(screen, "Save"));
  // Many rows have this button and the click takes the first, which is VICE's program. A program
  // is a file, so the folder flag must be off.
  const auto choose_folder = click(screen, "Choose\u2026");
  ASSERT_TRUE(run_action<action::ChooseToolPath>(choose_folder));
  EXPECT_EQ(run_action<action::ChooseToolPath>(choose_folder)->tool, "vice-x64sc");
  EXPECT_FALSE(run_action<action::ChooseToolPath>(choose_folder)->folder);
}

TEST(SettingsPage, SaveIsLiveOnlyWithEditsAndNoError) {
  const struct {
    const char* what;
    bool edited;
    std::optional<std::string> error;
    bool sends;
  } cases[] = {
      {"no edits", false, std::nullopt, false},
      {"an edit", true, std::nullopt, true},
      {"an edit and an error", true, "could not write the setup file /x: Permission denied", false},
  };
  // An edit alone isn't enough: the third case has the same edit as the second, and only the error
  // turns Save off.
  for (const auto& c : cases) {
    FileManager fm = page(app::SurfaceKind::OwnWindow, 2, 15);
    fill_emulators(fm);
    // This key isn't among the saved values, so the edits now differ from them.
    if (c.edited) fm.run.emulator_settings.tool_edits[{"winuae", "program"}] = "/opt/winuae";
    fm.run.emulator_settings.error = c.error;
    Screen screen(drawn(fm), window_of(fm));
    if (c.error) {
      EXPECT_TRUE(screen.find_text(*c.error)) << c.what;
    }
    // The click must find its text in each case, so a Save that is off has to stay drawn and
    // merely send nothing.
    const auto sent = click(screen, "Save");
    EXPECT_EQ(run_action<action::SaveToolSettings>(sent) != nullptr, c.sends) << c.what;
    // Comparing through a string_view compares the characters; two plain char pointers would be
    // compared by address.
    if (c.what == std::string_view("an edit and an error"))
      shoot(screen, "fm_settings_own_emulators_error");
  }
}

TEST(SettingsPage, AWinUaeConfigMakesWinUaeCurrentForBothChoices) {
  FileManager fm = page(app::SurfaceKind::OwnWindow, 2, 15);
  fill_emulators(fm);
  // The document records a config for WinUAE but no choice of emulator, so the config alone has to
  // make WinUAE current in place of Amiberry.
  auto parsed = setup_store::parse_document(R"({"tools": {"winuae": {"config": "/c/A1200.uae"}}})");
  ASSERT_TRUE(parsed);
  fm.run.emulator_settings.setup = std::move(*parsed);
  fm.window_size[1] = 2400;
  fm.layout_size = {1100, 2400};
  Screen screen(drawn(fm), window_of(fm));
  int current = 0, chosen_notes = 0, other_notes = 0;
  // Counting the texts, where find_text would stop at a match, shows that the mark appears once in
  // each of the two choices. The notes must add up to the three Amiga emulators, one chosen and
  // two not used.
  for (const auto& v : screen.visit()) {
    if (!v.text) continue;
    current += *v.text == "\u25cf WinUAE";
    chosen_notes += v.text->starts_with("Run through varadad \u2014 chosen above.");
    other_notes += v.text->starts_with("Run through varadad \u2014 not used");
  }
  EXPECT_EQ(current, 2) << "executables and floppies";
  EXPECT_EQ(chosen_notes, 1) << "only WinUAE's Executables line";
  EXPECT_EQ(other_notes, 2);
}

TEST(SettingsPage, LocationRows) {
  FileManager fm = page(app::SurfaceKind::OwnWindow, 2, 15);
  fill_emulators(fm);
  // Row 0 is the program, 1 the config and 2 the deploy folder. Each call draws a new Screen from
  // the state, so an edit made between calls shows, and a row the emulator doesn't have comes back
  // empty.
  const auto rows_of = [&fm](std::uint8_t emulator, std::uint8_t row) {
    Screen screen(run::emulator_settings_rows(fm, emulator, row, 15), {600, 200});
    std::vector<std::string> texts;
    for (const auto& v : screen.visit())
      if (v.text) texts.push_back(*v.text);
    return texts;
  };
  EXPECT_TRUE(rows_of(run::kVice, 1).empty());
  EXPECT_TRUE(rows_of(run::kXemu, 2).empty());
  EXPECT_EQ(rows_of(run::kFsUae, 1).front(), "Config (.fs-uae)");
  EXPECT_EQ(rows_of(run::kAmiberry, 1).front(), "Config (.uae)");
  EXPECT_EQ(rows_of(run::kWinUae, 2).front(), "Deploy folder");

  // A blank field over an app-installed copy says where it is; spaces count as blank.
  const auto says_installed = [&](const std::string& value) {
    // The edit stays in the state after the call. The last value tried is still in VICE's field
    // below, which doesn't matter to the WinUAE row drawn there.
    fm.run.emulator_settings.tool_edits[{"vice-x64sc", "program"}] = value;
    const auto texts = rows_of(run::kVice, 0);
    return std::ranges::find(texts, "Installed by Tollix: /home/ada/.local/share/tollix/x64sc") !=
           texts.end();
  };
  EXPECT_TRUE(says_installed(""));
  EXPECT_TRUE(says_installed("   "));
  EXPECT_FALSE(says_installed("/usr/bin/x64sc"));

  // Typing, Return and "Choose…" on a folder row.
  Screen screen(run::emulator_settings_rows(fm, run::kWinUae, 2, 15), {600, 200});
  // The click gives the field the focus, without which the typed keys would go nowhere. The id is
  // built from the tool and the field name.
  ASSERT_TRUE(screen.click_id("fm-tool-winuae-deploy_dir"));
  screen.type("/d");
  screen.key(toolkit::NamedKey::Enter);
  std::vector<std::string> typed;
  bool saved = false;
  for (const auto& msg : screen.messages()) {
    if (const auto* run = std::get_if<m::Run>(&msg)) {
      if (const auto* edit = std::get_if<action::EditToolSetting>(&run->action)) {
        EXPECT_EQ(edit->tool, "winuae");
        EXPECT_EQ(edit->field, "deploy_dir");
        typed.push_back(edit->value);
      }
      saved |= std::holds_alternative<action::SaveToolSettings>(run->action);
    }
  }
  // The Screen isn't redrawn between keys, so the field still shows its blank value when the
  // second key comes and sends "d" alone. With the state updated and redrawn after the first key,
  // the second edit would be "/d".
  EXPECT_EQ(typed, (std::vector<std::string>{"/", "d"})) << "each edit carries the whole text";
  EXPECT_TRUE(saved);
  // The deploy folder's button sends the same action as the program's, and only the flag makes the
  // picker ask for a folder.
  ASSERT_TRUE(screen.click_text("Choose\u2026"));
  bool folder = false;
  for (const auto& msg : screen.messages())
    if (const auto* chosen = run_action<action::ChooseToolPath>(msg)) folder = chosen->folder;
  EXPECT_TRUE(folder);
}

TEST(SettingsPage, ReadinessAndAdvice) {
  FileManager fm = page(app::SurfaceKind::OwnWindow, 2, 15);
  {
    // The empty braces stand for a readiness that hasn't been checked, which must not look like
    // either ready or refused.
    Screen screen(
        run::emulator_readiness_rows(fm, "Floppies (.adf)", "Need only the program.", {}, 15),
        {600, 200});
    std::vector<std::string> texts;
    for (const auto& v : screen.visit())
      if (v.text) texts.push_back(*v.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Floppies (.adf)", "Need only the program."}))
        << "not checked shows no status";
  }
  // Only advice that points to the Emulators section is cut, since the reader is already there.
  // The pointer to Machine stays, the sentence form keeps its full stop, the dash goes with its
  // advice, and a reason without advice is unchanged.
  const struct {
    const char* reason;
    const char* shown;
  } advice[] = {
      {"x64sc is not on the PATH. Set it in Settings \u25b8 Emulators.",
       "x64sc is not on the PATH."},
      {"x64sc is not on the PATH. Set it in Settings \u25b8 Machine.",
       "x64sc is not on the PATH. Set it in Settings \u25b8 Machine."},
      {"the VICE path does not point at a file: /x \u2014 fix it in Settings \u25b8 Emulators",
       "the VICE path does not point at a file: /x"},
      {"the Amiberry config (.uae) is not configured \u2014 set it in Settings \u25b8 Emulators",
       "the Amiberry config (.uae) is not configured"},
      {"the deploy failed", "the deploy failed"},
  };
  for (const auto& c : advice) EXPECT_EQ(run::strip_settings_advice(c.reason), c.shown);
}

// The area grows more slowly than the window: from 300 to 500 it gains 100, and from 500 to 900 it
// gains 260. Even at 300 it leaves 140 for the rest of the page.
TEST(SettingsPage, TheSectionAreaFollowsTheWindowHeight) {
  EXPECT_FLOAT_EQ(view::settings_area_height(500), 260);
  EXPECT_FLOAT_EQ(view::settings_area_height(900), 520);
  EXPECT_FLOAT_EQ(view::settings_area_height(300), 160);
}

}  // namespace settings_page_test
