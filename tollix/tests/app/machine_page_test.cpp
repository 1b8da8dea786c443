// The Settings dialog's Machine page against a real shared setup file: adding, saving, making
// default, passwords in a keychain that remembers them, removal with its confirmation, the rows
// following the file, and the tool-location drafts as the setup will read after Save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view_messages.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/tests/app/kept_keychain.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-run/src/setup/setup_passwords.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "vessmer-run/tests/run/setup_fixtures.hpp"

namespace machine_page_test {

namespace fs = std::filesystem;
namespace e = tollix_app::machine_edit;
using settings::MachineRow;
using setup_store::SetupMachine;
using tollix_app::StatusLine;
using tollix_app::WorkbenchMessage;

using tollix_test::KeptKeychain;

// Fixture for the page with a keychain the test can look into. SetUp opens nothing: a test first
// writes the file it needs, then calls open(), then sends edits and compares the status, the rows,
// the file and the keychain.
class MachinePage : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    wb().shared_setup_path = home_ / "shared-setup.json";
    // The workbench and the test share one keychain object, so a test can read kept or set refusal
    // while the page is using it.
    wb().keychain = keys_;
  }
  // Replaces the whole file, and closes it before returning, so the next load sees complete
  // content.
  void write(const std::string& json) { std::ofstream(wb().shared_setup_path) << json; }
  void open() { settings::open_settings(wb(), 2); }
  void send(tollix_app::MachineSettingsEdit edit) {
    // What the run hands back is dropped and not fed into update again.
    for (auto& next :
         runner_.run(tollix_app::update(wb(), tollix_app::message::MachineEdit{std::move(edit)}))) {
      (void)next;
    }
  }
  // Needs open settings: page(), and row() and status() through it, dereference wb().settings. The
  // reference must not be used after the settings close.
  settings::MachinePageDrafts& page() { return wb().settings->machine_page; }
  // Gives null when no row has the id. The pointer leads into the rows vector, which a reload may
  // change, so tests call row() again after each send.
  MachineRow* row(std::string_view id) {
    for (MachineRow& r : page().rows)
      if (r.machine.id == id) return &r;
    return nullptr;
  }
  // The page's status line as "text" for a result, "!text" for a failure, "" for none.
  std::string status() {
    const auto& line = page().status;
    if (!line) return "";
    return (line->level == tollix_app::kError ? "!" : "") + line->text;
  }
  // Loads the file on each call. A failed load is recorded as a test failure, and an empty
  // document is returned so that callers can carry on.
  setup_store::SetupDocument on_disk() const {
    auto loaded = setup_store::load(wb_->shared_setup_path);
    EXPECT_TRUE(loaded) << loaded.error().text();
    return loaded ? *loaded : setup_store::SetupDocument{};
  }
  // The file's machines as "name(kind)[*][+pw]" in file order: * the kind's default.
  std::string machines_on_disk() const {
    const auto document = on_disk();
    std::string out;
    for (const SetupMachine& m : setup_store::machines(document)) {
      // A kind key that is not recognised gives no default, so such a machine is listed without a
      // star.
      const auto kind = setup_store::kind_from_key(m.kind);
      const auto chosen = kind ? setup_store::default_machine(document, *kind) : std::nullopt;
      // A machine Desk of kind c64u that is its kind's default and has a password gives
      // "Desk(c64u)*+pw". The blank goes before each machine but the first, so the text has none
      // at its end.
      out += (out.empty() ? "" : " ") + m.name + "(" + m.kind + ")" +
             (chosen && chosen->id == m.id ? "*" : "") + (m.has_password ? "+pw" : "");
    }
    return out;
  }
  std::string id_named(std::string_view name) const {
    const auto found = setup_store::machine_by_name(on_disk(), name);
    return found ? found->id : std::string();
  }
  // Another writer's change, made in its own transaction while the page is open.
  void meanwhile(const setup_store::Change& change) {
    // The page is not told of the change, so its rows stay as they were until one of its own
    // actions reloads them.
    ASSERT_TRUE(setup_store::update_document(wb().shared_setup_path, change));
  }

  std::shared_ptr<KeptKeychain> keys_ = std::make_shared<KeptKeychain>();
};

// Two machines share the kind c64u, so a default can move between them, while the single apollo
// machine shows that other kinds are left alone.
const std::string kTwo = setup_test::setup_file(
    {setup_test::machine("m1", "Desk", "c64u", R"(, "address": "10.0.0.64")"),
     setup_test::machine("m2", "Lab", "c64u", R"(, "address": "10.0.0.65")"),
     setup_test::machine("m3", "Vamp", "apollo", R"(, "address": "10.0.0.8", "drawer": "Work:")")},
    R"({"c64u": "m1", "apollo": "m3"})");

TEST_F(MachinePage, AddingChecksTheNameAndTheAddressAndTheFirstOfAKindIsItsDefault) {
  // This test writes no machines before opening, so the first step starts from an empty list.
  open();
  // The steps share one page and one file, so their order matters: each on_disk text includes what
  // earlier steps added, and a refused step repeats the text before it.
  const struct {
    const char* what;
    const char* kind;
    const char* name;
    const char* address;
    const char* status;
    const char* on_disk;
    const char* left;  // the Add machine line's name and address afterwards
  } steps[] = {
      {"a C64 Ultimate needs an address", "C64 Ultimate", "Desk", " ",
       "!could not add machine \u201CDesk\u201D: a C64 Ultimate needs an address", "", "Desk| "},
      {"a name is needed; the typed address stays", "MEGA65", "  ", "10.0.0.9",
       "!could not add machine \u201C\u201D: a machine needs a name", "", "  |10.0.0.9"},
      {"the first MEGA65 needs no address and becomes the default", "MEGA65", " Bench ", "",
       "machine \u201CBench\u201D added to shared setup", "Bench(mega65)*", "|"},
      {"a second one is not the default", "MEGA65", "Spare", "10.0.0.10",
       "machine \u201CSpare\u201D added to shared setup", "Bench(mega65)* Spare(mega65)", "|"},
      {"names are compared without case", "C64 Ultimate", "bench", "10.0.0.64",
       "!could not add machine \u201Cbench\u201D: a machine named \u201Cbench\u201D already exists",
       "Bench(mega65)* Spare(mega65)", "bench|10.0.0.64"},
      {"an Apollo needs an address too", "Apollo", "Vamp", "",
       "!could not add machine \u201CVamp\u201D: a Apollo needs an address",
       "Bench(mega65)* Spare(mega65)", "Vamp|"},
      {"a kind that is no kind leaves the choice", "Amiga", "Vamp", "10.0.0.8",
       "machine \u201CVamp\u201D added to shared setup",
       "Bench(mega65)* Spare(mega65) Vamp(apollo)*", "|"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // "Amiga" in the last step is ignored, so the choice is still Apollo from the refused step
    // before it, and Vamp is added as an apollo machine.
    send(e::ChooseNewKind{step.kind});
    send(e::NewNameEdited{step.name});
    send(e::NewAddressEdited{step.address});
    send(e::AddMachine{});
    EXPECT_EQ(status(), step.status);
    EXPECT_EQ(std::string(setup_store::machines(on_disk()).empty() ? "" : machines_on_disk()),
              step.on_disk);
    // A successful add empties both fields, leaving "|". A refused one keeps them untrimmed, as in
    // "Desk| ", so the user can correct the text.
    EXPECT_EQ(page().new_name + "|" + page().new_address, step.left);
  }
  // A new machine's row arrives with the reload, made from the file.
  ASSERT_EQ(page().rows.size(), 3u);
  EXPECT_EQ(page().rows[2].machine.name, "Vamp");
  EXPECT_EQ(page().rows[2].address_draft, "10.0.0.8");
  EXPECT_EQ(wb().settings->setup.machines, on_disk().machines)
      << "the page draws from the file as reloaded";
  const std::string& id = page().rows[0].machine.id;
  EXPECT_EQ(id.size(), 13u);
  // The search starts at position 1, so the first character is left out and the other twelve must
  // be lowercase hex digits.
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 1), std::string::npos) << id;
}

TEST_F(MachinePage, SavingARowWritesItAndLeavesWhatWasTypedInTheOthers) {
  write(kTwo);
  open();
  // This draft is never saved. It stays in m1's row to show that saving m2 and the reload after it
  // do not disturb it.
  send(e::RowFieldEdited{"m1", "Half typed", e::RowField::Name});
  send(e::RowFieldEdited{"m2", "  Bench  ", e::RowField::Name});
  send(e::RowFieldEdited{"m2", " ", e::RowField::Address});
  // The refusal calls the machine Lab, its stored name, although the name draft already says
  // Bench.
  send(e::SaveRow{"m2"});
  EXPECT_EQ(status(), "!could not save machine \u201CLab\u201D: a C64 Ultimate needs an address")
      << "a blank address clears it, which a C64 Ultimate refuses";
  send(e::RowFieldEdited{"m2", "10.0.0.66 ", e::RowField::Address});
  send(e::SaveRow{"m2"});
  EXPECT_EQ(status(), "machine \u201CBench\u201D saved in shared setup") << "the name trimmed";
  EXPECT_EQ(machines_on_disk(), "Desk(c64u)* Bench(c64u) Vamp(apollo)*");
  EXPECT_EQ(setup_store::machine_by_id(on_disk(), "m2")->address, "10.0.0.66");
  EXPECT_EQ(row("m2")->name_draft, "Bench") << "the saved row is made afresh";
  EXPECT_EQ(row("m1")->name_draft, "Half typed") << "another row keeps its typing";

  send(e::RowFieldEdited{"m1", "BENCH", e::RowField::Name});
  send(e::SaveRow{"m1"});
  EXPECT_EQ(status(),
            "!could not save machine \u201CDesk\u201D: a machine named \u201CBENCH\u201D already "
            "exists")
      << "a name another machine has, in any letter case";
  // No row and no record has this id, so the status can only show the id itself.
  send(e::SaveRow{"gone"});
  EXPECT_EQ(status(), "!machine \u201Cgone\u201D is no longer available");
  EXPECT_EQ(machines_on_disk(), "Desk(c64u)* Bench(c64u) Vamp(apollo)*");

  // The drawer is optional for an apollo machine, so a blank one is accepted and stored as no
  // drawer, whereas the blank address of a C64 Ultimate was refused above.
  send(e::RowFieldEdited{"m3", "", e::RowField::Drawer});
  send(e::SaveRow{"m3"});
  EXPECT_FALSE(setup_store::machine_by_id(on_disk(), "m3")->drawer) << "a blank drawer clears it";
}

// Calls refresh_rows directly on rows and a document built here; no file or open page is involved.
TEST_F(MachinePage, RowsFollowTheFileWhereNothingWasTyped) {
  const SetupMachine a{"a", "Alpha", "c64u", "10.0.0.1", std::nullopt};
  const SetupMachine b{"b", "Beta", "apollo", "10.0.0.2", "Work:"};
  const SetupMachine c{"c", "Gamma", "mega65"};
  std::vector<MachineRow> rows{machine_settings::machine_row(a), machine_settings::machine_row(b),
                               machine_settings::machine_row(c)};
  // Row a gets a typed name and password while its address stays untouched, so one row shows both
  // treatments: typed fields stay and untouched ones follow the file.
  rows[0].name_draft = "Typed";
  rows[0].password_draft = platform::Secret(std::string("pw"));
  rows[1].drawer_draft = " Work: ";  // the stored drawer with blanks: still untouched

  setup_store::SetupDocument file;
  // The file lists d, b, a, the reverse of how a and b stand in the rows, so the result shows
  // whose order wins. Gamma is missing, and Beta has lost its address and changed its drawer.
  file.machines = {{"d", "Delta", "mega65"},
                   {"b", "Beta 2", "apollo", std::nullopt, "Other:"},
                   {"a", "Alpha 2", "c64u", "10.0.0.9", std::nullopt}};
  const auto shown = [](const std::vector<MachineRow>& rows) {
    std::string out;
    for (const auto& r : rows) {
      out += r.machine.id + ":" + r.name_draft + "|" + r.address_draft + "|" + r.drawer_draft +
             "|" + std::string(r.password_draft.reveal()) + " ";
    }
    return out;
  };
  // The first call works on a copy, so the second starts from the same drafts and differs only in
  // the id it is given.
  auto kept = rows;
  // No machine was just saved. Row a keeps "Typed" and "pw" but takes the new address 10.0.0.9. In
  // row b, " Work: " equals the stored "Work:" once trimmed, so it counts as untouched and becomes
  // "Other:", and the address empties.
  machine_settings::refresh_rows(kept, file, std::nullopt);
  EXPECT_EQ(shown(kept), "a:Typed|10.0.0.9||pw b:Beta 2||Other:| d:Delta||| ")
      << "gone rows dropped, order kept, new machines appended, typed texts kept";
  EXPECT_EQ(kept[0].machine, file.machines[2]) << "the row's machine is the file's";
  machine_settings::refresh_rows(rows, file, std::string("a"));
  EXPECT_EQ(shown(rows), "a:Alpha 2|10.0.0.9|| b:Beta 2||Other:| d:Delta||| ")
      << "the machine just saved starts afresh, its password draft empty";
}

TEST_F(MachinePage, MakeDefaultAndTheMachineAnotherProgramRemoved) {
  write(kTwo);
  open();
  // The star moves from Desk to Lab within c64u, and Vamp stays the default of apollo.
  send(e::MakeDefault{"m2"});
  EXPECT_EQ(status(), "\u201CLab\u201D is the default C64 Ultimate machine");
  EXPECT_EQ(machines_on_disk(), "Desk(c64u) Lab(c64u)* Vamp(apollo)*");

  // Each of these edits acts on a machine that must still be in the file. The index in the failure
  // message tells which one went wrong.
  const tollix_app::MachineSettingsEdit on_gone[] = {e::MakeDefault{"m1"}, e::SetPassword{"m1"},
                                                     e::ClearPassword{"m1"}, e::AskRemove{"m1"}};
  for (const auto& edit : on_gone) {
    write(kTwo);
    open();
    // The removal has to come after open(): the page must already show the row for the edit to
    // meet a machine that has gone. Each round writes the file and opens the page again, because
    // the round before dropped the row.
    ASSERT_TRUE(setup_store::remove_machine_record(wb().shared_setup_path, "m1"));
    send(edit);
    EXPECT_EQ(status(), "!machine \u201CDesk\u201D was removed from shared setup")
        << "the row's name, index " << edit.index();
    EXPECT_FALSE(row("m1")) << "the row goes with the reload";
    EXPECT_FALSE(page().pending_removal);
  }
  // The last round's reload has taken the row away, so no name is left to show.
  send(e::MakeDefault{"m1"});
  EXPECT_EQ(status(), "!machine \u201Cm1\u201D was removed from shared setup")
      << "without a row, the id";
}

TEST_F(MachinePage, PasswordsGoToTheKeychainUnderTheIdAndNeverStayTyped) {
  write(kTwo);
  open();
  // An empty draft is refused here; it does not clear a stored password, which has its own
  // message.
  send(e::SetPassword{"m1"});
  EXPECT_EQ(status(), "!no new password entered for \u201CDesk\u201D");

  send(e::PasswordEdited{"m1", platform::Secret(std::string(" s3cret "))});
  EXPECT_EQ(status(), "!no new password entered for \u201CDesk\u201D") << "typing keeps the status";
  send(e::SetPassword{"m1"});
  EXPECT_EQ(status(), "keychain password set for \u201CDesk\u201D");
  EXPECT_EQ(keys_->kept["m1"], " s3cret ") << "exactly as typed";
  EXPECT_EQ(machines_on_disk(), "Desk(c64u)*+pw Lab(c64u) Vamp(apollo)*");
  EXPECT_TRUE(row("m1")->password_draft.empty()) << "wiped after Set";
  EXPECT_TRUE(row("m1")->machine.has_password);

  // A rename keeps the password: the keychain holds it under the id.
  send(e::RowFieldEdited{"m1", "Desk 2", e::RowField::Name});
  send(e::SaveRow{"m1"});
  EXPECT_EQ(keys_->kept["m1"], " s3cret ");
  EXPECT_EQ(machines_on_disk(), "Desk 2(c64u)*+pw Lab(c64u) Vamp(apollo)*");

  send(e::ClearPassword{"m1"});
  EXPECT_EQ(status(), "keychain password cleared for \u201CDesk 2\u201D");
  EXPECT_FALSE(keys_->kept.contains("m1"));
  EXPECT_EQ(machines_on_disk(), "Desk 2(c64u)* Lab(c64u) Vamp(apollo)*");

  // From here the keychain refuses requests, and this text ends up as the reason in the status.
  keys_->refusal = "locked";
  send(e::PasswordEdited{"m2", platform::Secret(std::string("other"))});
  send(e::SetPassword{"m2"});
  EXPECT_EQ(status(),
            "!could not set password for \u201CLab\u201D: no system keychain to keep the password "
            "in: locked");
  EXPECT_TRUE(row("m2")->password_draft.empty()) << "wiped after a failed Set too";
  // A refused Set must leave the file alone too: Lab has no "+pw", so the file does not claim a
  // password the keychain never took.
  EXPECT_EQ(machines_on_disk(), "Desk 2(c64u)* Lab(c64u) Vamp(apollo)*");
  for (const auto& r : page().rows) EXPECT_EQ(r.name_draft.find("other"), std::string::npos);
  EXPECT_EQ(page().status->text.find("other"), std::string::npos) << "no password in a status";
  // GoogleTest prints the compared values when a check fails. A Secret prints as "(secret)", so
  // its text stays out of the test output.
  EXPECT_EQ(testing::PrintToString(platform::Secret(std::string("other"))), "(secret)");
}

TEST_F(MachinePage, RemovalWaitsForConfirmationOfTheMachineAsItWasShown) {
  write(setup_test::setup_file(
      {setup_test::machine("m1", "Desk", "c64u", R"(, "address": "10.0.0.64")"),
       setup_test::machine("m2", "Lab", "c64u", R"(, "address": "10.0.0.65")")},
      R"({"c64u": "m1"})"));
  keys_->kept["m1"] = "pw";
  // Going through setup_store sets the file's has_password along with the keychain entry. It is
  // done before open(), so the row already knows of the password.
  ASSERT_TRUE(setup_store::set_machine_password(wb().shared_setup_path, *keys_, "m1",
                                                platform::Secret(std::string("pw"))));
  open();
  send(e::ConfirmRemove{});
  EXPECT_EQ(status(), "") << "nothing pending: nothing done";

  send(e::AskRemove{"m1"});
  ASSERT_TRUE(page().pending_removal);
  EXPECT_EQ(page().pending_removal->name, "Desk");
  EXPECT_EQ(status(), "") << "asking shows the confirmation, no text";
  send(e::CancelRemove{});
  EXPECT_FALSE(page().pending_removal);

  send(e::AskRemove{"m1"});
  // Only the address changes and the name stays Desk, so the refusal below shows that the
  // confirmation compares more than the name.
  meanwhile([](setup_store::SetupDocument& d) {
    return setup_store::set_machine_address(d, "m1", std::string_view("10.0.0.99"));
  });
  send(e::ConfirmRemove{});
  EXPECT_EQ(status(),
            "!machine \u201CDesk\u201D changed in shared setup \u2014 review Remove again");
  EXPECT_TRUE(page().pending_removal) << "the confirmation stays";
  EXPECT_EQ(machines_on_disk(), "Desk(c64u)*+pw Lab(c64u)");

  send(e::AskRemove{"m1"});
  send(e::ConfirmRemove{});
  EXPECT_EQ(status(),
            "machine \u201CDesk\u201D and its keychain password removed from shared setup");
  EXPECT_FALSE(page().pending_removal);
  EXPECT_FALSE(keys_->kept.contains("m1"));
  EXPECT_EQ(machines_on_disk(), "Lab(c64u)*") << "the one left of the kind becomes its default";
  EXPECT_FALSE(row("m1"));

  send(e::AskRemove{"m2"});
  // The refusal would make any keychain request fail, so the success below shows that none was
  // needed for a machine without has_password.
  keys_->refusal = "locked";
  send(e::ConfirmRemove{});
  EXPECT_EQ(status(), "machine \u201CLab\u201D removed from shared setup")
      << "without a password the keychain is not asked";
}

TEST_F(MachinePage, AnUnreadableSetupStopsEveryActionAndTypingStillWorks) {
  write(kTwo);
  open();
  // The file is broken only after opening, so the page still has its rows. The returned text is
  // the error that the actions are expected to show.
  const std::string broken = break_shared_setup();
  send(e::RowFieldEdited{"m1", "Typed", e::RowField::Name});
  // ConfirmRemove is among them although nothing is pending: with a readable file it does nothing,
  // but here it reports the file's error like the others.
  const tollix_app::MachineSettingsEdit actions[] = {
      e::SaveRow{"m1"},   e::MakeDefault{"m2"}, e::SetPassword{"m1"}, e::ClearPassword{"m1"},
      e::AskRemove{"m1"}, e::AddMachine{},      e::ConfirmRemove{}};
  for (const auto& edit : actions) {
    // Cleared before each action, so the text checked is that action's own and not one left by the
    // action before.
    page().status.reset();
    send(edit);
    EXPECT_EQ(status(), "!" + broken) << edit.index();
    EXPECT_EQ(row("m1")->name_draft, "Typed");
    EXPECT_FALSE(page().pending_removal);
  }

  // A message may arrive after the dialog has closed. It must neither fail nor open the settings
  // again; status() cannot be used here, as it needs them open.
  wb().settings.reset();
  send(e::AddMachine{});
  EXPECT_FALSE(wb().settings) << "closed: nothing";
}

TEST_F(MachinePage, ToolLocationDraftsReadAsTheSetupWillAfterSave) {
  write(setup_test::setup_file({}, "{}", R"({"acme": {"program": "/old/acme"}})"));
  open();
  // Taken after opening, to show further down that neither typing nor previewing writes the file.
  const auto before = fs::last_write_time(wb().shared_setup_path);
  // The helper built from the tool and the field is called with the typed text and gives the
  // message for update. The blanks around the path are there to be trimmed.
  runner_.run(tollix_app::update(
      wb(), tollix_app::view_messages::ToolFieldInput{"acme", "program", false}(" /new/acme ")));
  runner_.run(tollix_app::update(
      wb(), tollix_app::view_messages::ToolFieldInput{"vasm", "program", false}("/opt/vasm")));
  // Typing a path and then emptying the field must read as no setting at all, not as a setting
  // with empty text.
  runner_.run(tollix_app::update(
      wb(), tollix_app::view_messages::ToolFieldInput{"vasm", "program", false}("")));
  // The preview is the file as it is now with the drafts laid over it, so acme shows the draft
  // while the file keeps the old path.
  auto previewed = machine_settings::shared_tool_rows(wb());
  ASSERT_TRUE(previewed) << previewed.error();
  EXPECT_EQ(setup_store::tool_setting(*previewed, "acme", "program"), "/new/acme");
  EXPECT_FALSE(setup_store::tool_setting(*previewed, "vasm", "program"));
  EXPECT_EQ(setup_store::tool_setting(on_disk(), "acme", "program"), "/old/acme")
      << "nothing written before Save";
  EXPECT_EQ(fs::last_write_time(wb().shared_setup_path), before);

  // Another writer's change since the opening shows too: the file is read afresh.
  meanwhile([](setup_store::SetupDocument& d) {
    setup_store::set_tool_field(d, "petcat", "program", "/opt/petcat");
    // A change has to return its result, and this one reports success itself. petcat has no draft
    // on the page, so the preview can only get it from the file.
    return std::expected<void, setup_store::SetupError>{};
  });
  previewed = machine_settings::shared_tool_rows(wb());
  ASSERT_TRUE(previewed);
  EXPECT_EQ(setup_store::tool_setting(*previewed, "petcat", "program"), "/opt/petcat");

  // Save closes the dialog and puts the drafts into the file as it now stands. petcat, added by
  // the other writer after the page was opened, therefore survives next to the new acme path.
  runner_.run(tollix_app::update(wb(), tollix_app::message::SaveSettings{}));
  EXPECT_FALSE(wb().settings);
  EXPECT_EQ(setup_store::tool_setting(on_disk(), "acme", "program"), "/new/acme");
  EXPECT_EQ(setup_store::tool_setting(on_disk(), "petcat", "program"), "/opt/petcat");

  const std::string broken = break_shared_setup();
  auto unreadable = machine_settings::shared_tool_rows(wb());
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error(), broken);
  // Saving returns the error as text. With the file unreadable it is the same text the preview
  // gave.
  EXPECT_EQ(machine_settings::save_tool_fields(wb().shared_setup_path, {{"acme", "program"}}, {}),
            broken);
}

}  // namespace machine_page_test
