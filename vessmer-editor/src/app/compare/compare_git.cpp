/*
 * Reads one file's content from HEAD or the index by running git cat-file in the file's
 * repository. The path is first turned into one relative to the repository root, then the time
 * left until the caller's deadline becomes the limit of the run. Each way the run can end is
 * mapped to a GdiffError, so the caller gets either the complete bytes or a reason to show.
 */
#include "vessmer-editor/src/app/compare/compare_git.hpp"

#include "vessmer-editor/src/comparison/git.hpp"
#include "vessmer-editor/src/comparison/repo.hpp"
#include "vessmer-editor/src/comparison/text.hpp"

namespace editor_app {

namespace {

using comparison::GdiffError;
namespace process = platform::process;

std::unexpected<GdiffError> failed(GdiffError::GitError error) {
  return std::unexpected(GdiffError{std::move(error)});
}

// git's words for an object name that names nothing (LC_ALL=C is set for every run).
bool names_no_object(std::string_view stderr_text) {
  return stderr_text.find("does not exist") != std::string_view::npos ||
         stderr_text.find("Not a valid object name") != std::string_view::npos ||
         stderr_text.find("exists on disk, but not in") != std::string_view::npos;
}

}  // namespace

std::expected<std::string, GdiffError> read_snapshot(const std::string& path, std::uint8_t side,
                                                     SnapshotDeadline deadline) {
  const auto root = repo::find_git_root(path);
  if (!root) return std::unexpected(GdiffError{GdiffError::NotInRepository{}});
  const auto relative = comparison::text::strip_root(path, *root);
  if (!relative || !comparison::text::is_plain_relative(*relative)) {
    return std::unexpected(GdiffError{GdiffError::NotInRepository{}});
  }
  // What earlier reads used up is gone: if the first took 1500 of 2000 ms, the second gets 500. A
  // spent deadline fails here without starting git.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left <= std::chrono::milliseconds{0}) {
    return failed(
        {"no answer from git within " + std::to_string(kSnapshotTimeLimit.count()) + " ms"});
  }

  // ":0:" names the index's stage 0 whatever the path looks like; cat-file never converts.
  process::Command command = git::command(*root);
  // For src/a.txt, side 1 asks for ":0:src/a.txt" and any other side for "HEAD:src/a.txt".
  command.arguments.insert(command.arguments.end(), {"cat-file", "blob", "--end-of-options",
                                                     (side == 1 ? ":0:" : "HEAD:") + *relative});
  process::RunOptions options;
  options.time_limit = left;
  options.output_limit = kSnapshotSizeLimit;
  options.error_limit = std::size_t{64} << 10;
  auto run = process::run(std::move(command), options);
  if (!run) {
    const auto error = git::spawn_error(run.error(), "cat-file");
    if (std::holds_alternative<comparison::ComparisonError::GitUnavailable>(error.value)) {
      return std::unexpected(GdiffError{GdiffError::GitNotFound{}});
    }
    return failed({error.display()});
  }
  // Looked at before the exit code, which says something about the file only if git ran to its
  // end.
  if (run->end != process::RunEnd::Finished) {
    return failed(
        {"no answer from git within " + std::to_string(kSnapshotTimeLimit.count()) + " ms"});
  }
  if (run->status.exit_code != 0) {
    // A file git does not know on that side is reported as untracked, not as a git failure; the
    // flag tells the index from HEAD.
    if (names_no_object(run->error)) {
      return std::unexpected(GdiffError{GdiffError::Untracked{side == 1}});
    }
    return failed({git::diagnostic_line(comparison::text::lossy_utf8(run->error))});
  }
  // Cut-off output is refused, because a diff against it would show the missing tail as a change.
  if (run->output_truncated) {
    return failed({"the file is larger than " + std::to_string(kSnapshotSizeLimit) + " bytes"});
  }
  return std::move(run->output);
}

}  // namespace editor_app
