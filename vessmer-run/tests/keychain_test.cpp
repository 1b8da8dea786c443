// The Secret Service keychain against a real gnome-keyring (scripts/with-keyring starts one,
// unlocked, on a private session bus), with `secret-tool` as the outside witness of what the
// keychain holds; and, in the NoBus cases, the texts of a session whose bus leads nowhere.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/src/files.hpp"
#include "platform/src/process.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_passwords.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace keychain_test {

namespace fs = std::filesystem;
using platform::Secret;
using setup_store::MachineKind;
using setup_store::SetupDocument;

// What the keyring holds for the machine id under our schema, as `secret-tool` reads it;
// nothing when it holds no item.
std::optional<std::string> witness(const std::string& id) {
  // The lookup runs in a process of its own and shares nothing with the keychain object under
  // test, so it sees only what really reached the service.
  platform::process::Command command;
  command.program = "secret-tool";
  // Attribute names and values come in pairs after `lookup`. They have to agree with those the
  // keychain stores an item under; if either side changes alone, every item seems to be absent.
  command.arguments = {"lookup", "xdg:schema", "com.vessmer-labs.MachinePassword", "machine-id", id};
  platform::process::RunOptions options;
  options.time_limit = std::chrono::milliseconds(20000);
  auto run = platform::process::run(std::move(command), options);
  EXPECT_TRUE(run) << run.error().message;
  // A tool that could not be run also ends here, but the check above has then failed the test
  // already, so it does not pass unnoticed for an absent item.
  if (!run || !run->status.succeeded()) return std::nullopt;
  return run->output;
}

// Each test gets a private setup file with one machine in it and works on that machine's id. A
// password leaves two traces, the item in the keyring and the flag in the file, and the tests
// check that the two agree.
class Keyring : public ::testing::Test {
 protected:
  void SetUp() override {
    auto folder = platform::files::make_private_folder("keychain-test");
    ASSERT_TRUE(folder) << folder.error().message;
    dir_ = *folder;
    path_ = dir_ / "config.json";
    // The update hands back the id of the new machine, which links the file's entry to the
    // keyring's item. If this fails, the fatal check keeps the test body from running without an
    // id.
    auto id = setup_store::update(path_, [](SetupDocument& d) {
      return setup_store::add_machine(d, MachineKind::c64u, "Desk", "10.0.0.1");
    });
    ASSERT_TRUE(id) << id.error().text();
    id_ = *id;
  }
  // Runs after a failed test too. The keyring does not go away with the folder, so the item has to
  // be deleted by itself. Both results are ignored because a test may have removed the item
  // already or locked the collection.
  void TearDown() override {
    static_cast<void>(keys_->delete_password(id_));
    static_cast<void>(platform::files::remove_tree(dir_.string()));
  }
  // Loads the file anew each time, so it reports what was saved. The machine must still be in the
  // file, so this is not for use after it has been removed.
  bool flagged() const {
    auto document = setup_store::load(path_);
    return document && setup_store::machine_by_id(*document, id_)->has_password;
  }

  std::shared_ptr<keychain::Keychain> keys_ = keychain::secret_service();
  fs::path dir_;
  fs::path path_;
  std::string id_;
};

TEST_F(Keyring, TheSessionsKeychainIsTheSecretService) {
  EXPECT_TRUE(keychain::secret_service_available(1500));
  const auto chosen = keychain::system_keychain();
  // The cast gives null for any other class, so null here means that the fallback without a
  // keychain was not chosen.
  EXPECT_EQ(dynamic_cast<keychain::UnsupportedKeychain*>(chosen.get()), nullptr);
}

TEST_F(Keyring, SetReadClearAndRemove) {
  // Passwords are kept byte for byte, spaces and non-ASCII included.
  for (const std::string password : {"   ", "pässwörd ✓", "hunter2"}) {
    // All three passwords go to the same id, so from the second one on this replaces an item, and
    // the witness must see the new value and not the old.
    ASSERT_TRUE(setup_store::set_machine_password(path_, *keys_, id_, Secret{password}));
    EXPECT_EQ(witness(id_), password);
    EXPECT_TRUE(flagged());
    auto machine = setup_store::machine_by_id(*setup_store::load(path_), id_);
    // The result has three layers: an error if the keychain could not be asked, an empty optional
    // if there is no password, and the secret itself. They are checked in that order before
    // `reveal`.
    auto read = keychain::machine_password(*keys_, *machine);
    ASSERT_TRUE(read) << read.error().text();
    ASSERT_TRUE(*read);
    EXPECT_EQ((*read)->reveal(), password);
  }

  // std::nullopt clears the password: the item and the flag must both go, or the file would
  // promise a password that the keyring does not have.
  ASSERT_TRUE(setup_store::set_machine_password(path_, *keys_, id_, std::nullopt));
  EXPECT_EQ(witness(id_), std::nullopt);
  EXPECT_FALSE(flagged());
  // An item that is not there is a successful answer without a value, not an error.
  auto absent = keys_->get_password(id_);
  ASSERT_TRUE(absent) << absent.error().text();
  EXPECT_FALSE(*absent);
  EXPECT_TRUE(keys_->delete_password(id_)) << "deleting what is not there succeeds";

  // Stored again so that removing the machine has an item to take along; after the clearing above,
  // the check for an absent item would prove nothing.
  ASSERT_TRUE(setup_store::set_machine_password(path_, *keys_, id_, Secret{std::string("pw")}));
  auto removed = setup_store::remove_machine(path_, *keys_, id_);
  ASSERT_TRUE(removed) << removed.error().text();
  EXPECT_EQ(witness(id_), std::nullopt);
  EXPECT_TRUE(setup_store::machines(*setup_store::load(path_)).empty());
}

TEST_F(Keyring, AFailedChangeKeepsTheOldPassword) {
  ASSERT_TRUE(setup_store::set_machine_password(path_, *keys_, id_, Secret{std::string("old")}));
  // A folder where the lock file belongs: every update fails, loads still work.
  fs::remove(dir_ / "config.json.lock");
  // A folder cannot be created over a file of the same name, hence the removal before it.
  fs::create_directory(dir_ / "config.json.lock");
  auto changed = setup_store::set_machine_password(path_, *keys_, id_, Secret{std::string("new")});
  ASSERT_FALSE(changed);
  EXPECT_TRUE(changed.error().text().starts_with("could not write the setup file "))
      << changed.error().text();
  // The flag and the old password must both survive: a keyring left with "new" after a reported
  // failure would no longer match what the user was told.
  EXPECT_TRUE(flagged());
  EXPECT_EQ(witness(id_), "old");
}

// Here there is no earlier password to keep, so after the failure the keyring must hold nothing
// for this id; an item left behind would have no flag pointing to it.
TEST_F(Keyring, AFailedFirstStoreLeavesNoItem) {
  fs::remove(dir_ / "config.json.lock");
  fs::create_directory(dir_ / "config.json.lock");
  ASSERT_FALSE(setup_store::set_machine_password(path_, *keys_, id_, Secret{std::string("pw")}));
  EXPECT_EQ(witness(id_), std::nullopt);
}

TEST_F(Keyring, ThreadsShareOneKeychain) {
  std::vector<std::thread> threads;
  // One counter for each thread, with the size fixed beforehand, so no two threads write to the
  // same element and no lock is needed.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    // `t` is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, t] {
      // Each thread has its own id, so thread 2 in round 3 stores "pw 2.3" and must read back just
      // that; another value means that answers were mixed up between threads.
      const std::string id = id_ + "-" + std::to_string(t);
      for (int i = 0; i < 5; ++i) {
        const std::string password = "pw " + std::to_string(t) + "." + std::to_string(i);
        if (!keys_->store_password(id, Secret{password})) ++failures[t];
        auto read = keys_->get_password(id);
        // The order of the tests matters: an error or an empty answer is counted before anything
        // is dereferenced.
        if (!read || !*read || (*read)->reveal() != password) ++failures[t];
      }
      // TearDown deletes only the item of `id_`, so each thread removes its own.
      if (!keys_->delete_password(id)) ++failures[t];
    });
  }
  // The counters may be read only after all threads are joined.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

// Run in a session of its own: the login collection stays locked afterwards, and with no
// prompter in the session the service turns every change down.
TEST_F(Keyring, LockedCollectionRefuses) {
  // Stored while the collection is still open, so that the later change has an existing password
  // to fail on.
  ASSERT_TRUE(setup_store::set_machine_password(path_, *keys_, id_, Secret{std::string("old")}));
  platform::process::Command lock;
  lock.program = "dbus-send";
  // `--print-reply` makes dbus-send wait for the service's answer, so the lock request has been
  // handled before the first store is tried.
  lock.arguments = {"--session", "--print-reply", "--dest=org.freedesktop.secrets",
                    "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                    "array:objpath:/org/freedesktop/secrets/collection/login"};
  platform::process::RunOptions options;
  options.time_limit = std::chrono::milliseconds(20000);
  auto locked = platform::process::run(std::move(lock), options);
  ASSERT_TRUE(locked && locked->status.succeeded());

  // An id without an item tests adding one; the change to `id_` further down tests replacing one.
  const std::string other = id_ + "-new";
  auto fresh = keys_->store_password(other, Secret{std::string("pw")});
  ASSERT_FALSE(fresh);
  // The kind is checked as well as the text: a keychain that says no is a different error from
  // there being no keychain at all.
  EXPECT_TRUE(std::holds_alternative<keychain::Refused>(fresh.error().kind)) << fresh.error().text();
  EXPECT_TRUE(fresh.error().text().starts_with("the system keychain refused: "))
      << fresh.error().text();

  auto changed = setup_store::set_machine_password(path_, *keys_, id_, Secret{std::string("new")});
  ASSERT_FALSE(changed);
  EXPECT_TRUE(changed.error().text().starts_with("the system keychain refused: "))
      << changed.error().text();
  // The refused change must leave the file as it was, still saying that the machine has a
  // password.
  EXPECT_TRUE(flagged());
}

// Run with DBUS_SESSION_BUS_ADDRESS naming a socket that does not exist.
TEST(NoBus, EveryOperationSaysThereIsNoKeychain) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(keychain::secret_service_available(1500));
  const auto chosen = keychain::system_keychain();
  // Covers the probe and the choice of keychain together: with no bus, both must give up quickly
  // and not wait for a timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_NE(dynamic_cast<keychain::UnsupportedKeychain*>(chosen.get()), nullptr);
  EXPECT_EQ(chosen->store_password("m000000000001", Secret{std::string("pw")}).error().text(),
            "no system keychain to keep the password in: this platform has no supported keychain");

  // The Secret Service keychain made anyway reports the missing bus the same way.
  const auto service = keychain::secret_service();
  // Only the beginning is compared for this keychain, as the rest of the text may differ from that
  // of the fallback above.
  const std::string prefix = "no system keychain to keep the password in: ";
  const std::vector<std::string> texts = {
      service->get_password("m000000000001").error().text(),
      service->delete_password("m000000000001").error().text(),
      service->store_password("m000000000001", Secret{std::string("pw")}).error().text(),
  };
  for (const std::string& text : texts) {
    EXPECT_TRUE(text.starts_with(prefix)) << text;
    // The stored password is "pw", and it must not be repeated in an error that may be shown or
    // logged.
    EXPECT_EQ(text.find("pw"), std::string::npos) << text;
  }
}

}  // namespace keychain_test
