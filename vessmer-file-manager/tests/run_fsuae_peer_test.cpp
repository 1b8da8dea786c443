// The real FS-UAE (Debian's fs-uae) on a private X server, reached through the File Manager's
// messages: an ADF's boot question answered with drive 1 and the A1200 configuration starts it
// with the image in that drive, as its log shows, and the next question opens on DF1. FS-UAE
// gets a HOME of its own so that its log is the test's to read.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/src/process.hpp"
#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/tests/run_fixture.hpp"
#include "vessmer-run/src/execute/execute.hpp"
#include "vessmer-run/src/execute/run_executor.hpp"
#include "vessmer-run/tests/emulator_turn.hpp"
#include "vessmer-run/tests/run/launch_fixtures.hpp"

namespace run_fsuae_peer_test {

namespace fs = std::filesystem;
namespace action = run::action;
namespace dialog = run::dialog;
namespace message = app::message;
using platform::testing::read_text;
using platform::testing::write_text;

// Drives one launch of the installed emulator from question to running process, then asks again to
// see what was remembered. The constructor finds the program, writes two configurations and a
// blank disk image, and names the program and one configuration in setup.json. The test boots,
// answers the boot question, and polls the emulator's log for proof. The process is held in
// fm().run.run_executor, which the test body stops and the destructor stops again.
class RealFsUae : public run_fixture::RunMessages {
 protected:
  RealFsUae() {
    const char* path = std::getenv("PATH");
    program = platform::process::find_on_path(
                  "fs-uae", path ? std::optional<std::string_view>(path) : std::nullopt)
                  .value_or("");
    home = root + "/../home";
    fs::create_directories(home);
    fs::create_directories(root + "/../uae");
    a1200 = root + "/../uae/A1200.fs-uae";
    write_text(a1200, "[fs-uae]\namiga_model = A1200\nfloppy_drive_count = 1\n");
    write_text(root + "/../uae/A500.fs-uae", "[fs-uae]\namiga_model = A500\n");
    setup(R"({"tools": {"fs-uae": {"program": ")" + program + R"(", "config": ")" + a1200 +
          R"("}}})");
    write("game.adf", std::string(901120, '\0'));
    // Set before boot(), whose adjust_boot hook copies it; an own window starts the emulator
    // itself instead of queueing a plan.
    surface = app::SurfaceKind::OwnWindow;
  }
  ~RealFsUae() override {
    // A failed ASSERT leaves the test early, possibly before boot(), so application is checked
    // first.
    if (application && fm().run.run_executor) run::stop(*fm().run.run_executor);
  }

  bool log_shows(const std::string& line) const {
    return read_text(home + "/FS-UAE/Cache/Logs/fs-uae.log.txt").find(line) != std::string::npos;
  }

  // Given back after the destructor has stopped this test's FS-UAE.
  run_test::EmulatorTurn turn{"fs-uae"};
  std::string program, home, a1200;
  std::optional<run_test::ScopedVariables> variables;
};

TEST_F(RealFsUae, AnAdfAnsweredWithDriveOneBootsThere) {
  ASSERT_FALSE(program.empty()) << "fs-uae is not on PATH";
  // HOME must be in place before the launch, since log_shows looks under home.
  variables.emplace(std::vector<std::pair<std::string, std::optional<std::string>>>{
      {"HOME", home}, {"FSUAE", std::nullopt}});
  boot();
  fm().config.run.emplace().floppy_emulator = "fs-uae";
  run_on("game.adf", action::Run{});
  ASSERT_TRUE(fm().run.run_choice.has_value());
  const auto* question = std::get_if<dialog::FloppyBoot>(&fm().run.run_choice->dialog);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->title, "Boot game.adf in FS-UAE");
  // A1200 sorts before A500, so it is entry 0, the one confirmed below unchanged.
  ASSERT_EQ(question->configurations.size(), 2u);
  EXPECT_EQ(question->configurations[0], a1200);
  // Drives count from 0, so 1 is DF1.
  send(message::Run{action::FloppyBootSelectDrive{1}});
  send(message::Run{action::FloppyBootConfirm{}});
  EXPECT_EQ(last_notice(), "Started FS-UAE with game.adf in DF1 (A1200)");

  const std::string adf = root + "/game.adf";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!log_shows("set option \"floppy1\" to \"" + adf + "\"") &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(log_shows("set option \"floppy1\" to \"" + adf + "\""))
      << read_text(home + "/FS-UAE/Cache/Logs/fs-uae.log.txt");
  EXPECT_TRUE(log_shows("loading config from " + a1200));
  // The configuration file says 1; the 2 must come from the launch, as DF1 needs a second drive.
  EXPECT_TRUE(log_shows("floppy_drive_count = 2"));
  ASSERT_TRUE(fm().run.run_executor && fm().run.run_executor->running);
  // The outer value says the wait call worked; the inner one stays empty while the process runs.
  const auto exited = fm().run.run_executor->running->try_wait();
  EXPECT_TRUE(exited && !*exited) << "it keeps running";
  run::stop(*fm().run.run_executor);

  EXPECT_EQ(fm().config.run->floppy_drive, "df1");
  run_on("game.adf", action::Run{});
  ASSERT_TRUE(fm().run.run_choice.has_value());
  EXPECT_EQ(fm().run.run_choice->choice, 1) << "the next question opens on DF1";
}

}  // namespace run_fsuae_peer_test
