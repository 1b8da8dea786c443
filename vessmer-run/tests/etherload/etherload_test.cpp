// etherload's runs and resets: the commands from the settings, the judgement of the tool's
// output row by row, the texts shown after a reset, and the fake tool run for real.
#include <gtest/gtest.h>

#include <string>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-run/src/etherload/etherload.hpp"
#include "vessmer-run/tests/run/launch_fixtures.hpp"

namespace etherload_test {

using etherload::Confirmed;
using etherload::Failed;
using etherload::NoAnswer;
using etherload::NotFound;
using etherload::ResetMode;
using etherload::ResetOutcome;
using etherload::Unconfirmed;

// Expected for a program that is not set and for one made of spaces alone, and the same for a run
// as for both resets.
const std::string kNoProgram =
    "no etherload configured \u2014 set it in Settings \u25B8 Machine, e.g. "
    "/Applications/M65Connect.app/Contents/Resources/etherload.osx";

// Flattens an outcome into one string so that a table row can hold it. The visitor has an overload
// for each alternative, and std::visit does not compile if one has no match, so a new kind of
// outcome needs a text here first.
std::string shown(const ResetOutcome& outcome) {
  struct Text {
    std::string operator()(const Confirmed&) const { return "Confirmed"; }
    std::string operator()(const NotFound&) const { return "NotFound"; }
    std::string operator()(const NoAnswer&) const { return "NoAnswer"; }
    std::string operator()(const Unconfirmed& u) const { return "Unconfirmed: " + u.text; }
    std::string operator()(const Failed& f) const { return "Failed: " + f.text; }
  };
  return std::visit(Text{}, outcome);
}

// Settings with a program and an address (nothing: not set).
class Settings final : public run::LaunchSettings {
 public:
  // std::nullopt means that the setting was never made, which the tests keep apart from a text of
  // blanks.
  Settings(std::optional<std::string> program, std::optional<std::string> address)
      : program_(std::move(program)), address_(std::move(address)) {}
  // Checks which setting is asked for as well as answering it. The value is handed over as given,
  // spaces included, so any trimming seen in a command line was done by the code under test.
  run::SettingAnswer tool_path(std::string_view tool, std::string_view field) const override {
    EXPECT_EQ(tool, "mega65-etherload");
    EXPECT_EQ(field, "program");
    return program_;
  }
  // The address belongs to the machine and not to the tool, so it is asked for through this
  // method; a program looked up here by mistake would fail the field check.
  run::SettingAnswer machine_setting(std::string_view tool, std::string_view field) const override {
    EXPECT_EQ(tool, "mega65-etherload");
    EXPECT_EQ(field, "address");
    return address_;
  }
  run::PasswordAnswer machine_password(std::string_view) const override { return std::nullopt; }
  std::string settings_page(std::string_view, std::string_view) const override { return "Machine"; }

 private:
  std::optional<std::string> program_, address_;
};

std::string command_line(const std::expected<etherload::Command, std::string>& command) {
  if (!command) return "error: " + command.error();
  std::string line = command->program;
  for (const std::string& a : command->arguments) line += " [" + a + "]";
  return line;
}

// Unwraps a plan down to its tool and hands program and arguments to the overload above, so runs
// and resets are compared in the same form. std::get throws if the plan is of another kind, which
// fails the test. The label and time limit are checked on the way, since the returned line does
// not show them.
std::string command_line(const run::PlanResult& plan) {
  if (!plan) return "error: " + plan.error();
  const auto& remote = std::get<run::Remote>(*plan);
  const auto& tool = std::get<run::Tool>(remote.action);
  EXPECT_EQ(remote.label, "MEGA65");
  EXPECT_EQ(tool.time_limit, (run::ToolTimeLimit{60, 0}));
  return command_line(etherload::Command{tool.program, tool.arguments});
}

TEST(Etherload, CommandsFromTheSettings) {
  const run::RunRequest prg{"build/game.prg", "mega65-prg", "mega65-etherload", "/w", "", {}};
  // Differs from `prg` in its format only, so that the refusal at the end of the test can have no
  // other cause.
  run::RunRequest c64 = prg;
  c64.format = "c64-prg";
  const struct {
    const char* what;
    std::optional<std::string> program, address;
    // The three lines expected from the same settings: the run ends in `-r` and the artifact, the
    // resets in `-4` or `-5`, and an address puts `-i` and its value in front of any of them.
    std::string run, c64_reset, mega65_reset;
  } cases[] = {
      {"no address: the tool searches", " /opt/etherload ", std::nullopt,
       "/opt/etherload [-r] [build/game.prg]", "/opt/etherload [-4]", "/opt/etherload [-5]"},
      {"an address, trimmed", "/opt/etherload", "  10.0.0.65 ",
       "/opt/etherload [-i] [10.0.0.65] [-r] [build/game.prg]",
       "/opt/etherload [-i] [10.0.0.65] [-4]", "/opt/etherload [-i] [10.0.0.65] [-5]"},
      {"an address of blanks is none", "/opt/etherload", "   ",
       "/opt/etherload [-r] [build/game.prg]", "/opt/etherload [-4]", "/opt/etherload [-5]"},
      {"no program", std::nullopt, "10.0.0.65", "error: " + kNoProgram, "error: " + kNoProgram,
       "error: " + kNoProgram},
      {"a program of spaces", "   ", std::nullopt, "error: " + kNoProgram, "error: " + kNoProgram,
       "error: " + kNoProgram},
  };
  for (const auto& c : cases) {
    // Made afresh for each row, as the program and address are fixed when it is constructed.
    const Settings settings(c.program, c.address);
    EXPECT_EQ(command_line(etherload::plan(settings, prg)), c.run) << c.what;
    EXPECT_EQ(command_line(etherload::reset_command(settings, ResetMode::C64)), c.c64_reset)
        << c.what;
    EXPECT_EQ(command_line(etherload::reset_command(settings, ResetMode::Mega65)), c.mega65_reset)
        << c.what;
  }
  // The program is set here, so the missing-program error cannot hide the one about the format.
  EXPECT_EQ(command_line(etherload::plan(Settings("/opt/etherload", std::nullopt), c64)),
            "error: etherload sends mega65-prg artifacts to a MEGA65, not c64-prg");
}

TEST(Etherload, OutputJudgement) {
  // Goes in front of a level word to form the prefix of a log line. For the levels INFO, WARN,
  // ERRO and CRIT both are taken off, so "2024-05-01T10:00:00 CRIT the end" is shown as "the end";
  // before other words, such as ERROR, the whole prefix stays.
  const std::string stamp = "2024-05-01T10:00:00";
  const struct {
    const char* what;
    ResetMode mode;
    std::string out, err;
    // Exit 0 alone is not a confirmation: without the line for the requested mode the outcome is
    // Unconfirmed. A non-zero exit gives Failed, unless the output names one of the known causes.
    int exit;
    std::string outcome;
  } cases[] = {
      {"confirmed in C64 mode", ResetMode::C64, "", stamp + " INFO  Reset to C64 mode\n", 0,
       "Confirmed"},
      {"the other mode's confirmation", ResetMode::Mega65, "", stamp + " INFO  Reset to C64 mode\n",
       0, "Unconfirmed: Reset to C64 mode"},
      {"no machine found", ResetMode::C64, "", stamp + " ERRO Unable to find a mega65 here\n", 255,
       "NotFound"},
      {"not found wins over no answer", ResetMode::C64, "No response from MEGA65\n",
       "Unable to discover MEGA65\n", 255, "NotFound"},
      {"no answer", ResetMode::Mega65, "", stamp + " ERRO No response from MEGA65\n", 255,
       "NoAnswer"},
      {"searches are case-sensitive", ResetMode::C64, "", "unable to discover mega65\n", 3,
       "Failed: unable to discover mega65"},
      {"exit 2 with no output", ResetMode::C64, "", "", 2,
       "Failed: /opt/etherload failed (exit 2), with no message"},
      {"a failure summarises all lines, error first, prefixes removed", ResetMode::C64,
       stamp + " INFO  on stdout\n", stamp + " WARN  one\n" + stamp + " WARN  two\n", 1,
       "Failed: two \u00B7 on stdout"},
      {"error lines win over the confirmation", ResetMode::C64, "",
       stamp + " ERRO  first\n" + stamp + " INFO  Reset to C64 mode\n" + stamp + " CRIT  last\n", 0,
       "Unconfirmed: first \u00B7 last"},
      {"one error line", ResetMode::C64, "", stamp + " CRIT the end\n", 0, "Unconfirmed: the end"},
      {"Info and ERROR are no levels, their prefixes stay", ResetMode::C64, "",
       stamp + " Info  a\n" + stamp + " ERROR b\n", 0,
       "Unconfirmed: " + stamp + " Info  a \u00B7 " + stamp + " ERROR b"},
      {"nothing said, exit 0", ResetMode::Mega65, "", "", 0,
       "Unconfirmed: /opt/etherload failed (exit 0), with no message"},
      {"what it printed is shown without control characters", ResetMode::C64, "",
       stamp + " ERRO  \x1b[31mno link\rretry\x07\n", 0,
       "Unconfirmed: \uFFFD[31mno link retry\uFFFD"},
  };
  for (const auto& c : cases) {
    // The output is built by hand and no tool is started, so each row tests the judgement alone.
    const run::ToolOutput output{c.out, c.err, c.exit};
    EXPECT_EQ(shown(etherload::interpret_output(c.mode, output, "/opt/etherload")), c.outcome)
        << c.what;
  }
  // An error in place of the output means that there is nothing to search, so its text goes into
  // Failed unchanged.
  EXPECT_EQ(shown(etherload::interpret_output(
                ResetMode::C64, std::unexpected(std::string("MEGA65: x")), "/opt/etherload")),
            "Failed: MEGA65: x");
}

TEST(Etherload, Hints) {
  using Hint = std::expected<std::string, std::string>;
  // A bare string in the table becomes a success, so an expected error has to be wrapped in
  // std::unexpected; this keeps the rows short.
  const auto error = [](std::string t) { return Hint(std::unexpected(std::move(t))); };
  const struct {
    ResetMode mode;
    ResetOutcome outcome;
    Hint hint;
  } cases[] = {
      {ResetMode::C64, Confirmed{},
       "MEGA65 reset into C64 mode \u2014 still listening; Reset \u2192 MEGA65 Mode brings it "
       "back"},
      {ResetMode::Mega65, Confirmed{}, "MEGA65 reset into MEGA65 mode \u2014 still listening"},
      {ResetMode::C64, NotFound{},
       error("no MEGA65 found: DIP switch 2 ON \u00B7 SHIFT+\u00A3 (LED blinks green/yellow) "
             "\u00B7 firewall: UDP 4510")},
      {ResetMode::Mega65, NoAnswer{},
       error("MEGA65 did not answer: armed (SHIFT+\u00A3, LED blinks green/yellow)? ETHLOAD.M65 "
             "on its SD card?")},
      {ResetMode::Mega65, Unconfirmed{"t"},
       error("Reset \u2192 MEGA65 Mode unconfirmed \u2014 etherload said: t")},
      {ResetMode::C64, Failed{"why"}, error("Reset \u2192 C64 Mode failed: why")},
  };
  for (const auto& c : cases) {
    const Hint hint = etherload::reset_hint(c.mode, c.outcome);
    // Both sides are reduced to a string, with "error " before a failure, so a hint with the right
    // words but the wrong kind of result does not compare equal.
    EXPECT_EQ(hint ? *hint : "error " + hint.error(), c.hint ? *c.hint : "error " + c.hint.error());
  }
  // Shown while a reset is under way, so it depends on the mode alone and takes no outcome.
  EXPECT_EQ(etherload::resetting_text(ResetMode::C64), "resetting MEGA65 into C64 mode\u2026");
  EXPECT_EQ(etherload::resetting_text(ResetMode::Mega65),
            "resetting MEGA65 into MEGA65 mode\u2026");
}

}  // namespace etherload_test
