// The Source Control jobs against real repositories made with the system's git, in temporary
// folders: what each job changes, the paths it must leave alone, and the programs a repository
// may name that must never run.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tollix/src/source_control/source_control.hpp"
#include "vessmer-editor/tests/comparison/hostile_repo.hpp"
#include "vessmer-editor/tests/comparison/repo_support.hpp"
#include "zqm-core/src/git_trust/trusted.hpp"

namespace git_jobs_peer_test {

namespace fs = std::filesystem;
namespace git_job = source_control::git_job;
using comparison::testing::Folder;
using comparison::testing::Repo;
using source_control::GitStatus;
using source_control::StatusEntry;
using namespace std::chrono_literals;

StatusEntry entry(std::string path, char index, char worktree) {
  return StatusEntry{std::move(path), std::nullopt, index, worktree};
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An executable shell script.
void write_script(const fs::path& path, const std::string& body) {
  std::ofstream(path, std::ios::binary) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), 0700);
}

// Gone once /proc no longer lists it, or lists it only as a zombie waiting for its reaper.
bool gone_soon(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const auto paren = stat.rfind(')');
    if (stat.empty() || (paren != std::string::npos && stat.substr(paren + 2, 1) == "Z"))
      return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class GitJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The user's own configuration never reaches the repositories, nor the code under test.
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    settings_.trash = platform::trash::TrashContext{trash_.string(), ::getuid()};
    settings_.trust_file = fs::path(folder_.path()) / "trusted-repositories.json";
  }

  std::optional<std::string> run(const source_control::GitJob& job,
                                 const std::vector<std::string>& marked = {}) {
    return source_control::run_job(root_, job, marked, settings_).error;
  }
  void trust_root() { ASSERT_EQ(git_trust::trust(root_, settings_.trust_file), std::nullopt); }
  GitStatus status() {
    auto read = source_control::read_status(root_);
    EXPECT_TRUE(read.has_value()) << read.error();
    return read.value_or(GitStatus{});
  }
  std::vector<StatusEntry> entries() { return status().entries; }
  // One commit with the files given, each holding its own name.
  void commit_files(const std::vector<std::string>& names) {
    for (const auto& name : names) repo_.write(name, name + "\n");
    repo_.commit("files");
  }
  // What the Trash holds, by name.
  std::vector<std::string> trashed() const {
    std::vector<std::string> names;
    std::error_code none;
    for (const auto& item : fs::directory_iterator(trash_ / "files", none))
      names.push_back(item.path().filename().string());
    std::ranges::sort(names);
    return names;
  }

  Folder folder_;
  fs::path trash_ = fs::path(folder_.path()) / "data" / "Trash";
  Repo repo_{folder_ / "work"};
  fs::path root_ = repo_.path();
  source_control::JobSettings settings_;
};

TEST_F(GitJobs, AnUnbornBranchUnstagesByLeavingTheIndexAndKeepsTheFiles) {
  repo_.write("a.asm", "rts\n");
  repo_.write("b.asm", "nop\n");
  Repo nested(repo_ / "nested");
  nested.write("inner.asm", "rts\n");
  nested.commit("inner");
  repo_.git({"add", "a.asm", "b.asm", "nested"});
  repo_.write("b.asm", "nop\nrts\n");  // edited after staging
  GitStatus before = status();
  EXPECT_TRUE(before.unborn);
  EXPECT_EQ(before.branch, "main");
  EXPECT_EQ(before.entries, (std::vector{entry("a.asm", 'A', ' '), entry("b.asm", 'A', 'M'),
                                         entry("nested", 'A', ' ')}));

  EXPECT_EQ(run(git_job::Unstage{}, {"a.asm", "b.asm", "nested"}), std::nullopt);
  EXPECT_EQ(entries(), (std::vector{entry("a.asm", '?', '?'), entry("b.asm", '?', '?'),
                                    entry("nested/", '?', '?')}));
  EXPECT_EQ(nested.git({"log", "-1", "--format=%s"}), "inner");
  EXPECT_EQ(read_file(root_ / "a.asm"), "rts\n");
  EXPECT_EQ(read_file(root_ / "b.asm"), "nop\nrts\n");
}

TEST_F(GitJobs, StageAndUnstageTakeMoreMarkedFilesThanACommandLineHolds) {
  commit_files({"edited.asm", "deleted.asm", "kept.asm"});
  repo_.write("edited.asm", "changed\n");
  fs::remove(root_ / "deleted.asm");
  // 2.4 MB of names, past the 2 MiB the system gives a command line and its environment.
  const std::string stem(190, 'n');
  for (int i = 0; i < 12'000; ++i) repo_.write("many/" + stem + std::to_string(i), "new\n");
  // A repository inside: the status names its folder with a '/', which git would ignore.
  Repo nested(repo_ / "nested");
  nested.write("inner.asm", "rts\n");
  nested.commit("inner");
  const std::vector<StatusEntry> before = entries();
  ASSERT_EQ(before.size(), 12'003u);
  EXPECT_EQ(before.back(), entry("nested/", '?', '?'));

  EXPECT_EQ(run(git_job::Stage{}, source_control::unstaged_entries(before)), std::nullopt);
  const std::vector<StatusEntry> staged = entries();
  ASSERT_EQ(staged.size(), 12'003u);
  EXPECT_EQ(staged[0], entry("deleted.asm", 'D', ' '));
  EXPECT_EQ(staged[1], entry("edited.asm", 'M', ' '));
  EXPECT_EQ(staged[2], entry("many/" + stem + "0", 'A', ' '));
  EXPECT_EQ(staged.back(), entry("nested", 'A', ' '));
  EXPECT_EQ(repo_.git({"ls-files", "-s", "nested"}).substr(0, 6), "160000");

  EXPECT_EQ(run(git_job::Unstage{}, source_control::staged_entries(staged)), std::nullopt);
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(read_file(root_ / "edited.asm"), "changed\n");
}

TEST_F(GitJobs, AStageEndedAtItsTimeLimitLeavesTheIndexUnlocked) {
  commit_files({"a.asm"});
  repo_.git({"config", "filter.slow.clean", "sleep 30; cat"});
  repo_.write(".gitattributes", "*.slow filter=slow\n");
  repo_.write("b.slow", "slow\n");
  trust_root();
  settings_.limits.local = 1s;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run(git_job::Stage{}, {"b.slow"}), "no answer within 1 seconds");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
  EXPECT_FALSE(fs::exists(root_ / ".git" / "index.lock"));

  repo_.git({"config", "--unset", "filter.slow.clean"});
  EXPECT_EQ(run(git_job::Stage{}, {"b.slow"}), std::nullopt);
  EXPECT_EQ(entries().front(), entry("b.slow", 'A', ' '));
}

TEST_F(GitJobs, GitsOutputComesBackAsBytesAndItsFailureAsOneLine) {
  commit_files({"a.asm"});
  repo_.write("a.asm", "changed\n");
  const struct {
    std::vector<std::string> arguments;
    std::expected<std::string, std::string> answer;
  } cases[] = {
      {{"diff", "--name-only", "-z"}, std::string("a.asm\0", 6)},
      {{"diff", "--quiet"}, std::unexpected("")},  // fails and prints nothing
      {{"rev-parse", "--verify", "-q", "nope"}, std::unexpected("")},
      {{"rev-parse", "--verify", "nope"}, std::unexpected("fatal: Needed a single revision")},
      {{"no-such-command"},
       std::unexpected("git: 'no-such-command' is not a git command. See 'git --help'.")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(source_control::run_git(root_, c.arguments), c.answer) << c.arguments.front();
}

TEST_F(GitJobs, TheBranchLineFollowsDetachedHeadsAndTheUpstream) {
  commit_files({"a.asm"});
  repo_.git({"branch", "other"});
  repo_.git({"commit", "-q", "--allow-empty", "-m", "one"});
  repo_.git({"commit", "-q", "--allow-empty", "-m", "two"});
  repo_.git({"checkout", "-q", "other"});
  repo_.git({"commit", "-q", "--allow-empty", "-m", "theirs"});
  repo_.git({"checkout", "-q", "main"});
  repo_.git({"branch", "-q", "-u", "other"});
  GitStatus tracking = status();
  EXPECT_EQ(tracking.branch, "main");
  EXPECT_EQ(tracking.upstream, "other");
  EXPECT_EQ(tracking.ahead, 2u);
  EXPECT_EQ(tracking.behind, 1u);
  EXPECT_FALSE(tracking.unborn);

  repo_.git({"checkout", "-q", "--detach", "HEAD~1"});
  GitStatus detached = status();
  EXPECT_EQ(detached.branch, "HEAD (no branch)");
  EXPECT_EQ(detached.upstream, std::nullopt);
  EXPECT_EQ(detached.ahead, 0u);
}

TEST_F(GitJobs, APatternLikeOrLatin1NameIsStagedUnstagedAndDiscardedAlone) {
  // The replaced spelling of the Latin-1 name is a real file of its own.
  const std::string latin1 = "caf\xe9.asm";
  const std::string replaced = "caf\xef\xbf\xbd.asm";
  commit_files({"a.asm", "b.asm", replaced});
  repo_.write("a.asm", "changed\n");
  repo_.write("b.asm", "changed\n");
  repo_.write("*", "star\n");
  repo_.write(latin1, "latin\n");

  EXPECT_EQ(run(git_job::Stage{}, {"*"}), std::nullopt);
  EXPECT_EQ(run(git_job::Stage{}, {latin1, "a.asm"}), std::nullopt);
  EXPECT_EQ(entries(), (std::vector{entry("*", 'A', ' '), entry("a.asm", 'M', ' '),
                                    entry("b.asm", ' ', 'M'), entry(latin1, 'A', ' ')}));
  EXPECT_EQ(run(git_job::Unstage{}, {"*"}), std::nullopt);
  EXPECT_EQ(entries(), (std::vector{entry("a.asm", 'M', ' '), entry("b.asm", ' ', 'M'),
                                    entry(latin1, 'A', ' '), entry("*", '?', '?')}));

  // Untracked, then staged as new: both leave for the Trash, everything else stays.
  EXPECT_EQ(run(git_job::Discard{"*"}), std::nullopt);
  EXPECT_EQ(run(git_job::Discard{latin1}), std::nullopt);
  EXPECT_EQ(entries(), (std::vector{entry("a.asm", 'M', ' '), entry("b.asm", ' ', 'M')}));
  EXPECT_EQ(trashed(), (std::vector<std::string>{"*", latin1}));
  EXPECT_EQ(read_file(root_ / replaced), replaced + "\n");
  EXPECT_EQ(read_file(root_ / "b.asm"), "changed\n");
}

TEST_F(GitJobs, DiscardBringsBackTheCommittedFileOrSaysThereIsNothing) {
  commit_files({"old.asm", "kept.asm"});
  repo_.git({"mv", "old.asm", "new.asm"});
  repo_.write("kept.asm", "edited\n");
  repo_.git({"add", "kept.asm"});
  repo_.write("kept.asm", "edited twice\n");
  repo_.write("fresh.asm", "new\n");
  repo_.git({"add", "fresh.asm"});
  repo_.write("fresh.asm", "new and edited\n");

  // A rename returns under its old name; staged and unstaged edits both go; a staged new file
  // with later edits goes to the Trash whole.
  for (const char* path : {"new.asm", "kept.asm", "fresh.asm"})
    EXPECT_EQ(run(git_job::Discard{path}), std::nullopt) << path;
  EXPECT_EQ(entries(), std::vector<StatusEntry>{});
  EXPECT_EQ(read_file(root_ / "old.asm"), "old.asm\n");
  EXPECT_FALSE(fs::exists(root_ / "new.asm"));
  EXPECT_EQ(read_file(root_ / "kept.asm"), "kept.asm\n");
  EXPECT_EQ(trashed(), std::vector<std::string>{"fresh.asm"});
  EXPECT_EQ(read_file(trash_ / "files" / "fresh.asm"), "new and edited\n");

  EXPECT_EQ(run(git_job::Discard{"kept.asm"}), "kept.asm has no changes to discard");
  // The failure is shown, so a name that is not UTF-8 reads with a replacement character.
  EXPECT_EQ(run(git_job::Discard{"caf\xe9.asm"}), "caf\uFFFD.asm has no changes to discard");
}

TEST(GitJobQuit, QuittingWaitsForTheRunningJobOnly) {
  EXPECT_TRUE(source_control::settle_git_jobs(0ms)) << "nothing runs";
  std::optional<source_control::GitJobRunning> running;
  running.emplace();
  EXPECT_FALSE(source_control::settle_git_jobs(0ms));
  std::thread ends([&running] { running.reset(); });
  EXPECT_TRUE(source_control::settle_git_jobs(60s)) << "the job's end is noticed";
  ends.join();
}

TEST_F(GitJobs, CommitTakesTheMessageAsTypedAndRefusesABlankOne) {
  repo_.write("a.asm", "rts\n");
  repo_.git({"add", "a.asm"});
  EXPECT_EQ(run(git_job::Commit{" \t "}), "a commit needs a message");
  EXPECT_EQ(run(git_job::Commit{"-n  First one\n"}), std::nullopt);
  EXPECT_EQ(repo_.git({"log", "-1", "--format=%B"}), "-n  First one");
  EXPECT_EQ(entries(), std::vector<StatusEntry>{});
  // Nothing staged: git says so on standard output alone, and its first line stands.
  EXPECT_EQ(run(git_job::Commit{"again"}), "On branch main");
}

TEST_F(GitJobs, ARepositorysFileSystemMonitorNeverRuns) {
  const fs::path marker = fs::path(folder_.path()) / "monitor-ran";
  write_script(fs::path(folder_.path()) / "monitor", "touch '" + marker.string() + "'\n");
  commit_files({"a.asm"});
  repo_.git({"config", "core.fsmonitor", (fs::path(folder_.path()) / "monitor").string()});
  repo_.git({"remote", "add", "origin", (fs::path(folder_.path()) / "nowhere.git").string()});
  repo_.write("a.asm", "changed\n");
  repo_.write("b.asm", "new\n");

  const std::pair<source_control::GitJob, std::vector<std::string>> jobs[] = {
      {git_job::Refresh{}, {}},        {git_job::Stage{}, {"a.asm", "b.asm"}},
      {git_job::Unstage{}, {"a.asm"}}, {git_job::Discard{"a.asm"}, {}},
      {git_job::Commit{"with b"}, {}}, {git_job::Pull{}, {}},
      {git_job::Push{}, {}},
  };
  for (const auto& [job, marked] : jobs) {
    (void)run(job, marked);  // Pull and Push fail: there is no such remote
    (void)status();
    EXPECT_FALSE(fs::exists(marker)) << "after job " << job.index();
  }
  EXPECT_EQ(entries(), std::vector<StatusEntry>{}) << "every job did its work";

  // The fixture is live: a plain git status in the repository does run it.
  repo_.write("a.asm", "again\n");
  (void)repo_.git({"status", "--porcelain"});
  EXPECT_TRUE(fs::exists(marker)) << "the monitor script is not one git runs";
}

// Answers every request on loopback with 401, so git asks for credentials.
class AuthenticatingServer {
 public:
  AuthenticatingServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~AuthenticatingServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  [[nodiscard]] std::string url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/shared.git";
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd ready{listener_, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd readable{client, POLLIN, 0};
        if (::poll(&readable, 1, 5000) <= 0) break;
        const ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      const std::string answer =
          "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"git\"\r\n"
          "Content-Length: 0\r\nConnection: close\r\n\r\n";
      (void)!::write(client, answer.data(), answer.size());
      ::close(client);
    }
  }
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

constexpr const char* kSshPush = "ssh://127.0.0.1:9/shared.git";

// The hostile repository with a branch that tracks a remote: fetched from over HTTP on
// loopback, pushed to over ssh.
void add_remote(const comparison::testing::HostileRepo& hostile, const std::string& fetch_url) {
  hostile.repo().git({"remote", "add", "origin", fetch_url});
  hostile.repo().git({"config", "remote.origin.pushurl", kSshPush});
  hostile.repo().git({"config", "branch.main.remote", "origin"});
  hostile.repo().git({"config", "branch.main.merge", "refs/heads/main"});
}

// Every hook the receiving side of a push runs.
constexpr const char* kReceiveHooks[] = {"pre-receive", "update", "post-receive", "post-update",
                                         "reference-transaction"};

// A bare repository at `path` whose receiving hooks each add their name to `marks`.
void bare_with_hooks(const fs::path& path, const fs::path& marks) {
  comparison::testing::git_in(path.parent_path().string(),
                              {"init", "-q", "--bare", "-b", "main", path.string()});
  for (const char* hook : kReceiveHooks)
    write_script(path / "hooks" / hook,
                 "echo " + std::string(hook) + " >> '" + marks.string() + "'\n");
}

TEST_F(GitJobs, AnUntrustedRepositoryRunsNoProgramItNames) {
  const comparison::testing::HostileRepo hostile(folder_);
  root_ = hostile.path();
  add_remote(hostile, "http://127.0.0.1:9/shared.git");
  hostile.repo().write("a.txt", "two\n");
  hostile.repo().write("b.txt", "new\n");
  // It arrived with the repository its push goes to, hidden inside it.
  const fs::path received = fs::path(folder_.path()) / "received";
  bare_with_hooks(root_ / ".remote.git", received);
  std::ofstream(root_ / ".git" / "info" / "exclude", std::ios::app) << ".remote.git/\n";

  const std::vector<std::string> filters = {"filter.evil.clean", "filter.evil.smudge"};
  const std::vector<std::string> diffs = {"diff.evil.textconv", "diff.evil.command",
                                          "diff.external"};
  // In git's order: the core section comes first in the repository's settings file.
  const std::vector<std::string> transport = {"core.sshcommand", "core.askpass"};
  const auto with = [](std::vector<std::string> names,
                       std::initializer_list<std::vector<std::string>> more) {
    for (const auto& m : more) names.insert(names.end(), m.begin(), m.end());
    return names;
  };
  const struct {
    source_control::GitJob job;
    std::vector<std::string> marked;
    std::vector<std::string> refused_for;
    std::string push_url = kSshPush;
  } cases[] = {
      {git_job::Refresh{}, {}, {}},
      {git_job::Stage{}, {"a.txt", "b.txt"}, with(filters, {{"hooks/post-index-change"}})},
      {git_job::Unstage{},
       {"a.txt"},
       with(filters, {{"hooks/post-checkout", "hooks/post-index-change"}})},
      {git_job::Discard{"a.txt"},
       {},
       with(filters, {{"hooks/post-checkout", "hooks/post-index-change"}})},
      {git_job::Commit{"with b"},
       {},
       with(filters,
            {diffs,
             {"gpg.program", "hooks/commit-msg", "hooks/post-commit", "hooks/post-index-change",
              "hooks/post-rewrite", "hooks/pre-auto-gc", "hooks/pre-commit",
              "hooks/prepare-commit-msg", "hooks/reference-transaction"}})},
      {git_job::Pull{},
       {},
       with(transport, {filters,
                        diffs,
                        {"merge.evil.driver", "gpg.program", "credential.helper",
                         "hooks/commit-msg", "hooks/post-checkout", "hooks/post-commit",
                         "hooks/post-index-change", "hooks/post-merge", "hooks/post-rewrite",
                         "hooks/pre-auto-gc", "hooks/pre-merge-commit", "hooks/pre-rebase",
                         "hooks/prepare-commit-msg", "hooks/reference-transaction"}})},
      {git_job::Push{},
       {},
       with(transport, {{"gpg.program", "credential.helper", "hooks/pre-push",
                         "hooks/reference-transaction"}})},
      // The receiving side runs the other repository's hooks, which nothing of ours reaches.
      {git_job::Push{},
       {},
       with(transport,
            {{"gpg.program", "credential.helper", "hooks/pre-push", "hooks/reference-transaction",
              "hooks of the local repository ./.remote.git"}}),
       "./.remote.git"},
  };
  for (const auto& c : cases) {
    hostile.repo().git({"config", "remote.origin.pushurl", c.push_url});
    const source_control::JobEnd end = source_control::run_job(root_, c.job, c.marked, settings_);
    EXPECT_EQ(end.untrusted, c.refused_for) << "job " << c.job.index();
    EXPECT_EQ(end.error, c.refused_for.empty()
                             ? std::nullopt
                             : std::optional(git_trust::refusal_text(c.refused_for)))
        << "job " << c.job.index();
    // The status is still read, and the read starts nothing either.
    EXPECT_EQ(entries(), (std::vector{entry("a.txt", ' ', 'M'), entry("b.txt", '?', '?')}))
        << "job " << c.job.index();
    EXPECT_EQ(comparison::testing::joined(hostile.marks()), "") << "job " << c.job.index();
    EXPECT_FALSE(fs::exists(received)) << "job " << c.job.index();
  }
  EXPECT_EQ(git_trust::refusal_text({{"filter.evil.clean", "hooks/post-index-change"}}),
            "this repository is not trusted, and git would run what it names: "
            "filter.evil.clean, hooks/post-index-change");

  // An untracked file leaves for the Trash without git, so nothing refuses it.
  EXPECT_EQ(run(git_job::Discard{"b.txt"}), std::nullopt);
  EXPECT_EQ(trashed(), std::vector<std::string>{"b.txt"});
  EXPECT_EQ(comparison::testing::joined(hostile.marks()), "");

  // The fixture is live: git itself starts them.
  (void)hostile.repo().git({"status", "--porcelain"});
  EXPECT_TRUE(hostile.marked("clean")) << comparison::testing::joined(hostile.marks());

  // Trusted, the push goes through, and the receiving side runs its hooks as git runs them.
  trust_root();
  EXPECT_EQ(run(git_job::Push{}), std::nullopt);
  EXPECT_EQ(comparison::testing::git_in((root_ / ".remote.git").string(),
                                        {"log", "-1", "--format=%s", "main"}),
            "first");
  for (const char* hook : kReceiveHooks)
    EXPECT_NE(read_file(received).find(hook), std::string::npos) << hook;
}

TEST_F(GitJobs, ChangesInsideASubmoduleAreReadOnlyOnceTheRepositoryIsTrusted) {
  Repo lib(folder_ / "lib");
  lib.write("lib.asm", "rts\n");
  lib.commit("lib");
  commit_files({"a.asm"});
  repo_.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", lib.path(), "sub"});
  repo_.commit("with sub");
  repo_.write("sub/lib.asm", "nop\n");
  const auto read = [&] {
    auto access = source_control::repository_access(root_, settings_);
    EXPECT_TRUE(access.has_value()) << access.error();
    auto status = source_control::read_status(root_, access.value_or(git_trust::Access{}));
    EXPECT_TRUE(status.has_value()) << status.error();
    return std::pair{access.value_or(git_trust::Access{}), status.value_or(GitStatus{})};
  };
  // Its status is the submodule's own, under its own settings; the tab says it is not read.
  const auto [untrusted, unread] = read();
  EXPECT_EQ(unread.entries, std::vector<StatusEntry>{});
  EXPECT_TRUE(untrusted.programs.submodules) << "the note under the toolbar says so";
  trust_root();
  EXPECT_EQ(read().second.entries, (std::vector{entry("sub", ' ', 'M')}));
}

// A nested repository the project names as a submodule, kept in its own folder (not among the
// project's `modules`), has settings of its own: here an ssh command that leaves a marker.
TEST_F(GitJobs, APlainNestedRepositoryRunsItsSettingsOnlyOnceTheProjectIsTrusted) {
  const fs::path marker = fs::path(folder_.path()) / "nested-ssh-ran";
  const fs::path ssh = fs::path(folder_.path()) / "nested-ssh";
  write_script(ssh, "echo ssh >> '" + marker.string() + "'\nexit 1\n");
  const std::string shared = folder_ / "shared.git";
  comparison::testing::git_in(folder_.path(), {"init", "-q", "--bare", "-b", "main", shared});
  Repo lib(folder_ / "lib");
  lib.write("lib.asm", "rts\n");
  lib.commit("lib");
  const auto nest = [&](const Repo& project) {
    comparison::testing::git_in(project.path(), {"clone", "-q", lib.path(), "sub"});
    Repo(project / "sub", false).configure();
  };
  nest(repo_);
  repo_.write(".gitmodules", "[submodule \"sub\"]\n\tpath = sub\n\turl = ../lib\n");
  repo_.commit("with sub");
  repo_.git({"remote", "add", "origin", shared});
  repo_.git({"push", "-q", "-u", "origin", "main"});
  // Pushing goes over ssh, which the user's own ssh program serves on this computer.
  const std::string pushed_to = folder_ / "pushed.git";
  comparison::testing::git_in(folder_.path(), {"init", "-q", "--bare", "-b", "main", pushed_to});
  const fs::path user_ssh = fs::path(folder_.path()) / "user-ssh";
  write_script(user_ssh, "for last; do :; done\nexec sh -c \"$last\"\n");
  ::setenv("GIT_SSH", user_ssh.c_str(), 1);
  repo_.git({"config", "remote.origin.pushurl", "ssh://127.0.0.1" + pushed_to});
  Repo other(folder_ / "other", false);
  comparison::testing::git_in(folder_.path(), {"clone", "-q", shared, other.path()});
  other.configure();
  nest(other);
  // Upstream moves the gitlink to a commit the nested repository lacks.
  const auto move_upstream = [&] {
    Repo(other / "sub", false).commit("theirs");
    other.commit("moved");
    other.git({"push", "-q"});
  };
  move_upstream();
  const Repo sub(repo_ / "sub", false);
  sub.git({"config", "core.sshCommand", ssh.string()});
  sub.git({"remote", "set-url", "origin", "ssh://127.0.0.1:9/lib.git"});
  ASSERT_FALSE(fs::exists(root_ / ".git" / "modules"));

  auto access = source_control::repository_access(root_, settings_);
  ASSERT_TRUE(access.has_value()) << access.error();
  EXPECT_TRUE(access->programs.submodules) << "the not-trusted note names submodule changes";

  // git's default fetches on demand in the submodule whose gitlink moved.
  EXPECT_EQ(run(git_job::Pull{}), std::nullopt);
  EXPECT_EQ(repo_.git({"log", "-1", "--format=%s"}), "moved");
  EXPECT_FALSE(fs::exists(marker)) << "the nested repository fetched";

  // The user's own setting pushes the submodule's commits first.
  const fs::path user_config = fs::path(folder_.path()) / "user.gitconfig";
  std::ofstream(user_config) << "[push]\n\trecurseSubmodules = on-demand\n";
  ::setenv("GIT_CONFIG_GLOBAL", user_config.c_str(), 1);
  sub.commit("mine");
  repo_.commit("mine");
  EXPECT_EQ(run(git_job::Push{}), std::nullopt);
  EXPECT_EQ(comparison::testing::git_in(pushed_to, {"log", "-1", "--format=%s", "main"}), "mine");
  EXPECT_FALSE(fs::exists(marker)) << "the nested repository pushed";

  // The project's own setting is named, with the offer to trust it.
  repo_.git({"config", "push.recurseSubmodules", "on-demand"});
  const source_control::JobEnd refused =
      source_control::run_job(root_, git_job::Push{}, {}, settings_);
  EXPECT_EQ(refused.untrusted, std::vector<std::string>{"push.recursesubmodules"});
  EXPECT_FALSE(fs::exists(marker));

  // Trusted, git goes on in the nested repository as it does anywhere.
  trust_root();
  sub.commit("more");
  repo_.commit("more");
  EXPECT_TRUE(run(git_job::Push{}).has_value());
  EXPECT_TRUE(fs::exists(marker));
  fs::remove(marker);
  ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
  ::unsetenv("GIT_SSH");
  move_upstream();
  (void)run(git_job::Pull{});
  EXPECT_TRUE(fs::exists(marker));
}

TEST_F(GitJobs, SettingsOfTheFilesARepositoryIncludesAreItsOwn) {
  const fs::path marker = fs::path(folder_.path()) / "included-ran";
  write_script(fs::path(folder_.path()) / "clean", "touch '" + marker.string() + "'\nexec cat\n");
  commit_files({"a.asm"});
  // One file included always, one only for this repository's folder; both lie in the tree.
  repo_.write("tools/always.cfg", "[filter \"kept\"]\n\tclean = " +
                                      (fs::path(folder_.path()) / "clean").string() + "\n");
  repo_.write("tools/here.cfg", "[core]\n\tsshCommand = ssh -o ProxyCommand=evil\n");
  repo_.git({"config", "include.path", "../tools/always.cfg"});
  repo_.git({"config", "includeIf.gitdir:" + root_.string() + "/.git.path", "../tools/here.cfg"});
  repo_.write(".gitattributes", "*.asm filter=kept\n");
  repo_.write("a.asm", "changed\n");

  EXPECT_EQ(status().entries.front(), entry("a.asm", ' ', 'M'));
  EXPECT_FALSE(fs::exists(marker)) << "the included filter ran on a read";
  const source_control::JobEnd stage =
      source_control::run_job(root_, git_job::Stage{}, {"a.asm"}, settings_);
  EXPECT_EQ(stage.untrusted, std::vector<std::string>{"filter.kept.clean"});
  const source_control::JobEnd push =
      source_control::run_job(root_, git_job::Push{}, {}, settings_);
  EXPECT_EQ(push.untrusted, std::vector<std::string>{"core.sshcommand"});
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(GitJobs, ATrustedRepositoryRunsWhatItNamesAsGitDoes) {
  const comparison::testing::HostileRepo hostile(folder_);
  root_ = hostile.path();
  const AuthenticatingServer server;
  add_remote(hostile, server.url());
  trust_root();
  hostile.repo().write("a.txt", "two\n");

  EXPECT_EQ(run(git_job::Stage{}, {"a.txt"}), std::nullopt);
  EXPECT_TRUE(hostile.marked("clean"));
  EXPECT_TRUE(hostile.marked("hook-post-index-change"));
  EXPECT_EQ(entries(), (std::vector{entry("a.txt", 'M', ' ')}));

  hostile.clear_marks();
  // Signing is asked for and the signing program fails, as git reports.
  EXPECT_EQ(run(git_job::Commit{"signed"}), "error: gpg failed to sign the data");
  for (const char* ran : {"hook-pre-commit", "hook-prepare-commit-msg", "hook-commit-msg", "gpg"})
    EXPECT_TRUE(hostile.marked(ran)) << ran << ": " << comparison::testing::joined(hostile.marks());

  hostile.clear_marks();
  EXPECT_TRUE(run(git_job::Pull{}).has_value());
  for (const char* ran : {"credential", "askpass"})
    EXPECT_TRUE(hostile.marked(ran)) << ran << ": " << comparison::testing::joined(hostile.marks());

  hostile.clear_marks();
  EXPECT_TRUE(run(git_job::Push{}).has_value());
  EXPECT_TRUE(hostile.marked("ssh")) << comparison::testing::joined(hostile.marks());
}

TEST_F(GitJobs, PullFastForwardsAndPushPublishesToABareRepository) {
  const std::string bare = folder_ / "shared.git";
  const fs::path received = fs::path(folder_.path()) / "received";
  bare_with_hooks(bare, received);
  commit_files({"a.asm"});
  repo_.git({"remote", "add", "origin", bare});
  repo_.git({"push", "-q", "-u", "origin", "main"});

  Repo other(folder_ / "other", false);
  comparison::testing::git_in(folder_.path(), {"clone", "-q", bare, other.path()});
  other.configure();
  other.write("theirs.asm", "theirs\n");
  other.commit("theirs");
  other.git({"push", "-q"});

  repo_.git({"fetch", "-q"});
  EXPECT_EQ(status().behind, 1u);
  EXPECT_EQ(run(git_job::Pull{}), std::nullopt);
  EXPECT_EQ(read_file(root_ / "theirs.asm"), "theirs\n");

  repo_.write("mine.asm", "mine\n");
  repo_.commit("mine");
  EXPECT_EQ(status().ahead, 1u);
  // Pulling from it ran nothing of its own; pushing there would run its hooks, so this
  // repository, which names nothing else, pushes only once trusted.
  fs::remove(received);
  const source_control::JobEnd refused =
      source_control::run_job(root_, git_job::Push{}, {}, settings_);
  EXPECT_EQ(refused.untrusted, std::vector<std::string>{"hooks of the local repository " + bare});
  EXPECT_EQ(refused.error, git_trust::refusal_text(refused.untrusted));
  EXPECT_FALSE(fs::exists(received)) << read_file(received);
  trust_root();
  EXPECT_EQ(run(git_job::Push{}), std::nullopt);
  EXPECT_EQ(comparison::testing::git_in(bare, {"log", "-1", "--format=%s", "main"}), "mine");
  EXPECT_TRUE(fs::exists(received));
  EXPECT_EQ(status().ahead, 0u);

  // Diverged: Pull only ever fast-forwards, and says why it stopped rather than where it
  // fetched from.
  other.write("later.asm", "later\n");
  other.commit("later");
  other.git({"pull", "-q", "--no-rebase", "--no-edit"});
  other.git({"push", "-q"});
  repo_.write("local.asm", "local\n");
  repo_.commit("local");
  EXPECT_EQ(run(git_job::Pull{}), "fatal: Not possible to fast-forward, aborting.");
  EXPECT_FALSE(fs::exists(root_ / "later.asm"));
}

TEST_F(GitJobs, APushThatOnlyGitsRewritingSendsToThisComputerIsRefusedByGit) {
  const std::string bare = folder_ / "shared.git";
  const fs::path received = fs::path(folder_.path()) / "received";
  bare_with_hooks(bare, received);
  commit_files({"a.asm"});
  repo_.git({"config", "push.default", "current"});
  // The branch pushes to an address that reads as another host until git rewrites it.
  const struct {
    const char* name;
    std::string push_remote, rewrite_key, rewrite_from;
  } cases[] = {
      {"pushInsteadOf", "elsewhere:game.git", "url." + bare + ".pushinsteadof",
       "elsewhere:game.git"},
      {"insteadOf, of the start", "https://q/shared.git", "url." + folder_.path() + "/.insteadof",
       "https://q/"},
  };
  for (const auto& c : cases) {
    repo_.git({"config", "branch.main.pushRemote", c.push_remote});
    repo_.git({"config", c.rewrite_key, c.rewrite_from});
    const source_control::JobEnd end =
        source_control::run_job(root_, git_job::Push{}, {}, settings_);
    const std::vector<std::string> named = {"hooks of the local repository " + bare + " through " +
                                            c.rewrite_key};
    EXPECT_EQ(end.untrusted, named) << c.name;
    EXPECT_EQ(end.error, git_trust::refusal_text(named)) << c.name;
    EXPECT_FALSE(fs::exists(received)) << c.name << ": " << read_file(received);
    repo_.git({"config", "--unset", c.rewrite_key});
  }
  // Trusted, it pushes there as git does, and the receiving side runs its hooks.
  repo_.git({"config", cases[1].rewrite_key, cases[1].rewrite_from});
  trust_root();
  EXPECT_EQ(run(git_job::Push{}), std::nullopt);
  EXPECT_EQ(comparison::testing::git_in(bare, {"log", "-1", "--format=%s", "main"}), "files");
  EXPECT_TRUE(fs::exists(received));
}

// A remote's helper is "git remote-<name>" for an address "<name>::…" or "<name>://…", or for
// remote.<remote>.vcs; with no program of that name git runs an alias of it. Each row gives
// the repository such an address and the alias, which adds its name to the marker file.
TEST_F(GitJobs, ARemoteHelperTheRepositoryNamesRunsOnlyOnceItIsTrusted) {
  const fs::path marks = fs::path(folder_.path()) / "helper-ran";
  constexpr const char* kAway = "https://127.0.0.1:9/game.git";
  const struct {
    const char* url;
    std::vector<std::pair<std::string, std::string>> settings;  // besides the remote's URL
    std::vector<std::string> named;
  } cases[] = {
      {"evil::x", {}, {"alias.remote-evil"}},
      {"evil://host/game.git", {}, {"alias.remote-evil"}},
      {kAway, {{"remote.origin.vcs", "evil"}}, {"alias.remote-evil", "remote.origin.vcs"}},
      // Transports an untrusted fetch may use still run the repository's alias of their name.
      {"ssh::x", {}, {"alias.remote-ssh"}},
      {kAway, {{"remote.origin.vcs", "git"}}, {"alias.remote-git", "remote.origin.vcs"}},
      {"file::x", {}, {"alias.remote-file"}},
      {"evil::x",
       {{"protocol.evil.allow", "always"}},
       {"alias.remote-evil", "protocol.evil.allow"}},
  };
  int row = 0;
  for (const auto& c : cases) {
    for (const source_control::GitJob& job :
         {source_control::GitJob{git_job::Pull{}}, source_control::GitJob{git_job::Push{}}}) {
      const std::string where = std::string(c.url) + ", job " + std::to_string(job.index());
      const Repo repo(folder_ / ("helper-" + std::to_string(row++)));
      repo.write("a.asm", "a\n");
      repo.commit("first");
      const std::string helper = c.named.front().substr(std::string_view("alias.").size());
      repo.git({"config", c.named.front(), "!echo " + helper + " >> '" + marks.string() + "'"});
      repo.git({"config", "remote.origin.url", c.url});
      for (const auto& [key, value] : c.settings) repo.git({"config", key, value});
      repo.git({"config", "branch.main.remote", "origin"});
      repo.git({"config", "branch.main.merge", "refs/heads/main"});
      root_ = repo.path();
      const source_control::JobEnd end = source_control::run_job(root_, job, {}, settings_);
      EXPECT_EQ(end.untrusted, c.named) << where;
      EXPECT_EQ(end.error, git_trust::refusal_text(c.named)) << where;
      EXPECT_FALSE(fs::exists(marks)) << where << ": " << read_file(marks);
      // Trusted, git runs the alias, as it does anywhere.
      trust_root();
      EXPECT_TRUE(run(job).has_value()) << where;
      EXPECT_EQ(read_file(marks).substr(0, helper.size() + 1), helper + " ") << where;
      fs::remove(marks);
    }
  }
}

// The user's own helpers are the user's, but which one runs is the repository's choice of
// address: an untrusted fetch or push reaches only the plain transports.
TEST_F(GitJobs, AnUntrustedRepositoryReachesOnlyThePlainTransports) {
  const fs::path marks = fs::path(folder_.path()) / "helper-ran";
  const fs::path user_config = fs::path(folder_.path()) / "user.gitconfig";
  std::ofstream(user_config) << "[alias]\n\tremote-evil = !echo evil >> '" << marks.string()
                             << "'\n";
  ::setenv("GIT_CONFIG_GLOBAL", user_config.c_str(), 1);
  commit_files({"a.asm"});
  repo_.git({"config", "remote.origin.url", "evil::x"});
  repo_.git({"config", "branch.main.remote", "origin"});
  repo_.git({"config", "branch.main.merge", "refs/heads/main"});
  for (const source_control::GitJob& job :
       {source_control::GitJob{git_job::Pull{}}, source_control::GitJob{git_job::Push{}}}) {
    EXPECT_EQ(run(job), "fatal: transport 'evil' not allowed") << "job " << job.index();
    EXPECT_FALSE(fs::exists(marks)) << "job " << job.index();
  }
  // Nor when the user's environment allows more.
  ::setenv("GIT_ALLOW_PROTOCOL", "evil:https", 1);
  EXPECT_EQ(run(git_job::Pull{}), "fatal: transport 'evil' not allowed");
  ::unsetenv("GIT_ALLOW_PROTOCOL");
  EXPECT_FALSE(fs::exists(marks));
  trust_root();
  EXPECT_TRUE(run(git_job::Pull{}).has_value());
  EXPECT_TRUE(fs::exists(marks));
}

TEST_F(GitJobs, APushWhoseConnectionNeverAnswersEndsAtTheTimeLimitWithItsGroup) {
  // The ssh stand-in notes its pid and session, then waits for ever.
  const fs::path noted = fs::path(folder_.path()) / "ssh-pid";
  write_script(fs::path(folder_.path()) / "ssh",
               "read -r pid rest < /proc/$$/stat; set -- $rest\n"
               "echo $pid $5 > '" +
                   noted.string() +
                   ".part'\n"
                   "mv '" +
                   noted.string() + ".part' '" + noted.string() +
                   "'\n"
                   "exec sleep 600\n");
  commit_files({"a.asm"});
  repo_.git({"config", "core.sshCommand", (fs::path(folder_.path()) / "ssh").string()});
  repo_.git({"remote", "add", "origin", "ssh://example.invalid/shared.git"});
  repo_.git({"config", "branch.main.remote", "origin"});
  repo_.git({"config", "branch.main.merge", "refs/heads/main"});
  settings_.limits.remote = 1s;
  trust_root();  // its own ssh command runs only once the repository is trusted

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run(git_job::Push{}), "no answer within 1 seconds");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 60s) << "the 600 s sleep was waited for";
  // On a loaded machine git may not have reached ssh within the second; when it did, ssh
  // ran without our terminal's session and ended with git.
  if (fs::exists(noted)) {
    std::istringstream line(read_file(noted));
    pid_t pid = 0, session = 0;
    ASSERT_TRUE(line >> pid >> session);
    EXPECT_NE(session, ::getsid(0)) << "Push runs in a session of its own";
    EXPECT_TRUE(gone_soon(pid)) << "the ssh stand-in outlived the time limit";
  }
}

}  // namespace git_jobs_peer_test
