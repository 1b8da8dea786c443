// The Source Control panel's record: the project folder it follows, the repository above it,
// the last status read, the marks, the commit message and the one git job that may run.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/src/trash.hpp"
#include "tollix/src/jobs/jobs.hpp"
#include "tollix/src/source_control/git_status.hpp"
#include "zqm-core/src/git_trust/programs.hpp"

namespace tollix_app {
struct Workbench;
}

namespace source_control {

// The two lists of changed files a mark belongs to: 0 Changes, 1 Staged Changes.
enum class GitList : std::uint8_t { Unstaged = 0, Staged = 1 };

// One request to the git worker. Stage and Unstage work on the marked files of their list.
namespace git_job {
struct Refresh {
  friend bool operator==(const Refresh&, const Refresh&) = default;
};
struct Stage {
  friend bool operator==(const Stage&, const Stage&) = default;
};
struct Unstage {
  friend bool operator==(const Unstage&, const Unstage&) = default;
};
struct Discard {
  std::filesystem::path path;  // relative to the repository root
  friend bool operator==(const Discard&, const Discard&) = default;
};
struct Commit {
  std::string message;
  friend bool operator==(const Commit&, const Commit&) = default;
};
struct Pull {
  friend bool operator==(const Pull&, const Pull&) = default;
};
struct Push {
  friend bool operator==(const Push&, const Push&) = default;
};
}  // namespace git_job
using GitJob = std::variant<git_job::Refresh, git_job::Stage, git_job::Unstage, git_job::Discard,
                            git_job::Commit, git_job::Pull, git_job::Push>;

// The git job's one answer: the job that ran, its failure text, and the status read after it.
struct GitJobOutcome {
  GitJob job;
  std::optional<std::string> error;
  GitStatus status;
  // A write refused because the repository is not trusted: what it would have run.
  std::vector<std::string> untrusted = {};
  // The status was read with the programs the untrusted repository names switched off.
  bool untrusted_read = false;
  // The repository the job ran in.
  std::filesystem::path root = {};
};

using Clock = std::chrono::steady_clock;

struct SourceControl {
  std::optional<std::filesystem::path> folder;
  // Absent: not a git repository (or no project).
  std::optional<std::filesystem::path> repository_root;
  GitStatus status;
  // The lists of `status`, taken when it was read.
  std::shared_ptr<const ChangeLists> lists;
  std::string commit_message;
  // The last job's failure: its status word, ": ", then the job's error text.
  std::optional<std::string> error;
  // When the last job ended; absent until the first one.
  std::optional<Clock::time_point> last_refresh;
  // The running job's status word ("refreshing", "staging", …); absent when idle.
  std::optional<std::string> running;
  // Ordered by list, then by path bytes.
  std::set<std::pair<GitList, std::string>> marks;
  // A Discard or Pull is rewriting files of the working tree.
  bool worktree_changing = false;
  // The running job is a Refresh, which only reads: it changes no file.
  bool only_reading = false;
  // A Refresh was asked for while another job ran.
  bool refresh_pending = false;
  // The last status was read without the programs the untrusted repository names, so a file
  // its filters would have cleaned may show as changed.
  bool untrusted_read = false;
  // Present from a job's start until its answer is taken.
  jobs::Slot<GitJobOutcome> job;
};

// Follows another folder and finds the repository at or above it; a different repository
// starts the panel afresh, though a running job still delivers its answer. Whether there is a
// repository.
bool set_folder(SourceControl& control, std::optional<std::filesystem::path> folder);

// Starts the job on a thread of its own. While a job runs a Refresh is remembered for later and
// any other job dropped; without a repository nothing starts. A start sets the idle ticks to 0;
// a thread the system refuses is reported on the status line. Whether the job started.
bool start_job(tollix_app::Workbench& wb, GitJob job);

// Takes the running job's answer without blocking; a job that ended without one counts as
// failed. Starts a remembered Refresh afterwards. Whether the job ended.
bool poll_job(tollix_app::Workbench& wb, Clock::time_point now);

// Whether a periodic refresh should start now: never without a repository or while a job
// runs, at once when none has happened yet, else when the interval has passed.
[[nodiscard]] bool refresh_due(const SourceControl& control, Clock::duration interval,
                               Clock::time_point now);

// The lists of the status on show: those taken when it was read, or taken now from a status
// set some other way.
[[nodiscard]] std::shared_ptr<const ChangeLists> change_lists(const SourceControl& control);

void toggle_mark(SourceControl& control, GitList list, const std::string& path);
// Marks every file of the list when any is unmarked, else unmarks them all.
void toggle_mark_all(SourceControl& control, GitList list);

// Points the panel at the open project's repository (none without a project) and starts a
// status refresh there.
void refresh_for_project(tollix_app::Workbench& wb);

// How long one git command may take before its process group is killed: Pull and Push wait
// on a remote, everything else on this computer.
struct GitTimeLimits {
  std::chrono::seconds local{120};
  std::chrono::seconds remote{600};
};

// What a job needs besides the repository: the time limits, the Trash that takes the files a
// Discard removes and the list of trusted repositories (the user's own when absent).
struct JobSettings {
  GitTimeLimits limits;
  std::optional<platform::trash::TrashContext> trash;
  std::optional<std::filesystem::path> trust_file;
};

// How a job's git runs in its repository: as git itself runs when the user trusts the
// repository; otherwise a read runs with every program the repository names switched off, and
// a write that would start one is refused with their names.
using RepositoryAccess = git_trust::Access;

// One git command in the repository: standard output (git's bytes, unchanged) when it exits
// with 0, else one line of error text. `own_session` runs it without a controlling terminal,
// so nothing it starts (ssh) can stop on a prompt there. `untrusted_read` switches off what an
// untrusted repository names for a read.
struct GitRun {
  std::chrono::seconds time_limit = GitTimeLimits{}.local;
  bool own_session = false;
  const git_trust::RepositoryPrograms* untrusted_read = nullptr;
  // When not empty, the only transports git may use ("https:ssh"), as far as the environment
  // allows them too.
  std::string_view allowed_protocols = {};
  // Git's standard input; nothing: the null device.
  std::optional<std::string> input = {};
};
[[nodiscard]] std::expected<std::string, std::string> run_git(
    const std::filesystem::path& root, const std::vector<std::string>& arguments,
    const GitRun& run = {});

// The fixed arguments followed by the paths, in order.
[[nodiscard]] std::vector<std::string> job_arguments(std::vector<std::string> fixed,
                                                     const std::vector<std::string>& paths);

// Whether the trust file lists the repository and, when it does not, what the repository names.
[[nodiscard]] std::expected<RepositoryAccess, std::string> repository_access(
    const std::filesystem::path& root, const JobSettings& settings = {});

// How a job ended: its failure text, and for a write refused in an untrusted repository what
// the write would have run.
struct JobEnd {
  std::optional<std::string> error;
  std::vector<std::string> untrusted = {};
};

// The worker's side, on the job's thread. `marked` holds the paths Stage and Unstage work on.
[[nodiscard]] JobEnd run_job(const std::filesystem::path& root, const GitJob& job,
                             const std::vector<std::string>& marked, const RepositoryAccess& access,
                             const JobSettings& settings = {});
// The same, looking the repository's access up first.
[[nodiscard]] JobEnd run_job(const std::filesystem::path& root, const GitJob& job,
                             const std::vector<std::string>& marked,
                             const JobSettings& settings = {});
[[nodiscard]] std::expected<GitStatus, std::string> read_status(
    const std::filesystem::path& root, const RepositoryAccess& access,
    std::chrono::seconds time_limit = GitTimeLimits{}.local);
// The same, looking the repository's access up in the user's trust file first.
[[nodiscard]] std::expected<GitStatus, std::string> read_status(
    const std::filesystem::path& root, std::chrono::seconds time_limit = GitTimeLimits{}.local);

// Held by a job's thread while it runs git; quitting waits on it, since a git killed mid-write
// leaves the repository locked (index.lock).
class GitJobRunning {
 public:
  GitJobRunning();
  ~GitJobRunning();
  GitJobRunning(const GitJobRunning&) = delete;
  GitJobRunning& operator=(const GitJobRunning&) = delete;
};
// Waits up to `limit` for the git jobs to end; whether none is left.
[[nodiscard]] bool settle_git_jobs(std::chrono::milliseconds limit);
// Bounds that wait: the longest command, then the status read after it.
inline constexpr std::chrono::seconds kGitQuitWait =
    GitTimeLimits{}.remote + GitTimeLimits{}.local + std::chrono::seconds(5);

}  // namespace source_control
