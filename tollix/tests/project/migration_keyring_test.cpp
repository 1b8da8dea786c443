// The legacy C64 Ultimate password moved into the real keychain: gnome-keyring in a private
// session bus (scripts/with-keyring), and a session whose bus leads nowhere, where the password
// stays in a settings file made private. Notices never carry the password.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/src/files.hpp"
#include "tollix/src/settings/shared_setup.hpp"
#include "tollix/src/settings/tollix_config.hpp"
#include "vessmer-run/src/setup/setup_passwords.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace migration_keyring_test {

namespace fs = std::filesystem;

// One throwaway folder per test case, removed with everything in it when the object goes. Members
// are initialised in the order they are declared, so root must stay above settings and shared,
// which are built from it. The constructor makes the parent of the settings file but not that of
// the shared setup, so the first write of the shared setup starts without its folder.
struct Files {
  Files() : root(*platform::files::make_private_folder("migration-keyring")) {
    fs::create_directories(settings.parent_path());
  }
  ~Files() { static_cast<void>(platform::files::remove_tree(root.string())); }
  fs::path root;
  fs::path settings = root / "tollix/config.json";
  fs::path shared = root / "vessmer-labs/config.json";
};

// A file that cannot be opened reads as an empty string.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives the permission bits alone, or 0 when stat fails; 0 equals neither 0644 nor 0600, so a
// missing file fails the checks below.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777u) : 0u;
}

// Compared as a whole with the notice, so a change of wording in the migration has to be made here
// too.
const char* const kMoved =
    "tool locations and machines moved to the shared setup; passwords are in the system keychain";

TEST(Keyring, PasswordEdgeCasesAgainstTheRealKeychain) {
  auto keys = keychain::system_keychain();
  // The rows differ in what the keychain holds beforehand and in the legacy password. In the third
  // row kept-pw is already stored, so s3cret-three is dropped and the notice names the machine,
  // Desk.
  const struct {
    const char* what;
    std::optional<std::string> already;  // the reused machine's password in the keychain
    const char* legacy;                  // the legacy password
    std::string notice;
    std::string in_keychain;  // afterwards; empty: none
  } cases[] = {
      {"moved into the keychain", std::nullopt, "s3cret-one", kMoved, "s3cret-one"},
      {"the same password already there", "s3cret-two", "s3cret-two", kMoved, "s3cret-two"},
      {"another password already there wins", "kept-pw", "s3cret-three",
       "setup migration: Desk password: kept the password already in the keychain", "kept-pw"},
      {"an empty password is simply taken over", std::nullopt, "", kMoved, ""},
  };
  for (const auto& c : cases) {
    Files f;
    // The machine is made with the host c64u.lan while the legacy settings say C64U.lan. The count
    // of one machine further down therefore also shows that hosts match without regard to case.
    auto id = setup_store::update(f.shared, [](setup_store::SetupDocument& d) {
      return setup_store::add_machine(d, setup_store::MachineKind::c64u, "Desk", "c64u.lan");
    });
    ASSERT_TRUE(id) << id.error().text();
    // An empty optional leaves the keychain without a password for this machine, which is not the
    // same as storing an empty one.
    if (c.already) {
      auto stored = setup_store::set_machine_password(f.shared, *keys, *id,
                                                      platform::Secret(std::string(*c.already)));
      ASSERT_TRUE(stored) << c.what << ": " << stored.error().text();
    }
    // The password goes into the JSON unescaped, so a row's password must not hold a quote or a
    // backslash. The temporary stream closes at the end of the statement, so the bytes are on disk
    // before the mode is set and the migration reads them.
    std::ofstream(f.settings) << R"({"tools": {"c64-ultimate": {"host": "C64U.lan", "password": ")"
                              << c.legacy << R"("}}})";
    ::chmod(f.settings.c_str(), 0644);
    const auto notice = shared_setup::migrate_legacy_settings(f.settings, f.shared, *keys);
    ASSERT_TRUE(notice) << c.what;
    EXPECT_EQ(notice->text, c.notice) << c.what;
    // Every text contains the empty string, so the row with the empty password has to be let
    // through first.
    EXPECT_TRUE(std::string_view(c.legacy).empty() || !notice->text.contains(c.legacy)) << c.what;
    EXPECT_FALSE(read_all(f.settings).contains("c64-ultimate")) << c.what << read_all(f.settings);
    // The mode stays as it was set above; it is tightened when a password has to stay behind, as
    // in the NoBus test.
    EXPECT_EQ(mode_of(f.settings), 0644u) << c.what << ": nothing secret is left in it";
    auto document = setup_store::load(f.shared);
    ASSERT_TRUE(document);
    ASSERT_EQ(setup_store::machines(*document).size(), 1u) << c.what << ": the host was reused";
    auto kept = keychain::machine_password(*keys, setup_store::machines(*document).front());
    ASSERT_TRUE(kept) << c.what << ": " << kept.error().text();
    // Two layers are unwrapped here: the outer result says whether the keychain could be asked,
    // the inner optional whether it holds a password. No password becomes an empty string, which
    // is what the last row expects.
    EXPECT_EQ(*kept ? std::string((*kept)->reveal()) : std::string(), c.in_keychain) << c.what;
    EXPECT_FALSE(read_all(f.shared).contains("s3cret")) << c.what;
    // Nothing is left to move: the next start says nothing.
    EXPECT_EQ(shared_setup::migrate_legacy_settings(f.settings, f.shared, *keys), std::nullopt);
    // The keychain outlives the folder of this row, so the machine is removed through the store,
    // with the keychain passed along, before the next row begins.
    static_cast<void>(setup_store::remove_machine(f.shared, *keys, *id));
  }
}

TEST(NoBus, ThePasswordStaysInAPrivateSettingsFileAndComesBackAtEveryStart) {
  auto keys = keychain::system_keychain();
  Files f;
  // Kept in a variable because the tools it describes are parsed again below and compared with
  // what the migration left in the file.
  const std::string legacy =
      R"({"tools": {"c64-ultimate": {"host": "c64u.lan", "password": "s3cret-bus"}}})";
  std::ofstream(f.settings) << legacy;
  ::chmod(f.settings.c_str(), 0644);
  const auto first = shared_setup::migrate_legacy_settings(f.settings, f.shared, *keys);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->level, 2);
  // Only the start and the end of the notice are fixed; the reason between them comes from the
  // keychain's failure and may vary.
  EXPECT_TRUE(first->text.starts_with("setup migration: C64 Ultimate password: "));
  EXPECT_TRUE(first->text.ends_with("; left in Tollix's settings for retry")) << first->text;
  EXPECT_FALSE(first->text.contains("s3cret")) << first->text;
  auto read = tollix_config::read_config_file(f.settings);
  ASSERT_FALSE(read.error);
  auto want = tollix_config::parse_config(legacy);
  ASSERT_TRUE(want);
  EXPECT_EQ(read.config.tools, want->tools) << "the host stays with its password";
  // The file was 0644 before the migration, so 0600 shows that the migration itself closed it to
  // group and others.
  EXPECT_EQ(mode_of(f.settings), 0600u);
  auto document = setup_store::load(f.shared);
  ASSERT_TRUE(document);
  ASSERT_EQ(setup_store::machines(*document).size(), 1u) << "the machine itself is made";
  // The machine is recorded although its password could not be stored, and the record must not
  // claim a password that the keychain does not hold.
  EXPECT_FALSE(setup_store::machines(*document).front().has_password);

  // The same files go through a second time, as at the next start. The legacy entry is still
  // there, so the same notice comes back, and the machine made by the first run is found by its
  // host instead of being added again.
  const auto second = shared_setup::migrate_legacy_settings(f.settings, f.shared, *keys);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->text, first->text);
  auto again = setup_store::load(f.shared);
  ASSERT_TRUE(again);
  EXPECT_EQ(setup_store::machines(*again).size(), 1u) << "the machine is reused";
  // A later rewrite of the settings file keeps it private.
  EXPECT_EQ(tollix_config::change_file(
                f.settings, [](tollix_config::TollixConfig& c) { c.offer_betas = true; }),
            std::nullopt);
  EXPECT_EQ(mode_of(f.settings), 0600u);
}

}  // namespace migration_keyring_test
