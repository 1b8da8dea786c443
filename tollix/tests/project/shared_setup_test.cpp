// The workbench's side of the shared setup: the start-up pass (stored passwords renewed when the
// keychain wants trust entries they lack), the tool locations read from it, its changes each in
// one locked transaction, and the legacy move.
#include "tollix/src/settings/shared_setup.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/src/files.hpp"
#include "tollix/src/settings/tollix_config.hpp"
#include "vessmer-run/src/setup/setup_passwords.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace shared_setup_test {

using platform::Secret;

// Holds one password per id and wants the trust entry "current".
class TrustingKeychain final : public keychain::Keychain {
 public:
  // An id without a password is an answer, not an error: the call succeeds with an empty optional.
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
  // Returns the trust entries the password was stored with. The caller keeps them in the setup
  // document, where the next start compares them with the wanted ones.
  std::expected<std::vector<std::string>, keychain::PasswordError> store_password(
      std::string_view id, const Secret& password) const override {
    items[std::string(id)] = password;
    ++stores;
    return std::vector<std::string>{"current"};
  }
  std::vector<std::string> trust_entries() const override { return {"current"}; }

  // Mutable because storing and deleting are const in the interface. Tests also fill it directly,
  // which leaves `stores` untouched.
  mutable std::map<std::string, Secret> items;
  // Counts calls rather than passwords, so storing the same text again still shows as a renewal.
  mutable int stores = 0;
};

TEST(AdoptAtStartup, RenewsPasswordsThatLackTheWantedTrust) {
  auto folder = platform::files::make_private_folder("adopt-test");
  ASSERT_TRUE(folder) << folder.error().message;
  const std::filesystem::path dir = *folder;
  const std::filesystem::path shared = dir / "config.json";
  // The id made inside the transaction comes out as the result of `update`, and the rest of the
  // test uses it for both the document and the keychain.
  auto id = setup_store::update(shared, [](setup_store::SetupDocument& d) {
    return setup_store::add_machine(d, setup_store::MachineKind::c64u, "Desk", "10.0.0.1");
  });
  ASSERT_TRUE(id) << id.error().text();
  TrustingKeychain keys;
  keys.items[*id] = Secret{std::string("pw")};
  // The document now says the password was stored with the entry "old". The keychain wants
  // "current", and this difference is what triggers the renewal.
  ASSERT_TRUE(setup_store::record_password(shared, *id, {"old"}));

  // There is no `tollix.json`, so there is nothing to migrate, and a renewal that succeeds gives
  // no notice.
  EXPECT_FALSE(shared_setup::adopt_at_startup(dir / "tollix.json", shared, keys, {}));
  auto document = setup_store::load(shared);
  ASSERT_TRUE(document);
  EXPECT_EQ(setup_store::machine_by_id(*document, *id)->password_trusts,
            std::vector<std::string>{"current"});
  EXPECT_EQ(keys.stores, 1);
  // A renewal stores the same password again. Only its trust entries may change, never its text.
  EXPECT_EQ(keys.items.at(*id).reveal(), "pw");

  // Renewed once: the next start finds nothing to do.
  EXPECT_FALSE(shared_setup::adopt_at_startup(dir / "tollix.json", shared, keys, {}));
  EXPECT_EQ(keys.stores, 1);
  static_cast<void>(platform::files::remove_tree(dir.string()));
}

TEST(AdoptAtStartup, AnUnreadableSettingsFileIsLeftAndSaysSo) {
  auto folder = platform::files::make_private_folder("adopt-test");
  ASSERT_TRUE(folder) << folder.error().message;
  const std::filesystem::path dir = *folder;
  const std::filesystem::path settings = dir / "tollix.json";
  TrustingKeychain keys;
  // A lone brace is an unfinished object, so the settings cannot be parsed.
  std::ofstream(settings) << "{";
  const auto unreadable =
      shared_setup::migrate_legacy_settings(settings, dir / "shared.json", keys);
  ASSERT_TRUE(unreadable);
  EXPECT_EQ(unreadable->level, 2);
  EXPECT_TRUE(unreadable->text.starts_with("settings file " + settings.string() + " is unreadable"))
      << unreadable->text;
  // The settings file is judged before the shared setup is touched, so a refusal leaves no new
  // file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "shared.json")) << "nothing is moved";
  static_cast<void>(platform::files::remove_tree(dir.string()));
}

// A private folder for one test, removed after it.
struct Folder {
  // Takes the folder without a check, so a test cannot go on without one.
  Folder() : path(*platform::files::make_private_folder("shared-setup-test")) {}
  // Runs on an early return from a failed ASSERT too. Each test keeps its `Folder` as one local
  // that is not copied, since the end of a copy would remove the folder while the original is
  // still in use.
  ~Folder() { static_cast<void>(platform::files::remove_tree(path.string())); }
  std::filesystem::path path;
};

// A missing file gives the empty string, which lets callers search a setup that was perhaps not
// written at all.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ToolSettingsFromSetup, OnlyDeclaredSharedFieldsAsTrimmedTexts) {
  using Fields = std::map<std::string, std::string>;
  const struct {
    const char* what;
    const char* tools;
    // Tool, then field, then the trimmed text. A tool left without a usable field has no entry,
    // not even an empty one.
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
    // Copied into plain maps, so the comparison does not depend on the type or the order the
    // function returns.
    std::map<std::string, Fields> got;
    for (const auto& [tool, fields] : shared_setup::tool_settings_from_setup(*document)) {
      for (const auto& [key, value] : fields) {
        // `string()` gives a null pointer for a value that is not text. The function may pass on
        // texts only, so a null here means a number or an object slipped through.
        ASSERT_NE(value.string(), nullptr) << c.what;
        got[tool][key] = *value.string();
      }
    }
    EXPECT_EQ(got, c.want) << c.what;
  }
}

TEST(LoadToolSettings, TheLocationsInToolOrderOrTheFilesOwnText) {
  Folder folder;
  const std::filesystem::path shared = folder.path / "config.json";
  // A missing file is a success with nothing in it. Only a file that exists and cannot be read
  // gives an error, as the last part of this test shows.
  EXPECT_EQ(shared_setup::load_tool_settings(shared), std::vector<discovery::ToolLocation>{})
      << "no file: no locations";
  std::ofstream(shared) << R"({"tools": {"acme": {"program": " /a ", "define": "X"},
      "kickassembler": {"java": "/j", "jar": "/k"}, "vasm": {"program": 3}}})";
  // The file lists `java` before `jar`, but the result has `jar` first. `define` is missing as a
  // field of the target, and the `vasm` program because it is a number.
  EXPECT_EQ(shared_setup::load_tool_settings(shared),
            (std::vector<discovery::ToolLocation>{{"acme", "program", "/a"},
                                                  {"kickassembler", "jar", "/k"},
                                                  {"kickassembler", "java", "/j"}}));
  // Valid JSON, but an array where an object is needed.
  std::ofstream(shared) << "[]";
  const auto unreadable = shared_setup::load_tool_settings(shared);
  ASSERT_FALSE(unreadable);
  // The error of the store is passed on word for word, with nothing put in front of it.
  EXPECT_EQ(unreadable.error(), setup_store::load(shared).error().text());
}

TEST(RecordInstalledTools, WritesOnlyWhatDiffersAndKeepsUnknownKeys) {
  Folder folder;
  // The folder `sub` does not exist yet, so a call that prepared the place before finding nothing
  // to record would show.
  const std::filesystem::path shared = folder.path / "sub/config.json";
  const std::vector<shared_setup::InstalledTool> acme{{"acme", "program", "/t/acme-0.97/acme"}};

  EXPECT_EQ(shared_setup::record_installed_tools(shared, {}), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(shared)) << "nothing to record writes nothing";

  std::filesystem::create_directories(shared.parent_path());
  std::ofstream(shared) << R"({"future": {"kept": true}, "tools": {"acme": {"program": "/own"}}})";
  EXPECT_EQ(shared_setup::record_installed_tools(shared, acme), std::nullopt);
  auto document = setup_store::load(shared);
  ASSERT_TRUE(document);
  // The installed path and the user's own path are kept as two separate settings. Recording an
  // installed tool must not replace `/own`.
  EXPECT_EQ(setup_store::managed_tool_setting(*document, "acme", "program"), "/t/acme-0.97/acme");
  EXPECT_EQ(setup_store::tool_setting(*document, "acme", "program"), "/own");
  EXPECT_TRUE(read_all(shared).contains("\"kept\": true")) << read_all(shared);

  // Recorded already: the file and its time stay as they are.
  std::filesystem::last_write_time(
      shared, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  // The time is set an hour back so that a rewrite shows even on a file system with coarse times,
  // and it is read back so that rounding cannot upset the comparison.
  const auto before = std::filesystem::last_write_time(shared);
  EXPECT_EQ(shared_setup::record_installed_tools(shared, acme), std::nullopt);
  EXPECT_EQ(std::filesystem::last_write_time(shared), before);

  std::ofstream(shared) << "[1,";
  const auto refused = shared_setup::record_installed_tools(shared, acme);
  ASSERT_TRUE(refused);
  // Only the start is compared, since the rest holds the path and the parser's reason.
  EXPECT_TRUE(
      refused->starts_with("the shared setup did not record Tollix's installed tools: "
                           "the setup file "))
      << *refused;
  EXPECT_EQ(read_all(shared), "[1,");
}

// Another process (util-linux's flock) holds the setup file's lock for a second; returns once
// it does.
void hold_lock_for_a_second(const std::filesystem::path& shared) {
  ASSERT_EQ(std::system("command -v flock >/dev/null"), 0) << "util-linux's flock is needed";
  // The marker is made by the command that `flock` runs once it has the lock, so its existence
  // means the lock is held.
  const std::filesystem::path ready = shared.string() + ".held";
  // The lock is a file of its own beside the setup file, with `.lock` added to the name. The `&`
  // sends the holder to the background, so `std::system` returns at once instead of after the
  // second.
  const std::string holder =
      "flock '" + shared.string() + ".lock' sh -c 'touch " + ready.string() + "; sleep 1' &";
  ASSERT_EQ(std::system(holder.c_str()), 0);
  while (!std::filesystem::exists(ready)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(RecordInstalledTools, WaitsForAnotherProcessHoldingTheLock) {
  Folder folder;
  const std::filesystem::path shared = folder.path / "config.json";
  hold_lock_for_a_second(shared);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(
      shared_setup::record_installed_tools(
          shared, std::vector<shared_setup::InstalledTool>{{"petcat", "program", "/t/petcat"}}),
      std::nullopt);
  // The holder sleeps for a second, but part of it has passed before `start` is taken. 700 ms
  // leaves room for that and still tells waiting from not waiting.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700));
  auto document = setup_store::load(shared);
  ASSERT_TRUE(document);
  EXPECT_EQ(setup_store::managed_tool_setting(*document, "petcat", "program"), "/t/petcat");
}

// ---- The changes, each through the one transaction ----

using setup_store::MachineKind;
namespace st = discovery::tool_state;

// Why an update refused, or nothing.
template <class T>
std::optional<std::string> refusal(const std::expected<T, setup_store::SetupError>& done) {
  // Turns the result round: an empty optional means the update succeeded.
  if (done) return std::nullopt;
  return done.error().text();
}

// Two machines of one kind with `m1` as default, one of another kind with a drawer, an unknown key
// and three tools. The checks look for plain substrings of the file, so a value added here must
// not contain one that a case expects to be gone.
constexpr const char* kMachines = R"({
  "defaults": {"apollo": "m3", "c64u": "m1"},
  "future": {"kept": true},
  "machines": [
    {"address": "10.0.0.1", "id": "m1", "kind": "c64u", "name": "Desk"},
    {"address": "10.0.0.2", "id": "m2", "kind": "c64u", "name": "Lab"},
    {"address": "v.lan", "drawer": "Work:", "id": "m3", "kind": "apollo", "name": "Vamp"}
  ],
  "tools": {"acme": {"program": "/own/acme"}, "petcat": {"program": "/p"}, "vasm": {"program": "/v"}}
})";

// Gives a machine as it stood before any change, parsed from the constant and not from the test's
// file. The id must be one of those in `kMachines`. It is returned by value because the parsed
// document is gone when the call ends.
setup_store::SetupMachine loaded(std::string_view id) {
  return *setup_store::machine_by_id(*setup_store::parse_document(kMachines), id);
}

struct ChangeCase {
  const char* what;
  // Runs one change on the given file and gives its refusal text, or nothing when it went through.
  std::function<std::optional<std::string>(const std::filesystem::path&)> run;
  std::optional<std::string> refused = std::nullopt;
  // False demands that both the bytes and the time of the file stay as they were. This covers a
  // refused change as well as one that finds nothing to change.
  bool written = false;
  std::vector<std::string> has = {};    // pieces of the file after
  std::vector<std::string> lacks = {};  // pieces it no longer holds
  // The file's content before the change. Cases that need another starting point give their own
  // text.
  const char* before = kMachines;
};

TEST(UpdateSetup, EachChangeWritesOnlyWhatItChanges) {
  using shared_setup::update_setup;
  const auto add = [](MachineKind kind, std::string name, std::string address) {
    // Captures by copy, as the helpers below do too: the returned function runs long after the
    // helper's parameters are gone.
    return [=](const std::filesystem::path& p) {
      return refusal(update_setup(p, shared_setup::update_machine_closure(kind, name, address)));
    };
  };
  // Only the id is given. The kind whose default changes follows from the machine: `m2` is a
  // `c64u`, so it is the `c64u` default that becomes `m2`.
  const auto make_default = [](std::string id) {
    return [=](const std::filesystem::path& p) {
      return refusal(update_setup(p, shared_setup::update_machine_settings_closure(id)));
    };
  };
  // Works on the default machine of the kind. `host` for the C64 Ultimate and `address` for the
  // MEGA65 both end up as the machine's address. With no machine of that kind, an address makes
  // one, while a drawer alone is refused.
  const auto kind_field = [](MachineKind kind, std::string field, std::optional<std::string> value,
                             std::string tool) {
    return [=](const std::filesystem::path& p) {
      return refusal(
          update_setup(p, shared_setup::set_kind_machine_closure(kind, field, value, tool)));
    };
  };
  // Takes a path rather than a string, so a case can pass a name that is not UTF-8.
  const auto tool_path = [](std::string tool, std::string field, std::filesystem::path path) {
    return [=](const std::filesystem::path& p) {
      return refusal(update_setup(p, shared_setup::store_tool_path_closure(tool, field, path)));
    };
  };
  // `edited` decides what is touched and `values` only supplies the texts. A field in `edited`
  // without a text in `values` is removed, and a value whose field is not in `edited` is ignored.
  const auto tool_fields = [](std::set<std::pair<std::string, std::string>> edited,
                              settings::ToolSettings values) {
    return [=](const std::filesystem::path& p) {
      return refusal(update_setup(p, shared_setup::store_tool_fields_closure(edited, values)));
    };
  };
  // The row as loaded goes in along with the new texts, the way a form would hand over both what
  // it showed and what was typed.
  const auto edit = [](std::string id, std::string name, std::string address, std::string drawer) {
    return [=](const std::filesystem::path& p) {
      return refusal(update_setup(
          p, shared_setup::edit_machine_closure(id, loaded(id), name, address, drawer)));
    };
  };
  const auto text = [](const char* t) { return zqm::json::Value(std::string(t)); };

  // Names are compared without case. With a machine called `Machine` in the file, the adopted name
  // `machine` is taken, so the new one becomes `machine 2`. New ids are generated, which is why
  // `"mega65": "m` is checked without its end. The byte FF becomes EF BF BD, the UTF-8 form of the
  // replacement character. A change with one bad part is refused whole: renaming `m1` to `lab`
  // fails, so its new address is not stored either.
  const ChangeCase cases[] = {
      {"a machine added, name and address trimmed, default of its kind",
       add(MachineKind::mega65, " Bench ", "  10.0.0.9 "),
       std::nullopt,
       true,
       {R"("name": "Bench")", R"("address": "10.0.0.9")", R"("mega65": "m)"}},
      {"a name taken, compared without case", add(MachineKind::c64u, "desk", "10.0.0.5"),
       "a machine named \u201Cdesk\u201D already exists"},
      {"a C64 Ultimate with a blank address", add(MachineKind::c64u, "New", "  "),
       "a C64 Ultimate needs an address"},
      {"another default", make_default("m2"), std::nullopt, true, {R"("c64u": "m2")"}},
      {"the default it already is", make_default("m1")},
      {"a default of no machine", make_default("m9"), "the setup file has no machine with id m9"},
      {"the default C64 Ultimate's host",
       kind_field(MachineKind::c64u, "host", " 10.0.0.7 ", "c64-ultimate"),
       std::nullopt,
       true,
       {"10.0.0.7", "10.0.0.2"},
       {"10.0.0.1"}},
      {"the same host again", kind_field(MachineKind::c64u, "host", "10.0.0.1", "c64-ultimate")},
      {"a MEGA65 adopted for its address",
       kind_field(MachineKind::mega65, "address", "10.0.0.8", "mega65-etherload"),
       std::nullopt,
       true,
       {R"("name": "machine")", "10.0.0.8", R"("mega65": "m)"}},
      {"the adopted name numbered when taken",
       kind_field(MachineKind::mega65, "address", "10.0.0.8", "mega65-etherload"),
       std::nullopt,
       true,
       {R"("name": "machine 2")"},
       {},
       R"({"machines": [{"address": "h", "id": "m1", "kind": "c64u", "name": "Machine"}]})"},
      {"the Apollo's drawer cleared",
       kind_field(MachineKind::apollo, "drawer", "  ", "apollo"),
       std::nullopt,
       true,
       {"v.lan"},
       {"Work:"}},
      {"a drawer alone adopts no Apollo",
       kind_field(MachineKind::apollo, "drawer", "Work:Code", "apollo"),
       "a Apollo needs an address",
       false,
       {},
       {},
       R"({"future": {"kept": true}})"},
      {"a picked path, what is not UTF-8 replaced",
       tool_path("acme", "program", std::filesystem::path("/t/ac\xFFme")),
       std::nullopt,
       true,
       {"/t/ac\xEF\xBF\xBDme"},
       {"/own/acme"}},
      {"the path it holds", tool_path("acme", "program", "/own/acme")},
      {"edited fields: a text set trimmed, one without a text or with none removed",
       tool_fields({{"acme", "program"}, {"vasm", "program"}, {"petcat", "program"}},
                   {{"acme", {{"program", text(" /new/acme ")}}},
                    {"vasm", {{"program", zqm::json::Value(std::int64_t{7})}}}}),
       std::nullopt,
       true,
       {R"("program": "/new/acme")"},
       {"/v", "/p"}},
      {"edited back to what the file holds",
       tool_fields({{"acme", "program"}}, {{"acme", {{"program", text("/own/acme")}}},
                                           {"vasm", {{"program", text("/not/edited")}}}})},
      {"a row saved as loaded, but for blanks", edit("m1", " Desk ", "10.0.0.1 ", "  ")},
      {"a row renamed, its address set and its drawer cleared",
       edit("m3", "Vampire", " v2.lan", ""),
       std::nullopt,
       true,
       {R"("name": "Vampire")", "v2.lan"},
       {"Work:", "Vamp\""}},
      {"a row given only a drawer",
       edit("m1", "Desk", "10.0.0.1", "Work:New"),
       std::nullopt,
       true,
       {"Work:New"}},
      {"a rename onto another machine's name leaves the address too",
       edit("m1", "lab", "10.0.0.3", ""), "a machine named \u201Clab\u201D already exists"},
      {"a C64 Ultimate's address cleared", edit("m2", "Lab", " ", ""),
       "a C64 Ultimate needs an address"},
  };
  for (const ChangeCase& c : cases) {
    // A new folder for each case, so the list of files checked at the end can hold only what this
    // one change left.
    Folder folder;
    const std::filesystem::path shared = folder.path / "config.json";
    std::ofstream(shared) << c.before;
    const auto an_hour_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // Moves the time back, so a rewrite with the very same bytes would still be noticed.
    std::filesystem::last_write_time(shared, an_hour_ago);
    const std::string before = read_all(shared);

    EXPECT_EQ(c.run(shared), c.refused) << c.what;
    const std::string after = read_all(shared);
    // The same check serves refusals and changes without effect: neither may write, even if the
    // result would be identical.
    if (!c.written) {
      EXPECT_EQ(after, before) << c.what;
      EXPECT_EQ(std::filesystem::last_write_time(shared), an_hour_ago) << c.what;
    } else {
      EXPECT_NE(after, before) << c.what;
      // What was written must also be accepted by the reader, not merely contain the expected
      // pieces.
      EXPECT_TRUE(setup_store::load(shared)) << c.what;
      // Some cases start from a text without the unknown key, so there is nothing to keep there.
      if (before.contains("\"kept\": true")) {
        EXPECT_TRUE(after.contains("\"kept\": true")) << c.what << ": an unknown key was lost";
      }
    }
    for (const std::string& piece : c.has)
      EXPECT_TRUE(after.contains(piece)) << c.what << ": " << piece << " not in\n" << after;
    for (const std::string& piece : c.lacks)
      EXPECT_FALSE(after.contains(piece)) << c.what << ": " << piece << " still in\n" << after;
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
      left.insert(entry.path().filename().string());
    // The lock file stays after the transaction, and it is there even if the change was refused or
    // had nothing to write, because the lock is taken before the file is read.
    EXPECT_EQ(left, (std::set<std::string>{"config.json", "config.json.lock"}))
        << c.what << ": a temporary file was left";
  }
}

TEST(UpdateSetup, AddingAMachineAnswersItsId) {
  Folder folder;
  const std::filesystem::path shared = folder.path / "config.json";
  // There is no setup file at this point, so this also covers a first machine going into a file
  // the change has to make.
  auto id = shared_setup::update_setup(
      shared, shared_setup::update_machine_closure(MachineKind::apollo, "Vamp", "v.lan"));
  ASSERT_TRUE(id) << id.error().text();
  auto document = setup_store::load(shared);
  ASSERT_TRUE(document);
  const auto machine = setup_store::machine_by_id(*document, *id);
  ASSERT_TRUE(machine);
  EXPECT_EQ(machine->name, "Vamp");
  // The first machine of a kind becomes the default of that kind without being asked to.
  EXPECT_EQ(setup_store::default_machine(*document, MachineKind::apollo), machine);
}

TEST(UpdateSetup, FoundPathsFillOnlyEmptyFieldsAndCountThem) {
  Folder folder;
  const std::filesystem::path shared = folder.path / "config.json";
  std::ofstream(shared) << R"({"tools": {"acme": {"program": "/own/acme"},
      "petcat": {"program": "/p/petcat"}}})";
  const auto finding = [](std::string_view tool, std::string_view field,
                          discovery::ToolState state) {
    // `known_tool` gives a null pointer for a tool and field it does not know. The loop after the
    // list checks for that, so a misspelt name stops the test instead of being skipped as not
    // found.
    return discovery::ToolFinding{discovery::known_tool(tool, field), std::move(state)};
  };
  // Only `Ok` and `Found` carry a path worth taking. `NotIt` and `Broken` name a path as well, but
  // it must not reach the setup.
  std::vector<discovery::ToolFinding> found = {
      finding("acme", "program", st::Ok{"/usr/bin/acme", "0.97"}),   // another value is kept
      finding("petcat", "program", st::Found{"/p/petcat", "note"}),  // the same value
      finding("vasm", "program", st::NotIt{"/x/vasm", "hello"}),     // not the tool
      finding("xemu-xmega65", "program", st::Broken{"/x/xmega65", "gone"}),
      finding("vice-x64sc", "program", st::Ok{"/v/x64sc", std::nullopt}),
      finding("kickassembler", "jar", st::Found{"/k/KickAss.jar", "note"}),
      finding("fs-uae", "program", st::Missing{}),
  };
  for (const auto& f : found) ASSERT_NE(f.entry, nullptr);
  // An odd start value: the closure must set the count and not add to it, otherwise 101 would come
  // out. It holds a reference, so the variable has to outlive the update.
  std::size_t adopted = 99;
  ASSERT_TRUE(
      shared_setup::update_setup(shared, shared_setup::adopt_found_paths_closure(found, adopted)));
  // Of the seven findings, `acme` and `petcat` already have a value and three more have no usable
  // path. That leaves `vice-x64sc` and the `kickassembler` jar.
  EXPECT_EQ(adopted, 2u);
  auto document = setup_store::load(shared);
  ASSERT_TRUE(document);
  const std::map<std::string, std::optional<std::string>> want = {
      {"acme", "/own/acme"},          {"petcat", "/p/petcat"},    {"vasm", std::nullopt},
      {"xemu-xmega65", std::nullopt}, {"vice-x64sc", "/v/x64sc"}, {"fs-uae", std::nullopt}};
  for (const auto& [tool, value] : want)
    EXPECT_EQ(setup_store::tool_setting(*document, tool, "program"), value) << tool;
  // Checked apart from the loop above, which looks at the `program` field only.
  EXPECT_EQ(setup_store::tool_setting(*document, "kickassembler", "jar"), "/k/KickAss.jar");

  // The same findings again: every field holds its value, nothing is counted or written.
  const auto an_hour_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(shared, an_hour_ago);
  ASSERT_TRUE(
      shared_setup::update_setup(shared, shared_setup::adopt_found_paths_closure(found, adopted)));
  // Back to 0 from 2, so the count belongs to one run and does not build up over several.
  EXPECT_EQ(adopted, 0u);
  EXPECT_EQ(std::filesystem::last_write_time(shared), an_hour_ago);
}

TEST(UpdateSetup, AnUnreadableFileIsNeverWrittenAndAMissingOneIsMadeByTheFirstChange) {
  Folder folder;
  // Neither `sub` nor `dir` exists, so the first real change has to make both folders as well as
  // the file.
  const std::filesystem::path shared = folder.path / "sub" / "dir" / "config.json";
  // The closures are kept and used again: the first one runs once on the missing file and once
  // more on the broken one.
  const std::vector<shared_setup::SetupChange<void>> changes = {
      shared_setup::store_tool_path_closure("acme", "program", "/a"),
      shared_setup::update_machine_settings_closure("m1"),
      shared_setup::set_kind_machine_closure(MachineKind::mega65, "address", "10.0.0.8",
                                             "mega65-etherload"),
  };
  // A change that changes nothing makes no file.
  ASSERT_TRUE(shared_setup::update_setup(shared, shared_setup::store_tool_fields_closure({}, {})));
  EXPECT_FALSE(std::filesystem::exists(shared));
  // Needs no existing file: the change is applied to an empty document, which is then written.
  ASSERT_TRUE(shared_setup::update_setup(shared, changes[0]));
  EXPECT_TRUE(read_all(shared).contains(R"("program": "/a")")) << read_all(shared);

  std::ofstream(shared) << "[1,";
  for (const auto& change : changes) {
    const auto refused = refusal(shared_setup::update_setup(shared, change));
    ASSERT_TRUE(refused);
    // No machine `m1` exists here, so the second change would fail in any case. The reason given
    // is still the failed read, since a change is not tried on a document that could not be
    // parsed.
    EXPECT_TRUE(refused->contains("cannot be read")) << *refused;
    EXPECT_EQ(read_all(shared), "[1,");
  }
}

TEST(UpdateSetup, EveryChangeWaitsForAnotherProcessHoldingTheLockAndNoneIsLost) {
  Folder folder;
  const std::filesystem::path shared = folder.path / "config.json";
  std::ofstream(shared) << kMachines;
  std::size_t adopted = 0;
  // The closure may look at these findings while its thread runs, so they live here, outside the
  // threads.
  const std::vector<discovery::ToolFinding> found = {
      {discovery::known_tool("vice-x64sc", "program"), st::Ok{"/v/x64sc", std::nullopt}}};
  using shared_setup::update_setup;
  // Each through its own transaction, all at once; every one must see the others' changes.
  const std::vector<std::function<std::optional<std::string>()>> changes = {
      [&] {
        // No two of these changes touch the same value and none needs the result of another, so
        // the final file is the same whichever thread gets the lock first.
        return refusal(update_setup(shared, shared_setup::update_machine_closure(
                                                MachineKind::mega65, "Bench", "10.0.0.9")));
      },
      [&] {
        return refusal(update_setup(shared, shared_setup::update_machine_settings_closure("m2")));
      },
      [&] {
        return refusal(
            update_setup(shared, shared_setup::set_kind_machine_closure(
                                     MachineKind::apollo, "drawer", "Work:New", "apollo")));
      },
      [&] {
        return refusal(
            update_setup(shared, shared_setup::store_tool_path_closure("vbcc", "root", "/vbcc")));
      },
      [&] {
        return refusal(update_setup(
            shared, shared_setup::store_tool_fields_closure(
                        {{"acme", "program"}},
                        {{"acme", {{"program", zqm::json::Value(std::string("/new/acme"))}}}})));
      },
      [&] {
        // Changes the address of `m1` while another thread makes `m2` the default. The two meet in
        // the same document but not in the same field.
        return refusal(update_setup(shared, shared_setup::edit_machine_closure(
                                                "m1", loaded("m1"), "Desk", "10.0.0.11", "")));
      },
      [&] {
        return refusal(
            update_setup(shared, shared_setup::adopt_found_paths_closure(found, adopted)));
      },
      [&] {
        return refusal(update_setup(
            shared, shared_setup::update_tools_closure({{"petcat", "program", "/t/petcat"}})));
      },
  };
  // The lock must be held before the first thread starts; otherwise an early change could finish
  // without waiting and fail the time check.
  hold_lock_for_a_second(shared);
  const auto start = std::chrono::steady_clock::now();
  // Sized before the threads start, and each thread writes only the element with its own index. So
  // nothing is moved in memory or shared between threads, and no lock is needed here.
  std::vector<std::optional<std::string>> refused(changes.size());
  std::vector<std::chrono::steady_clock::duration> waited(changes.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // The index is captured by value, since the loop changes it while the threads run.
    threads.emplace_back([&, i] {
      refused[i] = changes[i]();
      waited[i] = std::chrono::steady_clock::now() - start;
    });
  }
  // The threads write to locals of this test, so they all have to end before those are read or go
  // out of scope.
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < changes.size(); ++i) {
    EXPECT_EQ(refused[i], std::nullopt) << i;
    EXPECT_GE(waited[i], std::chrono::milliseconds(700)) << i << " did not wait for the lock";
  }
  EXPECT_EQ(adopted, 1u);
  auto document = setup_store::load(shared);
  ASSERT_TRUE(document);
  // From here on each check stands for one thread. A change that read the file before it had the
  // lock would write back an old document, and the values of the threads before it would be
  // missing.
  EXPECT_TRUE(setup_store::machine_by_name(*document, "Bench"));
  EXPECT_EQ(setup_store::default_machine(*document, MachineKind::c64u)->id, "m2");
  EXPECT_EQ(setup_store::machine_by_id(*document, "m3")->drawer, "Work:New");
  EXPECT_EQ(setup_store::machine_by_id(*document, "m1")->address, "10.0.0.11");
  EXPECT_EQ(setup_store::tool_setting(*document, "vbcc", "root"), "/vbcc");
  EXPECT_EQ(setup_store::tool_setting(*document, "acme", "program"), "/new/acme");
  EXPECT_EQ(setup_store::tool_setting(*document, "vice-x64sc", "program"), "/v/x64sc");
  // Stored as a managed setting, apart from the user's own `petcat` program that the file had from
  // the start.
  EXPECT_EQ(setup_store::managed_tool_setting(*document, "petcat", "program"), "/t/petcat");
  EXPECT_TRUE(read_all(shared).contains("\"kept\": true"));
}

// One legacy settings file moved into a shared setup: the notice, what each file keeps after
// it, the settings file's mode and a second start's notice.
struct MigrationCase {
  const char* what;
  const char* legacy_tools;  // the settings file's "tools"
  const char* shared;        // the shared setup's bytes before; null: no file
  // Picks a keychain that supports nothing, so that storing the password fails.
  bool keychain_refuses = false;
  std::optional<std::string> notice;  // the text of the first run's notice; nothing: none
  // In the cases below, 0 goes with a move that left nothing to report, and 2 with a refusal, with
  // a value left behind or with a shared value that won over the legacy one.
  std::uint8_t level = 0;
  const char* tools_after;                   // the settings file's "tools" after (null: as before)
  std::vector<std::string> shared_has = {};  // pieces of the shared setup after
  // Expected where a password stays in the settings file. Otherwise the file keeps the 0644 it was
  // given.
  bool private_after = false;                // the settings file's mode is 0600
  // For problems that a second start meets again. It also turns on the check that a later save
  // leaves the mode alone.
  bool same_again = false;                   // a second run gives the same notice
};

void run_migration(const MigrationCase& c) {
  Folder folder;
  // Each file gets a folder of its own, and only the settings folder is made here. When a case has
  // no shared setup, the migration has to make that folder itself.
  const std::filesystem::path settings = folder.path / "tollix/config.json";
  const std::filesystem::path shared = folder.path / "vessmer-labs/config.json";
  std::filesystem::create_directories(settings.parent_path());
  const std::string legacy = std::string(R"({"tools": )") + c.legacy_tools + "}";
  std::ofstream(settings) << legacy;
  ::chmod(settings.c_str(), 0644);
  if (c.shared != nullptr) {
    std::filesystem::create_directories(shared.parent_path());
    std::ofstream(shared) << c.shared;
  }
  const std::string shared_before = c.shared != nullptr ? read_all(shared) : "";
  TrustingKeychain trusting;
  keychain::UnsupportedKeychain refusing;
  // Both keychains exist in each run and the reference picks one. The casts give the two branches
  // one common type, which the conditional operator needs.
  keychain::Keychain& keys = c.keychain_refuses ? static_cast<keychain::Keychain&>(refusing)
                                                : static_cast<keychain::Keychain&>(trusting);

  const auto notice = shared_setup::migrate_legacy_settings(settings, shared, keys);
  ASSERT_EQ(notice.has_value(), c.notice.has_value()) << c.what << ": " << notice->text;
  if (notice) {
    EXPECT_EQ(notice->text, *c.notice) << c.what;
    EXPECT_EQ(notice->level, c.level) << c.what;
    EXPECT_FALSE(notice->text.contains("s3cret")) << c.what << ": a password in the notice";
  }
  auto after = tollix_config::read_config_file(settings);
  ASSERT_FALSE(after.error) << c.what;
  const char* want_tools = c.tools_after != nullptr ? c.tools_after : c.legacy_tools;
  // The expected tools go through the same parser, so values are compared and not spacing or key
  // order.
  auto want = tollix_config::parse_config(std::string(R"({"tools": )") + want_tools + "}");
  ASSERT_TRUE(want) << c.what;
  EXPECT_EQ(after.config.tools, want->tools) << c.what;
  for (const std::string& piece : c.shared_has)
    EXPECT_TRUE(read_all(shared).contains(piece)) << c.what << ": " << piece << " not in\n"
                                                  << read_all(shared);
  if (c.shared != nullptr && !c.notice) {
    EXPECT_EQ(read_all(shared), shared_before) << c.what;
  }
  // Holds in each case, whether the password went to the keychain or stayed in the settings. If no
  // shared setup was written, the text is empty and the check passes.
  EXPECT_FALSE(read_all(shared).contains("s3cret")) << c.what << ": a password in the setup";
  struct stat info {};
  ASSERT_EQ(::stat(settings.c_str(), &info), 0);
  // The file started at 0644. A password that has to stay in it makes the migration tighten the
  // mode to 0600.
  EXPECT_EQ(info.st_mode & 0777, c.private_after ? 0600u : 0644u) << c.what;
  if (c.same_again) {
    // Works on the files the first run left behind. What could not be moved is still there, so the
    // retry has to run into the same problem and word it the same way.
    const auto again = shared_setup::migrate_legacy_settings(settings, shared, keys);
    ASSERT_TRUE(again) << c.what;
    EXPECT_EQ(again->text, notice->text) << c.what;
    // A later rewrite of the settings file keeps it private.
    EXPECT_EQ(tollix_config::change_file(
                  settings, [](tollix_config::TollixConfig& t) { t.offer_betas = true; }),
              std::nullopt);
    ASSERT_EQ(::stat(settings.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.private_after ? 0600u : 0644u) << c.what;
  }
}

TEST(LegacyMigration, EdgeCases) {
  const std::string moved =
      "tool locations and machines moved to the shared setup; passwords are in the system "
      "keychain";
  // The middle part is taken from the keychain's own error text, so this test does not fix that
  // wording a second time.
  const std::string no_keychain =
      "setup migration: C64 Ultimate password: " +
      keychain::PasswordError(keychain::NoKeychain{std::string(keychain::kUnsupported)}).text() +
      "; left in Tollix's settings for retry";
  // Hosts are compared without case, so `C64U.LAN` finds the machine at `c64u.lan` and adds no
  // second one. A setting that cannot be moved stays in the legacy file, and the notice names it.
  // A setting that lost to a shared value is removed: `/new/acme` stays in the shared setup, and
  // the legacy tools end up empty. Several problems are joined with semicolons into one notice.
  const MigrationCase cases[] = {
      {"an empty tools table", "{}", nullptr, false, std::nullopt, 0, "{}"},
      {"a tool field moves",
       R"({"kickassembler": {"jar": "/k/KickAss.jar"}})",
       nullptr,
       false,
       moved,
       0,
       "{}",
       {"\"jar\": \"/k/KickAss.jar\""}},
      {"a host equal but for case reuses the machine",
       R"({"c64-ultimate": {"host": "C64U.LAN"}})",
       R"({"machines": [{"id": "m1", "name": "Desk", "kind": "c64u", "address": "c64u.lan"}]})",
       false,
       moved,
       0,
       "{}",
       {"\"Desk\""}},
      {"a password the keychain cannot take stays, with its host",
       R"({"c64-ultimate": {"host": "c64u.lan", "password": "s3cret"}})",
       nullptr,
       true,
       no_keychain,
       2,
       nullptr,
       {"\"C64 Ultimate\""},
       true,
       true},
      {"a password the keychain takes",
       R"({"c64-ultimate": {"host": "c64u.lan", "password": "s3cret"}})",
       nullptr,
       false,
       moved,
       0,
       "{}",
       {"\"has_password\": true"}},
      {"a password without a host",
       R"({"c64-ultimate": {"password": "s3cret"}})",
       nullptr,
       false,
       "setup migration: C64 Ultimate password: no C64 Ultimate host to associate the password "
       "with; left in Tollix's settings for retry",
       2,
       nullptr,
       {},
       true},
      {"an Apollo drawer without a host", R"({"apollo": {"drawer": "Work:Code"}})", nullptr, false,
       "setup migration: Apollo drawer: no host to associate it with; left in Tollix's settings "
       "for retry",
       2, nullptr},
      {"an Apollo host with its drawer",
       R"({"apollo": {"drawer": "Work:Code", "host": "v.lan"}})",
       nullptr,
       false,
       moved,
       0,
       "{}",
       {"\"drawer\": \"Work:Code\"", "\"Apollo\""}},
      {"the shared value wins",
       R"({"acme": {"program": "/old/acme"}})",
       R"({"tools": {"acme": {"program": "/new/acme"}}})",
       false,
       "setup migration: acme.program: kept shared value “/new/acme”",
       2,
       "{}",
       {"/new/acme"}},
      {"a tool that is not an object", R"({"acme": "/usr/bin/acme", "vasm": [1]})", nullptr, false,
       "setup migration: acme: legacy settings are not an object; vasm: legacy settings are not "
       "an object",
       2, nullptr},
      {"an Apollo password is never moved",
       R"({"apollo": {"password": "s3cret"}})",
       nullptr,
       false,
       "setup migration: apollo.password: legacy value was not migrated",
       2,
       nullptr,
       {},
       true,
       true},
      {"values that are not text and managed fields stay",
       R"({"acme": {"managed": {"program": "/m"}, "program": 7}, "mega65-etherload": {"address": 5}})",
       nullptr, false,
       "setup migration: acme.managed: legacy value was not migrated; acme.program: legacy value "
       "is not text; mega65-etherload.address: legacy value is not text",
       2, nullptr},
      {"an unreadable shared setup refuses", R"({"acme": {"program": "/a"}})", "[1,", false,
       "setup migration refused: the setup file ", 2, nullptr},
  };
  for (const MigrationCase& c : cases) {
    // The case is recognised by its text, so the two strings must stay equal. Otherwise it would
    // go to `run_migration`, which compares the whole notice.
    if (std::string_view(c.what) == "an unreadable shared setup refuses") {
      // The reason is the parser's; compare the start only.
      Folder folder;
      const std::filesystem::path settings = folder.path / "config.json";
      const std::filesystem::path shared = folder.path / "shared.json";
      std::ofstream(settings) << R"({"tools": )" << c.legacy_tools << "}";
      std::ofstream(shared) << c.shared;
      const std::string before = read_all(settings);
      TrustingKeychain keys;
      const auto notice = shared_setup::migrate_legacy_settings(settings, shared, keys);
      ASSERT_TRUE(notice);
      EXPECT_TRUE(notice->text.starts_with(*c.notice) && notice->text.contains("cannot be read"))
          << notice->text;
      EXPECT_EQ(read_all(shared), "[1,");
      // The legacy settings may be cut down only after the shared setup has taken them over. If it
      // cannot be read, both files stay byte for byte.
      EXPECT_EQ(read_all(settings), before);
      continue;
    }
    run_migration(c);
  }
}

TEST(ToolSettingEntry, ANonBlankTextTrimmedIsAPath) {
  // Trimming covers Unicode blanks too, such as the no-break space, the ideographic space and the
  // line separator. Blanks inside the text stay, so `/opt/my tools/acme` is whole. A value that is
  // not text is not converted: the number 3 gives no entry, and neither does an object or array
  // with a path inside.
  const struct {
    const char* what;
    zqm::json::Value value;
    std::optional<std::string> path;
  } cases[] = {
      {"plain", "/opt/acme/acme", "/opt/acme/acme"},
      {"spaces around", "  /opt/my tools/acme \t\n", "/opt/my tools/acme"},
      {"Unicode spaces around", "\u00a0\u3000/opt/acme\u2003\u2028", "/opt/acme"},
      {"only spaces", "   ", std::nullopt},
      {"only Unicode spaces", "\u00a0\u2009", std::nullopt},
      {"empty", "", std::nullopt},
      {"a number", std::int64_t{3}, std::nullopt},
      {"true", true, std::nullopt},
      {"null", nullptr, std::nullopt},
      {"an object", zqm::json::Object{{"path", "/opt/acme"}}, std::nullopt},
      {"an array", zqm::json::Array{"/opt/acme"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // An empty result means there is no setting, so callers get no entry with a blank path.
    // Otherwise the tool and field names are passed through as given, and only the value is
    // trimmed.
    const std::optional<discovery::ToolLocation> entry =
        settings_map::string_entry("acme", "path", c.value);
    if (!c.path) {
      EXPECT_EQ(entry, std::nullopt) << c.what;
      continue;
    }
    EXPECT_EQ(entry, (discovery::ToolLocation{"acme", "path", *c.path})) << c.what;
  }
}

}  // namespace shared_setup_test
