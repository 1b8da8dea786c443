// The Settings dialog's Machine page painted offscreen: every kind with its rows, the page
// narrowed to the kinds and tools a project uses, a removal waiting for confirmation, which
// buttons are enabled, and what its fields send.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "tollix/src/app/settings/machine_page_view.hpp"
#include "tollix/src/app/settings/settings_view.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/tests/app/kept_keychain.hpp"
#include "tollix/tests/app/support.hpp"
#include "tollix/tests/app/view_probes.hpp"
#include "toolkit/src/container.hpp"
#include "vessmer-run/src/setup/setup_passwords.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "vessmer-run/tests/run/setup_fixtures.hpp"
#include "zqm-core/src/ui/view_styles.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace machine_page_view_test {

namespace e = tollix_app::machine_edit;
using tollix_app::WorkbenchMessage;
using tollix_test::Screen;

// Order in the file matters: tests reach a row by its index, so m1 to m4 are rows 0 to 3. The
// machines differ on purpose: m1 has a password and is its kind's default, m2 has neither, m3 has
// no address, and m4 carries a drawer. The last argument maps each kind to the id of its default
// machine.
const std::string kAllKinds = setup_test::setup_file(
    {setup_test::machine("m1", "Desk Ultimate", "c64u",
                         R"(, "address": "192.168.1.64", "has_password": true)"),
     setup_test::machine("m2", "Lab Ultimate", "c64u", R"(, "address": "192.168.1.65")"),
     setup_test::machine("m3", "Bench", "mega65"),
     setup_test::machine("m4", "Vampire", "apollo",
                         R"(, "address": "192.168.1.8", "drawer": "Work:Games")")},
    R"({"c64u": "m1", "mega65": "m3", "apollo": "m4"})");

// Draws the page from the workbench's current state and reads it back as painted text. A Screen
// shows the state it was built from, so a test changes the drafts or the project first and then
// makes a new Screen. The helpers find buttons by the text painted on them, so a changed label
// breaks the clicks as well as the text checks.
class MachinePageView : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    toolkit::testing::ensure_gui();
    WorkbenchTest::SetUp();
  }
  // Parses the JSON in memory and opens the dialog on it, with no file involved. A second call
  // puts another document behind the page. The ASSERT leaves only this helper: after a parse error
  // the calling test still runs on.
  void open(const std::string& json) {
    auto setup = setup_store::parse_document(json);
    ASSERT_TRUE(setup) << setup.error();
    settings::open_with_setup(wb(), 2, std::move(*setup));
  }
  // A project whose one target builds with the toolchain and runs on the run target.
  void use_project(std::string toolchain, std::string run_target) {
    project::Target target;
    target.name = target.machine = "t";
    target.toolchain = std::move(toolchain);
    target.run_target = std::move(run_target);
    target.entry = "main.s";
    // Replaces the whole project, so a test can call it again halfway. The page picks the project
    // up when it is next drawn, and the dialog need not be opened again.
    wb().project = project::OpenProject{home_ / "game",
                                        project::ProjectManifest{1, "Game", "t", {target}, {}}};
  }
  // Reaches through the open dialog, so call open() or open_settings() before it.
  settings::MachinePageDrafts& page() { return wb().settings->machine_page; }
  tollix_app::Element page_element() {
    return tollix_app::Element(toolkit::container(machine_settings::machine_page_view(wb()))
                                   .padding(toolkit::Padding::all(16))
                                   .width(toolkit::Length::fill())
                                   .height(toolkit::Length::fill())
                                   .style(view_styles::background(wb().theme.bg)));
  }
  // Nothing here scrolls, so the default height is large enough for a page with every kind. Tests
  // that expect few rows pass 500 or 600.
  Screen screen(float height = 1900) { return Screen(page_element(), {900, height}); }
  // Ends every run with a line break, which has() relies on to find where a run stops.
  static std::string texts(Screen& screen) {
    std::string all;
    for (const auto& run : tollix_test::painted(screen).texts) all += run.text + "\n";
    return all;
  }
  static bool has(Screen& screen, std::string_view text) {
    // The added line break means the text must end a run, though it may begin inside one. "Remove
    // machine" is therefore not found in "Remove machine and password", while "Apollo" is found in
    // "Add Apollo", so denying "Apollo" denies that button too.
    return texts(screen).find(std::string(text) + "\n") != std::string::npos;
  }
  // The runs as one text, a wrapped line joined to the next by one space.
  static bool reads(Screen& screen, std::string_view text) {
    std::string flat;
    for (const auto& run : tollix_test::painted(screen).texts) {
      // Adds a space only where the run before did not end in one, so "a " and "a" followed by "b"
      // both read "a b". Unlike has(), the search below accepts a match anywhere, even across
      // runs.
      if (!flat.empty() && flat.back() != ' ') flat += ' ';
      flat += run.text;
    }
    return flat.find(text) != std::string::npos;
  }
  // The edits a click on the n-th run of the text sends (none for a disabled button).
  static std::vector<tollix_app::MachineSettingsEdit> click(Screen& screen, std::string_view text,
                                                            std::size_t nth = 0) {
    std::size_t seen = 0;
    for (const auto& run : tollix_test::painted(screen).texts) {
      // The counter moves only on a matching run, because || stops at the first true side. With
      // nth 1 the first match makes seen 1 and is skipped, and the second is clicked.
      if (run.text != text || seen++ != nth) continue;
      // A run's position is the left end of its baseline, so the point is moved a little right and
      // up to land on the letters.
      screen.click({run.baseline.x + 2, run.baseline.y - 4});
      break;
    }
    // Messages other than machine edits are dropped. The result is also empty when the text is
    // painted nth times or fewer, so an empty result alone does not prove that a disabled button
    // is there.
    std::vector<tollix_app::MachineSettingsEdit> edits;
    for (auto& m : screen.messages()) {
      if (auto* edit = std::get_if<tollix_app::message::MachineEdit>(&m))
        edits.push_back(edit->edit);
    }
    return edits;
  }
};

TEST_F(MachinePageView, EveryKindWithItsRowsAndTheButtonsThatCanAct) {
  open(kAllKinds);
  page().status = tollix_app::StatusLine{"machine \u201CBench\u201D added to shared setup", 0};
  // Row 1 is m2, stored as "Lab Ultimate". The draft now differs from the stored name, which is
  // what lets the second Save row button send in the table below.
  page().rows[1].name_draft = "Lab Ultimate 2";  // typed: its Save row acts
  Screen s = screen();
  for (const char* text :
       {"machine \u201CBench\u201D added to shared setup", "C64 Ultimate", "MEGA65", "Apollo",
        "Password set", "No password", "Add machine", "Add C64 Ultimate", "Default"}) {
    EXPECT_TRUE(has(s, text)) << text << "\n" << texts(s);
  }
  EXPECT_TRUE(has(s, "Work:Games")) << "the Apollo's drawer field";
  // Each of the three kinds has at least one machine in kAllKinds, so the line for an empty kind
  // must not be painted at all.
  EXPECT_FALSE(has(s, "No shared machines of this kind."));
  EXPECT_FALSE(has(s,
                   "Showing only the machines and tools Game uses. Close the project to see "
                   "them all."))
      << "no project: no scope note";
  zqm_ui::testing::save_shot(s.image(), "machine-page-all-kinds.png");

  // Rows in file order: Desk, Lab, Bench, Vampire. The password line only for the C64
  // Ultimates (always) and a machine with a password.
  const struct {
    const char* what;
    const char* button;
    // Counts the painted buttons with this label from the top of the page, starting at 0. "Clear"
    // 1 is m2, the second C64 Ultimate, while "Remove…" 3 is m4, the fourth row. Adding a machine
    // to kAllKinds may shift these numbers.
    std::size_t nth;
    bool sends;
  } buttons[] = {
      {"an untouched row has nothing to save", "Save row", 0, false},
      {"a typed row saves", "Save row", 1, true},
      {"the default is default already", "Make default", 0, false},
      {"another of the kind can become it", "Make default", 1, true},
      {"Set needs a typed password", "Set", 0, false},
      {"Clear needs a stored one", "Clear", 1, false},
      {"Clear with one", "Clear", 0, true},
      {"Remove asks", "Remove\u2026", 3, true},
      {"Add sends", "Add C64 Ultimate", 0, true},
  };
  for (const auto& b : buttons) {
    // A new Screen for each row of the table keeps the messages of one click out of the next
    // result.
    Screen fresh = screen();
    EXPECT_EQ(!click(fresh, b.button, b.nth).empty(), b.sends) << b.what;
  }
  Screen fresh = screen();
  const auto remove = click(fresh, "Remove\u2026", 3);
  // Stops the test before remove[0] is read from an empty list.
  ASSERT_EQ(remove.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<e::AskRemove>(remove[0]));
  EXPECT_EQ(std::get<e::AskRemove>(remove[0]).id, "m4") << "rows are named by id";

  // A MEGA65 shows its password line once the page's document says it has one.
  open(setup_test::setup_file(
      {setup_test::machine("m3", "Bench", "mega65", R"(, "has_password": true)")}));
  // The document behind this screen holds one MEGA65 and nothing else, so its password line can
  // only come from has_password.
  Screen mega = screen(500);
  EXPECT_TRUE(has(mega, "Password set")) << texts(mega);
  EXPECT_TRUE(has(mega, "No shared machines of this kind.")) << "no C64 Ultimate, no Apollo";
}

TEST_F(MachinePageView, TheMaskedPasswordFieldAndTheRowFieldsSendTheirRowsId) {
  open(kAllKinds);
  // A password draft on row 0 is what enables the first Set button. Without it the click below
  // would send nothing.
  page().rows[0].password_draft = platform::Secret(std::string("hunter2"));
  Screen s = screen();
  // Searches the joined text directly rather than through has(), so the password would be noticed
  // in the middle of a longer run too.
  EXPECT_FALSE(texts(s).find("hunter2") != std::string::npos) << "masked";
  const auto set = click(s, "Set", 0);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(std::get<e::SetPassword>(set[0]).id, "m1");

  // The edit carries the field's whole text, not just the key pressed. With the name cleared,
  // typing X sends "X" and not the old name with X added.
  page().rows[0].name_draft.clear();
  Screen typing = screen();
  ASSERT_TRUE(typing.click_id(machine_settings::machine_field_id("m1", e::RowField::Name)));
  typing.type("X");
  const auto typed = typing.messages();
  // One message means that the click giving the field focus sends none, and that the single key
  // press sends exactly one edit.
  ASSERT_EQ(typed.size(), 1u);
  const auto& edit = std::get<tollix_app::message::MachineEdit>(typed[0]).edit;
  const auto& field = std::get<e::RowFieldEdited>(edit);
  // Both values are compared as one text, so a failure shows the id next to what was typed.
  EXPECT_EQ(field.id + "|" + field.text, "m1|X");
  EXPECT_EQ(field.field, e::RowField::Name);
}

TEST_F(MachinePageView, AProjectNarrowsThePageToItsKindsAndTools) {
  // The run target decides which machine kinds appear and the toolchain which tools: here the
  // Apollo and vasm.
  use_project("vasm", "apollo");
  open(kAllKinds);
  Screen s = screen();
  EXPECT_TRUE(has(s, "Apollo"));
  for (const char* absent : {"C64 Ultimate", "MEGA65", "Desk Ultimate", "ACME assembler"})
    EXPECT_FALSE(has(s, absent)) << absent;
  EXPECT_TRUE(has(s, "Choose kind to add")) << "the chosen kind is not shown";
  // The line before has shown that the button is painted, so no edits here really means that it is
  // disabled.
  EXPECT_TRUE(click(s, "Choose kind to add").empty()) << "disabled";
  EXPECT_TRUE(has(s,
                  "Showing only the machines and tools Game uses. Close the project to see "
                  "them all."));
  EXPECT_TRUE(reads(s, "vasm (m68k, mot syntax)")) << texts(s);
  zqm_ui::testing::save_shot(s.image(), "machine-page-apollo-only.png");

  // Once the chosen kind is one the page shows, the button names it instead of asking for a
  // choice.
  page().new_kind = setup_store::MachineKind::apollo;
  Screen chosen = screen();
  EXPECT_TRUE(has(chosen, "Add Apollo"));

  // The File Manager's request narrows the page to its tool, whatever the project uses.
  wb().file_manager_setup_note = "mega65-etherload";
  // The project still runs on the Apollo. The MEGA65 section below therefore comes from the note
  // alone, and new_kind must match it for "Add MEGA65" to be painted.
  page().new_kind = setup_store::MachineKind::mega65;
  Screen asked = screen();
  EXPECT_TRUE(has(asked, "MEGA65") && has(asked, "Bench") && has(asked, "Add MEGA65"))
      << texts(asked);
  EXPECT_FALSE(has(asked, "Apollo") || has(asked, "vasm (m68k, mot"));
  EXPECT_TRUE(reads(asked, "File Manager setup: mega65-etherload"));
  EXPECT_FALSE(reads(asked, "Showing only"));
  EXPECT_TRUE(has(asked, "MEGA65 etherload"));
  EXPECT_TRUE(reads(asked, "MEGA65 mega65_ftp (for Put Assets)"));
  EXPECT_FALSE(has(asked, "ACME assembler"));
  // Takes the note away so that the project decides again. Otherwise the next screen would still
  // be narrowed to the MEGA65.
  wb().file_manager_setup_note.reset();

  use_project("acme", "vice-x64sc");
  // VICE is an emulator with no machine kind on this page, so every machine section goes, and the
  // add line with them. The two tools the project uses remain.
  Screen none = screen(600);
  EXPECT_FALSE(has(none, "Add machine")) << "no kind shown: no Add machine line";
  EXPECT_FALSE(has(none, "Apollo"));
  EXPECT_TRUE(has(none, "ACME assembler"));
  EXPECT_TRUE(has(none, "VICE x64sc"));
  EXPECT_FALSE(reads(none, "vasm (m68k, mot syntax)"));
}

TEST_F(MachinePageView, ARemovalWaitingForConfirmation) {
  open(kAllKinds);
  // Puts the machine into the waiting state directly, without a click on its Remove button. The
  // stored copy of m1 has has_password set, which selects the wording about the keychain.
  page().pending_removal = setup_store::machine_by_id(wb().settings->setup, "m1");
  Screen s = screen();
  // The question is too long for one line, so it is looked for with reads(), which joins wrapped
  // lines.
  EXPECT_TRUE(reads(s,
                    "Remove \u201CDesk Ultimate\u201D and its keychain password from shared setup? "
                    "Tollix and File Manager will both lose this machine. Targets naming it will "
                    "refuse until another machine is chosen."))
      << texts(s);
  const auto confirm = click(s, "Remove machine and password");
  ASSERT_EQ(confirm.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<e::ConfirmRemove>(confirm[0]));
  // Takes the picture from a new Screen, because s has already had a click.
  zqm_ui::testing::save_shot(screen().image(), "machine-page-removal-pending.png");

  // m3 has no password, so the same question must offer the shorter button. The two checks below
  // tell the labels apart because has() matches only at the end of a run.
  page().pending_removal = setup_store::machine_by_id(wb().settings->setup, "m3");
  Screen plain = screen();
  EXPECT_TRUE(has(plain, "Remove machine"));
  EXPECT_FALSE(has(plain, "Remove machine and password"));
  const auto cancel = click(plain, "Cancel");
  ASSERT_EQ(cancel.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<e::CancelRemove>(cancel[0]));
}

TEST_F(MachinePageView, AToolTheWorkbenchInstalledShowsWhetherItIsStillThere) {
  use_project("acme", "vice-x64sc");
  const std::string there = (home_ / "acme").string();
  // The stream is a temporary that closes at the end of the statement, so the file is on disk
  // before the page looks for it.
  std::ofstream(there) << "#!";
  // The raw text stops just after an opening quote and resumes with the closing one, which puts
  // the path inside a JSON string. One recorded program exists and the other does not, so both
  // wordings appear on one page.
  open(
      setup_test::setup_file({}, "{}",
                             R"({"acme": {"managed": {"program": ")" + there +
                                 R"("}}, "vice-x64sc": {"managed": {"program": "/gone/x64sc"}}})"));
  Screen s = screen(600);
  EXPECT_TRUE(has(s, "Installed by Tollix: " + there)) << texts(s);
  EXPECT_TRUE(has(s, "Recorded by Tollix \u2014 missing; run refuses: /gone/x64sc"));
}

TEST_F(MachinePageView, NothingWhileTheDialogIsClosed) {
  // No open() here: both views must cope with a workbench that has no dialog, and paint no text.
  Screen s(machine_settings::machine_page_view(wb()), {400, 200});
  EXPECT_EQ(texts(s), "");
  Screen section(machine_settings::machines_section_view(wb()), {400, 200});
  EXPECT_EQ(texts(section), "");
}

// The page as a user meets it: each step drawn afresh, worked through its own widgets, and
// what they send handed to the workbench's update.
class MachinePageScenario : public MachinePageView {
 protected:
  void SetUp() override {
    MachinePageView::SetUp();
    // Set before any test opens the dialog, so that what is saved lands in the test's own folder,
    // where on_disk() reads it back.
    wb().shared_setup_path = home_ / "shared-setup.json";
    // The workbench and the fixture share one keychain object, so a test can look into keys_ to
    // see what an update stored or removed.
    wb().keychain = keys_;
  }
  // One window for the whole scenario: redrawn after every message, widget state kept.
  Screen& live() {
    // Built on first use, when the test has already opened its dialog, and never replaced
    // afterwards, so the returned reference stays good.
    if (!live_) live_.emplace(page_element(), toolkit::Size{900, 1900});
    return *live_;
  }
  void deliver() {
    // Handles every waiting message in order and runs what each update returns before drawing
    // again. The rebuild then shows the new state while the focus and the caret stay where they
    // were, which type_into() depends on.
    for (auto& m : live().messages()) (void)runner_.run(tollix_app::update(wb(), std::move(m)));
    live().rebuild(page_element());
  }
  void press(std::string_view label) {
    ASSERT_TRUE(live().click_text(label)) << label;
    deliver();
  }
  // A click into the input, then each character typed as its own key press.
  void type_into(const std::string& id, std::string_view text) {
    ASSERT_TRUE(live().click_id(id)) << id;
    deliver();
    // Delivering after each key lets the redrawn field hold the text so far before the next key
    // edits it. The loop goes byte by byte, so pass plain ASCII only.
    for (const char c : text) {
      live().type(std::string(1, c));
      deliver();
    }
  }
  // Where a run of the text is drawn: the first after the run `after` (none: from the start),
  // or the last one (the open list is drawn over everything).
  toolkit::Point run_of(std::string_view text, std::optional<std::string_view> after, bool last) {
    std::optional<toolkit::Point> at;
    // With no `after` the search is open from the first run. Otherwise it opens only once that run
    // has gone by, and the run itself is never a match.
    bool past = !after;
    for (const auto& run : tollix_test::painted(live()).texts) {
      if (!past) {
        past = run.text == *after;
        continue;
      }
      if (run.text != text) continue;
      at = toolkit::Point{run.baseline.x + 2, run.baseline.y - 4};
      // Leaves at the first match. When the last one is wanted the loop goes on, and each later
      // match overwrites the point.
      if (!last) break;
    }
    EXPECT_TRUE(at) << text;
    // A missing text has already failed the test above. The zero point only keeps the caller from
    // reading an empty optional.
    return at.value_or(toolkit::Point{});
  }
  // The Add machine line's drop-down: its field shows `shown`, the option is `label`.
  void choose_kind(std::string_view shown, std::string_view label) {
    // A kind's name is also painted as a section heading, so the field is looked for after "Add
    // machine" and the option as the last match. Both clicks go to the same window, since the open
    // list is widget state that a new Screen would lose.
    live().click(run_of(shown, "Add machine", false));
    live().click(run_of(label, std::nullopt, true));
    deliver();
  }
  // An error gets a leading "!", so one comparison checks both the level and the wording. No
  // status line at all gives an empty text.
  std::string status() {
    const auto& line = page().status;
    return line ? (line->level == tollix_app::kError ? "!" : "") + line->text : "";
  }
  // Loads the file anew at each call, so the checks see what was really saved and not the dialog's
  // copy. It expects the load to succeed.
  setup_store::SetupDocument on_disk() const { return *setup_store::load(wb_->shared_setup_path); }

  std::shared_ptr<tollix_test::KeptKeychain> keys_ = std::make_shared<tollix_test::KeptKeychain>();
  std::optional<Screen> live_;
};

TEST_F(MachinePageScenario, AddSetAPasswordRenameRemoveAndSaveAToolLocation) {
  settings::open_settings(wb(), 2);
  ASSERT_TRUE(wb().settings);

  type_into(std::string(machine_settings::kNewMachineNameId), "Bench");
  // The kind is still C64 Ultimate, which needs an address, and none was typed. The add must fail
  // as a whole: an error, no machine in the file, and the name left in place.
  press("Add C64 Ultimate");
  EXPECT_EQ(status(), "!could not add machine \u201CBench\u201D: a C64 Ultimate needs an address");
  EXPECT_TRUE(setup_store::machines(on_disk()).empty());
  EXPECT_EQ(page().new_name, "Bench") << "the typed name stays for another try";

  choose_kind("C64 Ultimate", "MEGA65");
  press("Add MEGA65");
  EXPECT_EQ(status(), "machine \u201CBench\u201D added to shared setup");
  const auto bench = setup_store::machine_by_name(on_disk(), "Bench");
  ASSERT_TRUE(bench);
  EXPECT_EQ(setup_store::default_machine(on_disk(), setup_store::MachineKind::mega65)->id,
            bench->id)
      << "the first MEGA65, without an address, is the default";
  EXPECT_EQ(page().new_name, "") << "emptied after the add";

  choose_kind("MEGA65", "C64 Ultimate");
  // Works only because the last add emptied the name field. Typing goes on from the text that is
  // there.
  type_into(std::string(machine_settings::kNewMachineNameId), "Desk");
  type_into(std::string(machine_settings::kNewMachineAddressId), "10.0.0.64");
  press("Add C64 Ultimate");
  const auto desk = setup_store::machine_by_name(on_disk(), "Desk");
  ASSERT_TRUE(desk) << status();

  type_into(machine_settings::machine_password_id(desk->id), "pa55 word");
  EXPECT_EQ(texts(live()).find("pa55"), std::string::npos) << "masked";
  press("Set");
  EXPECT_EQ(status(), "keychain password set for \u201CDesk\u201D");
  // Indexing the map would create an empty entry for a missing id, which still fails this
  // comparison. The check after the removal uses contains() because only that tells missing from
  // empty.
  EXPECT_EQ(keys_->kept[desk->id], "pa55 word") << "the keychain holds it";
  EXPECT_TRUE(setup_store::machine_by_id(on_disk(), desk->id)->has_password)
      << "the file says has_password";
  {
    std::ifstream file(wb().shared_setup_path);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    EXPECT_NE(bytes.find("\"has_password\": true"), std::string::npos);
    EXPECT_EQ(bytes.find("pa55"), std::string::npos) << "never in the file";
  }

  type_into(machine_settings::machine_field_id(desk->id, e::RowField::Name), " 2");
  // Drafts follow the file, where Bench was added first, so Desk is row 1 although the page paints
  // it above Bench. The typed " 2" lands behind "Desk".
  EXPECT_EQ(page().rows[1].name_draft, "Desk 2");
  press("Save row");
  // Looks the machine up by id, because the id survives the rename and also names the keychain
  // entry.
  const auto renamed = setup_store::machine_by_id(on_disk(), desk->id);
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->name, "Desk 2") << status();
  EXPECT_EQ(keys_->kept[desk->id], "pa55 word") << "the rename keeps the password";

  press("Remove\u2026");  // the C64 Ultimate's row comes first
  press("Remove machine and password");
  // Uses the copy taken before the removal, as the machine can no longer be looked up.
  EXPECT_EQ(status(), "machine \u201C" + renamed->name +
                          "\u201D and its keychain password removed from shared setup");
  EXPECT_FALSE(keys_->kept.contains(desk->id));
  EXPECT_FALSE(setup_store::machine_by_id(on_disk(), desk->id));

  type_into(settings::tool_field_input_id("acme", "program"), "/opt/acme/bin/acme");
  EXPECT_FALSE(setup_store::tool_setting(on_disk(), "acme", "program")) << "a draft until Save";
  (void)runner_.run(tollix_app::update(wb(), tollix_app::message::SaveSettings{}));
  // An empty optional never equals a text, so a setting that was not saved fails here without
  // being read.
  EXPECT_EQ(setup_store::tool_setting(on_disk(), "acme", "program"), "/opt/acme/bin/acme");
  EXPECT_EQ(setup_store::machines(on_disk()).size(), 1u) << "Bench stays";
}

}  // namespace machine_page_view_test
