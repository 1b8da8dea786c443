// The git jobs of the Source Control panel, on the job's thread: the runner every command goes
// through, the status read after each job, and what each job runs.
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "platform/src/process.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/source_control/source_control.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/unicode.hpp"

namespace source_control {
namespace {

namespace fs = std::filesystem;
namespace process = platform::process;

// Far beyond the status of any repository a person works in; a run past it fails rather than
// leaving files out of the lists.
constexpr std::size_t kOutputLimit = std::size_t{256} << 20;

// Takes files out of the index and leaves them on disk. Forced, since git otherwise keeps a
// file whose staged content differs from both the disk and the last commit: unstaging gives up
// the staged content just as a restore from the last commit would.
const std::vector<std::string> kLeaveIndex = {"rm", "--cached", "-f", "-q", "--"};

// Git's message line: standard error, else standard output, trimmed; its first line that
// gives the failure ("fatal: ", "error: "), else its first line; empty when both are empty.
// A Pull prints where it fetched from before it says why it stopped.
std::string message_line(std::string_view error, std::string_view output) {
  std::string text = platform::utf8::lossy(error);
  std::string_view trimmed = zqm::unicode::trim(text);
  std::string fallback;
  if (trimmed.empty()) {
    fallback = platform::utf8::lossy(output);
    trimmed = zqm::unicode::trim(fallback);
  }
  std::optional<std::string_view> first;
  for (std::string_view rest = trimmed; !rest.empty();) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!first) first = line;
    if (line.starts_with("fatal: ") || line.starts_with("error: ")) return std::string(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return std::string(first.value_or(""));
}

std::optional<std::string> error_of(const std::expected<std::string, std::string>& run) {
  if (run) return std::nullopt;
  return run.error();
}

const StatusEntry* entry_for(const GitStatus& status, const std::string& path) {
  for (const StatusEntry& entry : status.entries)
    if (entry.path == path) return &entry;
  return nullptr;
}

// A file git no longer knows: to the Trash where one serves it, else removed for good. One that
// is already gone has nothing left to remove.
std::optional<std::string> remove_file(const fs::path& root, const std::string& path,
                                       const JobSettings& settings) {
  const fs::path file = root / path;
  std::error_code missing;
  if (!fs::exists(fs::symlink_status(file, missing))) return std::nullopt;
  const auto removed =
      settings.trash ? os::delete_path(file, *settings.trash) : os::delete_path(file);
  if (!removed) return "could not remove " + os::path_text(path) + ": " + removed.error().message;
  return std::nullopt;
}

std::optional<std::string> discard(const fs::path& root, const std::string& path,
                                   const JobSettings& settings) {
  auto status = read_status(root, settings.limits.local);
  if (!status) return status.error();
  const StatusEntry* entry = entry_for(*status, path);
  if (entry == nullptr) return os::path_text(path) + " has no changes to discard";
  const GitRun run{settings.limits.local, false};
  if (entry->index_letter == '?') return remove_file(root, path, settings);
  if (entry->index_letter == 'A') {
    // Never committed: restoring would delete it for good, so it leaves the index and goes
    // the way of an untracked file.
    if (auto unstaged = run_git(root, job_arguments(kLeaveIndex, {path}), run); !unstaged)
      return unstaged.error();
    return remove_file(root, path, settings);
  }
  std::vector<std::string> paths{path};
  // A staged rename comes back under its old name.
  if (entry->index_letter == 'R' && entry->from_path) paths.push_back(*entry->from_path);
  return error_of(
      run_git(root, job_arguments({"restore", "--staged", "--worktree", "--"}, paths), run));
}

struct RunningJobs {
  std::mutex mutex;
  std::condition_variable ended;
  int count = 0;
};

RunningJobs& running_jobs() {
  static RunningJobs jobs;
  return jobs;
}

}  // namespace

std::expected<std::string, std::string> run_git(const fs::path& root,
                                                const std::vector<std::string>& arguments,
                                                const GitRun& run) {
  process::Command command = os::git_command(root);
  // Without it a path such as "*" is a pattern and names every file it matches.
  command.environment.set("GIT_LITERAL_PATHSPECS", "1");
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  command.own_session = run.own_session;
  process::RunOptions options;
  options.time_limit = std::chrono::duration_cast<std::chrono::milliseconds>(run.time_limit);
  options.output_limit = kOutputLimit;
  auto result = process::run(std::move(command), options);
  if (!result) return std::unexpected("could not run git: " + result.error().message);
  if (result->end != process::RunEnd::Finished)
    return std::unexpected("no answer within " + std::to_string(run.time_limit.count()) +
                           " seconds");
  if (result->output_truncated)
    return std::unexpected("git printed more than " + std::to_string(kOutputLimit >> 20) + " MiB");
  if (result->status.exit_code == 0) return std::move(result->output);
  return std::unexpected(message_line(result->error, result->output));
}

std::vector<std::string> job_arguments(std::vector<std::string> fixed,
                                       const std::vector<std::string>& paths) {
  fixed.insert(fixed.end(), paths.begin(), paths.end());
  return fixed;
}

std::expected<GitStatus, std::string> read_status(const fs::path& root,
                                                  std::chrono::seconds time_limit) {
  auto output =
      run_git(root, {"status", "--porcelain=v1", "-z", "--branch", "--untracked-files=all"},
              GitRun{time_limit, false});
  if (!output) return std::unexpected(std::move(output.error()));
  return parse_status(*output);
}

namespace {

// What each job runs; every command in the repository's root, one after another.
struct JobRunner {
  const fs::path& root;
  const std::vector<std::string>& marked;
  const JobSettings& settings;

  [[nodiscard]] GitRun local() const { return {settings.limits.local, false}; }
  // Pull and Push may start ssh, which must find no terminal to ask on.
  [[nodiscard]] GitRun remote() const { return {settings.limits.remote, true}; }

  // The status read after every job is all a Refresh needs.
  std::optional<std::string> operator()(const git_job::Refresh&) const { return std::nullopt; }
  std::optional<std::string> operator()(const git_job::Stage&) const {
    return error_of(run_git(root, job_arguments({"add", "--"}, marked), local()));
  }
  std::optional<std::string> operator()(const git_job::Unstage&) const {
    auto status = read_status(root, settings.limits.local);
    if (!status) return status.error();
    // Without a commit there is nothing to restore from: the files only leave the index.
    const std::vector<std::string> fixed =
        status->unborn ? kLeaveIndex : std::vector<std::string>{"restore", "--staged", "--"};
    return error_of(run_git(root, job_arguments(fixed, marked), local()));
  }
  std::optional<std::string> operator()(const git_job::Discard& job) const {
    return discard(root, job.path.string(), settings);
  }
  std::optional<std::string> operator()(const git_job::Commit& job) const {
    if (zqm::unicode::trim(job.message).empty()) return "a commit needs a message";
    return error_of(run_git(root, {"commit", "-m", job.message}, local()));
  }
  std::optional<std::string> operator()(const git_job::Pull&) const {
    return error_of(run_git(root, {"pull", "--ff-only"}, remote()));
  }
  std::optional<std::string> operator()(const git_job::Push&) const {
    return error_of(run_git(root, {"push"}, remote()));
  }
};

}  // namespace

std::optional<std::string> run_job(const fs::path& root, const GitJob& job,
                                   const std::vector<std::string>& marked,
                                   const JobSettings& settings) {
  return std::visit(JobRunner{root, marked, settings}, job);
}

GitJobRunning::GitJobRunning() {
  RunningJobs& jobs = running_jobs();
  const std::scoped_lock lock(jobs.mutex);
  ++jobs.count;
}

GitJobRunning::~GitJobRunning() {
  RunningJobs& jobs = running_jobs();
  {
    const std::scoped_lock lock(jobs.mutex);
    --jobs.count;
  }
  jobs.ended.notify_all();
}

bool settle_git_jobs(std::chrono::milliseconds limit) {
  RunningJobs& jobs = running_jobs();
  std::unique_lock lock(jobs.mutex);
  return jobs.ended.wait_for(lock, limit, [&jobs] { return jobs.count == 0; });
}

}  // namespace source_control
