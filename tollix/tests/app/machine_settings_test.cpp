// How the active target's values are found: tool fields from the target, the shared setup and
// the one built-in default; machine fields and passwords from the target, the machine it names
// or the kind's default; the Settings page that holds a value; what a run request carries.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/app/build/build_commands.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/build/run_targets.hpp"
#include "tollix/src/machines/machine_settings.hpp"
#include "tollix/src/project/active_target.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "vessmer-run/tests/run/setup_fixtures.hpp"

namespace machine_settings_test {

using zqm::json::Object;
using zqm::json::Value;

// Selects which lookup a row of the table runs. The rows share one struct, so a lookup that needs
// no key leaves it as an empty text.
enum class Ask : std::uint8_t { Resolve, ToolPath, Machine, Password, KeptBack, Page, RunMachine };

// An answer as one text: "=value", "none" or "!error".
template <class T>
std::string shown(const std::expected<std::optional<T>, std::string>& answer) {
  // The error is tested first, since an expected that holds an error has no optional to look into.
  // The prefix keeps the outcomes apart: an empty value reads "=", which differs from "none".
  if (!answer) return "!" + answer.error();
  if (!*answer) return "none";
  // A Secret is not a string and must be revealed to be joined to one. The test is made at compile
  // time, so the other branch is not compiled for it.
  if constexpr (std::is_same_v<T, platform::Secret>) {
    return "=" + std::string((*answer)->reveal());
  } else {
    return "=" + **answer;
  }
}
// Serves answers that cannot fail, such as the machine of a run context, in the same notation as
// the template.
std::string shown(const std::optional<std::string>& answer) {
  return answer ? "=" + *answer : "none";
}

TEST(TargetSettings, TheTargetThenTheSharedSetupThenTheMachineItNames) {
  const platform::testing::TempFolder folder;
  // A real file, so the managed jar in the setup below points at something that exists. The shared
  // path, /shared/KickAss.jar, is not created by the test.
  const std::string installed = folder / "KickAss.jar";
  std::ofstream(installed) << "jar";
  // Each entry serves a case. The jar has both a shared and a managed path, the vbcc root has
  // blanks that must be trimmed, and the password stored as a tool setting must never be given out
  // as one.
  const std::string tools =
      R"({"kickassembler": {"jar": "/shared/KickAss.jar", "managed": {"jar": ")" + installed +
      R"("}}, "vbcc": {"root": " /opt/vbcc "}, "c64-ultimate": {"password": "shared-pw"}})";
  // Desk U64 and Bench are their kinds' defaults. Lab has an address but no password, Spare claims
  // a password that the keychain below does not hold, and Bench has no address, so each gives a
  // different answer.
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
  // Keys are machine ids, not names. Only m1 is filled in, which makes Spare the machine whose
  // password was lost.
  keychain->passwords["m1"] = "desk-pw";

  const auto o = [](std::vector<std::pair<std::string, Value>> members) {
    Object object(members.begin(), members.end());
    // Sorts the members by name, so a case may list them in any order: machine before host is
    // stored as host, machine.
    std::ranges::sort(object, {}, &zqm::json::Member::first);
    return Value(std::move(object));
  };
  // Begins with the closing quotation mark, so a case puts the kind and the name as typed in front
  // and the machines of that kind behind. " Attic " is reported without its blanks.
  const std::string not_found = "” was not found; machines on the Machine page: ";
  const struct {
    const char* what;
    // What the target itself holds, by tool. An empty map leaves the answer to the shared setup or
    // the built-in default, while a value of the wrong type inside a tool's object can end the
    // lookup: a number as the vbcc root gives "none", not /opt/vbcc.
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
      // A stored password goes only to its own machine's address.
      {"the target's own host gets no password of the default",
       {{"c64-ultimate", o({{"host", Value("attacker:80")}})}},
       Ask::Password,
       "c64-ultimate",
       "",
       "none"},
      {"which is kept back",
       {{"c64-ultimate", o({{"host", Value("attacker:80")}})}},
       Ask::KeptBack,
       "c64-ultimate",
       "",
       "=yes"},
      {"nor one of a machine it names",
       {{"c64-ultimate", o({{"machine", Value("Desk U64")}, {"address", Value("10.6.6.6")}})}},
       Ask::Password,
       "c64-ultimate",
       "",
       "none"},
      {"nor does a blank host, nor one that is no text",
       {{"c64-ultimate", o({{"host", Value(" ")}, {"address", Value(std::int64_t{7})}})}},
       Ask::Password,
       "c64-ultimate",
       "",
       "none"},
      {"a host equal to the machine's address gets its password",
       {{"c64-ultimate", o({{"host", Value(" 192.168.1.64 ")}})}},
       Ask::Password,
       "c64-ultimate",
       "",
       "=desk-pw"},
      {"and keeps nothing back",
       {{"c64-ultimate", o({{"host", Value("192.168.1.64")}})}},
       Ask::KeptBack,
       "c64-ultimate",
       "",
       "=no"},
      {"nothing is kept back of a machine without a password",
       {{"c64-ultimate", o({{"machine", Value("Lab")}, {"host", Value("attacker:80")}})}},
       Ask::KeptBack,
       "c64-ultimate",
       "",
       "=no"},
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
    // A new target for every row, so settings of one case cannot leak into the next. The parsed
    // setup and the keychain are the same for all of them.
    project::ActiveTarget active;
    active.project_folder = folder.path();
    active.target.settings = c.settings;
    active.keychain = keychain;
    active.setup = *setup;
    // Made only after the target is filled in, because it is constructed from it.
    const run_targets::TargetLaunchSettings settings(active);
    std::string answer;
    switch (c.ask) {
      case Ask::Resolve:
        // Gives the stored answer even when it is empty: a jar set to "" reads "=" and the shared
        // path is not tried.
        answer = shown(machine_settings::resolve_tool_setting(active, c.tool, c.key));
        break;
      case Ask::ToolPath:
        // The same empty jar counts as unset here, and the answer is the managed file that exists.
        answer = shown(settings.tool_path(c.tool, c.key));
        break;
      case Ask::Machine:
        answer = shown(settings.machine_setting(c.tool, c.key));
        EXPECT_EQ(shown(settings.machine_setting_for(c.tool, c.key, std::string("Lab"))), answer)
            << c.what << ": the planner's name is not used";
        break;
      case Ask::Password:
        answer = shown(settings.machine_password(c.tool));
        // Lab has no password, so a lookup that followed the planner's name would turn the
        // default's "=desk-pw" into "none" and fail here.
        EXPECT_EQ(shown(settings.machine_password_for(c.tool, std::string("Lab"))), answer)
            << c.what;
        break;
      case Ask::KeptBack:
        // Yes only where a password exists and is withheld because the target's host differs. For
        // Lab, which has none, the same host gives no.
        answer = settings.password_kept_back(c.tool) ? "=yes" : "=no";
        break;
      case Ask::Page:
        // A field that the target holds belongs to the Target page even if its value is a number.
        // Otherwise the Machine page is named.
        answer = "=" + settings.settings_page(c.tool, c.key);
        break;
      case Ask::RunMachine:
        // The run request carries the machine text untouched, so " Lab " keeps its blanks, and a
        // number becomes no machine. The artifact is only there because the call needs one.
        answer = shown(
            machine_settings::run_context(active, c.tool, build::Artifact{"/p/a.prg", "c64-prg"})
                .machine);
        break;
    }
    EXPECT_EQ(answer, c.expected) << c.what;
  }
}

// Put Assets' check before anything is sent: the target, the MEGA65's address, mega65_ftp and
// the files, in that order; on success the program, the files with their card names, the address,
// the time limit from the total size, and the files that lie outside the project folder, which
// are sent only once the user confirmed them.
TEST(DeployCheck, TheFirstMissingPieceIsTheOneLineAndNothingIsSent) {
  const platform::testing::TempFolder project;
  // Writes a file of exactly the given size into the project and returns the asset entry that
  // names it. The name stays relative to the project folder, as a declared asset's would.
  const auto file = [&](const std::string& name, std::size_t bytes) {
    // Makes data, gfx and sfx on demand. For a name without a folder the parent is the project
    // itself, which already exists.
    std::filesystem::create_directories(std::filesystem::path(project / name).parent_path());
    // Binary mode keeps the size exact, which the time limit depends on.
    std::ofstream(project / name, std::ios::binary) << std::string(bytes, 'x');
    return project::DistributionInput{name, project::DistributionInputKind::File, std::nullopt};
  };
  // The sizes are chosen for the time limit. The expected values fit 60 seconds plus one for each
  // full 50,000 bytes: 120,000 gives 62, and 49,000 with 999 makes 49,999, which stays at 60.
  const auto big = file("data/big.bin", 120'000);
  const auto small = file("a.seq", 49'000);
  const auto small_too = file("b.seq", 999);
  // The two files live in different folders, so both can exist even where the file system ignores
  // case. They clash only on the card, where the folders are dropped and the names differ in case
  // alone.
  const auto upper = file("gfx/SPRITES.BIN", 10);
  const auto lower = file("sfx/sprites.bin", 10);
  // Built by hand instead of through file(), so the entry is declared but nothing is on disk.
  const auto gone =
      project::DistributionInput{"deleted.bin", project::DistributionInputKind::File, std::nullopt};
  // Outside the project: a file named through "..", and one through a link in the project.
  const platform::testing::TempFolder elsewhere;
  std::ofstream(elsewhere / "secret.bin") << "s";
  std::ofstream(elsewhere / "id_rsa") << "k";
  // The link's name lies inside the project and what it points to does not. Judging by the name
  // alone would miss it.
  std::filesystem::create_symlink(elsewhere / "id_rsa", project / "key");
  // Goes from the project up to the other temporary folder, so the entry holds a relative path
  // with ".." in it.
  const project::DistributionInput climbing{
      std::filesystem::relative(elsewhere / "secret.bin", project.path()),
      project::DistributionInputKind::File, std::nullopt};
  const project::DistributionInput linked{"key", project::DistributionInputKind::File,
                                          std::nullopt};

  // The blanks around the ftp path are deliberate: the expected program is the trimmed path. The
  // machine has an address, so these cases get past the address check.
  const std::string shared_ftp = setup_test::setup_file(
      {setup_test::machine("m4", "Bench", "mega65", R"(, "address": "10.0.0.65")")},
      R"({"mega65": "m4"})", R"({"mega65-etherload": {"ftp": " /opt/m65/mega65_ftp "}})");
  const std::string no_ftp = setup_test::setup_file({});
  // Asks the same function for the key text that the message shows, so the expected line does not
  // depend on how a chord is spelled.
  const std::string switch_keys = shortcuts::display_for_chord("\u21E7\u2318T");
  // Replaces the shared ftp path for one case. A value of the wrong type must count as not
  // configured and not fall back to the shared one.
  const Value ftp_number(zqm::json::Object{{"ftp", Value(std::int64_t{7})}});
  const Value missing_machine(zqm::json::Object{{"machine", Value("Desk")}});
  // A row may lack several things at once, which pins the order of the checks. The one with the
  // missing machine also has no ftp program and no assets, yet only the machine is reported.
  const struct {
    const char* what;
    std::string run_target;
    std::string setup;
    std::optional<Value> etherload;  // the target's own mega65-etherload settings
    std::vector<project::DistributionInput> assets;
    std::string text;  // the refusal, or the upload as "program | files | address | seconds"
    // Compared with the refusal's level: 1 where a setting or declaration is at fault, 2 for the
    // deleted file. Rows that expect an upload hold 0.
    std::uint8_t level;
  } cases[] = {
      {"an emulator target",
       "vice-x64sc",
       shared_ftp,
       std::nullopt,
       {big},
       "the active target does not deploy to a real MEGA65 \u2014 switch targets (" + switch_keys +
           ")",
       1},
      {"a machine that does not exist, before the rest",
       "mega65-etherload",
       no_ftp,
       missing_machine,
       {},
       "MEGA65 machine \u201cDesk\u201d was not found; machines on the Machine page: none \u2014 "
       "add one on the Machine page",
       1},
      {"ftp as a number does not fall back",
       "mega65-etherload",
       shared_ftp,
       ftp_number,
       {big},
       "no mega65_ftp configured \u2014 set it in Settings \u25B8 Machine, e.g. "
       "/Applications/M65Connect.app/Contents/Resources/mega65_ftp.osx",
       1},
      {"no assets",
       "mega65-etherload",
       shared_ftp,
       std::nullopt,
       {},
       "no assets declared \u2014 add files in Settings \u25B8 Target under Distribution "
       "contents",
       1},
      {"names that differ only in case",
       "mega65-etherload",
       shared_ftp,
       std::nullopt,
       {upper, lower},
       "two assets would land as sprites.bin \u2014 the SD card's root is flat",
       1},
      // Deleted after it was declared: found missing when the inputs are collected.
      {"a declared file that was deleted",
       "mega65-etherload",
       shared_ftp,
       std::nullopt,
       {small, gone},
       "asset is not a file: deleted.bin",
       2},
      {"one asset of 120,000 bytes",
       "mega65-etherload",
       shared_ftp,
       std::nullopt,
       {big},
       "/opt/m65/mega65_ftp | big.bin | 10.0.0.65 | 62",
       0},
      {"49,999 bytes in all",
       "mega65-etherload",
       shared_ftp,
       std::nullopt,
       {small, small_too},
       "/opt/m65/mega65_ftp | a.seq b.seq | 10.0.0.65 | 60",
       0},
      {"files from outside, resolved and listed for the question",
       "mega65-etherload",
       shared_ftp,
       std::nullopt,
       {small_too, climbing, linked},
       "/opt/m65/mega65_ftp | b.seq secret.bin key | 10.0.0.65 | 60 | outside, unconfirmed: " +
           (elsewhere / "secret.bin") + " " + (elsewhere / "id_rsa"),
       0},
  };
  for (const auto& c : cases) {
    project::ActiveTarget active;
    active.project_folder = project.path();
    active.target.run_target = c.run_target;
    active.target.assets = c.assets;
    // Left out when the row has none, so the shared setup alone answers for the tool.
    if (c.etherload) active.target.settings["mega65-etherload"] = *c.etherload;
    auto setup = setup_store::parse_document(c.setup);
    ASSERT_TRUE(setup) << setup.error();
    active.setup = *setup;
    const auto upload = machine_settings::mega65_deploy_check(active);
    // A refusal is compared by text and level, and the row ends there, since there is no upload to
    // read. A row that expected an upload fails on the text and shows why it was refused.
    if (!upload) {
      EXPECT_EQ(upload.error().text, c.text) << c.what;
      EXPECT_EQ(upload.error().level, c.level) << c.what;
      continue;
    }
    std::string names;
    // Joins the names as they will appear on the card, without folders, so data/big.bin is listed
    // as big.bin.
    for (const machine_jobs::AssetFile& f : upload->files)
      names += (names.empty() ? "" : " ") + f.name;
    std::string outside;
    for (const std::filesystem::path& path : upload->outside) outside += " " + path.string();
    // Added only when something lies outside, so the other rows need not mention it. The paths are
    // the resolved ones: the entry "key" shows up as id_rsa in the other folder, and the check
    // must leave them unconfirmed.
    if (!outside.empty())
      outside = std::string(" | outside, ") +
                (upload->outside_confirmed ? "confirmed:" : "unconfirmed:") + outside;
    EXPECT_EQ(upload->program.string() + " | " + names + " | " + upload->address.value_or("-") +
                  " | " + std::to_string(upload->time_limit.count()) + outside,
              c.text)
        << c.what;
    // Catches a row that expects a refusal but gets an upload, whatever its text says.
    EXPECT_EQ(c.level, 0) << c.what;
  }
}

}  // namespace machine_settings_test
