// WinUAE and Amiberry, which Debian does not have, started through the executor as the fake
// emulator: what every planned Amiga run starts with, and a WinUAE boot repeated while the
// first emulator still runs. The copies are named by WINUAE and AMIBERRY under names of their
// own, with the test process's number, so that a deploy test running beside these (the other
// test of this file among them, which leaves its emulator running) never finds one already
// running.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/src/fd.hpp"
#include "vessmer-run/src/run/amiga_launchers.hpp"
#include "vessmer-run/src/run/hdf_boot.hpp"
#include "vessmer-run/tests/run/fake_emulators.hpp"

namespace amiga_fake_runs_test {

namespace fs = std::filesystem;
using amiberry::hdf::Mode;
using platform::testing::read_text;
using platform::testing::write_text;

// Gives both tests two installed fakes, a configuration, a floppy image and a hard disk image, and
// runs planners and executor against them. A test asks a planner for a plan, hands it to the
// executor, then reads back the arguments, folder and input that the started fake recorded. No
// program is set in the settings, so the planners find the fakes through the environment variables
// held by the fixture. The first test goes through deploys, floppies and hard disks; the second
// replaces a derived configuration while a process still runs on it.
class AmigaFakeRuns : public run_test::RunExecutorTest {
 protected:
  AmigaFakeRuns() {
    install(winuae_);
    install(amiberry_);
    // The old drive gives a boot plan something to change: the value after 512 is 0 here and -128
    // in the file expected from Amiberry below.
    write_text(config(), "nr_floppies=1\nhardfile2=rw,DH0:/old.hdf,32,1,2,512,0,,uae0\n");
    write_text(work() + "/disk.adf", std::string(901120, '\0'));
    write_text(work() + "/work.hdf", std::string(4096, '\0'));
  }
  std::string config() const { return work() + "/a500.uae"; }
  std::string derived() const { return root_ / "derived"; }

  // Members are initialised in the order they are declared, so both names have to stand before
  // amiga_, which builds its paths from them.
  const std::string winuae_ = "fake-winuae64-" + std::to_string(::getpid());
  const std::string amiberry_ = "fake-amiberry-" + std::to_string(::getpid());
  run_test::ScopedVariables amiga_{
      {{"WINUAE", bin() + "/" + winuae_}, {"AMIBERRY", bin() + "/" + amiberry_}}};
  run_test::TableSettings settings_;
};

TEST_F(AmigaFakeRuns, EveryPlanStartsTheEmulatorAsPlanned) {
  const std::string adf = work() + "/disk.adf";
  const std::string hdf = work() + "/work.hdf";
  fs::create_directories(root_ / "volume");
  // The length is given because the text starts with a zero byte: built from the pointer alone,
  // the string would be empty.
  write_text(work() + "/game", std::string("\0\0\x03\xf3", 4));
  for (const char* tool : {"winuae", "amiberry"}) {
    settings_.tools[{tool, "config"}] = config();
    settings_.tools[{tool, "deploy_dir"}] = root_ / "volume";
  }
  auto deploy = [&](const char* key) {
    return run::plan_for_destination({work() + "/game", "amiga-exe", key, work(), "-q", {}},
                                     settings_);
  };
  // Rows hold functions, not plans, so that a plan is made just before it is executed.
  const struct {
    const char* what;
    std::function<run::PlanResult()> plan;
  } rows[] = {
      {"WinUAE deploy", [&] { return deploy("winuae"); }},
      {"Amiberry deploy", [&] { return deploy("amiberry"); }},
      {"WinUAE floppy in DF1",
       [&] { return run::plan_winuae_floppy(settings_, adf, config(), 1); }},
      {"Amiberry floppy in DF0",
       [&] { return run::plan_amiberry_floppy(settings_, adf, config(), 0); }},
      {"WinUAE hard disk attached",
       [&] { return run::plan_winuae_hdf(settings_, hdf, config(), Mode::Attach, derived()); }},
      {"WinUAE hard disk booted",
       [&] { return run::plan_winuae_hdf(settings_, hdf, config(), Mode::Boot, derived()); }},
      {"Amiberry hard disk attached",
       [&] { return run::plan_amiberry_hdf(settings_, hdf, config(), Mode::Attach, derived()); }},
      {"Amiberry hard disk booted",
       [&] { return run::plan_amiberry_hdf(settings_, hdf, config(), Mode::Boot, derived()); }},
  };
  for (const auto& row : rows) {
    const run::PlanResult plan = row.plan();
    ASSERT_TRUE(plan.has_value()) << row.what << ": " << plan.error();
    // A deploy keeps its process in launch, a plain start in process. The reference points into
    // plan, which therefore has to live until the row's last check.
    const auto* deployed = std::get_if<run::Deploy>(&*plan);
    const run::ProcessPlan& process =
        deployed ? deployed->launch : std::get<run::Spawn>(*plan).process;
    ASSERT_TRUE(std::holds_alternative<run::Started>(run::execute_plan(executor_, *plan)))
        << row.what;
    const run_test::Record record = record_of(running_pid());
    EXPECT_EQ(record.arguments, process.arguments) << row.what;
    EXPECT_EQ(record.folder, work()) << row.what;
    EXPECT_EQ(record.input, "/dev/null") << row.what;
  }
  // Both deploys write to this volume with the same program and argument, so the text does not
  // depend on which came last.
  EXPECT_EQ(read_text(root_ / "volume/deploy.txt"), "game -q\n");
  EXPECT_EQ(read_text(derived() + "/amiberry-hdf-boot.uae"),
            "nr_floppies=1\nhardfile2=rw,DH0:/old.hdf,32,1,2,512,-128,,uae0\n");
}

TEST_F(AmigaFakeRuns, ABootRepeatedReplacesTheDerivedFileTheRunningEmulatorRead) {
  mode("linger");
  const std::string hdf = work() + "/work.hdf";
  const std::string file = derived() + "/winuae-hdf-boot.uae";
  // ASSERT_TRUE cannot be used in a lambda that returns a value. A refused plan is reported here
  // and becomes RunFailed, which stops the test at the caller's own assertion.
  auto boot = [&] {
    const run::PlanResult plan =
        run::plan_winuae_hdf(settings_, hdf, config(), Mode::Boot, derived());
    EXPECT_TRUE(plan.has_value()) << plan.error();
    return plan ? run::execute_plan(executor_, *plan) : run::RunOutcome(run::RunFailed{"no plan"});
  };
  ASSERT_TRUE(std::holds_alternative<run::Started>(boot()));
  const pid_t first = running_pid();
  EXPECT_EQ(record_of(first).arguments, (std::vector<std::string>{"-f", file, "-s", "use_gui=no"}));
  // The running emulator keeps the file it opened; the next boot renames a new one over it.
  const platform::UniqueFd held(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  const std::string before = read_text(file);
  // The two derived texts have to differ, here in the digit after "nr_floppies=". With an
  // unchanged configuration, a write into the old file would go unnoticed by the last check.
  write_text(config(), "nr_floppies=2\n");
  ASSERT_TRUE(std::holds_alternative<run::Started>(boot()));
  EXPECT_FALSE(run_test::alive(first)) << "the next run ends the one before";
  EXPECT_EQ(record_of(running_pid()).arguments,
            (std::vector<std::string>{"-f", file, "-s", "use_gui=no"}));
  // The new configuration names no hard disk, so the image takes index 0, as uaehf0.
  EXPECT_EQ(read_text(file), "nr_floppies=2\nhardfile2=rw,DH0:" + hdf +
                                 ",32,1,2,512,0,,uae0\nuaehf0=hdf,rw,DH0:" + hdf +
                                 ",32,1,2,512,0,,uae0\n");
  // The descriptor still leads to the first file although its name now belongs to the second. A
  // failed open would make pread return -1 and a shortened file a smaller count, and both stop the
  // test here.
  std::string seen(before.size(), '\0');
  ASSERT_EQ(::pread(held.get(), seen.data(), seen.size(), 0), static_cast<ssize_t>(before.size()));
  EXPECT_EQ(seen, before) << "the first run's file was never written into";
}

}  // namespace amiga_fake_runs_test
