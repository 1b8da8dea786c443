// The git jobs of the Source Control panel, on the job's thread: the runner every command goes
// through, the status read after each job, and what each job runs.
#include <condition_variable>
#include <mutex>
#include <ranges>
#include <system_error>
#include <unordered_set>

#include "platform/src/process.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/source_control/source_control.hpp"
#include "zqm-core/src/config.hpp"
#include "zqm-core/src/git_trust/trusted.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/unicode.hpp"

namespace source_control {
namespace {

namespace fs = std::filesystem;
namespace process = platform::process;
using git_trust::Use;

// Far beyond the status of any repository a person works in; a run past it fails rather than
// leaving files out of the lists.
constexpr std::size_t kOutputLimit = std::size_t{256} << 20;

// How long git has to end after its time limit before it is killed.
constexpr std::chrono::seconds kEndGrace{1};

// Takes files out of the index and leaves them on disk. Forced, since git otherwise keeps a
// file whose staged content differs from both the disk and the last commit: unstaging gives up
// the staged content just as a restore from the last commit would.
const std::vector<std::string> kLeaveIndex = {"rm", "--cached", "-f", "-q", "--"};

// What each write may start of a repository's own. Writing the index hashes files through
// their filters and runs post-index-change; a restore checks files out through them too.
constexpr Use kIndexUses[] = {Use::Filter};
constexpr std::string_view kIndexHooks[] = {"post-index-change"};
constexpr std::string_view kRestoreHooks[] = {"post-index-change", "post-checkout"};
// A commit refreshes the index, counts what it changed and may sign; it may collect garbage.
constexpr Use kCommitUses[] = {Use::Filter, Use::DiffDriver, Use::Signing};
constexpr std::string_view kCommitHooks[] = {
    "pre-commit",        "prepare-commit-msg",    "commit-msg",  "post-commit",
    "post-index-change", "reference-transaction", "pre-auto-gc", "post-rewrite"};
// A pull fetches, checks signatures where asked, and moves the branch and the files.
constexpr Use kPullUses[] = {Use::Filter,  Use::DiffDriver, Use::MergeDriver,
                             Use::Signing, Use::Transport,  Use::Submodules};
constexpr std::string_view kPullHooks[] = {
    "post-index-change",  "post-checkout", "post-merge",   "reference-transaction",
    "pre-auto-gc",        "pre-rebase",    "post-rewrite", "pre-merge-commit",
    "prepare-commit-msg", "commit-msg",    "post-commit"};
constexpr Use kPushUses[] = {Use::Signing, Use::Transport, Use::Submodules};
constexpr std::string_view kPushHooks[] = {"pre-push", "reference-transaction"};

constexpr git_trust::WriteUse kStaging{kIndexUses, kIndexHooks};
constexpr git_trust::WriteUse kRestoring{kIndexUses, kRestoreHooks};
constexpr git_trust::WriteUse kCommitting{kCommitUses, kCommitHooks};
constexpr git_trust::WriteUse kPulling{kPullUses, kPullHooks};
constexpr git_trust::WriteUse kPushing{kPushUses, kPushHooks};

// The transports an untrusted repository's fetch and push may use: the variable is the one
// thing git honours over every setting, so no protocol.<name>.allow of the repository's and no
// address naming another remote helper reaches a program. A pull may fetch from a repository
// on this computer, which runs nothing of that repository's; a push there would run its
// receiving hooks.
constexpr std::string_view kPullProtocols = "file:https:http:ssh:git";
constexpr std::string_view kPushProtocols = "https:http:ssh:git";
// What git says when a push was rewritten to a repository on this computer.
constexpr std::string_view kFileRefused = "fatal: transport 'file' not allowed";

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

JobEnd end_of(const std::expected<std::string, std::string>& run) {
  if (run) return {};
  return {run.error()};
}

// A write that would start what an untrusted repository names does not run.
std::optional<JobEnd> refused(const RepositoryAccess& access, const git_trust::WriteUse& use) {
  std::vector<std::string> named = access.refused(use);
  if (named.empty()) return std::nullopt;
  return JobEnd{git_trust::refusal_text(named), std::move(named)};
}

// Listing the settings runs nothing they name.
std::expected<std::vector<git_trust::Setting>, std::string> listed_settings(const fs::path& root,
                                                                            const GitRun& run) {
  std::vector<std::string> arguments{std::string(git_trust::kListingCommand)};
  for (const std::string_view argument : git_trust::kListingArguments)
    arguments.emplace_back(argument);
  auto listing = run_git(root, arguments, run);
  if (!listing) return std::unexpected(std::move(listing.error()));
  return git_trust::parse_listing(*listing);
}

// Where a plain push would send to, as the settings say: the remote git picks, and the URLs
// of it on this computer, where the receiving side runs the other repository's own hooks.
struct PushDestinations {
  std::vector<git_trust::Setting> listing;
  git_trust::PushRemote remote;
  // The push URLs of the remote, rewritten as the settings say, as git reports them without
  // starting anything.
  std::vector<std::string> local;
};

std::expected<PushDestinations, std::string> push_destinations(const fs::path& root,
                                                               const GitRun& run) {
  std::optional<std::string> branch;
  if (auto head = run_git(root, {"symbolic-ref", "-q", "HEAD"}, run)) {
    constexpr std::string_view kBranches = "refs/heads/";
    std::string_view ref = zqm::unicode::trim(*head);
    if (ref.starts_with(kBranches)) branch = std::string(ref.substr(kBranches.size()));
  } else if (!head.error().empty()) {
    return std::unexpected(std::move(head.error()));
  }  // else a detached HEAD, which git answers with a quiet failure
  auto listed = listed_settings(root, run);
  if (!listed) return std::unexpected(std::move(listed.error()));
  const git_trust::PushRemote remote = git_trust::push_remote(*listed, branch);
  std::vector<std::string> urls;
  if (auto got = run_git(
          root, {"remote", "get-url", "--push", "--all", "--end-of-options", remote.name}, run)) {
    for (std::string_view rest = *got; !rest.empty();) {
      const std::size_t end = rest.find('\n');
      urls.emplace_back(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  } else if (remote.named) {
    // No remote of that name: git takes the name itself as the URL.
    urls.push_back(remote.name);
  }  // else git has nowhere to push
  std::erase_if(urls, [](const std::string& url) { return !git_trust::local_url(url); });
  return PushDestinations{std::move(*listed), remote, std::move(urls)};
}

// Of the protocols allowed, those the environment's own list allows too, when it has one.
std::string allowed_protocols(const platform::Environment& environment, std::string_view allowed) {
  const auto given = environment.get("GIT_ALLOW_PROTOCOL");
  if (!given) return std::string(allowed);
  const auto names = [](std::string_view list) {
    std::vector<std::string_view> out;
    for (const auto part : std::views::split(list, ':')) out.emplace_back(part.begin(), part.end());
    return out;
  };
  const std::vector<std::string_view> theirs = names(*given);
  std::string both;
  for (const std::string_view name : names(allowed))
    if (std::ranges::find(theirs, name) != theirs.end())
      both += (both.empty() ? "" : ":") + std::string(name);
  return both;
}

// Where the working tree may hold a submodule's repository of its own, from the index and
// `.gitmodules`; neither read runs anything the repository names. They only tell the panel to
// say that submodule changes are not read (an untrusted fetch or push never goes on in a
// submodule), so an index or a file git cannot read leaves its paths out rather than failing
// the job.
std::vector<std::string> submodule_paths(const fs::path& root, const GitRun& run) {
  std::vector<std::string> arguments;
  for (const std::string_view argument : git_trust::kIndexArguments)
    arguments.emplace_back(argument);
  const auto index = run_git(root, arguments, run);
  std::vector<git_trust::Setting> modules;
  // Only a plain file: git reads no other kind as the submodules' list either.
  std::error_code none;
  if (fs::symlink_status(root / git_trust::kModulesFile, none).type() == fs::file_type::regular) {
    arguments.clear();
    for (const std::string_view argument : git_trust::kModulesArguments)
      arguments.emplace_back(argument);
    if (const auto listed = run_git(root, arguments, run))
      modules = git_trust::parse_listing(*listed);
  }
  return git_trust::nested_candidates(index.value_or(""), modules);
}

GitRun read_run(const RepositoryAccess& access, std::chrono::seconds time_limit) {
  return {time_limit, false, access.read_guard()};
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

JobEnd discard(const fs::path& root, const std::string& path, const RepositoryAccess& access,
               const JobSettings& settings) {
  auto status = read_status(root, access, settings.limits.local);
  if (!status) return {status.error()};
  const StatusEntry* entry = entry_for(*status, path);
  if (entry == nullptr) return {os::path_text(path) + " has no changes to discard"};
  const GitRun run{settings.limits.local, false};
  if (entry->index_letter == '?') return {remove_file(root, path, settings)};
  if (auto refusal = refused(access, kRestoring)) return std::move(*refusal);
  if (entry->index_letter == 'A') {
    // Never committed: restoring would delete it for good, so it leaves the index and goes
    // the way of an untracked file.
    if (auto unstaged = run_git(root, job_arguments(kLeaveIndex, {path}), run); !unstaged)
      return {unstaged.error()};
    return {remove_file(root, path, settings)};
  }
  std::vector<std::string> paths{path};
  // A staged rename comes back under its old name.
  if (entry->index_letter == 'R' && entry->from_path) paths.push_back(*entry->from_path);
  return end_of(
      run_git(root, job_arguments({"restore", "--staged", "--worktree", "--"}, paths), run));
}

// A listed path as the index names it: a nested repository's entry loses the '/' the status
// gives it, which git would otherwise ignore.
std::string_view index_path(std::string_view listed) {
  if (listed.size() > 1 && listed.ends_with('/')) listed.remove_suffix(1);
  return listed;
}

// Paths for git's standard input, each ended by a NUL, as "-z --stdin" reads them.
std::string path_list(const std::vector<std::string_view>& paths) {
  std::string list;
  for (const std::string_view path : paths) {
    list += path;
    list += '\0';
  }
  return list;
}

// The entries of the last commit for the paths given, as "ls-tree -r -z" prints them and
// "update-index --index-info" reads them, and the paths it lacks.
struct CommittedEntries {
  std::string entries;
  std::vector<std::string_view> missing;
};

CommittedEntries committed_entries(std::string_view tree,
                                   const std::vector<std::string_view>& paths) {
  std::unordered_set<std::string_view> wanted(paths.begin(), paths.end());
  CommittedEntries found;
  for (std::string_view rest = tree; !rest.empty();) {
    const std::size_t end = rest.find('\0');
    const std::string_view record = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const std::size_t tab = record.find('\t');
    if (tab == std::string_view::npos || wanted.erase(record.substr(tab + 1)) == 0) continue;
    found.entries += record;
    found.entries += '\0';
  }
  for (const std::string_view path : paths)
    if (wanted.contains(path)) found.missing.push_back(path);
  return found;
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
  if (run.untrusted_read != nullptr)
    git_trust::guard_read(command.environment, *run.untrusted_read);
  if (!run.allowed_protocols.empty())
    command.environment.set("GIT_ALLOW_PROTOCOL",
                            allowed_protocols(command.environment, run.allowed_protocols));
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  command.own_session = run.own_session;
  process::RunOptions options;
  options.time_limit = std::chrono::duration_cast<std::chrono::milliseconds>(run.time_limit);
  // Git gives back the locks it holds (the index's) when asked to end; killed at once, it
  // would leave them and block every later write to the repository.
  options.term_grace = kEndGrace;
  options.output_limit = kOutputLimit;
  options.input = run.input;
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

std::expected<RepositoryAccess, std::string> repository_access(const fs::path& root,
                                                               const JobSettings& settings) {
  RepositoryAccess access;
  access.trusted = git_trust::is_trusted(
      root, settings.trust_file ? settings.trust_file : git_trust::default_trust_file());
  if (access.trusted) return access;
  auto listed = listed_settings(root, GitRun{settings.limits.local, false});
  if (!listed) return std::unexpected(std::move(listed.error()));
  access.programs =
      git_trust::repository_programs(*listed, root, config::home_dir(),
                                     submodule_paths(root, GitRun{settings.limits.local, false}));
  return access;
}

std::expected<GitStatus, std::string> read_status(const fs::path& root,
                                                  const RepositoryAccess& access,
                                                  std::chrono::seconds time_limit) {
  std::vector<std::string> arguments = {"status", "--porcelain=v1", "-z", "--branch",
                                        "--untracked-files=all"};
  // Whether a submodule's files changed is its own status, under its own settings.
  if (!access.trusted) arguments.emplace_back("--ignore-submodules=dirty");
  auto output = run_git(root, arguments, read_run(access, time_limit));
  if (!output) return std::unexpected(std::move(output.error()));
  return parse_status(*output);
}

std::expected<GitStatus, std::string> read_status(const fs::path& root,
                                                  std::chrono::seconds time_limit) {
  auto access = repository_access(root, JobSettings{GitTimeLimits{time_limit}, {}, {}});
  if (!access) return std::unexpected(std::move(access.error()));
  return read_status(root, *access, time_limit);
}

namespace {

// What each job runs; every command in the repository's root, one after another.
struct JobRunner {
  const fs::path& root;
  const std::vector<std::string>& marked;
  const RepositoryAccess& access;
  const JobSettings& settings;

  [[nodiscard]] GitRun local() const { return {settings.limits.local, false}; }
  // Pull and Push may start ssh, which must find no terminal to ask on.
  [[nodiscard]] GitRun remote() const { return {settings.limits.remote, true}; }
  // Untrusted, a fetch or push reaches only the transports given, and never goes on in the
  // submodules, whose repositories have settings of their own.
  [[nodiscard]] GitRun guarded_remote(std::string_view protocols) const {
    GitRun run = remote();
    run.allowed_protocols = protocols;
    return run;
  }

  // Runs the write unless it would start what an untrusted repository names.
  JobEnd write(const git_trust::WriteUse& use, const std::vector<std::string>& arguments,
               const GitRun& run) const {
    if (auto refusal = refused(access, use)) return std::move(*refusal);
    return end_of(run_git(root, arguments, run));
  }
  // The same, with git reading `input` on its standard input.
  JobEnd write(const git_trust::WriteUse& use, const std::vector<std::string>& arguments,
               std::string input) const {
    GitRun run = local();
    run.input = std::move(input);
    return write(use, arguments, run);
  }

  [[nodiscard]] std::vector<std::string_view> marked_paths() const {
    std::vector<std::string_view> paths;
    paths.reserve(marked.size());
    for (const std::string& path : marked) paths.push_back(index_path(path));
    return paths;
  }

  // The status read after every job is all a Refresh needs.
  JobEnd operator()(const git_job::Refresh&) const { return {}; }
  // The paths go on standard input, not the command line, which has room for only so many;
  // and as paths, not pathspecs, which git would match each against every file. A file gone
  // from the disk leaves the index, as "add" records its deletion.
  JobEnd operator()(const git_job::Stage&) const {
    return write(kStaging, {"update-index", "--add", "--remove", "-z", "--stdin"},
                 path_list(marked_paths()));
  }
  // Each path gets the last commit's entry back, or leaves the index when the commit has none
  // (or there is no commit yet), as a restore of the index from the last commit does. A staged
  // content that is neither the file's nor a commit's is given up like any other.
  JobEnd operator()(const git_job::Unstage&) const {
    auto status = read_status(root, access, settings.limits.local);
    if (!status) return {status.error()};
    const std::vector<std::string_view> paths = marked_paths();
    CommittedEntries committed{{}, paths};
    if (!status->unborn) {
      auto tree = run_git(root, {"ls-tree", "-r", "-z", "--full-tree", "HEAD"},
                          read_run(access, settings.limits.local));
      if (!tree) return {tree.error()};
      committed = committed_entries(*tree, paths);
    }
    if (!committed.entries.empty()) {
      JobEnd restored =
          write(kRestoring, {"update-index", "-z", "--index-info"}, std::move(committed.entries));
      if (restored.error) return restored;
    }
    if (committed.missing.empty()) return {};
    return write(kRestoring, {"update-index", "--force-remove", "-z", "--stdin"},
                 path_list(committed.missing));
  }
  JobEnd operator()(const git_job::Discard& job) const {
    return discard(root, job.path.string(), access, settings);
  }
  JobEnd operator()(const git_job::Commit& job) const {
    if (zqm::unicode::trim(job.message).empty()) return {"a commit needs a message"};
    return write(kCommitting, {"commit", "-m", job.message}, local());
  }
  JobEnd operator()(const git_job::Pull&) const {
    if (access.trusted) return end_of(run_git(root, {"pull", "--ff-only"}, remote()));
    return write(kPulling, {"pull", "--ff-only", "--no-recurse-submodules"},
                 guarded_remote(kPullProtocols));
  }
  JobEnd operator()(const git_job::Push&) const {
    if (access.trusted) return end_of(run_git(root, {"push"}, remote()));
    std::vector<std::string> named = access.refused(kPushing);
    auto destinations = push_destinations(root, local());
    if (!destinations) return {destinations.error()};
    for (const std::string& url : destinations->local)
      named.push_back(git_trust::local_destination_named(url));
    if (!named.empty()) return JobEnd{git_trust::refusal_text(named), std::move(named)};
    // A destination on this computer that the reading above missed (a remote given by its
    // URL, rewritten by insteadOf or pushInsteadOf) is refused by git itself before anything
    // runs there; the refusal names the rewrite that led there.
    auto pushed =
        run_git(root, {"push", "--no-recurse-submodules"}, guarded_remote(kPushProtocols));
    if (pushed || pushed.error() != kFileRefused) return end_of(pushed);
    for (const auto& rewritten :
         git_trust::push_rewrites(destinations->listing, destinations->remote))
      if (git_trust::local_url(rewritten.url))
        named.push_back(git_trust::rewritten_destination_named(rewritten));
    if (named.empty()) return end_of(pushed);
    return JobEnd{git_trust::refusal_text(named), std::move(named)};
  }
};

}  // namespace

JobEnd run_job(const fs::path& root, const GitJob& job, const std::vector<std::string>& marked,
               const RepositoryAccess& access, const JobSettings& settings) {
  return std::visit(JobRunner{root, marked, access, settings}, job);
}

JobEnd run_job(const fs::path& root, const GitJob& job, const std::vector<std::string>& marked,
               const JobSettings& settings) {
  auto access = repository_access(root, settings);
  if (!access) return {std::move(access.error())};
  return run_job(root, job, marked, *access, settings);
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
