#include "vessmer-run/src/etherload/etherload.hpp"

#include "platform/src/utf8.hpp"
#include "vessmer-transfer/src/unicode_text.hpp"
#include "zqm-core/src/unicode.hpp"

namespace etherload {

namespace {

constexpr std::string_view kNotFound =
    "no MEGA65 found: DIP switch 2 ON \u00B7 SHIFT+\u00A3 (LED blinks green/yellow) \u00B7 "
    "firewall: UDP 4510";
constexpr std::string_view kNoAnswer =
    "MEGA65 did not answer: armed (SHIFT+\u00A3, LED blinks green/yellow)? ETHLOAD.M65 on its SD "
    "card?";

// What etherload prints when no MEGA65 is armed on the network, and when one stops answering.
constexpr std::string_view kNotFoundWords[] = {"Unable to find a mega65",
                                               "Unable to discover MEGA65"};
constexpr std::string_view kNoAnswerWords = "No response from MEGA65";

bool contains(const std::vector<std::string_view>& lines, std::string_view what) {
  for (const std::string_view line : lines) {
    if (line.find(what) != std::string_view::npos) return true;
  }
  return false;
}

bool four_capitals(std::string_view word) {
  if (word.size() != 4) return false;
  for (const char c : word) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

// A time stamp and a level such as INFO or ERRO before the message.
std::string_view without_log_prefix(std::string_view line) {
  const std::size_t first = line.find(' ');
  if (first == std::string_view::npos) return line;
  const std::size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos) return line;
  if (!four_capitals(line.substr(first + 1, second - first - 1))) return line;
  return zqm::unicode::trim(line.substr(second + 1));
}

// The second word, words separated by white space.
std::string_view second_word(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size() && words.size() < 2) {
    while (at < line.size()) {
      const auto d = platform::utf8::decode(line, at);
      if (!zqm::unicode::is_white_space(d.code)) break;
      at += d.length;
    }
    const std::size_t start = at;
    while (at < line.size()) {
      const auto d = platform::utf8::decode(line, at);
      if (zqm::unicode::is_white_space(d.code)) break;
      at += d.length;
    }
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words.size() == 2 ? words[1] : std::string_view();
}

std::string summary(const std::vector<std::string_view>& lines, const run::ToolOutput& output,
                    std::string_view program) {
  if (lines.empty()) return run::tool_message(output, program);
  // What etherload printed goes on the status line without its control characters.
  if (lines.size() == 1) return unicode_text::one_line(without_log_prefix(lines.back()));
  return unicode_text::one_line(std::string(without_log_prefix(lines[lines.size() - 2])) +
                                " \u00B7 " + std::string(without_log_prefix(lines.back())));
}

std::vector<std::string> address_arguments(const std::optional<std::string>& address) {
  if (!address) return {};
  return {"-i", *address};
}

std::string action_name(ResetMode mode) {
  return mode == ResetMode::C64 ? "Reset \u2192 C64 Mode" : "Reset \u2192 MEGA65 Mode";
}

}  // namespace

std::expected<std::string, std::string> program(const run::LaunchSettings& settings) {
  auto configured = settings.tool_path("mega65-etherload", "program");
  if (!configured) return std::unexpected(std::move(configured.error()));
  if (*configured) {
    const std::string_view trimmed = zqm::unicode::trim(**configured);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::unexpected(
      std::string("no etherload configured \u2014 set it in Settings \u25B8 Machine, e.g. "
                  "/Applications/M65Connect.app/Contents/Resources/etherload.osx"));
}

run::SettingAnswer configured_address(const run::LaunchSettings& settings) {
  auto address = settings.machine_setting("mega65-etherload", "address");
  if (!address || !*address) return address;
  const std::string_view trimmed = zqm::unicode::trim(**address);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

run::PlanResult plan(const run::LaunchSettings& settings, const run::RunRequest& request) {
  if (request.format != "mega65-prg") {
    return std::unexpected("etherload sends mega65-prg artifacts to a MEGA65, not " +
                           request.format);
  }
  auto tool = program(settings);
  if (!tool) return std::unexpected(std::move(tool.error()));
  auto address = configured_address(settings);
  if (!address) return std::unexpected(std::move(address.error()));
  std::vector<std::string> arguments = address_arguments(*address);
  arguments.push_back("-r");
  arguments.push_back(request.artifact.native());
  return run::Remote{request.artifact, kLabel,
                     run::Tool{std::move(*tool),
                               std::move(arguments),
                               kTimeLimit,
                               {{std::string(kNotFoundWords[0]), std::string(kNotFound)},
                                {std::string(kNotFoundWords[1]), std::string(kNotFound)},
                                {std::string(kNoAnswerWords), std::string(kNoAnswer)}}}};
}

std::expected<Command, std::string> reset_command(const run::LaunchSettings& settings,
                                                  ResetMode mode) {
  auto tool = program(settings);
  if (!tool) return std::unexpected(std::move(tool.error()));
  auto address = configured_address(settings);
  if (!address) return std::unexpected(std::move(address.error()));
  std::vector<std::string> arguments = address_arguments(*address);
  arguments.push_back(mode == ResetMode::C64 ? "-4" : "-5");
  return Command{std::move(*tool), std::move(arguments)};
}

std::string resetting_text(ResetMode mode) {
  return mode == ResetMode::C64 ? "resetting MEGA65 into C64 mode\u2026"
                                : "resetting MEGA65 into MEGA65 mode\u2026";
}

ResetOutcome run_reset(const Command& command, ResetMode mode) {
  return interpret_output(
      mode, run::run_tool(command.program, command.arguments, kTimeLimit, kLabel), command.program);
}

ResetOutcome interpret_output(ResetMode mode,
                              const std::expected<run::ToolOutput, std::string>& run,
                              std::string_view program) {
  if (!run) return Failed{run.error()};
  const std::vector<std::string_view> lines =
      run::blank_free_lines(run->standard_output, run::blank_free_lines(run->standard_error));
  if (contains(lines, kNotFoundWords[0]) || contains(lines, kNotFoundWords[1])) return NotFound{};
  if (contains(lines, kNoAnswerWords)) return NoAnswer{};
  if (run->exit_code != 0) return Failed{summary(lines, *run, program)};
  std::vector<std::string_view> errors;
  for (const std::string_view line : lines) {
    const std::string_view level = second_word(line);
    if (level == "ERRO" || level == "CRIT") errors.push_back(line);
  }
  if (!errors.empty()) return Unconfirmed{summary(errors, *run, program)};
  const std::string_view confirmation =
      mode == ResetMode::C64 ? "Reset to C64 mode" : "Reset to MEGA65 mode";
  for (const std::string_view line : lines) {
    if (line.ends_with(confirmation)) return Confirmed{};
  }
  return Unconfirmed{summary(lines, *run, program)};
}

std::expected<std::string, std::string> reset_hint(ResetMode mode, const ResetOutcome& outcome) {
  using Hint = std::expected<std::string, std::string>;
  struct Text {
    ResetMode mode;
    Hint operator()(const Confirmed&) const {
      if (mode == ResetMode::C64) {
        return "MEGA65 reset into C64 mode \u2014 still listening; Reset \u2192 MEGA65 Mode "
               "brings it back";
      }
      return "MEGA65 reset into MEGA65 mode \u2014 still listening";
    }
    Hint operator()(const NotFound&) const { return std::unexpected(std::string(kNotFound)); }
    Hint operator()(const NoAnswer&) const { return std::unexpected(std::string(kNoAnswer)); }
    Hint operator()(const Unconfirmed& u) const {
      return std::unexpected(action_name(mode) + " unconfirmed \u2014 etherload said: " + u.text);
    }
    Hint operator()(const Failed& f) const {
      return std::unexpected(action_name(mode) + " failed: " + f.text);
    }
  };
  return std::visit(Text{mode}, outcome);
}

}  // namespace etherload
