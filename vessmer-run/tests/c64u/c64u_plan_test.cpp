// Planning runs and mounts on a C64 Ultimate from setup files: the formats and extensions
// checked before any setting, the host trimmed or missing, the password carried as a secret,
// and the machine chosen by name.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-run/src/c64u/c64u_plan.hpp"
#include "vessmer-run/src/setup/setup_launch_settings.hpp"
#include "vessmer-run/tests/run/launch_fixtures.hpp"
#include "vessmer-run/tests/run/setup_fixtures.hpp"

namespace c64u_plan_test {

using platform::testing::TempFolder;
using setup_test::machine;
using setup_test::MemoryKeychain;
using setup_test::setup_file;

// Compares C64 Ultimate plans, flattened to one line by shown, with expected text. Each table row
// is written as config.json in a fresh folder and loaded through SetupLaunchSettings with a
// keychain in memory, so choosing the machine, trimming its address and finding its password are
// exercised together with planning. Runs go through run::plan_for_destination and mounts through
// c64u::plan_mount. The last two tests cover passwords: one that cannot be found, and one that
// must not show when printed. The missing-host text is taken from the planner itself, so these
// tests check when it appears, not how it is worded.
const std::string kMissingHost = c64u::missing_host_text();

// The plan in a line a reader can check: the action, host, password, flags.
std::string shown(const run::PlanResult& plan) {
  if (!plan) return "error: " + plan.error();
  const auto* remote = std::get_if<run::Remote>(&*plan);
  // Answered as text rather than by a throwing std::get, so a wrong kind of plan shows up as an
  // ordinary mismatch in its row.
  if (remote == nullptr) return "not remote";
  std::ostringstream out;
  // Reveals the password on purpose, because the expected lines must prove that the right one was
  // carried; "-" stands for none.
  const auto secret = [](const std::optional<platform::Secret>& p) {
    return p ? std::string(p->reveal()) : std::string("-");
  };
  out << remote->label << " " << remote->artifact.native() << " ";
  // The branch is picked at compile time from the action's type. An action that matches no branch
  // adds nothing, so its line ends after the artifact.
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, run::RunPrg>)
          out << "RunPrg " << a.host << " " << secret(a.password);
        if constexpr (std::is_same_v<A, run::RunCrt>)
          out << "RunCrt " << a.host << " " << secret(a.password);
        if constexpr (std::is_same_v<A, run::PlaySid>)
          out << "PlaySid " << a.host << " " << secret(a.password);
        if constexpr (std::is_same_v<A, run::Mount>) {
          // The flag prints as 1 or 0 and the drive type as its number, which ties the expected
          // lines to the order of that type's values.
          out << "Mount " << a.host << " " << secret(a.password) << " run=" << a.run_after_mount
              << " drive=" << int(a.drive_type);
        }
        if constexpr (std::is_same_v<A, run::Tool> || std::is_same_v<A, run::ApolloDeploy>)
          out << "other";
      },
      remote->action);
  return out.str();
}

const std::string kDesk =
    machine("m1", "Desk", "c64u", R"(, "address": " 10.0.0.64 ", "has_password": true)");
// Has an address, but one that is blank after trimming, which must count as no host.
const std::string kBlank = machine("m2", "Blank", "c64u", R"(, "address": "   ")");
const std::string kMega = machine("m3", "Mega", "mega65", R"(, "address": "10.0.0.65")");
// Desk is the default for its kind. These strings are built in the order they are defined, so this
// one must stay below the three machines it copies.
const std::string kWithDesk = setup_file({kDesk, kBlank, kMega}, R"({"c64u": "m1"})");
const std::string kNoMachines = setup_file({});

struct Case {
  const char* what;
  std::string file;
  run::RunRequest request;
  std::string plan;
};

// The artifact is a .prg for every format, so the run action in the plan follows from the format
// and not from the file's extension. The arguments are not printed by shown.
run::RunRequest request(std::string format, std::optional<std::string> machine = std::nullopt) {
  return {"build/game.prg", std::move(format), "c64-ultimate",
          "/work",          "ignored",         std::move(machine)};
}

TEST(C64uPlan, RunsFromSetupFiles) {
  // The disk image row has no machines, so its format error shows that the format is checked
  // before the host. Naming "Blank" must not fall back to the default Desk. " Mega " exists but is
  // of another kind, so it is not found, and the error lists only Desk and Blank.
  const Case cases[] = {
      {"a program to the default machine, host trimmed, password carried", kWithDesk,
       request("c64-prg"), "C64 Ultimate build/game.prg RunPrg 10.0.0.64 pw-desk"},
      {"a cartridge", kWithDesk, request("c64-crt"),
       "C64 Ultimate build/game.prg RunCrt 10.0.0.64 pw-desk"},
      {"a tune", kWithDesk, request("c64-sid"),
       "C64 Ultimate build/game.prg PlaySid 10.0.0.64 pw-desk"},
      {"a disk image is refused even without a host", kNoMachines, request("c64-image"),
       "error: the C64 Ultimate runs c64-prg, c64-crt and c64-sid artifacts, not c64-image"},
      {"no machine: the missing-host text", kNoMachines, request("c64-prg"),
       "error: " + kMissingHost},
      {"a host of blanks counts as none", kWithDesk, request("c64-prg", "Blank"),
       "error: " + kMissingHost},
      {"a machine of another kind", kWithDesk, request("c64-prg", " Mega "),
       "error: C64 Ultimate machine \u201CMega\u201D was not found; machines on the Machine page: "
       "Desk, Blank"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    platform::testing::write_text(folder / "config.json", c.file);
    MemoryKeychain keychain;
    // Keyed by the machine's id, not its name.
    keychain.passwords["m1"] = "pw-desk";
    auto settings = setup_store::SetupLaunchSettings::load(folder / "config.json", keychain,
                                                           std::nullopt, "Machine");
    // The settings are dereferenced next, so a failed load must end the test here.
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ(shown(run::plan_for_destination(c.request, *settings)), c.plan) << c.what;
  }
}

TEST(C64uPlan, MountsByExtension) {
  struct Mount {
    const char* image;
    bool run;
    std::string file;
    std::string plan;
  };
  // Extensions match in any case, and refusals repeat them as written: G64 but g71. "disks/.d64"
  // is a name with a leading dot and no extension, hence the empty place in its message. In the
  // last row Desk exists but is not the default, so there is still no host.
  const Mount cases[] = {
      {"disks/GAME.D64", true, kWithDesk,
       "C64 Ultimate disks/GAME.D64 Mount 10.0.0.64 pw-desk run=1 drive=0"},
      {"disks/game.d71", false, kWithDesk,
       "C64 Ultimate disks/game.d71 Mount 10.0.0.64 pw-desk run=0 drive=1"},
      {"disks/game.D81", false, kWithDesk,
       "C64 Ultimate disks/game.D81 Mount 10.0.0.64 pw-desk run=0 drive=2"},
      {"disks/GAME.G64", true, kWithDesk,
       "error: G64 mounting is refused: the C64 Ultimate firmware 1.1.0 mount mapping is broken"},
      {"disks/game.g71", true, kWithDesk,
       "error: g71 mounting is refused: the C64 Ultimate firmware 1.1.0 mount mapping is broken"},
      {"disks/GAME.T64", true, kWithDesk,
       "error: The C64 Ultimate cannot mount .T64 through this action"},
      {"disks/game", true, kWithDesk, "error: The C64 Ultimate cannot mount . through this action"},
      {"disks/.d64", true, kWithDesk, "error: The C64 Ultimate cannot mount . through this action"},
      {"disks/game.d71", true, kNoMachines, "error: " + kMissingHost},
      {"disks/game.d71", true, setup_file({kDesk}), "error: " + kMissingHost},
  };
  for (const Mount& c : cases) {
    TempFolder folder;
    platform::testing::write_text(folder / "config.json", c.file);
    MemoryKeychain keychain;
    keychain.passwords["m1"] = "pw-desk";
    auto settings = setup_store::SetupLaunchSettings::load(folder / "config.json", keychain,
                                                           std::nullopt, "Machine");
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ(shown(c64u::plan_mount(*settings, c.image, c.run)), c.plan) << c.image;
  }
}

// A recorded password that cannot be found must be an error, not a plan that goes out without one.
TEST(C64uPlan, APasswordErrorStopsPlanning) {
  TempFolder folder;
  platform::testing::write_text(folder / "config.json", kWithDesk);
  MemoryKeychain keychain;  // the file says Desk has a password; the keychain has none
  auto settings = setup_store::SetupLaunchSettings::load(folder / "config.json", keychain,
                                                         std::nullopt, "Machine");
  // Loading succeeds even though the password is missing; the error comes only when a plan needs
  // it.
  ASSERT_TRUE(settings);
  const std::string plan = shown(run::plan_for_destination(request("c64-prg"), *settings));
  // Only the start is compared, which names the machine; the whole plan is printed on failure.
  EXPECT_TRUE(plan.starts_with("error: Desk password: ")) << plan;
}

TEST(C64uPlan, APrintedPlanHidesThePassword) {
  run_test::TableSettings settings;
  const auto plan = c64u::plan(request("c64-prg"), settings);
  ASSERT_TRUE(plan);
  // Copies the action out of the const plan so that a known password can be put into it.
  run::RunPrg action = std::get<run::RunPrg>(std::get<run::Remote>(*plan).action);
  action.password = platform::Secret(std::string("hunter2"));
  std::ostringstream out;
  out << *action.password;
  EXPECT_EQ(out.str(), "(secret)");
  // GoogleTest prints values this way in failure messages, so a password visible here could end up
  // in a test log.
  EXPECT_EQ(testing::PrintToString(action).find("hunter2"), std::string::npos);
}

}  // namespace c64u_plan_test
