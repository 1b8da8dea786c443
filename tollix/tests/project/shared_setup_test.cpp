// The workbench's start-up pass over the shared setup: stored passwords are renewed when the
// keychain wants trust entries they lack.
#include "tollix/src/settings/shared_setup.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <map>
#include <string>
#include <vector>

#include "platform/src/files.hpp"
#include "vessmer-run/src/setup/setup_passwords.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace shared_setup_test {

using platform::Secret;

// Holds one password per id and wants the trust entry "current".
class TrustingKeychain final : public keychain::Keychain {
 public:
  std::expected<std::optional<Secret>, keychain::PasswordError> get_password(
      std::string_view id) const override {
    auto found = items.find(std::string(id));
    if (found == items.end()) return std::nullopt;
    return found->second;
  }
  std::expected<void, keychain::PasswordError> delete_password(std::string_view id) const override {
    items.erase(std::string(id));
    return {};
  }
  std::expected<std::vector<std::string>, keychain::PasswordError> store_password(
      std::string_view id, const Secret& password) const override {
    items[std::string(id)] = password;
    ++stores;
    return std::vector<std::string>{"current"};
  }
  std::vector<std::string> trust_entries() const override { return {"current"}; }

  mutable std::map<std::string, Secret> items;
  mutable int stores = 0;
};

TEST(AdoptAtStartup, RenewsPasswordsThatLackTheWantedTrust) {
  auto folder = platform::files::make_private_folder("adopt-test");
  ASSERT_TRUE(folder) << folder.error().message;
  const std::filesystem::path dir = *folder;
  const std::filesystem::path shared = dir / "config.json";
  auto id = setup_store::update(shared, [](setup_store::SetupDocument& d) {
    return setup_store::add_machine(d, setup_store::MachineKind::c64u, "Desk", "10.0.0.1");
  });
  ASSERT_TRUE(id) << id.error().text();
  TrustingKeychain keys;
  keys.items[*id] = Secret{std::string("pw")};
  ASSERT_TRUE(setup_store::record_password(shared, *id, {"old"}));

  EXPECT_FALSE(shared_setup::adopt_at_startup(dir / "tollix.json", shared, keys));
  auto document = setup_store::load(shared);
  ASSERT_TRUE(document);
  EXPECT_EQ(setup_store::machine_by_id(*document, *id)->password_trusts,
            std::vector<std::string>{"current"});
  EXPECT_EQ(keys.stores, 1);
  EXPECT_EQ(keys.items.at(*id).reveal(), "pw");

  // Renewed once: the next start finds nothing to do.
  EXPECT_FALSE(shared_setup::adopt_at_startup(dir / "tollix.json", shared, keys));
  EXPECT_EQ(keys.stores, 1);
  static_cast<void>(platform::files::remove_tree(dir.string()));
}

TEST(AdoptAtStartup, OldToolSettingsAreLeftWhereTheyAreAndSaySo) {
  auto folder = platform::files::make_private_folder("adopt-test");
  ASSERT_TRUE(folder) << folder.error().message;
  const std::filesystem::path dir = *folder;
  const std::filesystem::path settings = dir / "tollix.json";
  TrustingKeychain keys;
  std::ofstream(settings) << "{";
  const auto unreadable =
      shared_setup::migrate_legacy_settings(settings, dir / "shared.json", keys);
  ASSERT_TRUE(unreadable);
  EXPECT_EQ(unreadable->level, 2);
  EXPECT_TRUE(unreadable->text.starts_with("settings file " + settings.string() + " is unreadable"))
      << unreadable->text;

  std::ofstream(settings) << R"({"tools": {"acme": {"program": "/opt/acme"}}})";
  const auto left = shared_setup::migrate_legacy_settings(settings, dir / "shared.json", keys);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->level, 2);
  EXPECT_TRUE(left->text.ends_with("not built yet; they stay where they are")) << left->text;
  EXPECT_FALSE(std::filesystem::exists(dir / "shared.json")) << "nothing is moved";
  static_cast<void>(platform::files::remove_tree(dir.string()));
}

}  // namespace shared_setup_test
