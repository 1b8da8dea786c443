// The real `tollix --zqm-fs-helper` process: its pipes, its exit statuses, and the read
// client starting, losing and replacing it.
#include "platform/src/files.hpp"
#include "platform/src/process.hpp"
#include "vessmer-editor/src/fs_agent/client.hpp"
#include "vessmer-editor/src/fs_agent/frame.hpp"
#include "vessmer-editor/src/fs_agent/helper/serve.hpp"
#include "vessmer-editor/src/fs_agent/scratch.hpp"
#include "vessmer-editor/tests/test_support.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <thread>

namespace peer_test {

using namespace fs_agent;
using namespace std::chrono_literals;
using fs_test::wp;

// Runs the real helper program in two ways. The HelperProcess tests mostly spawn it themselves,
// write framed requests to its input pipe, read framed answers from its output, then close the
// input and check the exit status and error text. The ReadClientPeer tests go through the read
// client instead, and look at its queued reads, its helper slot and its count of exiting helpers
// to see when a helper is started, lost or replaced. Folder gives a test a directory of its own
// that is removed with the object. Client answers are collected by polling up to a deadline.
class Folder {
 public:
  Folder() {
    auto made = platform::files::make_private_folder("fs-peer-test");
    EXPECT_TRUE(made);
    // Tests compare paths below this folder with paths the helper reports. If the temporary folder
    // were reached through a symbolic link, a resolved answer would not match the unresolved name.
    // With a null second argument realpath allocates the result, hence the free.
    char* real = ::realpath(made->c_str(), nullptr);
    path_ = real;
    ::free(real);
  }
  ~Folder() { (void)platform::files::remove_tree(path_); }
  std::string at(const std::string& rel) const { return path_ + "/" + rel; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The test's ends of the pipes are held apart from the child so that each can be closed alone.
// Resetting input is how a test tells the helper that no more requests will come.
struct Helper {
  platform::process::Child child;
  platform::UniqueFd input, output, error;
};

Helper start_helper(std::vector<std::string> arguments = {"--zqm-fs-helper"}) {
  platform::process::Command command;
  command.program = TOLLIX_EXE;
  command.arguments = std::move(arguments);
  command.input = command.output = command.error = platform::process::Stream::Pipe;
  auto child = platform::process::spawn(command);
  EXPECT_TRUE(child) << (child ? "" : child.error().message);
  // The child is moved first and its pipe ends are then taken from helper.child, which owns them
  // after the move.
  Helper helper{std::move(*child), {}, {}, {}};
  helper.input = helper.child.take_input();
  helper.output = helper.child.take_output();
  helper.error = helper.child.take_error();
  return helper;
}

// Blocks until the other side closes the pipe, and returns what arrived before the end or a read
// error. Call it on a helper's pipe only once the helper's input is closed or the helper is
// ending; otherwise both sides wait for each other.
std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

TEST(HelperProcess, AnswersEveryKindOverItsPipes) {
  Folder tree;
  std::ofstream(tree.at("file.txt")) << "hello";
  ASSERT_EQ(::mkdir(tree.at(".git").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(tree.at("sub").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("file.txt", tree.at("link").c_str()), 0);

  Helper helper = start_helper();
  struct Case {
    HelperRequestKind kind;
    std::string path;
  };
  // The tree has an empty .git folder, and link points at file.txt. Reading through the link must
  // therefore give the text of file.txt, and the last case asks for a file that does not exist.
  const Case cases[] = {
      {HelperRequestKind::List, tree.at("sub")},
      {HelperRequestKind::Read, tree.at("link")},
      {HelperRequestKind::Metadata, tree.at("link")},
      {HelperRequestKind::Canonicalize, tree.at("sub/../file.txt")},
      {HelperRequestKind::RepoRoot, tree.at("sub")},
      {HelperRequestKind::Read, tree.at("missing")},
  };
  // Case i gets id 40 + i, which the checks below rely on: the link read is 41, the repository
  // root 44, the missing file 45 and the comparison 46.
  std::uint64_t id = 40;
  for (const Case& c : cases) {
    // The generation 9 and the owner {5, 6} mean nothing to the helper's work here; they must come
    // back unchanged in the answer.
    HelperRequest request{id++, 9, {5, 6}, RequestBody::for_path(c.kind, wp(c.path))};
    ASSERT_TRUE(frame::write_request(helper.input.get(), request));
  }
  HelperRequest compare{
      id++, 9, {5, 6}, RequestBody::compare({CompareRequest::References{wp(tree.path())}})};
  ASSERT_TRUE(frame::write_request(helper.input.get(), compare));

  // One buffered input serves the whole loop. A read may pull in the start of the next answer
  // along with the current one, and a fresh input per answer would lose those bytes.
  frame::BufferedFdInput input(helper.output.get(), kAnswerBuffer);
  wire::Bytes body;
  std::map<std::uint64_t, HelperAnswer> answers;
  // The extra turn is for the comparison. Answers are stored by id, so the test does not depend on
  // the order in which they arrive.
  for (std::size_t i = 0; i < std::size(cases) + 1; ++i) {
    auto next = frame::read_answer(input, body);
    ASSERT_TRUE(next) << next.error().text();
    auto answer = std::get<HelperAnswer>(*next);
    EXPECT_EQ(answer.generation, 9u);
    EXPECT_EQ(answer.owner, (OwnerKey{5, 6}));
    answers[answer.id] = answer;
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(answers[40 + i].kind, cases[i].kind);
    EXPECT_EQ(answers[40 + i].subject, wp(cases[i].path));
    // The helper's answer is what serving the same request here gives.
    EXPECT_EQ(answers[40 + i].outcome,
              fs_helper::serve_request(
                  {0, 0, {}, RequestBody::for_path(cases[i].kind, wp(cases[i].path))}))
        << fs_agent::kind_name(cases[i].kind);
  }
  EXPECT_EQ(std::get<HelperPayload::Read>(answers[41].outcome->value).content, "hello");
  EXPECT_EQ(std::get<HelperPayload::RepoRoot>(answers[44].outcome->value).root, wp(tree.path()));
  // The error side is a variant: the path request gives an FsError here, while the comparison
  // below gives a ComparisonError.
  EXPECT_EQ(std::get<FsError>(answers[45].outcome.error()).kind, FsErrorKind::NotFound);
  // A comparison has no single path, so its answer names no subject. The empty .git folder is
  // enough for RepoRoot above, yet the comparison on the same tree ends in an error.
  EXPECT_FALSE(answers[46].subject);
  EXPECT_TRUE(std::holds_alternative<ComparisonError>(answers[46].outcome.error()));

  // The input is closed between two messages, which the helper takes as a normal end. This has to
  // come before wait, because the helper keeps reading until its input ends.
  helper.input.reset();
  auto status = helper.child.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->exit_code, 0);
  EXPECT_EQ(read_all(helper.error.get()), "");
}

// A throw-away repository made with the system's git, blind to the user's configuration.
std::string git(const std::string& repo, const std::string& arguments) {
  // The command goes through a shell. The single quotes protect spaces in the repository path, but
  // the path must not contain a single quote itself, and the arguments are split by the shell.
  const std::string command = "GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 git -C '" + repo +
                              "' " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  // pclose gives the wait status, so zero means that git ran and succeeded. Git's own error text
  // is discarded, which is why the command is printed on failure.
  EXPECT_EQ(::pclose(pipe), 0) << command;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Sends one request and waits for its answer. A new buffered input per call is enough only because
// no other answer is outstanding when the call is made.
HelperAnswer ask(Helper& helper, std::uint64_t id, CompareRequest request) {
  HelperRequest sent{id, 3, {1, 2}, RequestBody::compare(std::move(request))};
  EXPECT_TRUE(frame::write_request(helper.input.get(), sent));
  frame::BufferedFdInput input(helper.output.get(), kAnswerBuffer);
  wire::Bytes body;
  auto next = frame::read_answer(input, body);
  EXPECT_TRUE(next) << (next ? "" : next.error().text());
  // ASSERT macros cannot be used in a function that returns a value, so a failed read needs this
  // explicit return.
  if (!next) return {};
  auto answer = std::get<HelperAnswer>(*next);
  EXPECT_EQ(answer.id, id);
  EXPECT_EQ(answer.kind, HelperRequestKind::Compare);
  EXPECT_FALSE(answer.subject);
  return answer;
}

// The two environment variables must be set before start_helper, since the child receives its
// environment when it is spawned. They keep the helper's view of git as free of user settings as
// the git function above.
TEST(HelperProcess, ComparesAgainstARealRepository) {
  Folder tree;
  const std::string repo = tree.at("repo"), plain = tree.at("plain");
  ASSERT_EQ(::mkdir(repo.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(plain.c_str(), 0700), 0);
  ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
  ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  // The branch is named here because the checks below expect main whatever default the installed
  // git has.
  git(repo, "init -q -b main");
  // A commit needs an identity, and the user's own is hidden, so the repository carries one.
  git(repo, "config user.name Tester");
  git(repo, "config user.email tester@example.invalid");
  std::ofstream(repo + "/a.txt") << "one\n";
  std::ofstream(repo + "/b.txt") << "same\n";
  git(repo, "add a.txt b.txt");
  git(repo, "commit -q -m first");
  const std::string head = git(repo, "rev-parse HEAD");
  ASSERT_EQ(head.size(), 40u);
  // Written after the commit, so the file on disk differs from the baseline. Both texts are four
  // bytes long, so the file size alone does not reveal the change.
  std::ofstream(repo + "/a.txt") << "two\n";

  Helper helper = start_helper();
  // Discover: the file's repository, and a refusal that carries its tag back.
  HelperAnswer found =
      ask(helper, 1,
          {CompareRequest::Discover{{{wp(repo + "/a.txt"), "file"}, {wp(plain), "outside"}}}});
  ASSERT_TRUE(found.outcome) << found.outcome.error().index();
  const auto& discover = std::get<CompareAnswer::Discover>(
      std::get<HelperPayload::Compare>(found.outcome->value).answer.value);
  ASSERT_EQ(discover.repositories.size(), 1u);
  const DiscoveredRepository& repository = discover.repositories[0];
  EXPECT_EQ(repository.work_tree, wp(repo));
  EXPECT_EQ(repository.git_dir, wp(repo + "/.git"));
  EXPECT_EQ(repository.kind, RepositoryKind::Primary);
  EXPECT_EQ(repository.head, (HeadState{HeadState::OnBranch{"main", head}}));
  // Only the path inside the repository is listed here; the plain folder appears among the
  // problems instead.
  EXPECT_EQ(repository.paths, std::vector<WirePath>{wp(repo + "/a.txt")});
  ASSERT_EQ(discover.problems.size(), 1u);
  EXPECT_EQ(discover.problems[0],
            (DiscoverProblem{wp(plain), "outside", {RepositoryProblem::NotInRepository{}}}));

  // A baseline resolved by the helper feeds its scan.
  HelperAnswer resolved =
      ask(helper, 2, {CompareRequest::ResolveBaseline{wp(repo), "main", BaselineMode::Direct}});
  ASSERT_TRUE(resolved.outcome);
  const Baseline baseline =
      std::get<CompareAnswer::ResolveBaseline>(
          std::get<HelperPayload::Compare>(resolved.outcome->value).answer.value)
          .baseline;
  EXPECT_EQ(baseline.repository, wp(repo));
  // The head of main is the only commit, so in Direct mode the selected commit and the one
  // compared against are the same. The short name main comes back as the full reference.
  EXPECT_EQ(baseline.selected, head);
  EXPECT_EQ(baseline.commit, head);
  EXPECT_EQ(baseline.reference, "refs/heads/main");

  // The scan sees the modified file on disk and the unsaved text of an open document.
  HelperAnswer scanned =
      ask(helper, 3, {CompareRequest::Scan{baseline, {{wp(repo + "/b.txt"), 17, 5, "edited\n"}}}});
  ASSERT_TRUE(scanned.outcome);
  const ScanResult& result =
      std::get<CompareAnswer::Scan>(
          std::get<HelperPayload::Compare>(scanned.outcome->value).answer.value)
          .result;
  EXPECT_EQ(result.baseline, baseline);
  // a.txt counts because its file changed on disk, b.txt because of its unsaved text alone. The
  // entries are expected in path order.
  ASSERT_EQ(result.changes.size(), 2u);
  const ChangedFile& a = result.changes[0];
  EXPECT_EQ(a.path, wp("a.txt"));
  EXPECT_EQ(a.full_path, wp(repo + "/a.txt"));
  EXPECT_EQ(a.status, ChangeStatus::Modified);
  EXPECT_EQ(a.baseline,
            (ChangeSide{ChangeSide::Content{FileMode::Regular, {ContentData::Text{"one\n"}}}}));
  EXPECT_EQ(a.current,
            (ChangeSide{ChangeSide::Content{FileMode::Regular, {ContentData::Text{"two\n"}}}}));
  EXPECT_EQ(a.on_disk, OnDisk::Present);
  EXPECT_FALSE(a.buffer);
  const ChangedFile& b = result.changes[1];
  EXPECT_EQ(b.path, wp("b.txt"));
  EXPECT_EQ(b.status, ChangeStatus::Modified);
  EXPECT_EQ(b.current,
            (ChangeSide{ChangeSide::Content{FileMode::Regular, {ContentData::Text{"edited\n"}}}}));
  // The file on disk still holds the committed text, so the status can only come from the buffer.
  // The buffer's path and the numbers 17 and 5 come back with the result, tying it to the document
  // state that was sent.
  EXPECT_EQ(b.on_disk, OnDisk::FromBuffer);
  EXPECT_EQ(b.buffer, (BufferRef{wp(repo + "/b.txt"), 17, 5}));
  EXPECT_EQ(result.buffers, std::vector<BufferRef>{(BufferRef{wp(repo + "/b.txt"), 17, 5})});

  // An error of the comparison comes back as that error.
  HelperAnswer unknown =
      ask(helper, 4,
          {CompareRequest::ResolveBaseline{wp(repo), "no-such-branch", BaselineMode::Direct}});
  ASSERT_FALSE(unknown.outcome);
  EXPECT_EQ(std::get<ComparisonError>(unknown.outcome.error()),
            (ComparisonError{ComparisonError::ReferenceUnknown{"no-such-branch"}}));

  // The failed lookup was an ordinary answer, not a failure of the helper: it still ends with
  // status 0 and an empty error stream.
  helper.input.reset();
  auto status = helper.child.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->exit_code, 0);
  EXPECT_EQ(read_all(helper.error.get()), "");
}

TEST(HelperProcess, ExitStatusesAndStandardErrorLines) {
  struct Case {
    const char* name;
    std::string input;
    int status;
    std::string stderr_text;
  };
  // A message starts with a four-byte length, lowest byte first. 0a 00 00 00 promises ten bytes
  // and only one follows; 01 00 00 20 is 0x20000001, or 536870913; 01 00 00 00 07 is complete but
  // its body does not decode. The strings get explicit lengths because they contain zero bytes.
  const Case cases[] = {
      {"empty input", "", 0, ""},
      {"inside a length word", std::string("\x02\x00", 2), 65,
       "vessmer-editor: read helper stopped: the message ended part-way\n"},
      {"inside a body", std::string("\x0a\x00\x00\x00\x07", 5), 65,
       "vessmer-editor: read helper stopped: the message ended part-way\n"},
      {"too large", std::string("\x01\x00\x00\x20", 4), 65,
       "vessmer-editor: read helper stopped: the message claims to be 536870913 bytes\n"},
      {"undecodable", std::string("\x01\x00\x00\x00\x07", 5), 65,
       "vessmer-editor: read helper stopped: the message could not be decoded: Hit the end of "
       "buffer, expected more data\n"},
  };
  for (const Case& c : cases) {
    // The extra arguments show that anything after the leading flag is ignored.
    Helper helper = start_helper({"--zqm-fs-helper", "ignored", "arguments"});
    ASSERT_TRUE(frame::write_all(
        helper.input.get(),
        std::span(reinterpret_cast<const std::uint8_t*>(c.input.data()), c.input.size())));
    // The cut messages are recognised only when the input ends, so it is closed before the outputs
    // are read to their end.
    helper.input.reset();
    EXPECT_EQ(read_all(helper.output.get()), "") << c.name;
    EXPECT_EQ(read_all(helper.error.get()), c.stderr_text) << c.name;
    auto status = helper.child.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->exit_code, c.status) << c.name;
  }
}

TEST(HelperProcess, KeepsConsumingAfterItsOutputCloses) {
  Helper helper = start_helper();
  helper.output.reset();
  HelperRequest request{1, 0, {}, RequestBody::for_path(HelperRequestKind::Metadata, wp("/"))};
  // Each write must succeed although no answer can be delivered any more. A helper that died on
  // its first failed answer would break the pipe and fail a later write.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(frame::write_request(helper.input.get(), request));
  // Leaves the helper time to run into the closed output while its input is still open.
  std::this_thread::sleep_for(50ms);
  helper.input.reset();
  auto status = helper.child.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->exit_code, 0);
}

// Any other command line opens the editor's window, which stays open where the helper would
// have ended at once on its empty input.
TEST(HelperProcess, OtherCommandLinesAreNotTheHelper) {
  const Folder home;
  // The flag counts only as the first argument and only as an exact match: no arguments, the flag
  // in second place and a longer word all miss it.
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{}, {"x", "--zqm-fs-helper"}, {"--zqm-fs-helper2"}}) {
    platform::process::Command command;
    command.program = TOLLIX_EXE;
    command.arguments = arguments;
    // The offscreen platform needs no display, and the empty home folder with XDG_CONFIG_HOME
    // unset keeps the user's settings out of the run.
    command.environment.set("QT_QPA_PLATFORM", "offscreen");
    command.environment.set("HOME", home.path());
    command.environment.unset("XDG_CONFIG_HOME");
    platform::process::RunOptions options;
    // Running into this limit is the expected result: it shows that the window was still open.
    options.time_limit = 1s;
    auto run = platform::process::run(command, options);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->end, platform::process::RunEnd::TimedOut) << run->status.describe();
    EXPECT_EQ(run->output, "");
  }
}

// ---- The read client with real helpers ----

std::vector<HelperAnswer> wait_for_answers(ReadClient& client, std::size_t count,
                                           std::chrono::milliseconds limit = 10s) {
  // May return fewer answers than asked for when the deadline passes, or more when several arrive
  // together, so callers check the size themselves.
  std::vector<HelperAnswer> all;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (all.size() < count && std::chrono::steady_clock::now() < deadline) {
    auto more = take_answers(client);
    all.insert(all.end(), more.begin(), more.end());
    if (all.size() < count) std::this_thread::sleep_for(2ms);
  }
  return all;
}

template <class F>
bool eventually(F&& condition, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so it runs at least once, and it runs repeatedly, so
  // any side effects in it must bear repetition.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

std::optional<std::pair<std::uint64_t, pid_t>> current_helper(ReadClient& client) {
  // The slot is read under its mutex, and the number and process id are returned as copies that
  // stay usable after the lock is released. The helper may have been replaced by then.
  std::lock_guard lock(client.cells->slot_mutex);
  if (!client.cells->helper_slot) return std::nullopt;
  return std::pair{client.cells->helper_slot->number, client.cells->helper_slot->child.pid()};
}

RequestBody read_of(const std::string& path) {
  return RequestBody::for_path(HelperRequestKind::Read, wp(path));
}

TEST(ReadClientPeer, KilledHelperFailsItsReadAndTheNextReadStartsANewOne) {
  Folder tree;
  std::ofstream(tree.at("a")) << "alpha";
  // The folder helper 1 would use: the reaper removes it once helper 1 has exited.
  const std::string scratch = scratch_dir_path(1);
  ASSERT_FALSE(scratch.empty());
  // Made by the test, so that its absence at the end shows a removal and not a folder that never
  // existed.
  ASSERT_EQ(::mkdir(scratch.c_str(), 0700), 0);

  auto client = start(TOLLIX_EXE);
  auto first = admit_reads(*client, {1, 1}, read_of(tree.at("a")));
  ASSERT_TRUE(first);
  auto answers = wait_for_answers(*client, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(std::get<HelperPayload::Read>(answers[0].outcome->value).content, "alpha");
  auto helper = current_helper(*client);
  ASSERT_TRUE(helper);
  EXPECT_EQ(helper->first, 1u);

  // A second read goes to the same helper.
  ASSERT_TRUE(admit_reads(*client, {1, 1}, read_of(tree.at("a"))));
  EXPECT_EQ(wait_for_answers(*client, 1).size(), 1u);
  EXPECT_EQ(current_helper(*client)->first, 1u);

  // Stopped, the helper still takes the request into its pipe; then it is killed.
  ASSERT_EQ(::kill(helper->second, SIGSTOP), 0);
  auto stuck = admit_reads(*client, {1, 1}, read_of(tree.at("a")));
  ASSERT_TRUE(stuck);
  // Waits until the read is recorded as sent to helper 1. Killing the helper sooner could catch
  // the read before it was sent, which is a different case from losing one in flight. The stopped
  // helper must give no answer meanwhile.
  ASSERT_TRUE(eventually([&] {
    EXPECT_TRUE(take_answers(*client).empty());
    auto read = client->queued.find(*stuck);
    return read != client->queued.end() && read->second.sent_to == 1u;
  }));
  // SIGKILL ends a stopped process too, so the helper needs no SIGCONT first.
  ASSERT_EQ(::kill(helper->second, SIGKILL), 0);
  answers = wait_for_answers(*client, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].id, *stuck);
  // The killed helper sent nothing, so the client made this error itself, with the id and path of
  // the lost read.
  const FsError& lost = std::get<FsError>(answers[0].outcome.error());
  EXPECT_EQ(lost.kind, FsErrorKind::HelperStopped);
  EXPECT_EQ(lost.message, "the read helper stopped");
  EXPECT_EQ(lost.path, wp(tree.at("a")));

  // The lost read is reported and not repeated. This new read is what brings up helper 2.
  auto again = admit_reads(*client, {1, 1}, read_of(tree.at("a")));
  ASSERT_TRUE(again);
  answers = wait_for_answers(*client, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].outcome.has_value());
  EXPECT_EQ(current_helper(*client)->first, 2u);
  // The lost read is answered without waiting for the cleanup, so the folder's removal and the
  // return of the exiting count to zero are polled for.
  EXPECT_TRUE(eventually([&] {
    struct stat st {};
    return ::lstat(scratch.c_str(), &st) != 0 && client->cells->exiting.load() == 0;
  }));
}

TEST(ReadClientPeer, AProgramThatCannotStartFailsReadsAndThenTheClient) {
  auto client = start("/nonexistent/tollix");
  // All three are admitted, and each is answered with its own start failure. The third failure
  // makes the client fail, so the next read is refused on admission.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(admit_reads(*client, {1, 1}, read_of("/a")));
  auto answers = wait_for_answers(*client, 3);
  ASSERT_EQ(answers.size(), 3u);
  for (const auto& answer : answers) {
    const FsError& error = std::get<FsError>(answer.outcome.error());
    EXPECT_EQ(error.kind, FsErrorKind::HelperUnavailable);
    EXPECT_TRUE(
        error.message.starts_with("the read helper could not be started (/nonexistent/tollix): "))
        << error.message;
  }
  auto refused = admit_reads(*client, {1, 1}, read_of("/a"));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(
      fmt_admission_refusal(refused.error())
          .starts_with("file browsing is unavailable: the read helper could not be started"));
  EXPECT_TRUE(client->failure);
}

TEST(ReadClientPeer, APreparedHelperServesTheFirstReadAndIsNotStartedTwice) {
  Folder tree;
  std::ofstream(tree.at("a")) << "alpha";
  auto client = start(TOLLIX_EXE);
  prepare_helper(*client);
  // Without this wait the reads could be what starts the helper, and the test would show nothing
  // about preparing.
  ASSERT_TRUE(eventually([&] { return current_helper(*client).has_value(); }));
  const auto prepared = *current_helper(*client);
  EXPECT_EQ(prepared.first, 1u);
  // A second request to prepare, and then the reads, find the helper running.
  prepare_helper(*client);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(admit_reads(*client, {1, 1}, read_of(tree.at("a"))));
  auto answers = wait_for_answers(*client, 2);
  ASSERT_EQ(answers.size(), 2u);
  for (const auto& answer : answers)
    EXPECT_EQ(std::get<HelperPayload::Read>(answer.outcome->value).content, "alpha");
  // Compares the process id as well as the number, so a replaced process would be noticed.
  EXPECT_EQ(current_helper(*client), prepared);
}

TEST(ReadClientPeer, APreparedStartThatFailsIsLeftToTheReadsToReport) {
  auto client = start("/nonexistent/tollix");
  prepare_helper(*client);
  prepare_helper(*client);
  // Only the reads' own failed starts count towards the client's failure.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(admit_reads(*client, {1, 1}, read_of("/a")));
  auto answers = wait_for_answers(*client, 2);
  ASSERT_EQ(answers.size(), 2u);
  for (const auto& answer : answers) {
    EXPECT_TRUE(std::get<FsError>(answer.outcome.error())
                    .message.starts_with("the read helper could not be started"));
  }
  // If even one preparation counted, the two failed reads would bring the total to three and the
  // client would have failed already. One more read does that below.
  EXPECT_FALSE(client->failure);
  ASSERT_TRUE(admit_reads(*client, {1, 1}, read_of("/a")));
  EXPECT_EQ(wait_for_answers(*client, 1).size(), 1u);
  EXPECT_TRUE(client->failure);
}

TEST(ReadClientPeer, NoHelperIsPreparedWhileFourOldOnesAreStillExiting) {
  auto client = start(TOLLIX_EXE);
  // The counter is set by hand, so the limit is reached without any real helper having to hang.
  client->cells->exiting.store(kMaxExiting);
  prepare_helper(*client);
  // The read behind it is refused the same way, so the preparation was seen first.
  ASSERT_TRUE(admit_reads(*client, {1, 1}, read_of("/")));
  ASSERT_EQ(wait_for_answers(*client, 1).size(), 1u);
  EXPECT_FALSE(current_helper(*client));
}

TEST(ReadClientPeer, NoNewHelperWhileFourOldOnesAreStillExiting) {
  auto client = start(TOLLIX_EXE);
  client->cells->exiting.store(kMaxExiting);
  ASSERT_TRUE(admit_reads(*client, {1, 1}, read_of("/")));
  auto answers = wait_for_answers(*client, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(std::get<FsError>(answers[0].outcome.error()).message,
            "too many read helpers are still waiting to exit");
  EXPECT_FALSE(current_helper(*client));
  // Once the count drops, the same client must start a helper for the next read; the earlier
  // refusal is not permanent.
  client->cells->exiting.store(0);
  ASSERT_TRUE(
      admit_reads(*client, {1, 1}, RequestBody::for_path(HelperRequestKind::Metadata, wp("/"))));
  answers = wait_for_answers(*client, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].outcome.has_value());
  EXPECT_EQ(current_helper(*client)->first, 1u);  // the refused start used no number
}

TEST(ReadClientPeer, ManyOwnersAreAllAnswered) {
  Folder tree;
  std::ofstream(tree.at("a")) << "alpha";
  auto client = start(TOLLIX_EXE);
  std::set<std::uint64_t> ids;
  for (std::uint64_t owner = 0; owner < 12; ++owner) {
    // No answers are collected between admissions, so all 120 reads, ten for each of twelve
    // owners, must be accepted up front.
    for (int i = 0; i < 10; ++i) {
      auto admitted = admit_reads(*client, {owner, 0}, read_of(tree.at("a")));
      ASSERT_TRUE(admitted) << fmt_admission_refusal(admitted.error());
      ids.insert(*admitted);
    }
  }
  auto answers = wait_for_answers(*client, ids.size(), 30s);
  ASSERT_EQ(answers.size(), ids.size());
  for (const auto& answer : answers) {
    // erase gives 0 for an unknown id or one already answered. Together with the equal sizes, this
    // shows that each read was answered exactly once, in whatever order.
    EXPECT_TRUE(ids.erase(answer.id));
    EXPECT_TRUE(answer.outcome.has_value());
  }
}

}  // namespace peer_test
