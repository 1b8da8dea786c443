// The Amiga emulators' planners: the lookups in their configuration texts, the program and the
// deploy settings, the floppy runs of all three as one table of configurations and drives, and
// paths that would read as options.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-run/src/deploy/amiga_command.hpp"
#include "vessmer-run/src/emulator_config/uae_config.hpp"
#include "vessmer-run/src/run/amiga_launchers.hpp"
#include "vessmer-run/tests/run/launch_fixtures.hpp"

namespace amiga_launchers_test {

namespace fs = std::filesystem;
using platform::testing::write_text;
using run_test::ScopedVariables;
using run_test::TableSettings;

// Checks planning alone: no emulator is started, and the plan or error text is compared with the
// expected one. The tests build on each other, from lookups in configuration text through the
// choice of program and deploy settings to whole deploy and floppy plans. Settings come from a
// table filled by the test and files from a temporary folder, while the tests that look up a
// program hold the emulators' environment variables at known values, so that the machine's own
// set-up does not decide a result. Two tests also change the process's working folder and put it
// back before they end.
const std::string kSet = " \u2014 set it in Settings \u25B8 Machine";
// Ends the errors about a value that is present but wrong; kSet ends those about one that is
// absent or blank.
const std::string kFix = " \u2014 fix it in Settings \u25B8 Machine";

// Takes the three program variables out of the environment, so that the default names are found.
// The caller has to keep the result in a named object: a temporary would be destroyed at the end
// of its own statement, before the planners run.
ScopedVariables no_variables() {
  return ScopedVariables(
      {{"WINUAE", std::nullopt}, {"FSUAE", std::nullopt}, {"AMIBERRY", std::nullopt}});
}

// Reduces a result to one text, so that a plan where an error was expected fails the comparison as
// "(a plan)" and error() is not called on a result that holds a value.
std::string outcome(const run::PlanResult& plan) {
  return plan.has_value() ? "(a plan)" : plan.error();
}

// A missing key and an empty value are different answers: "floppy1type=" gives an empty text,
// while a text without the key gives nullopt. A line is split at its first "=", so "a=b=c" gives
// "b=c" for the key a.
TEST(UaeConfig, TheFirstExactKeyGivesItsTrimmedValue) {
  const struct {
    const char* text;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"nr_floppies=2\n", "nr_floppies", "2"},
      {"nr_floppies=2", "nr_floppies", "2"},                   // a last line without a line feed
      {"nr_floppies=2\r\nx=1\r\n", "nr_floppies", "2"},        // CRLF line ends
      {"  nr_floppies \t=  +3 \n", "nr_floppies", "+3"},       // key and value trimmed
      {"nr_floppies=1\nnr_floppies=4\n", "nr_floppies", "1"},  // the first decides
      {"NR_FLOPPIES=4\n", "nr_floppies", std::nullopt},        // case counts
      {"a=b=c\n", "a", "b=c"},
      {"nr_floppies\nnr_floppies=3\n", "nr_floppies", "3"},  // a line without "=" passed over
      {"floppy1type=\n", "floppy1type", ""},
      {"\u2003floppy1type=-1\u00a0\n", "floppy1type", "-1"},  // Unicode spaces
      {"", "nr_floppies", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run::uae_config_value(c.text, c.key), c.value) << c.text;
  }
}

// With a carriage return ending no line, "x = 1\rfloppy_drive_count = 2" is one line whose key is
// x, and the count is not found. In "Floppy_Drive_Count = 4\r\n" the carriage return ends up in
// the value and is trimmed off, which leaves "4". The first matching line decides even when its
// value is no number, as "two" shows.
TEST(UaeConfig, FsUaeKeysIgnoreAsciiCaseAndSplitAtLineFeedsOnly) {
  const struct {
    const char* text;
    std::optional<std::string> value;
  } cases[] = {
      {"floppy_drive_count = 2\n", "2"},
      {"FLOPPY_DRIVE_COUNT=3", "3"},
      {"Floppy_Drive_Count = 4\r\n", "4"},
      {"floppy_drive_count = two\nfloppy_drive_count = 2\n", "two"},
      {"x = 1\rfloppy_drive_count = 2\n", std::nullopt},  // a carriage return ends no line
      {"floppy_drive_countx = 2\n", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run::fsuae_config_value(c.text, "floppy_drive_count"), c.value) << c.text;
  }
}

// The result is the lowest free index, not one more than the highest: "uaehf1=x" alone gives 0,
// while indexes 0, 2 and 1 together give 3. A key counts in any position, so a later line can take
// an index that an earlier pass found free.
TEST(UaeConfig, NextHardFileIndexIsTheFirstOneNoKeyUses) {
  const struct {
    const char* text;
    // The last two rows hold keys that take no index: other case, no digits, trailing letters, a
    // minus sign, a line without "=", and a number one above the largest std::uint64_t. A plus
    // sign is accepted, so "uaehf+0" does take index 0.
    std::uint64_t index;
  } cases[] = {
      {"", 0},
      {"uaehf0=hdf,rw,DH0:a.hdf,32,1,2,512,0,,uae0\n", 1},
      {"uaehf1=x\n", 0},
      {"uaehf1=x\nuaehf0=x\n", 2},  // a later line found on the scan that starts again
      {"uaehf0=x\nuaehf2=x\nuaehf1=x\n", 3},
      {"uaehf+0=x\n", 1},
      {" uaehf0 \t= x\r\n", 1},
      {"UAEHF0=x\nuaehf=x\nuaehf0x=x\nuaehf-0=x\nuaehf0\n", 0},
      {"uaehf18446744073709551616=x\nuaehf0=x\n", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(run::next_uaehf_index(c.text), c.index) << c.text;
}

// A setting that is blank after trimming counts as absent and lets the variable decide; an empty
// variable, or one that is not UTF-8, lets the default name through. The setting is trimmed but
// the variable is kept as it stands, so " emu" comes back with its space. That bare name is
// accepted without a file behind it, while "/nowhere/emu" is refused.
TEST(AmigaPrograms, SettingThenVariableThenDefaultName) {
  const platform::testing::TempFolder folder;
  write_text(folder / "emu", "");
  const std::string file = folder / "emu";
  const struct {
    const char* what;
    std::optional<std::string> setting;
    std::optional<std::string> variable;
    std::vector<std::string> programs;  // WinUAE, FS-UAE, Amiberry: the program or the error
  } cases[] = {
      {"nothing set", {}, {}, {"winuae64", "fs-uae", "amiberry"}},
      {"a blank setting and an empty variable", "  \t", "", {"winuae64", "fs-uae", "amiberry"}},
      {"the variable, untrimmed", "  ", " emu", {" emu", " emu", " emu"}},
      {"a variable that is not UTF-8", {}, "/opt/\xff", {"winuae64", "fs-uae", "amiberry"}},
      {"the setting, trimmed", " " + file + " ", "other", {file, file, file}},
      {"a path that names nothing",
       {},
       "/nowhere/emu",
       {"the WinUAE path does not point at a file: /nowhere/emu" + kFix,
        "the FS-UAE path does not point at a file: /nowhere/emu" + kFix,
        "the Amiberry path does not point at a file: /nowhere/emu" + kFix}},
  };
  for (const auto& c : cases) {
    // One value goes into all three variables, so a row tests the three lookups alike and only the
    // default names and error texts tell them apart.
    const ScopedVariables variables(
        {{"WINUAE", c.variable}, {"FSUAE", c.variable}, {"AMIBERRY", c.variable}});
    TableSettings settings;
    for (const char* tool : {"winuae", "fs-uae", "amiberry"}) {
      // The entry is left out when the row has no setting, which keeps "not set" apart from "set
      // to blanks".
      if (c.setting) settings.tools[{tool, "program"}] = *c.setting;
    }
    const run::TextResult found[] = {run::winuae_program(settings), run::fsuae_program(settings),
                                     run::amiberry_program(settings)};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(found[i].has_value() ? *found[i] : found[i].error(), c.programs[i]) << c.what;
    }
  }
}

// The first thing that fails decides the error. In the row with the bad program path the
// configuration is missing too, yet only the program is reported. Rows that test a later step
// therefore have to satisfy the earlier ones, as the row without a deploy folder does by naming a
// real configuration file.
TEST(AmigaDeploySettings, ProgramThenConfigFileThenDeployFolder) {
  const auto clean = no_variables();
  const platform::testing::TempFolder folder;
  write_text(folder / "a.uae", "");
  const std::string config = folder / "a.uae";
  const std::string volume = folder.path();
  using Fields = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* what;
    Fields fields;
    const char* tool;
    std::string error;  // empty: the settings
  } cases[] = {
      {"WinUAE, nothing set", {}, "winuae", "the WinUAE config (.uae) is not configured" + kSet},
      {"FS-UAE, a blank config",
       {{"config", "  "}},
       "fs-uae",
       "the FS-UAE config (.fs-uae) is not configured" + kSet},
      {"Amiberry, no deploy folder",
       {{"config", config}},
       "amiberry",
       "the Amiberry deploy directory is not configured" + kSet},
      {"a config that names a folder",
       {{"config", volume}, {"deploy_dir", volume}},
       "winuae",
       "the WinUAE config does not point at a file: " + volume + kFix},
      {"a missing config",
       {{"config", volume + "/x.uae"}},
       "fs-uae",
       "the FS-UAE config does not point at a file: " + volume + "/x.uae" + kFix},
      {"a deploy folder that names a file",
       {{"config", config}, {"deploy_dir", config}},
       "amiberry",
       "the Amiberry deploy directory does not exist: " + config + kFix},
      {"the program comes first",
       {{"program", "/nowhere/uae"}},
       "winuae",
       "the WinUAE path does not point at a file: /nowhere/uae" + kFix},
      {"both trimmed", {{"config", " " + config}, {"deploy_dir", volume + " "}}, "fs-uae", ""},
  };
  for (const auto& c : cases) {
    TableSettings settings;
    for (const auto& [field, value] : c.fields) settings.tools[{c.tool, field}] = value;
    const std::string tool = c.tool;
    const run::DeploySettingsResult found = tool == "winuae" ? run::winuae_deploy_settings(settings)
                                            : tool == "fs-uae"
                                                ? run::fsuae_deploy_settings(settings)
                                                : run::amiberry_deploy_settings(settings);
    if (c.error.empty()) {
      // The expected program is written out as "fs-uae", so a row without an error has to use that
      // tool; one for another tool would need its own name here.
      EXPECT_EQ(found, (run::AmigaDeploySettings{"fs-uae", config, volume})) << c.what;
    } else {
      EXPECT_EQ(found, std::unexpected(c.error)) << c.what;
    }
    // The settings pages ask for the program through the same checks.
    const auto program = run::program_for_destination(settings, c.tool);
    // Success is mapped to an empty text, the same mark the table uses for a row without an error.
    EXPECT_EQ(program.has_value() ? "" : program.error(), c.error) << c.what;
  }
  // A failed read of the settings is passed on word for word, without the advice that kSet or kFix
  // adds. The program entry is absent and falls back to its default name, so the lookup gets as
  // far as the broken entry.
  TableSettings broken;
  broken.tools[{"winuae", "config"}] = std::unexpected(std::string("setup unreadable"));
  EXPECT_EQ(run::winuae_deploy_settings(broken), std::unexpected(std::string("setup unreadable")));
}

TEST(AmigaDeployPlanners, OnlyAmigaExecutablesAndTheFormatFirst) {
  const auto clean = no_variables();
  // The broken program entries show the order of the checks: if the settings were read before the
  // format was looked at, the first expectation below would get "setup unreadable".
  TableSettings broken;
  for (const char* tool : {"winuae", "fs-uae", "amiberry"}) {
    broken.tools[{tool, "program"}] = std::unexpected(std::string("setup unreadable"));
  }
  for (const char* key : {"winuae", "fs-uae", "amiberry"}) {
    // The format has to match exactly, so "Amiga-exe" is refused for its capital letter, and an
    // empty format gives a message that ends after "not ".
    for (const char* format : {"Amiga-exe", "c64-prg", ""}) {
      const run::RunRequest request{"/p/game", format, key, "/p", "", {}};
      EXPECT_EQ(outcome(run::plan_for_destination(request, broken)),
                std::string(key) + " runs amiga-exe artifacts, not " + format);
    }
    // With the right format the same settings do fail, which proves that the broken entries are
    // reached at all.
    const run::RunRequest request{"/p/game", "amiga-exe", key, "/p", "", {}};
    EXPECT_EQ(outcome(run::plan_for_destination(request, broken)), "setup unreadable");
  }
}

// The program's file name and the trimmed arguments make the command: "/p/build/game" with "  -v "
// gives "game -v". The launch runs in the request's folder "/p", not in the program's folder
// "/p/build".
TEST(AmigaDeployPlanners, EachEmulatorsLaunchAndTheCommandForVaradad) {
  const auto clean = no_variables();
  const platform::testing::TempFolder folder;
  const std::string config = folder / "amiga.cfg";
  fs::create_directories(folder / "volume");
  const std::string volume = folder / "volume";
  // FS-UAE adds a hint when its configuration does not mount the deploy folder. This line keeps
  // the hint away, so that the three deploys can be compared with the same expected fields.
  write_text(config, "hard_drive_0 = " + volume + "\n");
  TableSettings settings;
  for (const char* tool : {"winuae", "fs-uae", "amiberry"}) {
    settings.tools[{tool, "config"}] = config;
    settings.tools[{tool, "deploy_dir"}] = volume;
  }
  const struct {
    const char* key;
    run::ProcessPlan launch;
  } cases[] = {
      {"winuae", {"winuae64", {"-f", config, "-s", "use_gui=no"}, "/p", {}}},
      {"fs-uae", {"fs-uae", {config}, "/p", {}}},
      {"amiberry", {"amiberry", {"-f", config, "-s", "use_gui=no"}, "/p", {}}},
  };
  for (const auto& c : cases) {
    const run::RunRequest request{"/p/build/game", "amiga-exe", c.key, "/p", "  -v ", {}};
    EXPECT_EQ(run::plan_for_destination(request, settings),
              run::PlanResult(run::Deploy{"/p/build/game", volume, "game -v", c.launch}))
        << c.key;
    // The expected error is taken from amiga_file_name itself, which ties the planner to that
    // check without a second copy of its message. The search for "a space" then makes sure that
    // the message gives the right reason.
    const run::RunRequest spaced{"/p/build/my game", "amiga-exe", c.key, "/p", "", {}};
    const run::PlanResult refused = run::plan_for_destination(spaced, settings);
    EXPECT_EQ(outcome(refused), outcome(run::PlanResult(std::unexpected(
                                    deploy::amiga_file_name("/p/build/my game", "").error()))))
        << c.key;
    EXPECT_TRUE(outcome(refused).find("a space") != std::string::npos) << outcome(refused);
  }
  // FS-UAE reads a plain argument beginning with "-" as an option.
  const fs::path before = fs::current_path();
  fs::current_path(folder.path());
  write_text(folder / "-a500.fs-uae", "");
  settings.tools[{"fs-uae", "config"}] = "-a500.fs-uae";
  const run::PlanResult plan =
      run::plan_fsuae(settings, {"/p/build/game", "amiga-exe", "fs-uae", "/p", "", {}});
  // Restored before the assertion, because a failing ASSERT_TRUE returns at once and would leave
  // later tests in a temporary folder that is about to go.
  fs::current_path(before);
  ASSERT_TRUE(plan.has_value()) << plan.error();
  EXPECT_EQ(std::get<run::Deploy>(*plan).launch.arguments,
            std::vector<std::string>{folder / "-a500.fs-uae"});
}

// FS-UAE starts without the program unless its configuration mounts the deploy folder: the run
// still goes ahead, with one line saying so.
TEST(AmigaDeployPlanners, FsUaeConfigWithoutTheDeployFolderMountedGivesAHint) {
  const platform::testing::TempFolder folder;
  // HOME points at the temporary folder, so that "~/Amiga/deploy" and "$HOME/Amiga/deploy" both
  // lead to the deploy folder made below.
  const ScopedVariables clean({{"FSUAE", std::nullopt}, {"HOME", std::string(folder.path())}});
  const fs::path amiga = fs::path(folder.path()) / "Amiga";
  fs::create_directories(amiga / "deploy");
  const std::string volume = amiga / "deploy";
  const std::string config = amiga / "a1200.fs-uae";
  TableSettings settings;
  settings.tools[{"fs-uae", "config"}] = config;
  settings.tools[{"fs-uae", "deploy_dir"}] = volume;
  // A mount is recognised by the folder it leads to, not by its spelling: a trailing slash makes
  // no difference, and "deploy" is joined to the configuration's folder, which gives the same path
  // as volume. "deploy.hdf" is another name, and a line commented out with "#" mounts nothing.
  const struct {
    std::string text;
    bool mounted;
  } cases[] = {
      {"hard_drive_0 = " + volume + "\n", true},
      {"hard_drive_0 = /elsewhere\nhard_drive_3 = " + volume + "/\n", true},  // any drive
      {"HARD_DRIVE_1 = deploy\n", true},          // read from the configuration's folder
      {"hard_drive_0 = ~/Amiga/deploy\n", true},  // the home folder
      {"hard_drive_0 = $HOME/Amiga/deploy\n", true},
      {"", false},
      {"[fs-uae]\namiga_model = A1200\n", false},
      {"hard_drive_0 = /elsewhere\n", false},
      {"hard_drive_0 = deploy.hdf\n", false},
      {"hard_drive_0 =\n", false},
      {"# hard_drive_0 = " + volume + "\n", false},
  };
  for (const auto& c : cases) {
    // The rows share one configuration path, so the planner has to read the file afresh for each
    // plan.
    write_text(config, c.text);
    const run::PlanResult plan =
        run::plan_fsuae(settings, {"/p/build/game", "amiga-exe", "fs-uae", "/p", "", {}});
    ASSERT_TRUE(plan.has_value()) << plan.error();
    const auto& hint = std::get<run::Deploy>(*plan).hint;
    // The plan itself is present in both cases; only the hint depends on the mount.
    EXPECT_EQ(hint.has_value(), !c.mounted) << c.text;
    if (hint) {
      EXPECT_EQ(*hint, "the program will not reach the Amiga: " + config +
                           " mounts no hard drive at the deploy directory " + volume +
                           " \u2014 add hard_drive_0 = " + volume +
                           " to it, and run varadad on the Amiga");
    }
  }
}

// Configurations and images in a temporary folder; {config} and {image} in an expected
// argument stand for their paths.
class FloppyPlanners : public ::testing::Test {
 protected:
  using Planner = std::function<run::PlanResult(const run::LaunchSettings&, const fs::path&,
                                                const fs::path&, std::uint8_t)>;
  // Replaces the first place where each mark occurs in an argument, also inside a longer one:
  // "--floppy-drive-1={image}" keeps its beginning and gets the path after the "=". The list is
  // taken by value, so the table row stays as written.
  static std::vector<std::string> expand(std::vector<std::string> arguments,
                                         const std::string& config, const std::string& image) {
    for (std::string& argument : arguments) {
      // The first pair spells out its type because the second, a bare braced list, gives the
      // compiler nothing to deduce it from.
      for (const auto& [mark, value] :
           {std::pair<std::string, std::string>{"{config}", config}, {"{image}", image}}) {
        if (const std::size_t at = argument.find(mark); at != std::string::npos) {
          argument.replace(at, mark.size(), value);
        }
      }
    }
    return arguments;
  }

  ScopedVariables clean_ = no_variables();
  platform::testing::TempFolder folder_;
  TableSettings settings_;
};

// For WinUAE and Amiberry a drive needs a count above its own number and an enabled type for
// itself and the drives between it and DF0. Only what the configuration lacks is overridden: for
// DF2 with one drive and floppy1type=-1, the count becomes 3 and types 1 and 2 become 0. For DF3
// with four drives and floppy2type=0, the count and type 2 are left alone, while the absent type 1
// and the -1 of type 3 are set to 0.
TEST_F(FloppyPlanners, ConfigurationsAndDrivesToArguments) {
  const Planner winuae = run::plan_winuae_floppy;
  const Planner amiberry = run::plan_amiberry_floppy;
  const Planner fsuae = run::plan_fsuae_floppy;
  const std::vector<std::string> winuae_end{"-s", "floppy_speed=0", "-s", "use_gui=no"};
  // The overrides and the drive go between a fixed beginning and end, so a row lists only what
  // depends on the configuration. Their order counts, since the whole argument list is compared.
  auto winuae_args = [&](std::vector<std::string> middle) {
    middle.insert(middle.begin(), {"-f", "{config}"});
    middle.insert(middle.end(), winuae_end.begin(), winuae_end.end());
    return middle;
  };
  auto amiberry_args = [](std::vector<std::string> middle) {
    middle.insert(middle.begin(), {"-f", "{config}"});
    middle.insert(middle.end(), {"-s", "floppy_speed=0", "-G"});
    return middle;
  };
  // The count is passed in every case. A positive number in the configuration is raised to the
  // drive's number plus one if it is lower: 1 with DF3 gives 4, while 3 with DF0 stays 3. An
  // absent, empty, negative or non-numeric count gives "auto".
  auto fsuae_args = [](std::string drive, std::string count) {
    return std::vector<std::string>{"{config}", "--floppy-drive-" + drive + "={image}",
                                    "--floppy-drive-count=" + count, "--floppy-drive-speed=0"};
  };
  const struct {
    const char* what;
    const char* program;
    Planner plan;
    const char* config;
    std::uint8_t drive;
    std::vector<std::string> arguments;
  } cases[] = {
      // WinUAE
      {"DF2 with one drive and DF1 off", "winuae64", winuae, "nr_floppies=1\nfloppy1type=-1\n", 2,
       winuae_args(
           {"-s", "nr_floppies=3", "-s", "floppy1type=0", "-s", "floppy2type=0", "-2", "{image}"})},
      {"DF0 without nr_floppies", "winuae64", winuae, "", 0, winuae_args({"-0", "{image}"})},
      {"DF3 with four drives", "winuae64", winuae,
       "nr_floppies=4\nfloppy2type=0\nfloppy3type= -1\n", 3,
       winuae_args({"-s", "floppy1type=0", "-s", "floppy3type=0", "-3", "{image}"})},
      {"+2 counts as 2", "winuae64", winuae, "nr_floppies=+2\nfloppy1type=1\n", 1,
       winuae_args({"-1", "{image}"})},
      {"two counts as 1", "winuae64", winuae, "nr_floppies=two\nfloppy1type=0\n", 1,
       winuae_args({"-s", "nr_floppies=2", "-1", "{image}"})},
      {"-2 counts as 1", "winuae64", winuae, "nr_floppies=-2\nfloppy1type=0\n", 1,
       winuae_args({"-s", "nr_floppies=2", "-1", "{image}"})},
      {"NR_FLOPPIES is not the key", "winuae64", winuae, "NR_FLOPPIES=4\nfloppy1type=0\n", 1,
       winuae_args({"-s", "nr_floppies=2", "-1", "{image}"})},
      {"the first nr_floppies decides", "winuae64", winuae,
       "nr_floppies=1\nnr_floppies=4\nfloppy1type=0\n", 1,
       winuae_args({"-s", "nr_floppies=2", "-1", "{image}"})},
      {"CRLF reads like LF", "winuae64", winuae, "nr_floppies=4\r\nfloppy1type=-1\r\n", 1,
       winuae_args({"-s", "floppy1type=0", "-1", "{image}"})},
      {"drive 0's type is never looked at", "winuae64", winuae, "floppy0type=-1\n", 0,
       winuae_args({"-0", "{image}"})},
      // Amiberry
      {"Amiberry DF1 with one drive", "amiberry", amiberry, "nr_floppies=1\n", 1,
       amiberry_args({"-s", "nr_floppies=2", "-s", "floppy1type=0", "-1", "{image}"})},
      {"Amiberry DF0 without nr_floppies", "amiberry", amiberry, "", 0,
       amiberry_args({"-0", "{image}"})},
      {"Amiberry: Nr_Floppies is not the key", "amiberry", amiberry,
       "Nr_Floppies=4\r\nfloppy1type=0\r\n", 1,
       amiberry_args({"-s", "nr_floppies=2", "-1", "{image}"})},
      // FS-UAE
      {"FS-UAE DF1 with one drive", "fs-uae", fsuae, "floppy_drive_count = 1\n", 1,
       fsuae_args("1", "2")},
      {"FS-UAE without the key", "fs-uae", fsuae, "amiga_model = A500\n", 1,
       fsuae_args("1", "auto")},
      {"FS-UAE: case is ignored", "fs-uae", fsuae, "FLOPPY_DRIVE_COUNT=3\n", 0,
       fsuae_args("0", "3")},
      {"FS-UAE: four drives, DF3", "fs-uae", fsuae, "floppy_drive_count = 4\n", 3,
       fsuae_args("3", "4")},
      {"FS-UAE: one drive, DF3", "fs-uae", fsuae, "floppy_drive_count = 1\r\n", 3,
       fsuae_args("3", "4")},
      {"FS-UAE: auto", "fs-uae", fsuae, "floppy_drive_count = auto\n", 2, fsuae_args("2", "auto")},
      {"FS-UAE: -1", "fs-uae", fsuae, "floppy_drive_count = -1\n", 0, fsuae_args("0", "auto")},
      {"FS-UAE: empty", "fs-uae", fsuae, "floppy_drive_count =\n", 3, fsuae_args("3", "auto")},
      {"FS-UAE: the first line decides", "fs-uae", fsuae,
       "floppy_drive_count = two\nfloppy_drive_count = 2\n", 1, fsuae_args("1", "auto")},
  };
  // The space in the name shows that a path stays one argument. The image is not created, so these
  // plans succeed without the file being there.
  const std::string image = folder_ / "disk one.adf";
  for (const auto& c : cases) {
    const std::string config = folder_ / "floppy.cfg";
    write_text(config, c.config);
    const run::PlanResult plan = c.plan(settings_, image, config, c.drive);
    ASSERT_TRUE(plan.has_value()) << c.what << ": " << plan.error();
    // The working folder is the one that holds the image. The program is the default name, because
    // the fixture has cleared the variables and the settings table is empty.
    EXPECT_EQ(std::get<run::Spawn>(*plan).process,
              (run::ProcessPlan{c.program, expand(c.arguments, config, image), folder_.path(), {}}))
        << c.what;
  }
}

// Each planner reports its own emulator's name, the path and the reason, for a file that is
// missing, a folder, text in another encoding, a device and a file that is too large.
TEST_F(FloppyPlanners, UnreadableConfigurationsNameTheLauncherAndThePath) {
  write_text(folder_ / "latin1.uae", "floppy0=sp\xe4l.adf\n");
  const std::string missing = folder_ / "missing.uae";
  const std::string latin1 = folder_ / "latin1.uae";
  const std::string image = folder_ / "chosen-by-mistake.hdf";
  write_text(image, "");
  // 17 shifted left by 20 is 17825792 bytes, above the limit of 16777216. Resizing gets there
  // without writing that much data.
  fs::resize_file(image, std::uintmax_t{17} << 20);
  const struct {
    Planner plan;
    std::string config;
    std::string error;
  } cases[] = {
      {run::plan_winuae_floppy, missing,
       "the WinUAE config " + missing + ": No such file or directory"},
      {run::plan_fsuae_floppy, folder_.path(),
       "the FS-UAE config " + folder_.path() + ": it is a folder"},
      {run::plan_amiberry_floppy, latin1, "the Amiberry config " + latin1 + ": not UTF-8 text"},
      {run::plan_winuae_floppy, "/dev/null", "the WinUAE config /dev/null: not a regular file"},
      {run::plan_fsuae_floppy, image,
       "the FS-UAE config " + image + ": larger than 16777216 bytes"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(c.plan(settings_, "/disks/a.adf", c.config, 0)), c.error);
  }
}

// A relative path beginning with "-" would be read as an option; made absolute, it names the
// same file. The emulator runs in the image's folder ("." for a bare name).
TEST_F(FloppyPlanners, RelativePathsGoInAbsolute) {
  const fs::path before = fs::current_path();
  fs::current_path(folder_.path());
  write_text(folder_ / "-config.uae", "");
  write_text(folder_ / "-config.fs-uae", "");
  write_text(folder_ / "a.uae", "");
  const std::string here = folder_.path();
  // Gives the process of a plan, or an empty one when planning failed, so that a comparison below
  // fails instead of reading a missing value.
  auto process = [](const run::PlanResult& plan) {
    EXPECT_TRUE(plan.has_value()) << plan.error();
    return plan ? std::get<run::Spawn>(*plan).process : run::ProcessPlan{};
  };
  EXPECT_EQ(process(run::plan_winuae_floppy(settings_, "-game.adf", "-config.uae", 0)),
            (run::ProcessPlan{"winuae64",
                              {"-f", here + "/-config.uae", "-0", here + "/-game.adf", "-s",
                               "floppy_speed=0", "-s", "use_gui=no"},
                              here,
                              {}}));
  // An image called "--help" would read as an option after "-0"; with its folder in front it
  // begins with "/".
  EXPECT_EQ(process(run::plan_amiberry_floppy(settings_, "--help", here + "/a.uae", 0)),
            (run::ProcessPlan{
                "amiberry",
                {"-f", here + "/a.uae", "-0", here + "/--help", "-s", "floppy_speed=0", "-G"},
                here,
                {}}));
  // The image follows "--floppy-drive-1=" within one argument, so its leading dash cannot start an
  // option and the name stays relative. The working folder is then "." to match. The configuration
  // is an argument of its own and has to be made absolute.
  EXPECT_EQ(process(run::plan_fsuae_floppy(settings_, "-game.adf", "-config.fs-uae", 1)),
            (run::ProcessPlan{"fs-uae",
                              {here + "/-config.fs-uae", "--floppy-drive-1=-game.adf",
                               "--floppy-drive-count=auto", "--floppy-drive-speed=0"},
                              ".",
                              {}}));
  // Any relative path goes in absolute: the emulator runs in the image's folder, where the
  // path as given would name another file.
  const run::ProcessPlan nested =
      process(run::plan_winuae_floppy(settings_, "disks/game.adf", "a.uae", 0));
  // Places 1 and 3 hold the values after "-f" and "-0". Left relative, "disks/game.adf" would be
  // looked up from inside disks, as disks/disks/game.adf.
  EXPECT_EQ(nested.arguments[1], here + "/a.uae");
  EXPECT_EQ(nested.arguments[3], here + "/disks/game.adf");
  EXPECT_EQ(nested.working_folder, here + "/disks");
  EXPECT_EQ(
      process(run::plan_winuae_floppy(settings_, "game.adf", "-config.uae", 0)).working_folder,
      here);
  // An image directly under the root has "/" as its folder, not an empty text.
  EXPECT_EQ(
      process(run::plan_winuae_floppy(settings_, "/game.adf", "-config.uae", 0)).working_folder,
      "/");
  // The fixture's folder is destroyed after the test body, so the process has to leave it first.
  fs::current_path(before);
}

}  // namespace amiga_launchers_test
