// The one way the comparison runs git: an argument vector after a fixed prefix of options
// and a fixed environment, so that no run pages, refreshes or locks the index, consults a
// file-system monitor, runs an external diff or text conversion, quotes paths, reads
// pathspecs as patterns or waits for a credential prompt. Every run has a time limit.
#pragma once

#include "platform/src/os_error.hpp"
#include "platform/src/process.hpp"
#include "vessmer-editor/src/comparison/error.hpp"
#include "zqm-core/src/git_trust/programs.hpp"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace comparison {

// What a finished run yields.
struct GitOutput {
  std::string operation;  // the subcommand, exactly as passed
  std::string stdout_bytes;
  std::string stderr_text;  // invalid UTF-8 replaced by U+FFFD
  std::optional<std::int32_t> status;
};

}  // namespace comparison

namespace git {

using comparison::ComparisonError;
using comparison::GitOutput;
using comparison::Outcome;

// A run that takes longer is killed and reported as terminated.
inline constexpr std::chrono::seconds kTimeLimit{120};
// Standard output beyond this fails the run rather than being cut short.
inline constexpr std::size_t kOutputLimit = std::size_t{256} << 20;

// `git -C <folder> --no-pager -c diff.autoRefreshIndex=false -c core.fsmonitor=false
// -c core.quotePath=false`, with LC_ALL=C, no LANGUAGE, GIT_OPTIONAL_LOCKS=0,
// GIT_LITERAL_PATHSPECS=1, GIT_TERMINAL_PROMPT=0, and none of the variables that would point
// git at another repository than the folder's. Not started.
[[nodiscard]] platform::process::Command command(const std::string& folder);

// Runs the subcommand with its arguments; standard input is /dev/null and both outputs are
// read whole. Fails only when git could not be run (or ran past the time limit).
[[nodiscard]] Outcome<GitOutput> run(const std::string& folder, std::string_view subcommand,
                                     std::span<const std::string> arguments);
// The same for a read that may start a program the repository names (a diff against the
// working tree hashes files through their filters): in an untrusted repository, what it names
// is switched off for the run.
[[nodiscard]] Outcome<GitOutput> run(const std::string& folder, std::string_view subcommand,
                                     std::span<const std::string> arguments,
                                     const git_trust::Access& access);

// Whether the user trusts the repository at `folder` and, when not, what it names.
[[nodiscard]] Outcome<git_trust::Access> repository_access(const std::string& folder);
[[nodiscard]] Outcome<GitOutput> output2(const std::string& folder, std::string_view subcommand,
                                         std::string_view a, std::string_view b);
[[nodiscard]] Outcome<GitOutput> output3(const std::string& folder, std::string_view subcommand,
                                         std::string_view a, std::string_view b,
                                         std::string_view c);
// Standard output when git exits with 0.
[[nodiscard]] Outcome<std::string> stdout_of(const std::string& folder, std::string_view subcommand,
                                             std::span<const std::string> arguments);

// Standard output when the status is 0 or one of `allowed`; otherwise GitFailed.
[[nodiscard]] Outcome<std::string> require_success(GitOutput output,
                                                   std::initializer_list<int> allowed = {});

// The first line of standard error that is not blank, trimmed; "no diagnostic output".
[[nodiscard]] std::string diagnostic_line(std::string_view stderr_text);

// NotFound and PermissionDenied mean there is no usable git; anything else is an Io error.
[[nodiscard]] ComparisonError spawn_error(const platform::OsError& error,
                                          std::string_view subcommand);

[[nodiscard]] Outcome<std::string> output_text(std::string_view bytes, std::string_view operation);
// A path from git's bytes; PathNotRepresentable when they are not UTF-8.
[[nodiscard]] Outcome<std::string> path_text(std::string_view bytes, std::string_view operation);

[[nodiscard]] ComparisonError unreadable(std::string_view operation, std::string detail);
[[nodiscard]] ComparisonError unreadable_text(std::string_view operation, std::string_view detail);

// The outcome of a finished platform run as a GitOutput (time-outs and overlong output fail).
[[nodiscard]] Outcome<GitOutput> collect(platform::OsResult<platform::process::RunResult> run,
                                         std::string_view subcommand);

}  // namespace git
