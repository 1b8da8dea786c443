// The Machine page with the system keychain and with another program writing the shared setup:
// passwords kept in a real gnome-keyring (run under scripts/with-keyring), refused when the
// session bus leads nowhere, and a second process that renames or removes a machine under the
// setup file's lock while the page is open.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/src/process.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-run/src/setup/setup_passwords.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "vessmer-run/tests/run/setup_fixtures.hpp"

namespace machine_page_peer_test {

namespace e = tollix_app::machine_edit;

// Fixture that opens the settings on a setup file holding m1 and m2, each the default of its own
// kind. Tests send the page messages and then check the status line, the file and the keychain
// separately, so a disagreement between them shows.
class PageOnDisk : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    wb().shared_setup_path = home_ / "shared-setup.json";
    wb().keychain = keychain::system_keychain();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the settings are opened on it.
    std::ofstream(wb().shared_setup_path) << setup_test::setup_file(
        {setup_test::machine("m1", "Desk", "c64u", R"(, "address": "10.0.0.64")"),
         setup_test::machine("m2", "Bench", "mega65")},
        R"({"c64u": "m1", "mega65": "m2"})");
    settings::open_settings(wb(), 2);
    ASSERT_TRUE(wb().settings);
  }
  // Passes the edit through update and runs the work it returns. The checks that follow a send
  // count on that work being finished.
  void send(tollix_app::MachineSettingsEdit edit) {
    (void)runner_.run(tollix_app::update(wb(), tollix_app::message::MachineEdit{std::move(edit)}));
  }
  std::string status() {
    const auto& line = wb().settings->machine_page.status;
    if (!line) return "";
    return (line->level == tollix_app::kError ? "!" : "") + line->text;
  }
  // Reads the file afresh on each call, so the answer is the file's and not the page's. A failed
  // load also gives nullopt, but it is recorded as a test failure first, so it cannot pass for a
  // removed machine.
  std::optional<setup_store::SetupMachine> on_disk(std::string_view id) const {
    auto loaded = setup_store::load(wb_->shared_setup_path);
    EXPECT_TRUE(loaded);
    return loaded ? setup_store::machine_by_id(*loaded, id) : std::nullopt;
  }
  // What the keychain holds for the machine: "=" and the password, "none", or "!" and why not.
  std::string kept(std::string_view id) const {
    // There are two layers here: the outer result says whether the keychain answered, the inner
    // one whether it holds a password. An unreachable keychain therefore never reads as "none".
    auto found = wb_->keychain->get_password(id);
    if (!found) return "!" + found.error().text();
    return *found ? "=" + std::string((*found)->reveal()) : "none";
  }
  // The draft has to reach the row before Set, because Set takes the password from there.
  void set_password(std::string_view id, std::string password) {
    send(e::PasswordEdited{std::string(id), platform::Secret(std::move(password))});
    send(e::SetPassword{std::string(id)});
  }
};

using Keyring = PageOnDisk;
using NoBus = PageOnDisk;
using Writer = PageOnDisk;

TEST_F(Keyring, SetRenameClearAndRemoveKeepTheKeychainAndTheFileInStep) {
  // The password ends in a blank, so the exact comparison below would catch any trimming.
  set_password("m1", "desk pw ");
  EXPECT_EQ(status(), "keychain password set for \u201CDesk\u201D");
  EXPECT_EQ(kept("m1"), "=desk pw ");
  EXPECT_TRUE(on_disk("m1")->has_password) << "the file says has_password";

  send(e::RowFieldEdited{"m1", "Desk Renamed", e::RowField::Name});
  send(e::SaveRow{"m1"});
  EXPECT_EQ(status(), "machine \u201CDesk Renamed\u201D saved in shared setup");
  EXPECT_EQ(kept("m1"), "=desk pw ") << "kept under the id, which a rename leaves";
  EXPECT_TRUE(on_disk("m1")->has_password);

  send(e::ClearPassword{"m1"});
  EXPECT_EQ(status(), "keychain password cleared for \u201CDesk Renamed\u201D");
  EXPECT_EQ(kept("m1"), "none");
  EXPECT_FALSE(on_disk("m1")->has_password);

  // With a password set, the removal has both a record and a keychain entry to delete, and the
  // status names both.
  set_password("m2", "bench pw");
  send(e::AskRemove{"m2"});
  send(e::ConfirmRemove{});
  EXPECT_EQ(status(),
            "machine \u201CBench\u201D and its keychain password removed from shared setup");
  EXPECT_EQ(kept("m2"), "none");
  EXPECT_FALSE(on_disk("m2"));
}

TEST_F(NoBus, SetFailsAndRemoveKeepsAMachineWithAPassword) {
  const std::string none = "no system keychain to keep the password in: ";
  set_password("m1", "pw");
  // rfind with position 0 tests for a prefix. What follows the prefix is the keychain's own
  // reason, which is only printed on failure.
  EXPECT_EQ(status().rfind("!could not set password for \u201CDesk\u201D: " + none, 0), 0u)
      << status();
  EXPECT_FALSE(on_disk("m1")->has_password);
  EXPECT_TRUE(wb().settings->machine_page.rows[0].password_draft.empty());

  // A password another product stored while the keychain was there.
  ASSERT_TRUE(setup_store::update_document(wb().shared_setup_path, [](auto& document) {
    return setup_store::set_has_password(document, "m2", true);
  }));
  send(e::AskRemove{"m2"});
  send(e::ConfirmRemove{});
  EXPECT_EQ(status().rfind("!could not finish removing \u201CBench\u201D: " + none, 0), 0u)
      << status();
  EXPECT_TRUE(on_disk("m2")) << "the machine stays with its password";
  EXPECT_TRUE(wb().settings->machine_page.pending_removal) << "the confirmation stays";
}

// Another program's transaction: the setup file's lock taken as every writer takes it, the
// file read, changed and replaced through a temporary file.
void other_program(const std::filesystem::path& file, std::string_view change) {
  // The lock is on a separate ".lock" file because the rename replaces the setup file itself, and
  // a lock on the replaced file would not hold back someone opening the new one. It is held until
  // after the rename, so reading, changing and replacing form one transaction.
  const std::string script = R"(
import fcntl, json, os, sys
path, change = sys.argv[1], sys.argv[2]
with open(path + ".lock", "a") as lock:
    fcntl.flock(lock, fcntl.LOCK_EX)
    with open(path) as f:
        doc = json.load(f)
    desk = [m for m in doc["machines"] if m["id"] == "m1"][0]
    if change == "rename":
        desk["name"] = "Desk Elsewhere"
    else:
        doc["machines"].remove(desk)
        doc["defaults"].pop("c64u", None)
    with open(path + ".other", "w") as f:
        json.dump(doc, f)
    os.rename(path + ".other", path)
)";
  platform::process::Command command;
  command.program = "python3";
  // With -c, Python sets sys.argv[0] to "-c", so the path arrives as argv[1] and the change as
  // argv[2].
  command.arguments = {"-c", script, file.string(), std::string(change)};
  platform::process::RunOptions options;
  // flock waits as long as another process holds the lock; the limit ends such a wait as a failed
  // test.
  options.time_limit = std::chrono::seconds(30);
  auto ran = platform::process::run(std::move(command), options);
  ASSERT_TRUE(ran);
  ASSERT_TRUE(ran->status.succeeded()) << ran->status.describe() << ran->error;
}

TEST_F(Writer, AnotherProgramRenamesOrRemovesTheMachineThePageShows) {
  // The removal is asked for while the machine is still called Desk. The rename comes before the
  // confirmation, so what was shown no longer matches the file.
  send(e::AskRemove{"m1"});
  other_program(wb().shared_setup_path, "rename");
  send(e::ConfirmRemove{});
  EXPECT_EQ(status(),
            "!machine \u201CDesk\u201D changed in shared setup \u2014 review Remove again");
  ASSERT_TRUE(on_disk("m1"));
  EXPECT_EQ(on_disk("m1")->name, "Desk Elsewhere") << "nothing removed";
  EXPECT_EQ(wb().settings->machine_page.rows[0].name_draft, "Desk Elsewhere")
      << "the untouched row follows the file after the reload";

  other_program(wb().shared_setup_path, "remove");
  // The page still has a row for m1, as nothing has reloaded it since the removal. The status
  // takes the name from that row, and the reload then leaves only m2.
  send(e::MakeDefault{"m1"});
  EXPECT_EQ(status(), "!machine \u201CDesk Elsewhere\u201D was removed from shared setup");
  EXPECT_EQ(wb().settings->machine_page.rows.size(), 1u);
}

}  // namespace machine_page_peer_test
