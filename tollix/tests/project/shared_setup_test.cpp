// The workbench's start-up pass over the shared setup: stored passwords are renewed when the
// keychain wants trust entries they lack.
#include "tollix/src/settings/shared_setup.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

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

// A private folder for one test, removed after it.
struct Folder {
  Folder() : path(*platform::files::make_private_folder("shared-setup-test")) {}
  ~Folder() { static_cast<void>(platform::files::remove_tree(path.string())); }
  std::filesystem::path path;
};

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ToolSettingsFromSetup, OnlyDeclaredSharedFieldsAsTrimmedTexts) {
  using Fields = std::map<std::string, std::string>;
  const struct {
    const char* what;
    const char* tools;
    std::map<std::string, Fields> want;
  } cases[] = {
      {"trimmed",
       R"({"kickassembler": {"jar": "  /k/KickAss.jar \t"}})",
       {{"kickassembler", {{"jar", "/k/KickAss.jar"}}}}},
      {"a number, an empty text and blanks are no value",
       R"({"acme": {"program": 7}, "vasm": {"program": ""}, "vbcc": {"program": "  ", "root": "/v"}})",
       {{"vbcc", {{"root", "/v"}}}}},
      {"per-target fields stay the target's",
       R"({"acme": {"define": "X=1", "program": "/a"}, "apollo": {"drawer": "Work:", "machine": "A"}})",
       {{"acme", {{"program", "/a"}}}}},
      {"managed fields, undeclared keys and unknown tools are not read",
       R"({"acme": {"managed": {"program": "/m"}, "colour": "red"}, "nosuch": {"program": "/n"}})",
       {}},
      {"every declared field of a run target",
       R"({"fs-uae": {"config": "c", "deploy_dir": "d", "launcher": "l", "program": "p"}})",
       {{"fs-uae", {{"config", "c"}, {"deploy_dir", "d"}, {"launcher", "l"}, {"program", "p"}}}}},
  };
  for (const auto& c : cases) {
    auto document = setup_store::parse_document(std::string(R"({"tools": )") + c.tools + "}");
    ASSERT_TRUE(document) << c.what << ": " << document.error();
    std::map<std::string, Fields> got;
    for (const auto& [tool, fields] : shared_setup::tool_settings_from_setup(*document)) {
      for (const auto& [key, value] : fields) {
        ASSERT_NE(value.string(), nullptr) << c.what;
        got[tool][key] = *value.string();
      }
    }
    EXPECT_EQ(got, c.want) << c.what;
  }
  auto document = setup_store::parse_document(R"({"tools": {"acme": {"program": " /a "},
      "kickassembler": {"java": "/j", "jar": "/k"}}})");
  ASSERT_TRUE(document);
  EXPECT_EQ(shared_setup::tool_locations(shared_setup::tool_settings_from_setup(*document)),
            (std::vector<discovery::ToolLocation>{{"acme", "program", "/a"},
                                                  {"kickassembler", "jar", "/k"},
                                                  {"kickassembler", "java", "/j"}}));
}

TEST(RecordInstalledTools, WritesOnlyWhatDiffersAndKeepsUnknownKeys) {
  Folder folder;
  const std::filesystem::path shared = folder.path / "sub/config.json";
  const std::vector<shared_setup::InstalledTool> acme{{"acme", "program", "/t/acme-0.97/acme"}};

  EXPECT_EQ(shared_setup::record_installed_tools(shared, {}), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(shared)) << "nothing to record writes nothing";

  std::filesystem::create_directories(shared.parent_path());
  std::ofstream(shared) << R"({"future": {"kept": true}, "tools": {"acme": {"program": "/own"}}})";
  EXPECT_EQ(shared_setup::record_installed_tools(shared, acme), std::nullopt);
  auto document = setup_store::load(shared);
  ASSERT_TRUE(document);
  EXPECT_EQ(setup_store::managed_tool_setting(*document, "acme", "program"), "/t/acme-0.97/acme");
  EXPECT_EQ(setup_store::tool_setting(*document, "acme", "program"), "/own");
  EXPECT_TRUE(read_all(shared).contains("\"kept\": true")) << read_all(shared);

  // Recorded already: the file and its time stay as they are.
  std::filesystem::last_write_time(
      shared, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  const auto before = std::filesystem::last_write_time(shared);
  EXPECT_EQ(shared_setup::record_installed_tools(shared, acme), std::nullopt);
  EXPECT_EQ(std::filesystem::last_write_time(shared), before);

  std::ofstream(shared) << "[1,";
  const auto refused = shared_setup::record_installed_tools(shared, acme);
  ASSERT_TRUE(refused);
  EXPECT_TRUE(
      refused->starts_with("the shared setup did not record Tollix's installed tools: "
                           "the setup file "))
      << *refused;
  EXPECT_EQ(read_all(shared), "[1,");
}

TEST(RecordInstalledTools, WaitsForAnotherProcessHoldingTheLock) {
  ASSERT_EQ(std::system("command -v flock >/dev/null"), 0) << "util-linux's flock is needed";
  Folder folder;
  const std::filesystem::path shared = folder.path / "config.json";
  const std::filesystem::path ready = folder.path / "held";
  const std::string holder =
      "flock '" + shared.string() + ".lock' sh -c 'touch " + ready.string() + "; sleep 1' &";
  ASSERT_EQ(std::system(holder.c_str()), 0);
  while (!std::filesystem::exists(ready)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(
      shared_setup::record_installed_tools(
          shared, std::vector<shared_setup::InstalledTool>{{"petcat", "program", "/t/petcat"}}),
      std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700));
  auto document = setup_store::load(shared);
  ASSERT_TRUE(document);
  EXPECT_EQ(setup_store::managed_tool_setting(*document, "petcat", "program"), "/t/petcat");
}

}  // namespace shared_setup_test
