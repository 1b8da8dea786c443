// How the active target's values are found: tool fields from the target, the shared setup and
// the one built-in default; machine fields and passwords from the target, the machine it names
// or the kind's default; the Settings page that holds a value; what a run request carries.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/build/run_targets.hpp"
#include "tollix/src/machines/machine_settings.hpp"
#include "tollix/src/project/active_target.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "vessmer-run/tests/run/setup_fixtures.hpp"

namespace machine_settings_test {

using zqm::json::Object;
using zqm::json::Value;

enum class Ask : std::uint8_t { Resolve, ToolPath, Machine, Password, Page, RunMachine };

// An answer as one text: "=value", "none" or "!error".
template <class T>
std::string shown(const std::expected<std::optional<T>, std::string>& answer) {
  if (!answer) return "!" + answer.error();
  if (!*answer) return "none";
  if constexpr (std::is_same_v<T, platform::Secret>) {
    return "=" + std::string((*answer)->reveal());
  } else {
    return "=" + **answer;
  }
}
std::string shown(const std::optional<std::string>& answer) {
  return answer ? "=" + *answer : "none";
}

TEST(TargetSettings, TheTargetThenTheSharedSetupThenTheMachineItNames) {
  const platform::testing::TempFolder folder;
  const std::string installed = folder / "KickAss.jar";
  std::ofstream(installed) << "jar";
  const std::string tools =
      R"({"kickassembler": {"jar": "/shared/KickAss.jar", "managed": {"jar": ")" + installed +
      R"("}}, "vbcc": {"root": " /opt/vbcc "}, "c64-ultimate": {"password": "shared-pw"}})";
  auto setup = setup_store::parse_document(setup_test::setup_file(
      {setup_test::machine("m1", "Desk U64", "c64u",
                           R"(, "address": "192.168.1.64", "has_password": true)"),
       setup_test::machine("m2", "Lab", "c64u", R"(, "address": "10.0.0.9")"),
       setup_test::machine("m3", "Spare", "c64u",
                           R"(, "address": "10.0.0.7", "has_password": true)"),
       setup_test::machine("m4", "Bench", "mega65")},
      R"({"c64u": "m1", "mega65": "m4"})", tools));
  ASSERT_TRUE(setup) << setup.error();
  auto keychain = std::make_shared<setup_test::MemoryKeychain>();
  keychain->passwords["m1"] = "desk-pw";

  const auto o = [](std::vector<std::pair<std::string, Value>> members) {
    Object object(members.begin(), members.end());
    std::ranges::sort(object, {}, &zqm::json::Member::first);
    return Value(std::move(object));
  };
  const std::string not_found = "” was not found; machines on the Machine page: ";
  const struct {
    const char* what;
    std::map<std::string, Value> settings;
    Ask ask;
    const char* tool;
    const char* key;
    std::string expected;
  } cases[] = {
      {"an empty jar of the target is an answer",
       {{"kickassembler", o({{"jar", Value("")}})}},
       Ask::Resolve,
       "kickassembler",
       "jar",
       "="},
      {"which the tool path treats as unset",
       {{"kickassembler", o({{"jar", Value("")}})}},
       Ask::ToolPath,
       "kickassembler",
       "jar",
       "=" + installed},
      {"nothing of the target's: the shared setup",
       {},
       Ask::Resolve,
       "kickassembler",
       "jar",
       "=/shared/KickAss.jar"},
      {"a number stops the lookup",
       {{"vbcc", o({{"root", Value(std::int64_t{5})}})}},
       Ask::Resolve,
       "vbcc",
       "root",
       "none"},
      {"a tool entry that is no object falls through",
       {{"vbcc", Value("broken")}},
       Ask::Resolve,
       "vbcc",
       "root",
       "=/opt/vbcc"},
      {"the Apollo's drawer from nowhere",
       {},
       Ask::Resolve,
       "apollo",
       "drawer",
       "=Personal:Sources"},
      {"and as a machine field", {}, Ask::Machine, "apollo", "drawer", "=Personal:Sources"},
      {"an empty drawer of the target is a tool answer",
       {{"apollo", o({{"drawer", Value("")}})}},
       Ask::Resolve,
       "apollo",
       "drawer",
       "="},
      {"but no machine answer",
       {{"apollo", o({{"drawer", Value("")}})}},
       Ask::Machine,
       "apollo",
       "drawer",
       "none"},
      {"a password is never a tool setting",
       {{"c64-ultimate", o({{"password", Value("own")}})}},
       Ask::Resolve,
       "c64-ultimate",
       "password",
       "none"},
      // No choice: the kind's default.
      {"no choice: the default's host", {}, Ask::Machine, "c64-ultimate", "host", "=192.168.1.64"},
      {"and its password", {}, Ask::Password, "c64-ultimate", "", "=desk-pw"},
      {"a blank choice is no choice",
       {{"c64-ultimate", o({{"machine", Value("  ")}})}},
       Ask::Machine,
       "c64-ultimate",
       "address",
       "=192.168.1.64"},
      {"a default MEGA65 without an address",
       {},
       Ask::Machine,
       "mega65-etherload",
       "address",
       "none"},
      // A chosen machine.
      {"chosen with blanks and in other letters",
       {{"c64-ultimate", o({{"machine", Value(" lAB ")}})}},
       Ask::Machine,
       "c64-ultimate",
       "host",
       "=10.0.0.9"},
      {"a chosen machine without a password",
       {{"c64-ultimate", o({{"machine", Value("Lab")}})}},
       Ask::Password,
       "c64-ultimate",
       "",
       "none"},
      {"the target's own host wins, trimmed",
       {{"c64-ultimate", o({{"machine", Value("Lab")}, {"host", Value(" 1.2.3.4 ")}})}},
       Ask::Machine,
       "c64-ultimate",
       "host",
       "=1.2.3.4"},
      {"a blank host of the target answers none",
       {{"c64-ultimate", o({{"host", Value(" ")}})}},
       Ask::Machine,
       "c64-ultimate",
       "host",
       "none"},
      {"a password the keychain lost",
       {{"c64-ultimate", o({{"machine", Value("spare")}})}},
       Ask::Password,
       "c64-ultimate",
       "",
       "!Spare password: the keychain has no password for \u201cSpare\u201d \u2014 set it again in "
       "its settings"},
      // A missing one: every machine field fails, the target's own included.
      {"a missing machine",
       {{"c64-ultimate", o({{"machine", Value(" Attic ")}})}},
       Ask::Machine,
       "c64-ultimate",
       "host",
       "!C64 Ultimate machine \u201cAttic" + not_found + "Desk U64, Lab, Spare"},
      {"its own host does not help",
       {{"c64-ultimate", o({{"machine", Value("Attic")}, {"host", Value("1.2.3.4")}})}},
       Ask::Machine,
       "c64-ultimate",
       "host",
       "!C64 Ultimate machine \u201cAttic" + not_found + "Desk U64, Lab, Spare"},
      {"nor its password",
       {{"c64-ultimate", o({{"machine", Value("Attic")}})}},
       Ask::Password,
       "c64-ultimate",
       "",
       "!C64 Ultimate machine \u201cAttic" + not_found + "Desk U64, Lab, Spare"},
      {"a machine of another kind",
       {{"mega65-etherload", o({{"machine", Value("Desk U64")}})}},
       Ask::Machine,
       "mega65-etherload",
       "address",
       "!MEGA65 machine \u201cDesk U64" + not_found + "Bench"},
      {"a kind without machines",
       {{"apollo", o({{"machine", Value("Desk")}})}},
       Ask::Machine,
       "apollo",
       "drawer",
       "!Apollo machine \u201cDesk" + not_found + "none \u2014 add one on the Machine page"},
      {"other tools of the target are not affected",
       {{"c64-ultimate", o({{"machine", Value("Attic")}})}},
       Ask::Resolve,
       "kickassembler",
       "jar",
       "=/shared/KickAss.jar"},
      // The page that holds a value, and what the run request carries.
      {"a field the target holds as a number",
       {{"vbcc", o({{"root", Value(std::int64_t{5})}})}},
       Ask::Page,
       "vbcc",
       "root",
       "=Target"},
      {"a field it does not hold", {}, Ask::Page, "vbcc", "root", "=Machine"},
      {"the machine text as stored",
       {{"c64-ultimate", o({{"machine", Value(" Lab ")}})}},
       Ask::RunMachine,
       "c64-ultimate",
       "",
       "= Lab "},
      {"a machine stored as a number",
       {{"c64-ultimate", o({{"machine", Value(std::int64_t{1})}})}},
       Ask::RunMachine,
       "c64-ultimate",
       "",
       "none"},
  };
  for (const auto& c : cases) {
    project::ActiveTarget active;
    active.project_folder = folder.path();
    active.target.settings = c.settings;
    active.keychain = keychain;
    active.setup = *setup;
    const run_targets::TargetLaunchSettings settings(active);
    std::string answer;
    switch (c.ask) {
      case Ask::Resolve:
        answer = shown(machine_settings::resolve_tool_setting(active, c.tool, c.key));
        break;
      case Ask::ToolPath:
        answer = shown(settings.tool_path(c.tool, c.key));
        break;
      case Ask::Machine:
        answer = shown(settings.machine_setting(c.tool, c.key));
        EXPECT_EQ(shown(settings.machine_setting_for(c.tool, c.key, std::string("Lab"))), answer)
            << c.what << ": the planner's name is not used";
        break;
      case Ask::Password:
        answer = shown(settings.machine_password(c.tool));
        EXPECT_EQ(shown(settings.machine_password_for(c.tool, std::string("Lab"))), answer)
            << c.what;
        break;
      case Ask::Page:
        answer = "=" + settings.settings_page(c.tool, c.key);
        break;
      case Ask::RunMachine:
        answer = shown(
            machine_settings::run_context(active, c.tool, build::Artifact{"/p/a.prg", "c64-prg"})
                .machine);
        break;
    }
    EXPECT_EQ(answer, c.expected) << c.what;
  }
}

}  // namespace machine_settings_test
