// Planning: the destination dispatch, the machine the request names reaching every machine
// question, the program check, and the VICE and Xemu planners' programs and arguments.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-run/src/plan/run_plan.hpp"
#include "vessmer-run/src/run/emulator_launchers.hpp"
#include "vessmer-run/tests/run/launch_fixtures.hpp"

namespace run_plan_test {

namespace fs = std::filesystem;
using run_test::ScopedVariables;
using run_test::TableSettings;

// The defaults give an absolute artifact and leave the machine unnamed. The run arguments are
// "-warp", and no emulator argument list expected below contains it, so a planner that passed them
// on to VICE or Xemu would fail those comparisons.
run::RunRequest request(std::string format, std::string destination,
                        fs::path artifact = "/p/build/main.prg") {
  return run::RunRequest{.artifact = std::move(artifact),
                         .format = std::move(format),
                         .destination = std::move(destination),
                         .working_folder = "/p",
                         .run_arguments = "-warp",
                         .machine = std::nullopt};
}

// Returns a reference into the plan, so the plan must outlive the use. A temporary plan works
// inside one EXPECT_EQ, because it lives until that full expression ends, but binding the result
// to a name would dangle. The EXPECT_TRUE does not stop the test: for a plan that holds an error,
// value() then throws, and std::get throws for a plan that is not a Spawn.
const run::ProcessPlan& process_of(const run::PlanResult& plan) {
  EXPECT_TRUE(plan.has_value()) << plan.error();
  return std::get<run::Spawn>(plan.value()).process;
}

TEST(PlanForDestination, KeysAreExactAndEachHasItsPlanner) {
  // Both variables are cleared for the scope of the test, or a developer's own X64SC or XMEGA65
  // could turn the two expected emulator plans into path errors.
  const ScopedVariables clean({{"X64SC", std::nullopt}, {"XMEGA65", std::nullopt}});
  const TableSettings settings;
  // A key must match byte for byte: a different case, an empty key and a trailing space are each
  // refused, and the message repeats the key as it was given, space included.
  const struct {
    const char* key;
    const char* error;  // nothing: a plan
  } cases[] = {
      {"vice-x64sc", nullptr},
      {"xemu-xmega65", nullptr},
      {"VICE-x64sc", "unknown run destination: VICE-x64sc"},
      {"", "unknown run destination: "},
      {"vice-x64sc ", "unknown run destination: vice-x64sc "},
      {"winuae", "winuae runs amiga-exe artifacts, not c64-prg"},
      {"fs-uae", "fs-uae runs amiga-exe artifacts, not c64-prg"},
      {"amiberry", "amiberry runs amiga-exe artifacts, not c64-prg"},
      {"apollo", "the Apollo runs amiga-exe artifacts, not c64-prg"},
      {"c64-ultimate", nullptr},
      {"mega65-etherload",
       "no etherload configured \u2014 set it in Settings \u25B8 Machine, e.g. "
       "/Applications/M65Connect.app/Contents/Resources/etherload.osx"},
  };
  for (const auto& c : cases) {
    const std::string key = c.key;
    // The two MEGA65 destinations get their own format and the rest get c64-prg. That is wrong for
    // the four Amiga destinations, and their refusals differ in the name they start with, so each
    // message shows which planner the key reached. The etherload key needs its right format to get
    // as far as the missing setting.
    const std::string format =
        key == "xemu-xmega65" || key == "mega65-etherload" ? "mega65-prg" : "c64-prg";
    const run::PlanResult plan = run::plan_for_destination(request(format, c.key), settings);
    if (c.error == nullptr) {
      EXPECT_TRUE(plan.has_value()) << c.key << ": " << plan.error();
    } else {
      // The whole expected value is compared, so a plan where an error was due fails as well as a
      // differing text.
      EXPECT_EQ(plan, std::unexpected(std::string(c.error))) << c.key;
    }
  }
}

TEST(RequestLaunchSettings, TheRequestsMachineWinsEveryMachineQuestion) {
  // The table writes down each question it is asked. Its log can be cleared through a const
  // object, which lets the test reuse one caller for both rounds.
  const TableSettings caller;
  // The second round names no machine. That absence must win too: the log has to show nullopt even
  // where the planner passed a choice of its own.
  for (const std::optional<std::string>& named :
       {std::optional<std::string>("Desk U64"), std::optional<std::string>()}) {
    caller.asked.clear();
    // The wrapper answers from the caller's settings and replaces only the machine in the
    // question.
    const run::RequestLaunchSettings scoped(caller, named);
    EXPECT_EQ(scoped.machine_setting("c64-ultimate", "host"), std::string("10.0.0.9"));
    (void)scoped.machine_setting_for("c64-ultimate", "host", std::string("planner's choice"));
    (void)scoped.machine_password("c64-ultimate");
    (void)scoped.machine_password_for("c64-ultimate", std::string("planner's choice"));
    using Asked = std::tuple<std::string, std::string, std::optional<std::string>>;
    // Four calls give four entries in call order. The two calls that carry "planner's choice" must
    // be logged with the request's machine, exactly like the two that carry none, and password
    // questions appear under the key "password".
    EXPECT_EQ(caller.asked, (std::vector<Asked>{{"c64-ultimate", "host", named},
                                                {"c64-ultimate", "host", named},
                                                {"c64-ultimate", "password", named},
                                                {"c64-ultimate", "password", named}}));
  }
}

TEST(CheckProgram, BareNamesPassUnseenPathsMustNameAFile) {
  const platform::testing::TempFolder folder;
  // An empty file is enough to pass: the check asks whether the path is a file, and nothing here
  // makes it executable.
  platform::testing::write_text(folder / "x64sc", "");
  TableSettings settings;
  // The page name comes from the settings object and ends the refusal, so the text must follow
  // this value and not a fixed "Machine".
  settings.page = "Target";
  const std::string file = folder / "x64sc";
  const std::string refused = " \u2014 fix it in Settings \u25B8 Target";
  const struct {
    std::string candidate;
    std::optional<std::string> error;
  } cases[] = {
      {"x64sc", std::nullopt},
      {"no-such-program-anywhere", std::nullopt},
      {"   ", std::nullopt},
      {file, std::nullopt},
      {folder.path(), "the VICE x64sc path does not point at a file: " + folder.path() + refused},
      {folder / "missing",
       "the VICE x64sc path does not point at a file: " + (folder / "missing") + refused},
      {"C:\\VICE\\x64sc.exe",
       "the VICE x64sc path does not point at a file: C:\\VICE\\x64sc.exe" + refused},
  };
  for (const auto& c : cases) {
    const auto checked = run::check_program(settings, "vice-x64sc", "VICE x64sc", c.candidate);
    if (c.error) {
      EXPECT_EQ(checked, std::unexpected(*c.error)) << c.candidate;
    } else {
      // An accepted candidate comes back unchanged, the three spaces included.
      EXPECT_EQ(checked, c.candidate);
    }
  }
}

TEST(EmulatorPrograms, SettingThenVariableThenDefaultName) {
  const platform::testing::TempFolder folder;
  platform::testing::write_text(folder / "x64sc-3.8", "");
  const std::string file = folder / "x64sc-3.8";
  const std::string page = " \u2014 fix it in Settings \u25B8 Machine";
  using Variable = std::optional<std::string>;
  // Both planners run on the same setting and variable, so a row shows where they differ. For " "
  // + file, VICE keeps the leading space, sees a separator and finds no such file, hence the two
  // spaces after the colon in its error, while Xemu trims and gets the file. For "   ", VICE takes
  // the spaces as a name and Xemu falls through to xmega65.
  const struct {
    const char* what;
    std::optional<std::string> setting;
    Variable variable;
    // A program and an error share one column, because the loop flattens either outcome to its
    // text before comparing.
    std::string vice;  // the program, or the error
    std::string xemu;
  } cases[] = {
      {"nothing set", std::nullopt, std::nullopt, "x64sc", "xmega65"},
      {"an empty variable counts as unset", std::nullopt, "", "x64sc", "xmega65"},
      {"a variable that is not UTF-8 counts as unset", std::nullopt, "/opt/\xff", "x64sc",
       "xmega65"},
      {"the variable, untrimmed", std::nullopt, " emu", " emu", " emu"},
      {"the variable, checked as a path", std::nullopt, file, file, file},
      {"a setting wins over the variable", "emu", "other", "emu", "emu"},
      {"spaces: a bare name for VICE, unset for Xemu", "   ", "", "   ", "xmega65"},
      {"a setting with a space and a separator", " " + file, std::nullopt,
       "the VICE x64sc path does not point at a file:  " + file + page, file},
  };
  for (const auto& c : cases) {
    // Built inside the loop so that one row's variables are gone before the next row sets its own.
    const ScopedVariables variables({{"X64SC", c.variable}, {"XMEGA65", c.variable}});
    TableSettings settings;
    if (c.setting) {
      settings.tools[{"vice-x64sc", "program"}] = *c.setting;
      settings.tools[{"xemu-xmega65", "program"}] = *c.setting;
    }
    const auto vice = run::vice_program(settings);
    EXPECT_EQ(vice.has_value() ? *vice : vice.error(), c.vice) << c.what;
    const auto xemu = run::xemu_program(settings);
    EXPECT_EQ(xemu.has_value() ? *xemu : xemu.error(), c.xemu) << c.what;
  }
  // A setting that cannot be read is an error of its own and comes back word for word. It must not
  // count as unset, or the run would quietly go on with the variable or the default name.
  TableSettings broken;
  broken.tools[{"vice-x64sc", "program"}] = std::unexpected(std::string("setup unreadable"));
  EXPECT_EQ(run::vice_program(broken), std::unexpected(std::string("setup unreadable")));
}

TEST(EmulatorPlanners, ArgumentsByFormatAndWrongFormatsFirst) {
  const ScopedVariables clean({{"X64SC", std::nullopt}, {"XMEGA65", std::nullopt}});
  const TableSettings settings;
  // For VICE the format alone picks the option in front of the artifact: none for a program,
  // -autostart for an image, -cartcrt for a cartridge. The file name plays no part, as the same
  // main.prg is used in every row.
  const struct {
    const char* format;
    const char* destination;
    std::vector<std::string> arguments;
  } cases[] = {
      {"c64-prg", "vice-x64sc", {"/p/build/main.prg"}},
      {"c64-image", "vice-x64sc", {"-autostart", "/p/build/main.prg"}},
      {"c64-crt", "vice-x64sc", {"-cartcrt", "/p/build/main.prg"}},
      {"mega65-prg", "xemu-xmega65", {"-prg", "/p/build/main.prg"}},
  };
  for (const auto& c : cases) {
    const run::PlanResult plan =
        run::plan_for_destination(request(c.format, c.destination), settings);
    const std::string program = std::string(c.destination) == "vice-x64sc" ? "x64sc" : "xmega65";
    // With no setting and no variable the program is the bare default name, and the process starts
    // in the request's working folder.
    EXPECT_EQ(process_of(plan), (run::ProcessPlan{program, c.arguments, "/p", {}})) << c.format;
  }
  // The format is refused before any setting is read.
  TableSettings broken;
  broken.tools[{"vice-x64sc", "program"}] = std::unexpected(std::string("setup unreadable"));
  broken.tools[{"xemu-xmega65", "program"}] = std::unexpected(std::string("setup unreadable"));
  EXPECT_EQ(run::plan_vice(broken, request("c64-sid", "vice-x64sc")),
            std::unexpected(std::string(
                "vice-x64sc runs c64-prg, c64-image and c64-crt artifacts, not c64-sid")));
  EXPECT_EQ(run::plan_xemu_prg(broken, request("c64-prg", "xemu-xmega65")),
            std::unexpected(std::string("xemu-xmega65 runs mega65-prg artifacts, not c64-prg")));
  // With a format VICE accepts, the same broken settings do surface, which shows that the refusals
  // above came before the settings were read.
  EXPECT_EQ(run::plan_vice(broken, request("c64-prg", "vice-x64sc")),
            std::unexpected(std::string("setup unreadable")));
}

TEST(EmulatorPlanners, TheArtifactGoesInAsItsBytesNeverAsAnOption) {
  const ScopedVariables clean({{"X64SC", std::nullopt}});
  const TableSettings settings;
  // The request's working folder is /p. Only an artifact that begins with a dash is joined to it,
  // so "-main.prg" becomes "/p/-main.prg" and cannot be read as an option, while "build/main.prg"
  // stays relative. The lone byte \xe4 is not valid UTF-8 and must still arrive unaltered, since
  // it is part of the file's name.
  const struct {
    fs::path artifact;
    std::string argument;
  } cases[] = {
      {"/p/build/sp\xe4l.prg", "/p/build/sp\xe4l.prg"},
      {"build/main.prg", "build/main.prg"},
      {"-main.prg", "/p/-main.prg"},
      {"--help", "/p/--help"},
  };
  for (const auto& c : cases) {
    const run::PlanResult plan =
        run::plan_vice(settings, request("c64-prg", "vice-x64sc", c.artifact));
    EXPECT_EQ(process_of(plan).arguments, std::vector<std::string>{c.argument});
  }
}

TEST(EmulatorPlanners, XemuDiskImagesAreAbsoluteAndRunInTheirFolder) {
  const ScopedVariables clean({{"XMEGA65", std::nullopt}});
  const TableSettings settings;
  // This planner gets no request and so no working folder: a relative image is resolved against
  // the folder the test process itself runs in.
  const fs::path here = fs::current_path();
  EXPECT_EQ(process_of(run::plan_xemu_disk(settings, "disks/game.d81", false)),
            (run::ProcessPlan{
                "xmega65", {"-8", (here / "disks/game.d81").native()}, here / "disks", {}}));
  // The flag adds -autoload after the image. An image directly under the root has "/" as its
  // folder, not an empty path.
  EXPECT_EQ(process_of(run::plan_xemu_disk(settings, "/game.d81", true)),
            (run::ProcessPlan{"xmega65", {"-8", "/game.d81", "-autoload"}, "/", {}}));
  // An empty path cannot be made absolute and ends as an error. The message has a space before its
  // colon because the empty image name stands there.
  EXPECT_EQ(run::plan_xemu_disk(settings, "", true),
            std::unexpected(std::string("the D81 image : cannot make an empty path absolute")));
}

TEST(ProgramForDestination, EmulatorsOnly) {
  // One variable is unset and the other names a missing path, so the two lookups below show both
  // outcomes: the default name, and the same path check and message the planners use.
  const ScopedVariables clean({{"X64SC", std::nullopt}, {"XMEGA65", "/nowhere/xmega65"}});
  const TableSettings settings;
  EXPECT_EQ(run::program_for_destination(settings, "vice-x64sc"), std::string("x64sc"));
  EXPECT_EQ(run::program_for_destination(settings, "xemu-xmega65"),
            std::unexpected(std::string("the Xemu xmega65 path does not point at a file: "
                                        "/nowhere/xmega65 \u2014 fix it in Settings \u25B8 "
                                        "Machine")));
  // A destination that can be planned for is still refused here if it starts no emulator on this
  // computer.
  EXPECT_EQ(run::program_for_destination(settings, "c64-ultimate"),
            std::unexpected(std::string("c64-ultimate is not an emulator")));
}

}  // namespace run_plan_test
