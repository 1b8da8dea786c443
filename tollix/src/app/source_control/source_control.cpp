/*
 * Runs git jobs for the open project's repository one at a time on a background thread and folds
 * each outcome back into the workbench's SourceControl. start_job hands the thread its own list of
 * marked files; the thread runs the job, reads the status again and sends both back. poll_job
 * stores them, and starts the refresh that was asked for in the meantime. Marks are pairs of list
 * and path, pruned each time a new status arrives.
 */
#include "tollix/src/source_control/source_control.hpp"

#include <algorithm>

#include "tollix/src/app/repository_trust.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "tollix/src/status/status.hpp"
#include "vessmer-editor/src/comparison/repo.hpp"

namespace source_control {
namespace {

const char* status_word(const GitJob& job) {
  // Indexed by the variant's position, so the words must keep the order and number of GitJob's
  // alternatives: index 3 reads "discarding", and an alternative without a word would read past
  // the array.
  constexpr const char* kWords[] = {"refreshing", "staging", "unstaging", "discarding",
                                    "committing", "pulling", "pushing"};
  return kWords[job.index()];
}

bool listed_in(const StatusEntry& entry, GitList list) {
  return list == GitList::Staged ? is_staged(entry) : is_unstaged(entry);
}

bool still_listed(const GitStatus& status, GitList list, const std::string& path) {
  return std::ranges::any_of(status.entries, [&](const StatusEntry& entry) {
    return entry.path == path && listed_in(entry, list);
  });
}

std::vector<std::string> marked_paths(const SourceControl& control, GitList list) {
  std::vector<std::string> paths;
  for (const auto& [mark_list, path] : control.marks)
    if (mark_list == list) paths.push_back(path);
  return paths;
}

// The job's thread: the job, then the status read again whatever the job did, both as the
// repository's trust allows.
void git_job_body(const jobs::Sender<GitJobOutcome>& out, const GitJob& job,
                  const std::filesystem::path& root, const std::vector<std::string>& marked,
                  const JobSettings& settings) {
  const GitJobRunning running;
  try {
    GitJobOutcome outcome{job, std::nullopt, GitStatus{}};
    outcome.root = root;
    // Without its settings listed nothing can be told about the repository, so no git runs;
    // a Refresh then shows the empty status, as for any status that cannot be read.
    auto access = repository_access(root, settings);
    if (!access) {
      if (!std::holds_alternative<git_job::Refresh>(job)) outcome.error = std::move(access.error());
      out.send(std::move(outcome));
      return;
    }
    JobEnd end = run_job(root, job, marked, *access, settings);
    outcome.error = std::move(end.error);
    outcome.untrusted = std::move(end.untrusted);
    outcome.untrusted_read = !access->trusted && !access->programs.empty();
    // When this read fails the outcome keeps the empty status it was built with, and poll_job
    // shows that in place of the previous one.
    if (auto status = read_status(root, *access, settings.limits.local))
      outcome.status = std::move(*status);
    out.send(std::move(outcome));
  } catch (...) {
    // Ends without an answer; the collector takes the closed channel as the job's failure.
  }
}

// Forgets what belongs to the previous repository, a half-written commit message included. A
// running job is left alone: its slot and its word stay until poll_job collects it.
void reset_for(SourceControl& control, std::optional<std::filesystem::path> root) {
  control.repository_root = std::move(root);
  control.status = GitStatus{};
  control.lists.reset();
  control.error.reset();
  control.commit_message.clear();
  control.marks.clear();
  control.untrusted_read = false;
}

}  // namespace

bool set_folder(SourceControl& control, std::optional<std::filesystem::path> folder) {
  std::optional<std::filesystem::path> root;
  if (folder) {
    if (auto found = repo::find_git_root(folder->string())) root = std::filesystem::path(*found);
  }
  control.folder = std::move(folder);
  if (!root) {
    if (control.repository_root) reset_for(control, std::nullopt);
    return false;
  }
  // Compared by path components, so moving between two folders of one repository keeps its status,
  // marks and commit message.
  if (!control.repository_root || !paths::same_components(*control.repository_root, *root))
    reset_for(control, std::move(root));
  return true;
}

bool start_job(tollix_app::Workbench& wb, GitJob job) {
  SourceControl& control = wb.source_control;
  // One job at a time. A Refresh asked for meanwhile is remembered, and several of them become
  // one; any other job is dropped and the caller gets false.
  if (control.job) {
    if (std::holds_alternative<git_job::Refresh>(job)) control.refresh_pending = true;
    return false;
  }
  if (!control.repository_root) return false;
  std::vector<std::string> marked;
  if (std::holds_alternative<git_job::Stage>(job))
    marked = marked_paths(control, GitList::Unstaged);
  if (std::holds_alternative<git_job::Unstage>(job))
    marked = marked_paths(control, GitList::Staged);
  const bool rewrites =
      std::holds_alternative<git_job::Discard>(job) || std::holds_alternative<git_job::Pull>(job);
  const bool reads_only = std::holds_alternative<git_job::Refresh>(job);
  // Taken before the job is moved into the closure below; the word is a literal, so the pointer
  // outlives the job.
  const char* word = status_word(job);
  JobSettings settings;
  settings.trash = wb.trash;
  auto [slot, refused] = jobs::start<GitJobOutcome>(
      [job = std::move(job), root = *control.repository_root, marked = std::move(marked),
       settings = std::move(settings)](const jobs::Sender<GitJobOutcome>& out) {
        git_job_body(out, job, root, marked, settings);
      });
  if (refused) {
    tollix_app::set_status(wb, "could not start a background job: " + *refused, tollix_app::kError);
    return false;
  }
  control.job = std::move(slot);
  control.running = word;
  control.worktree_changing = rewrites;
  control.only_reading = reads_only;
  control.error.reset();
  wb.idle_ticks = 0;
  return true;
}

bool poll_job(tollix_app::Workbench& wb, Clock::time_point now) {
  SourceControl& control = wb.source_control;
  jobs::Received<GitJobOutcome> got = jobs::collect(control.job);
  if (got.poll == jobs::Poll::Empty) return false;
  const std::string word = control.running.value_or("git");
  control.running.reset();
  control.worktree_changing = false;
  control.only_reading = false;
  if (got.value) {
    GitJobOutcome& outcome = *got.value;
    control.status = std::move(outcome.status);
    // Built once the status is in its place: change_lists accepts the kept lists only while they
    // name this very array.
    control.lists = std::make_shared<const ChangeLists>(change_lists_of(control.status.entries));
    // Staging a file takes it off the Unstaged list, so its mark there goes; a mark on a file the
    // job left listed stays for another try.
    std::erase_if(control.marks, [&](const auto& mark) {
      return !still_listed(control.status, mark.first, mark.second);
    });
    control.error.reset();
    if (outcome.error)
      control.error = status_word(outcome.job) + std::string(": ") + *outcome.error;
    if (std::holds_alternative<git_job::Commit>(outcome.job) && !outcome.error)
      control.commit_message.clear();
    control.untrusted_read = outcome.untrusted_read;
    // Refused for want of trust: the user may give it, and the job runs again.
    if (!outcome.untrusted.empty() && control.repository_root &&
        paths::same_components(*control.repository_root, outcome.root)) {
      // Asked only if the job's root is still the open repository, since the project may have been
      // switched while the job ran.
      wb.confirm = tollix_app::trust_question(*control.repository_root, outcome.untrusted,
                                              status_word(outcome.job), outcome.job);
    }
  } else {
    // The body ended without answering: what it changed is unknown, so the last status stays.
    control.error = word + ": the git command stopped without answering";
  }
  // Set after a failure too, so refresh_due waits a whole interval before the next try.
  control.last_refresh = now;
  if (std::exchange(control.refresh_pending, false)) start_job(wb, git_job::Refresh{});
  return true;
}

std::shared_ptr<const ChangeLists> change_lists(const SourceControl& control) {
  const std::vector<StatusEntry>& entries = control.status.entries;
  // The array's address and length stand for its contents, so whoever replaces or edits the status
  // must rebuild or reset the lists as well. Without a match they are built anew for this caller
  // and not kept, as control is const.
  if (control.lists && control.lists->from == entries.data() &&
      control.lists->count == entries.size())
    return control.lists;
  return std::make_shared<const ChangeLists>(change_lists_of(entries));
}

bool refresh_due(const SourceControl& control, Clock::duration interval, Clock::time_point now) {
  if (!control.repository_root || control.job) return false;
  if (!control.last_refresh) return true;
  return now - *control.last_refresh >= interval;
}

void toggle_mark(SourceControl& control, GitList list, const std::string& path) {
  const std::pair<GitList, std::string> mark{list, path};
  if (control.marks.erase(mark) == 0) control.marks.insert(mark);
}

void toggle_mark_all(SourceControl& control, GitList list) {
  const std::vector<std::string> listed = list == GitList::Staged
                                              ? staged_entries(control.status.entries)
                                              : unstaged_entries(control.status.entries);
  // One unmarked file is enough to mark all: with 2 of 3 marked the first press marks the third,
  // and the next clears all three.
  const bool any_unmarked = std::ranges::any_of(listed, [&](const std::string& path) {
    return !control.marks.contains({list, path});
  });
  if (any_unmarked) {
    for (const std::string& path : listed) control.marks.insert({list, path});
  } else {
    std::erase_if(control.marks, [&](const auto& mark) { return mark.first == list; });
  }
}

void refresh_for_project(tollix_app::Workbench& wb) {
  wb.idle_ticks = 0;
  const bool repository =
      set_folder(wb.source_control, wb.project ? std::optional(wb.project->folder) : std::nullopt);
  // While a job for the previous folder runs, this only sets refresh_pending, and the new folder
  // is read once that job is collected.
  if (repository) start_job(wb, git_job::Refresh{});
}

}  // namespace source_control
