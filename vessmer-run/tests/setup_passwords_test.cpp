// Machine passwords kept in step with the setup file's flags, on real files and a keychain held
// in memory: storing, clearing, reading, removing and renewing, the keychain undone when the
// file cannot be written, and the texts of a build without a keychain.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/src/files.hpp"
#include "vessmer-run/src/setup/setup_passwords.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace setup_passwords_test {

namespace fs = std::filesystem;
using platform::Secret;
using setup_store::MachineKind;
using setup_store::SetupDocument;
using setup_store::SetupError;

// A keychain in memory that logs what it was asked and can be told to refuse.
class MemoryKeychain final : public keychain::Keychain {
 public:
  // Each call is logged before a refusal is considered, so the log also shows attempts that
  // failed. A missing item is a success without a value, not an error; turning it into one is left
  // to the code under test.
  std::expected<std::optional<Secret>, keychain::PasswordError> get_password(
      std::string_view id) const override {
    calls.push_back("get " + std::string(id));
    if (refuse_get) return std::unexpected(keychain::PasswordError(keychain::Refused{"locked"}));
    auto found = items.find(std::string(id));
    if (found == items.end()) return std::nullopt;
    return found->second;
  }
  // A refused deletion leaves the item in place, and deleting an id that is not there succeeds.
  std::expected<void, keychain::PasswordError> delete_password(std::string_view id) const override {
    calls.push_back("delete " + std::string(id));
    if (refuse_delete) {
      return std::unexpected(keychain::PasswordError(keychain::Refused{"locked"}));
    }
    items.erase(std::string(id));
    return {};
  }
  // Never refuses, and replaces an earlier password of the same id. What it returns is the trust
  // list that the code under test writes to the setup file.
  std::expected<std::vector<std::string>, keychain::PasswordError> store_password(
      std::string_view id, const Secret& password) const override {
    calls.push_back("store " + std::string(id));
    items[std::string(id)] = password;
    return answered;
  }
  // The entries a stored password should have; renewing compares them with the list in the file.
  std::vector<std::string> trust_entries() const override { return wanted; }

  // Mutable because the keychain's methods are const and yet have to change the items and the log.
  mutable std::map<std::string, Secret> items;
  mutable std::vector<std::string> calls;
  std::vector<std::string> answered;
  std::vector<std::string> wanted;
  bool refuse_get = false;
  bool refuse_delete = false;
};

// Each test gets a private folder with its own setup file, which does not exist until the first
// machine is added.
class SetupPasswords : public ::testing::Test {
 protected:
  void SetUp() override {
    auto folder = platform::files::make_private_folder("setup-passwords-test");
    ASSERT_TRUE(folder) << folder.error().message;
    dir_ = *folder;
    path_ = dir_ / "config.json";
  }
  void TearDown() override { static_cast<void>(platform::files::remove_tree(dir_.string())); }

  // Adds a machine through a real update of the file and returns its new id, or an empty text
  // after a recorded failure. The address is the same for all, as these tests look at passwords
  // only, but a C64 Ultimate could not be added without one.
  std::string add(MachineKind kind, const std::string& name) {
    auto id = setup_store::update(path_, [&](SetupDocument& d) {
      return setup_store::add_machine(d, kind, name, "10.0.0.1");
    });
    EXPECT_TRUE(id) << id.error().text();
    return id ? *id : std::string();
  }
  // Loads the file again at each call, so a check sees what is on disk and not a stale copy. On
  // failure it returns a blank record, so the caller's later checks can still run.
  setup_store::SetupMachine record(const std::string& id) const {
    auto document = setup_store::load(path_);
    EXPECT_TRUE(document) << document.error().text();
    auto machine = document ? setup_store::machine_by_id(*document, id) : std::nullopt;
    EXPECT_TRUE(machine) << id;
    return machine.value_or(setup_store::SetupMachine{});
  }
  // The raw text of the file, for what a parsed record would not show: a member that should be
  // gone, or a password that should never be there.
  std::string bytes() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Every later update fails with WriteFailed; loads still work.
  void break_updates() const {
    // A folder takes the place of the lock file, so the lock cannot be opened as a file. The setup
    // file itself is untouched, which is why record() can still read it afterwards.
    fs::remove(dir_ / "config.json.lock");
    fs::create_directory(dir_ / "config.json.lock");
  }

  fs::path dir_;
  fs::path path_;
};

TEST_F(SetupPasswords, StoringKeepsThePasswordAsGivenAndTheFlagsInStep) {
  MemoryKeychain keys;
  const std::string id = add(MachineKind::c64u, "Desk");
  // The entries the keychain reports for the stored item; they must reach the file in this order.
  keys.answered = {"A", "B"};
  // A password of blanks is a real password. Only an empty one means clearing, so trimming here
  // would turn storing into deleting.
  ASSERT_TRUE(setup_store::set_machine_password(path_, keys, id, Secret{std::string("   ")}));
  EXPECT_EQ(keys.items.at(id).reveal(), "   ");  // three spaces, never trimmed
  EXPECT_TRUE(record(id).has_password);
  EXPECT_EQ(record(id).password_trusts, (std::vector<std::string>{"A", "B"}));

  // The second store reports no entries, so the list from the first must go. The check on the
  // bytes shows that the member is removed and not left as an empty list.
  keys.answered = {};
  ASSERT_TRUE(setup_store::set_machine_password(path_, keys, id, Secret{std::string("s3cr3t")}));
  EXPECT_TRUE(record(id).has_password);
  EXPECT_TRUE(record(id).password_trusts.empty());
  EXPECT_EQ(bytes().find("password_trusts"), std::string::npos);
  EXPECT_EQ(bytes().find("s3cr3t"), std::string::npos) << "the password reached the file";
}

// The keychain is written before the file, so a failed file update leaves an item no flag speaks
// of. As there was no password before, undoing means deleting it.
TEST_F(SetupPasswords, AFailedFirstStoreTakesThePasswordOutAgain) {
  MemoryKeychain keys;
  const std::string id = add(MachineKind::c64u, "Desk");
  // Comes after add, which needs a working update itself.
  break_updates();
  auto stored = setup_store::set_machine_password(path_, keys, id, Secret{std::string("pw")});
  ASSERT_FALSE(stored);
  // The failure of the file travels inside the password error as a SetupError, so a caller can
  // tell it from a refusal by the keychain.
  EXPECT_TRUE(std::holds_alternative<SetupError>(stored.error().kind));
  EXPECT_TRUE(stored.error().text().starts_with("could not write the setup file ")) << stored.error().text();
  EXPECT_TRUE(keys.items.empty());
  EXPECT_FALSE(record(id).has_password);
}

// Here the flag was already set, so deleting the new item would leave the file promising a
// password that is gone. The old one has to be put back, which means it must be read before it is
// replaced.
TEST_F(SetupPasswords, AFailedChangeKeepsTheOldPassword) {
  MemoryKeychain keys;
  const std::string id = add(MachineKind::c64u, "Desk");
  ASSERT_TRUE(setup_store::set_machine_password(path_, keys, id, Secret{std::string("old")}));
  break_updates();
  auto changed = setup_store::set_machine_password(path_, keys, id, Secret{std::string("new")});
  ASSERT_FALSE(changed);
  EXPECT_TRUE(changed.error().text().starts_with("could not write the setup file "));
  // The file still says there is a password, and the keychain still has the one it means.
  EXPECT_TRUE(record(id).has_password);
  ASSERT_TRUE(keys.items.contains(id));
  EXPECT_EQ(keys.items.at(id).reveal(), "old");
}

TEST_F(SetupPasswords, AChangeWhoseOldPasswordCannotBeReadChangesNothing) {
  MemoryKeychain keys;
  const std::string id = add(MachineKind::c64u, "Desk");
  ASSERT_TRUE(setup_store::set_machine_password(path_, keys, id, Secret{std::string("old")}));
  keys.refuse_get = true;
  // Drops the log of the first store, so the comparison below sees the calls of the change alone.
  keys.calls.clear();
  auto changed = setup_store::set_machine_password(path_, keys, id, Secret{std::string("new")});
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().text(), "the system keychain refused: locked");
  // The single get proves the order: without the old password nothing could be put back later, so
  // the change stops before it stores.
  EXPECT_EQ(keys.calls, (std::vector<std::string>{"get " + id}));
  EXPECT_EQ(keys.items.at(id).reveal(), "old");
}

// The item is deleted before the flag is cleared. The other way round, a refusal would leave a
// password in the keychain that the file no longer mentions.
TEST_F(SetupPasswords, ClearingDeletesFirstAndStopsWhenTheKeychainRefuses) {
  MemoryKeychain keys;
  const std::string id = add(MachineKind::c64u, "Desk");
  ASSERT_TRUE(setup_store::set_machine_password(path_, keys, id, Secret{std::string("pw")}));
  keys.refuse_delete = true;
  auto refused = setup_store::set_machine_password(path_, keys, id, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "the system keychain refused: locked");
  EXPECT_TRUE(record(id).has_password);

  keys.refuse_delete = false;
  ASSERT_TRUE(setup_store::set_machine_password(path_, keys, id, Secret{}));  // empty clears
  EXPECT_FALSE(keys.items.contains(id));
  EXPECT_FALSE(record(id).has_password);
}

TEST_F(SetupPasswords, ClearingWithoutAPasswordRemovesALeftoverTrustListAndAsksNoKeychain) {
  MemoryKeychain keys;
  const std::string id = add(MachineKind::mega65, "Bench");
  // Writes a trust list without setting the password flag, a state that storing and clearing do
  // not leave behind.
  ASSERT_TRUE(setup_store::record_password_trusts(path_, id, {"stale"}));
  ASSERT_TRUE(setup_store::set_machine_password(path_, keys, id, std::nullopt));
  // Without the flag there is nothing to delete, so not even a delete may be logged, though the
  // file is still tidied.
  EXPECT_TRUE(keys.calls.empty());
  EXPECT_TRUE(record(id).password_trusts.empty());
}

TEST_F(SetupPasswords, ReadingAsksTheKeychainOnlyWhenTheFileSaysThereIsOne) {
  MemoryKeychain keys;
  const std::string id = add(MachineKind::c64u, "Desk");
  // Without the flag the answer is a success that holds no password, and the keychain is not
  // asked, which could otherwise bring up a prompt for nothing.
  auto none = keychain::machine_password(keys, record(id));
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_TRUE(keys.calls.empty());

  // Now the file claims a password that the keychain lacks. That is an error and not an empty
  // answer, and the text names the machine and says what to do.
  ASSERT_TRUE(setup_store::record_password(path_, id, {}));  // the flag, but no item
  auto missing = keychain::machine_password(keys, record(id));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(),
            "the keychain has no password for “Desk” — set it again in its settings");

  keys.items[id] = Secret{std::string("pw")};
  auto found = keychain::machine_password(keys, record(id));
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->reveal(), "pw");
}

// The same order as for clearing: when the keychain refuses, the record must stay, since its id is
// what leads to the password.
TEST_F(SetupPasswords, RemovingTakesThePasswordFirstAndKeepsTheMachineWhenRefused) {
  MemoryKeychain keys;
  const std::string id = add(MachineKind::c64u, "Desk");
  ASSERT_TRUE(setup_store::set_machine_password(path_, keys, id, Secret{std::string("pw")}));
  keys.refuse_delete = true;
  auto refused = setup_store::remove_machine(path_, keys, id);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "the system keychain refused: locked");
  EXPECT_EQ(record(id).name, "Desk");

  keys.refuse_delete = false;
  auto removed = setup_store::remove_machine(path_, keys, id);
  ASSERT_TRUE(removed) << removed.error().text();
  EXPECT_EQ(removed->name, "Desk");
  EXPECT_TRUE(keys.items.empty());
  EXPECT_TRUE(setup_store::machines(*setup_store::load(path_)).empty());

  // The machine is gone by now, so a second removal fails on the file's side and names the id.
  auto unknown = setup_store::remove_machine(path_, keys, id);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(), "the setup file has no machine with id " + id);
}

// A password is stored again when its list lacks at least one wanted entry. Both A and B are
// wanted: {"A"} and the empty list fall short, {"B", "A"} does not, as order is ignored, and a
// machine without a password is left alone whatever its list says.
TEST_F(SetupPasswords, RenewingStoresAgainOnlyWhatLacksAWantedEntry) {
  struct Case {
    // Used as the machine's name as well as the label of a failure, so it must be unique among the
    // rows.
    const char* name;
    bool has_password;
    std::vector<std::string> trusts;
    bool renewed;
  };
  const std::vector<Case> cases = {
      {"holds A only", true, {"A"}, true},
      {"holds B and A", true, {"B", "A"}, false},
      {"holds none", true, {}, true},
      {"has no password", false, {"A"}, false},
  };
  MemoryKeychain keys;
  std::vector<std::string> ids;
  for (const Case& c : cases) {
    ids.push_back(add(MachineKind::mega65, c.name));
    if (c.has_password) {
      // Put into the map directly and not through the code under test, so the log stays empty
      // until the renewal.
      keys.items[ids.back()] = Secret{std::string("pw")};
      ASSERT_TRUE(setup_store::record_password(path_, ids.back(), c.trusts));
    } else {
      ASSERT_TRUE(setup_store::record_password_trusts(path_, ids.back(), c.trusts));
    }
  }
  // What is wanted and what storing reports are set separately. Here they agree, so the renewed
  // records end up with the full list.
  keys.wanted = {"A", "B"};
  keys.answered = {"A", "B"};
  auto renewed = setup_store::renew_password_trusts(path_, keys);
  ASSERT_TRUE(renewed);
  EXPECT_EQ(*renewed, 2u);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Looks for a store call for this id, since the count alone would not show which machines were
    // renewed.
    const bool stored =
        std::ranges::find(keys.calls, "store " + ids[i]) != keys.calls.end();
    EXPECT_EQ(stored, cases[i].renewed) << cases[i].name;
    if (cases[i].renewed) {
      EXPECT_EQ(record(ids[i]).password_trusts, keys.answered) << cases[i].name;
    }
  }

  // A keychain that wants nothing renews nothing.
  keys.wanted = {};
  keys.calls.clear();
  // An error would turn into 99 and fail the comparison, so this checks both the success and the
  // count of zero.
  EXPECT_EQ(setup_store::renew_password_trusts(path_, keys).value_or(99), 0u);
  EXPECT_TRUE(keys.calls.empty());
}

TEST_F(SetupPasswords, WithoutAKeychainOnlyWhatNeedsNoPasswordWorks) {
  const auto keys = keychain::unsupported();
  const std::string none = "no system keychain to keep the password in: "
                           "this platform has no supported keychain";
  const std::string plain = add(MachineKind::mega65, "Plain");
  // Locked gets only the flag, without an item. That is enough to make clearing and removing it
  // depend on the keychain, while Plain has nothing there to lose.
  const std::string locked = add(MachineKind::c64u, "Locked");
  ASSERT_TRUE(setup_store::record_password(path_, locked, {}));
  // A copy of the exact bytes: the refused calls below must not rewrite the file, not even with
  // the same content.
  const std::string before = bytes();

  auto stored = setup_store::set_machine_password(path_, *keys, plain, Secret{std::string("pw")});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().text(), none);
  EXPECT_EQ(bytes(), before);

  auto cleared = setup_store::set_machine_password(path_, *keys, locked, std::nullopt);
  ASSERT_FALSE(cleared);
  EXPECT_EQ(cleared.error().text(), none);
  auto kept = setup_store::remove_machine(path_, *keys, locked);
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error().text(), none);
  EXPECT_EQ(bytes(), before);

  // Reading, clearing and removing a machine without a password succeed, because the flag in the
  // file settles the matter before the keychain is needed.
  auto read = keychain::machine_password(*keys, record(plain));
  ASSERT_TRUE(read);
  EXPECT_FALSE(*read);
  EXPECT_TRUE(setup_store::set_machine_password(path_, *keys, plain, std::nullopt));
  EXPECT_TRUE(setup_store::remove_machine(path_, *keys, plain));
  // Locked is still in the file with its flag and an empty list, and yet the result is a plain
  // zero and no error.
  EXPECT_EQ(setup_store::renew_password_trusts(path_, *keys).value_or(99), 0u);
}

// An error from the setup file keeps its own text unchanged. A missing keychain and a refusal each
// put a fixed beginning before the reason they carry, and a missing password puts the machine's
// name in quotes.
TEST(PasswordError, TextsOfEveryKind) {
  using keychain::PasswordError;
  const std::vector<std::pair<PasswordError, std::string>> cases = {
      {PasswordError(SetupError(setup_store::MissingName{})), "a machine needs a name"},
      {PasswordError(keychain::NoKeychain{"no bus"}),
       "no system keychain to keep the password in: no bus"},
      {PasswordError(keychain::Refused{"prompt dismissed"}),
       "the system keychain refused: prompt dismissed"},
      {PasswordError(keychain::Missing{"Desk"}),
       "the keychain has no password for “Desk” — set it again in its settings"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.text(), text);
}

}  // namespace setup_passwords_test
