// etherload run for real: a fake tool that behaves as the MEGA65's would, set as the tool's
// program in a setup file, for a run through the executor and both resets.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-run/src/etherload/etherload.hpp"
#include "vessmer-run/src/execute/execute.hpp"
#include "vessmer-run/src/setup/setup_launch_settings.hpp"
#include "vessmer-run/tests/run/machine_fixtures.hpp"
#include "vessmer-run/tests/run/setup_fixtures.hpp"

namespace fake_etherload_test {

using etherload::ResetMode;
using platform::testing::read_text;
using platform::testing::TempFolder;

// The fake in `mode`, set as the tool's program with a MEGA65 at 10.0.0.65 in a setup file.
struct Fake {
  // The script is written first because the setup file must contain its path. `exec` makes python3
  // take the place of the shell, so the process that is started, and stopped when it hangs, is the
  // fake itself. The mode and the log path come before `"$@"`, which passes on the arguments under
  // test unsplit.
  explicit Fake(const std::string& mode) {
    tool = machine_test::write_tool(folder, "etherload",
                                    "exec python3 '" VESSMER_RUN_TEST_DIR
                                    "/etherload/fake_etherload.py' " +
                                        mode + " '" + (folder / "args.log") + "' \"$@\"");
    platform::testing::write_text(
        folder / "config.json",
        setup_test::setup_file(
            {setup_test::machine("m1", "Mega", "mega65", R"(, "address": "10.0.0.65")")},
            R"({"mega65": "m1"})", R"({"mega65-etherload": {"program": ")" + tool + R"("}})"));
  }
  // Reads the setup file again on every call, so the tests go through the real loading and not
  // through values kept in memory.
  setup_store::SetupLaunchSettings settings() const {
    auto loaded = setup_store::SetupLaunchSettings::load(folder / "config.json", keychain,
                                                         std::nullopt, "Machine");
    EXPECT_TRUE(loaded) << loaded.error();
    return std::move(*loaded);
  }
  // The arguments as the fake received them, which shows what reached the process and not just
  // what was planned.
  std::string arguments() const { return read_text(folder / "args.log"); }

  TempFolder folder;
  setup_test::MemoryKeychain keychain;
  std::string tool;
};

// The prefix keeps an error apart from a success with the same words.
std::string hint(const std::expected<std::string, std::string>& h) {
  return h ? *h : "error: " + h.error();
}

TEST(FakeEtherload, BothResetsAndTheirHints) {
  // The mode decides how the fake answers, the reset what is asked of it. In `c64-only` a reset to
  // MEGA65 mode is answered with the C64 confirmation, which must come out as unconfirmed; `flood`
  // must end in the same hint as `armed`.
  const struct {
    const char* mode;
    ResetMode reset;
    std::string hint;
  } cases[] = {
      {"armed", ResetMode::C64,
       "MEGA65 reset into C64 mode \u2014 still listening; Reset \u2192 MEGA65 Mode brings it "
       "back"},
      {"armed", ResetMode::Mega65, "MEGA65 reset into MEGA65 mode \u2014 still listening"},
      {"c64-only", ResetMode::Mega65,
       "error: Reset \u2192 MEGA65 Mode unconfirmed \u2014 etherload said: Reset to C64 mode"},
      {"absent", ResetMode::C64,
       "error: no MEGA65 found: DIP switch 2 ON \u00B7 SHIFT+\u00A3 (LED blinks green/yellow) "
       "\u00B7 firewall: UDP 4510"},
      {"silent", ResetMode::Mega65,
       "error: MEGA65 did not answer: armed (SHIFT+\u00A3, LED blinks green/yellow)? ETHLOAD.M65 "
       "on its SD card?"},
      {"flood", ResetMode::C64,
       "MEGA65 reset into C64 mode \u2014 still listening; Reset \u2192 MEGA65 Mode brings it "
       "back"},
  };
  for (const auto& c : cases) {
    // A new fake for each row has a folder and an argument log of its own, so nothing from the row
    // before can satisfy the checks.
    const Fake fake(c.mode);
    const auto command = etherload::reset_command(fake.settings(), c.reset);
    ASSERT_TRUE(command) << command.error();
    // Goes the whole way from process to output, outcome and hint, so a row fails if any of these
    // steps loses the cause.
    EXPECT_EQ(hint(etherload::reset_hint(c.reset, etherload::run_reset(*command, c.reset))), c.hint)
        << c.mode;
    // The whole log is compared, line end included, so a second start of the tool or an extra
    // argument would show up as well.
    EXPECT_EQ(fake.arguments(),
              std::string("-i 10.0.0.65 ") + (c.reset == ResetMode::C64 ? "-4" : "-5") + "\n")
        << c.mode;
  }
}

// A send that found no MEGA65, or one that stopped answering, says so first, as a reset does.
TEST(FakeEtherload, ARunThroughTheExecutorIsJudgedByItsExitCodeAndKnownCauses) {
  const struct {
    std::string mode;
    std::string result;
  } cases[] = {
      {"armed", "sent to MEGA65"},
      {"absent",
       "error: no MEGA65 found: DIP switch 2 ON \u00B7 SHIFT+\u00A3 (LED blinks green/yellow) "
       "\u00B7 firewall: UDP 4510"},
      {"silent",
       "error: MEGA65 did not answer: armed (SHIFT+\u00A3, LED blinks green/yellow)? ETHLOAD.M65 "
       "on its SD card?"},
  };
  for (const auto& [mode, result] : cases) {
    const Fake fake(mode);
    // The artifact lies in the fake's own folder, and its full path must turn up unchanged as the
    // argument after `-r`.
    const std::string artifact = fake.folder / "game.prg";
    platform::testing::write_text(artifact, "\x01\x20");
    const run::RunRequest request{artifact,           "mega65-prg", "mega65-etherload",
                                  fake.folder.path(), "",           std::nullopt};
    // Chooses the launcher from the request and the loaded setup file, as opposed to the resets,
    // which build their command directly.
    auto plan = run::plan_for_destination(request, fake.settings());
    ASSERT_TRUE(plan) << plan.error();
    run::RunExecutor executor;
    // Started says only that the tool is running; how the send went is known later, from
    // `executor.result`.
    ASSERT_TRUE(std::holds_alternative<run::Started>(run::execute_plan(executor, *plan)));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The executor is driven from here: each pass polls it and then sleeps 10 ms. The deadline of
    // 20 s turns a result that never comes into a failed check below and not an endless loop.
    while (!executor.result && std::chrono::steady_clock::now() < deadline) {
      run::poll(executor);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Must hold before the result is dereferenced in the next check.
    ASSERT_TRUE(executor.result) << mode;
    EXPECT_EQ(hint(*executor.result), result) << mode;
    EXPECT_EQ(fake.arguments(), "-i 10.0.0.65 -r " + artifact + "\n");
  }
}

TEST(FakeEtherload, AHangingToolIsStoppedAtItsLimit) {
  const Fake fake("hang");
  const auto began = std::chrono::steady_clock::now();
  // The limit of one second replaces the usual one so that the test stays short. It returns as the
  // "1s" in the message, and the label "MEGA65" as the words in front of it.
  const auto outcome = etherload::interpret_output(
      ResetMode::C64, run::run_tool(fake.tool, {"-4"}, {1, 0}, "MEGA65"), fake.tool);
  // The bound is far above the limit of 1 s to allow for a slow computer, yet it still fails if
  // the call waits much longer for the hanging tool.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
  EXPECT_EQ(hint(etherload::reset_hint(ResetMode::C64, outcome)),
            "error: Reset \u2192 C64 Mode failed: MEGA65: " + fake.tool +
                " did not finish within 1s \u2014 is the machine on, on the network, and armed?");
}

}  // namespace fake_etherload_test
