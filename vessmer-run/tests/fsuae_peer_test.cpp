// The real FS-UAE (Debian's fs-uae) on a private X server, with a HOME of its own so that its
// log is ours to read: a deploy starts it on a configuration that mounts the deploy folder as a
// hard drive, a second deploy finds it running and starts nothing, stopping leaves no fs-uae
// in procfs, and a floppy run reaches it with the planned options, as its log shows.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/src/process.hpp"
#include "platform/tests/temp_folder.hpp"
#include "vessmer-run/src/execute/execute.hpp"
#include "vessmer-run/src/run/amiga_launchers.hpp"
#include "vessmer-run/tests/emulator_turn.hpp"
#include "vessmer-run/tests/run/launch_fixtures.hpp"

namespace fsuae_peer_test {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::write_text;

// The live processes of this user whose executable is fs-uae.
std::vector<pid_t> fsuae_processes() {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/" + name + "/exe", error);
    const std::string stat = read_text("/proc/" + name + "/stat");
    const std::size_t close = stat.rfind(')');
    const bool zombie =
        close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
    if (!error && exe.filename() == "fs-uae" && !zombie) found.push_back(std::stoi(name));
  }
  ::closedir(proc);
  return found;
}

template <class F>
bool within(std::chrono::seconds limit, F done) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class FsUae : public ::testing::Test {
 protected:
  FsUae() {
    fs::create_directories(home());
    fs::create_directories(deploy_folder());
    write_text(config(), "[fs-uae]\namiga_model = A500\nhard_drive_0 = " + deploy_folder() +
                             "\nfloppy_drive_count = 1\n");
    settings_.tools[{"fs-uae", "config"}] = config();
    settings_.tools[{"fs-uae", "deploy_dir"}] = deploy_folder();
  }
  ~FsUae() override { run::stop(executor_); }

  std::string home() const { return root_ / "home"; }
  std::string config() const { return root_ / "a500.fs-uae"; }
  std::string deploy_folder() const { return root_ / "deploy"; }
  std::string log() const { return home() + "/FS-UAE/Cache/Logs/fs-uae.log.txt"; }
  // Those of `lines` that FS-UAE's log does not show yet, one a line. It writes the log as it
  // starts and a read may fall between any two of its lines, so a test waits until every line
  // it looks for is there, not for one of them and then reads the rest.
  std::string not_logged(const std::vector<std::string>& lines) const {
    const std::string text = read_text(log());
    std::string missing;
    for (const std::string& line : lines) {
      if (text.find(line) == std::string::npos) missing += line + "\n";
    }
    return missing;
  }
  bool logs_all(const std::vector<std::string>& lines) const {
    return within(std::chrono::seconds(30), [&] { return not_logged(lines).empty(); });
  }

  // Taken first and given back last, once this test's FS-UAE is gone: no other test's FS-UAE
  // runs beside it to be counted, or found running by a deploy.
  run_test::EmulatorTurn turn_{"fs-uae"};
  platform::testing::TempFolder root_;
  run_test::ScopedVariables variables_{{{"HOME", home()}, {"FSUAE", std::nullopt}}};
  run_test::TableSettings settings_;
  run::RunExecutor executor_;
};

TEST_F(FsUae, ADeployStartsItOnceAndStopLeavesNone) {
  ASSERT_TRUE(fsuae_processes().empty()) << "an fs-uae of this user runs already";
  write_text(root_ / "game", std::string("\0\0\x03\xf3", 4));
  const run::RunRequest request{root_ / "game", "amiga-exe", "fs-uae", root_.path(), "", {}};
  const run::PlanResult planned = run::plan_for_destination(request, settings_);
  ASSERT_TRUE(planned.has_value()) << planned.error();
  const run::Deploy& plan = std::get<run::Deploy>(*planned);
  EXPECT_EQ(plan.launch, (run::ProcessPlan{"fs-uae", {config()}, root_.path(), {}}));

  const run::RunOutcome first = run::execute_plan(executor_, plan);
  ASSERT_TRUE(std::holds_alternative<run::Started>(first));
  ASSERT_TRUE(executor_.running);
  const pid_t emulator = executor_.running->pid();
  const std::vector<std::string> started = {"loading config from " + config(),
                                            "hard drive mount: " + deploy_folder()};
  ASSERT_TRUE(logs_all(started)) << "not logged:\n" << not_logged(started) << read_text(log());
  EXPECT_EQ(read_text(deploy_folder() + "/deploy.txt"), "game\n");
  EXPECT_EQ(fsuae_processes(), std::vector<pid_t>{emulator}) << "it keeps running";

  const run::RunOutcome second = run::execute_plan(executor_, plan);
  const auto* running = std::get_if<run::AlreadyRunning>(&second);
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->emulator, "fs-uae");
  EXPECT_EQ(running->deployed, deploy_folder() + "/game");
  EXPECT_EQ(fsuae_processes(), std::vector<pid_t>{emulator}) << "no second fs-uae";

  run::stop(executor_);
  EXPECT_FALSE(executor_.running);
  EXPECT_TRUE(fsuae_processes().empty());
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(emulator)));
}

TEST_F(FsUae, AFloppyRunReachesItWithThePlannedOptions) {
  const std::string adf = root_ / "blank.adf";
  write_text(adf, std::string(901120, '\0'));
  const run::PlanResult plan = run::plan_fsuae_floppy(settings_, adf, config(), 1);
  ASSERT_TRUE(plan.has_value()) << plan.error();
  EXPECT_EQ(std::get<run::Spawn>(*plan).process.arguments,
            (std::vector<std::string>{config(), "--floppy-drive-1=" + adf, "--floppy-drive-count=2",
                                      "--floppy-drive-speed=0"}));
  ASSERT_TRUE(std::holds_alternative<run::Started>(run::execute_plan(executor_, *plan)));
  const std::vector<std::string> options = {
      "floppy_drive_1 = " + adf, "floppy_drive_count = 2", "floppy_drive_speed = 0",
      "set option \"floppy1\" to \"" + adf + "\"", "set option \"floppy_speed\" to \"0\""};
  ASSERT_TRUE(logs_all(options)) << "not logged:\n" << not_logged(options) << read_text(log());
  ASSERT_TRUE(executor_.running);
  const auto exited = executor_.running->try_wait();
  EXPECT_TRUE(exited && !*exited) << "it keeps running";
  run::stop(executor_);
  EXPECT_TRUE(fsuae_processes().empty());
}

}  // namespace fsuae_peer_test
