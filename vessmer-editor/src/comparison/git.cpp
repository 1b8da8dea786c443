/*
 * Runs git as a child process and sorts what comes back into output or a ComparisonError. Each run
 * starts from command(), gets its subcommand and arguments appended, and ends in collect(), which
 * rejects runs that did not start, did not finish or printed too much. A non-zero exit is still a
 * result at that stage; require_success() decides whether it counts as failure. The text helpers
 * then check bytes before they are used as UTF-8 strings or paths.
 */
#include "vessmer-editor/src/comparison/git.hpp"

#include "platform/src/utf8.hpp"
#include "vessmer-editor/src/comparison/text.hpp"
#include "zqm-core/src/config.hpp"
#include "zqm-core/src/git_environment.hpp"
#include "zqm-core/src/git_trust/trusted.hpp"

namespace git {

namespace process = platform::process;
using E = ComparisonError;

// The vector stops after git's global options, which must come before the subcommand, so callers
// append the subcommand first and then its arguments.
platform::process::Command command(const std::string& folder) {
  process::Command command;
  command.program = "git";
  command.arguments = {"-C",
                       folder,
                       "--no-pager",
                       "-c",
                       "diff.autoRefreshIndex=false",
                       "-c",
                       "core.fsmonitor=false",
                       "-c",
                       "core.quotePath=false"};
  command.environment.set("LC_ALL", "C")
      .unset("LANGUAGE")
      .set("GIT_OPTIONAL_LOCKS", "0")
      .set("GIT_LITERAL_PATHSPECS", "1")
      .set("GIT_TERMINAL_PROMPT", "0");
  os::forget_git_redirections(command.environment);
  return command;
}

// The checks run from least to most complete result: no process, no normal end, too much output.
// Only a run that passes all three has its output moved into a GitOutput, whatever its exit code.
Outcome<GitOutput> collect(platform::OsResult<process::RunResult> run,
                           std::string_view subcommand) {
  if (!run) return std::unexpected(spawn_error(run.error(), subcommand));
  if (run->end != process::RunEnd::Finished) {
    return comparison::fail(
        E::GitFailed{std::string(subcommand), std::nullopt,
                     "no answer within " + std::to_string(kTimeLimit.count()) + " seconds"});
  }
  // Partial output is refused because a cut listing could pass for a complete one. The limit is
  // 256 << 20, so the detail reads "more than 268435456 bytes of output".
  if (run->output_truncated) {
    return comparison::fail(E::GitOutputUnreadable{
        std::string(subcommand), "more than " + std::to_string(kOutputLimit) + " bytes of output"});
  }
  GitOutput output;
  output.operation = std::string(subcommand);
  output.stdout_bytes = std::move(run->output);
  output.stderr_text = platform::utf8::lossy(run->error);
  // Without an exit code the status stays empty, which require_success() treats as failure
  // whatever codes are allowed.
  if (run->status.exit_code) output.status = *run->status.exit_code;
  return output;
}

namespace {

// Shared body of both run() overloads; a null guard leaves the environment exactly as command()
// built it.
Outcome<GitOutput> run_guarded(const std::string& folder, std::string_view subcommand,
                               std::span<const std::string> arguments,
                               const git_trust::RepositoryPrograms* guard) {
  process::Command cmd = command(folder);
  // Must happen before the command is moved into process::run, since the guard works by changing
  // its environment.
  if (guard != nullptr) git_trust::guard_read(cmd.environment, *guard);
  cmd.arguments.emplace_back(subcommand);
  cmd.arguments.insert(cmd.arguments.end(), arguments.begin(), arguments.end());
  process::RunOptions options;
  options.time_limit = std::chrono::duration_cast<std::chrono::milliseconds>(kTimeLimit);
  options.output_limit = kOutputLimit;
  options.error_limit = std::size_t{1} << 20;
  return collect(process::run(std::move(cmd), options), subcommand);
}

}  // namespace

Outcome<GitOutput> run(const std::string& folder, std::string_view subcommand,
                       std::span<const std::string> arguments) {
  return run_guarded(folder, subcommand, arguments, nullptr);
}

Outcome<GitOutput> run(const std::string& folder, std::string_view subcommand,
                       std::span<const std::string> arguments, const git_trust::Access& access) {
  return run_guarded(folder, subcommand, arguments, access.read_guard());
}

// The listing itself goes through the unguarded run(), because the guard is built from its result.
// If it fails, the caller gets the error and no Access, rather than one with an empty set of
// programs.
Outcome<git_trust::Access> repository_access(const std::string& folder) {
  git_trust::Access access;
  access.trusted = git_trust::is_trusted(folder, git_trust::default_trust_file());
  // A trusted repository needs no listing, so no git process is started and programs keeps its
  // default value.
  if (access.trusted) return access;
  const std::vector<std::string> arguments(std::begin(git_trust::kListingArguments),
                                           std::end(git_trust::kListingArguments));
  auto listing = stdout_of(folder, git_trust::kListingCommand, arguments);
  if (!listing) return std::unexpected(std::move(listing.error()));
  access.programs = git_trust::repository_programs(git_trust::parse_listing(*listing), folder,
                                                   config::home_dir());
  return access;
}

Outcome<GitOutput> output2(const std::string& folder, std::string_view subcommand,
                           std::string_view a, std::string_view b) {
  const std::string arguments[] = {std::string(a), std::string(b)};
  return run(folder, subcommand, arguments);
}

Outcome<GitOutput> output3(const std::string& folder, std::string_view subcommand,
                           std::string_view a, std::string_view b, std::string_view c) {
  const std::string arguments[] = {std::string(a), std::string(b), std::string(c)};
  return run(folder, subcommand, arguments);
}

// Combines both kinds of failure: a run that gave no result passes its error on, and an exit code
// other than 0 becomes GitFailed.
Outcome<std::string> stdout_of(const std::string& folder, std::string_view subcommand,
                               std::span<const std::string> arguments) {
  auto output = run(folder, subcommand, arguments);
  if (!output) return std::unexpected(std::move(output.error()));
  return require_success(std::move(*output));
}

// Zero is accepted even when it is not listed. With allowed = {1}, statuses 0 and 1 return
// standard output, while 2 gives GitFailed carrying 2 and the first useful line of standard error.
Outcome<std::string> require_success(GitOutput output, std::initializer_list<int> allowed) {
  if (output.status) {
    bool ok = *output.status == 0;
    for (const int code : allowed) ok = ok || *output.status == code;
    if (ok) return std::move(output.stdout_bytes);
  }
  return comparison::fail(E::GitFailed{std::move(output.operation), output.status,
                                       diagnostic_line(output.stderr_text)});
}

std::string diagnostic_line(std::string_view stderr_text) {
  std::size_t at = 0;
  // The bound includes size() so that empty text and text ending in a newline take one last, empty
  // pass, where substr is still valid. For "\n  fatal: x\n" the first line is empty, at becomes 1,
  // and the second line gives "fatal: x".
  while (at <= stderr_text.size()) {
    std::size_t end = stderr_text.find('\n', at);
    if (end == std::string_view::npos) end = stderr_text.size();
    std::string_view line = stderr_text.substr(at, end - at);
    if (end < stderr_text.size() && line.ends_with('\r')) line.remove_suffix(1);
    line = comparison::text::trim(line);
    if (!line.empty()) return std::string(line);
    // Stepping past the newline also ends the loop after an unterminated last line: end is then
    // size(), so at exceeds the bound.
    at = end + 1;
  }
  return "no diagnostic output";
}

// The distinction reaches the user: the first case reads "`git` could not be run: ...", the other
// names the subcommand, as in "git diff: ...".
ComparisonError spawn_error(const platform::OsError& error, std::string_view subcommand) {
  if (error.kind == platform::OsErrorKind::NotFound ||
      error.kind == platform::OsErrorKind::PermissionDenied) {
    return {E::GitUnavailable{error.message}};
  }
  return {E::Io{"git " + std::string(subcommand), std::nullopt, error.message}};
}

// Invalid bytes fail the read instead of being replaced as they are for standard error, because
// this text is data and a substituted character would change it silently.
Outcome<std::string> output_text(std::string_view bytes, std::string_view operation) {
  if (const auto bad = platform::utf8::first_invalid(bytes)) {
    return comparison::fail(
        E::GitOutputUnreadable{std::string(operation), comparison::text::utf8_error_text(*bad)});
  }
  return std::string(bytes);
}

// Unlike output_text(), a failure keeps the raw bytes in the error, so the path git named is not
// lost.
Outcome<std::string> path_text(std::string_view bytes, std::string_view operation) {
  if (!platform::utf8::valid(bytes)) {
    return comparison::fail(E::PathNotRepresentable{std::string(operation), std::string(bytes)});
  }
  return std::string(bytes);
}

ComparisonError unreadable(std::string_view operation, std::string detail) {
  return {E::GitOutputUnreadable{std::string(operation), std::move(detail)}};
}

ComparisonError unreadable_text(std::string_view operation, std::string_view detail) {
  return {E::GitOutputUnreadable{std::string(operation), std::string(detail)}};
}

}  // namespace git
