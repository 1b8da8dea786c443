// The transfer engine through the router over host folders, a D64 image and a provider in
// memory that fails on demand: each refusal and failure with its words, what a failed file
// leaves, what the host is asked and told, identities that links and second spellings would
// hide, names from devices that are not one path component, and a move that removes only
// what it copied.
#include "vessmer-file-manager/src/transfer/transfer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "vessmer-file-manager/tests/memory_provider.hpp"
#include "vessmer-file-manager/tests/queue_fixture.hpp"

namespace transfer_test {

namespace fs = std::filesystem;
using memory_provider::AbortAnswer;
using memory_provider::MemoryProvider;
using provider::EntryId;
using provider::EntryKind;
using provider::ProviderEntry;
using provider::ProviderError;
using provider::ProviderErrorKind;
using provider::ProviderLocation;
using transfer::TransferKind;

using queue_fixture::kLocal;

// The queue tests' folders and providers, with the engine run straight.
class Engine : public queue_fixture::QueueTest {
 protected:
  // Runs one job to its end on the calling thread and returns the final state. Left to the
  // defaults, a job reports no progress, asks no host and exempts no entry from reporting. A test
  // that must act while the job runs has to start this on a thread of its own.
  queue::JobState run(TransferKind kind, const ProviderEntry& source,
                      const ProviderLocation& destination, transfer::Progress progress = {},
                      std::shared_ptr<approval::HostChannel> host = nullptr,
                      std::optional<EntryId> exempt = std::nullopt) {
    return transfer::plan(router, kind, source, destination, std::move(progress), std::move(host),
                          cancel, std::move(exempt));
  }

  // Shared with the job, so a test can raise it from one thread while the job runs on another. It
  // stays raised once set, so a test that runs several jobs has to lower it again before the next
  // one.
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
};

// Gives the error of a failed job. In any other state, a refusal or a cancel included, it records
// a test failure with that state printed and returns an empty error, so the caller's comparison
// still runs.
ProviderError error_of(const queue::JobState& state) {
  if (auto* failed = std::get_if<queue::Failed>(&state)) return failed->error;
  ADD_FAILURE() << queue::debug_form(state);
  return {};
}

// Each case must come back as Refused with its exact reason, and the checks after the loop show
// that the sources are still there and no nested copy was made. The two jobs at the end mark the
// limit of the "into itself" rule: the destination must be the source or lie below it.
TEST_F(Engine, RefusalsBeforeAnythingIsTouched) {
  write("src/a.txt", "a");
  write("src/tree/sub/deeper/x", "x");
  fs::create_directory_symlink(at("src"), at("src-link"));
  // The link's path lies under dst, outside src/tree, but it leads to src/tree/sub. Comparing path
  // text alone would let a copy of the tree into its own sub-folder begin.
  fs::create_directory_symlink(at("src/tree/sub"), at("dst/into-sub"));
  // The provider can be browsed and read and nothing more. That makes it refuse as a destination
  // for copy and for move, and as the source of a move, which has to delete the original.
  auto read_only = std::make_shared<MemoryProvider>(provider::Capabilities{
      provider::LocationCapability::Browse, provider::LocationCapability::Read});
  // Registered under the memory provider's id for this test only.
  router->register_provider(read_only);
  read_only->add("", "r", "r");
  const ProviderLocation sealed = *router->location(read_only->root());
  // The entry is readable and dst is an ordinary host folder, so the move in the table can be
  // refused for one reason only: the original could not be removed afterwards.
  const ProviderEntry r = entry(read_only->root(), "r");
  const struct {
    const char* name;
    TransferKind kind;
    ProviderEntry source;
    ProviderLocation destination;
    std::string reason;
  } cases[] = {
      {"no copy into", TransferKind::Copy, host_entry("src/a.txt"), sealed,
       "'memory' does not support copy."},
      {"no move into", TransferKind::Move, host_entry("src/a.txt"), sealed,
       "'memory' does not support move."},
      {"a move off a provider that cannot delete", TransferKind::Move, r, folder("dst"),
       "'memory' is read-only; copy it instead of moving it."},
      {"a copy into its own folder", TransferKind::Copy, host_entry("src/a.txt"), folder("src"),
       "'a.txt' is already in 'src'."},
      {"a move into its own folder", TransferKind::Move, host_entry("src/a.txt"), folder("src"),
       "'a.txt' is already in 'src'."},
      {"its own folder through a link", TransferKind::Copy, host_entry("src/a.txt"),
       folder("src-link"), "'a.txt' is already in 'src-link'."},
      {"its own folder by a second spelling", TransferKind::Copy, host_entry("src/a.txt"),
       *router->location({kLocal, at("dst/../src")}), "'a.txt' is already in 'src'."},
      {"a folder into itself", TransferKind::Copy, host_entry("src/tree"), folder("src/tree"),
       "Cannot copy 'tree' into itself."},
      {"a folder into a sub-folder deep down", TransferKind::Move, host_entry("src/tree"),
       folder("src/tree/sub/deeper"), "Cannot move 'tree' into itself."},
      {"a folder into its sub-folder through a link", TransferKind::Copy, host_entry("src/tree"),
       folder("dst/into-sub"), "Cannot copy 'tree' into itself."},
      {"a folder into an image inside itself through a link", TransferKind::Copy,
       host_entry("src/tree"), d64("dst/into-sub", "x.d64"), "Cannot copy 'tree' into itself."},
  };
  // The whole state is compared, so a job that had started and then failed with the same words
  // would not pass as a refusal.
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.kind, c.source, c.destination), queue::JobState(queue::Refused{c.reason}))
        << c.name;
  }
  EXPECT_TRUE(exists("src/a.txt"));
  EXPECT_FALSE(exists("src/tree/tree"));
  EXPECT_FALSE(exists("src/tree/sub/tree"));
  // Into a sibling, or into an ancestor, is no refusal.
  fs::create_directories(at("src/tree/sib"));
  // sub and sib share the parent src/tree. The destination is inside the source's parent but not
  // inside the source, so nothing would be copied into itself.
  EXPECT_EQ(run(TransferKind::Copy, host_entry("src/tree/sub"), folder("src/tree/sib")),
            queue::JobState(queue::Completed{}));
  EXPECT_EQ(read("src/tree/sib/sub/deeper/x"), "x");
  // The destination is the grandparent of deeper, not its direct parent, so the rule about an
  // entry already being in its folder does not apply and src/tree/deeper is new.
  EXPECT_EQ(run(TransferKind::Copy, host_entry("src/tree/sub/deeper"), folder("src/tree")),
            queue::JobState(queue::Completed{}));
  EXPECT_EQ(read("src/tree/deeper/x"), "x");
}

// Covers a file with bytes, an empty file and an empty folder in one tree, as the last two are
// easily lost by a copy that acts only when there is data.
TEST_F(Engine, AFolderTreeIsCopiedWithItsFinishedEntriesInOrder) {
  write("src/tree/b.bin", "bee");
  write("src/tree/empty.bin", "");
  fs::create_directories(at("src/tree/hollow"));
  std::vector<std::uint64_t> progress;
  auto state =
      run(TransferKind::Copy, host_entry("src/tree"), folder("dst"), [&](std::uint64_t total) {
        // The callback gets a running total of bytes, and returning true lets the job go on. For
        // "bee" that is one call with 3.
        progress.push_back(total);
        return true;
      });
  EXPECT_EQ(state, queue::JobState(queue::Completed{}));
  EXPECT_EQ(read("dst/tree/b.bin"), "bee");
  EXPECT_EQ(read("dst/tree/empty.bin"), "");
  EXPECT_TRUE(fs::is_directory(at("dst/tree/hollow")));
  // One call per chunk and none for the empty file.
  EXPECT_EQ(progress, (std::vector<std::uint64_t>{3}));
  EXPECT_TRUE(exists("src/tree/b.bin"));
}

// Calls the engine's run directly instead of going through plan, because the Completed state
// carries no list of entries. The list filled here shows the order in which entries were finished.
TEST_F(Engine, FinishedEntriesAreListedInOrderFoldersAfterTheirContents) {
  fs::create_directories(at("src/tree/hollow"));
  write("src/tree/z", "z");
  std::optional<EntryId> partial;
  transfer::TransferContext context;
  context.provider = router;
  // The engine reports an unfinished file through this pointer. The test reads it after the run,
  // and it must still be empty when everything was finished.
  context.partial = &partial;
  std::vector<EntryId> completed;
  ASSERT_TRUE(transfer::run(context, host_entry("src/tree"), folder("dst"), completed));
  const auto tree = folder("dst/tree").id;
  // hollow comes before z because folders are listed before files, not because of the alphabet.
  // tree comes last, since a folder counts as finished only when its contents are. An entry's id
  // pairs the folder it lies in with its own path, so tree is the one listed under dst.
  EXPECT_EQ(completed, (std::vector<EntryId>{{tree, at("dst/tree/hollow")},
                                             {tree, at("dst/tree/z")},
                                             {folder("dst").id, at("dst/tree")}}));
  EXPECT_EQ(partial, std::nullopt);
}

// Failed holds the finished entries, the partial file if one is known, and the error. The cases
// vary how the copy stops and what the device answers about its leftover, and check that both
// facts reach the final state.
TEST_F(Engine, FailedFilesAndWhatTheyLeave) {
  const auto memory_folder = *router->location(memory->root());
  // The memory provider keeps unfinished bytes under a separate name, ".part-big" for "big". The
  // id has to be that of the leftover and not of the name the file would have had in the end.
  const EntryId partial{{memory->id(), ""}, MemoryProvider::child("", ".part-big")};
  const std::string big(40, 'b');
  write("src/big", big);
  memory->add("", "bad", std::string(10, 'x'));
  const struct {
    const char* name;
    memory_provider::Faults faults;
    // Makes the progress callback return false on its first call, so the cancel comes from the
    // callback and not from the shared cancel flag.
    bool cancel_at_once;
    queue::JobState expected;
  } cases[] = {
      {"a write error",
       {.failing_writes = true},
       false,
       queue::Failed{{},
                     partial,
                     {ProviderErrorKind::Other,
                      "Could not copy 'big': cannot write: No space left on device"}}},
      {"a finish error keeps its kind",
       {.failing_finish = true},
       false,
       queue::Failed{
           {},
           partial,
           {ProviderErrorKind::Unavailable, "Could not copy 'big': the device went away"}}},
      {"a cancel, the partial file answered", {}, true, queue::Cancelled{{}, partial}},
      {"a cancel, nothing left",
       {.abort = AbortAnswer::Nothing},
       true,
       queue::Cancelled{{}, std::nullopt}},
      {"a cancel whose leftover cannot be told",
       {.abort = AbortAnswer::Unknown},
       true,
       queue::Failed{{},
                     std::nullopt,
                     {ProviderErrorKind::Other,
                      "Could not copy 'big': transfer cancelled Could not determine the remaining "
                      "partial file: no answer from the device"}}},
      {"a write error whose leftover cannot be told",
       {.failing_writes = true, .abort = AbortAnswer::Unknown},
       false,
       queue::Failed{{},
                     std::nullopt,
                     {ProviderErrorKind::Other,
                      "Could not copy 'big': cannot write: No space left on device Could not "
                      "determine the remaining partial file: no answer from the device"}}},
  };
  // The rounds share one provider, so each sets its own faults and deletes the leftover of the
  // round before. A cancel normally ends as Cancelled, but when the device cannot say what is left
  // it becomes Failed, with both messages joined, so that the user hears of a possible leftover.
  for (const auto& c : cases) {
    memory->faults = c.faults;
    (void)memory->delete_entry(partial, true, false);
    auto state = run(TransferKind::Copy, host_entry("src/big"), memory_folder,
                     [&](std::uint64_t) { return !c.cancel_at_once; });
    EXPECT_EQ(state, c.expected) << c.name << ": " << queue::debug_form(state);
    // The final name must not appear in any of the cases, even where bytes remain under the
    // partial name.
    EXPECT_FALSE(memory->node("", "big")) << c.name;
  }
  memory->faults = {};
  // A read error, into a host folder: the host file written so far is the partial file.
  memory->faults.failing_reads = {"bad"};
  // The direction is now reversed. A host folder is written under the final name from the start,
  // so the partial file is dst/bad itself, unlike the ".part-" name in the memory provider.
  auto state = run(TransferKind::Copy, entry(memory->root(), "bad"), folder("dst"));
  EXPECT_EQ(
      state,
      queue::JobState(queue::Failed{
          {},
          EntryId{folder("dst").id, at("dst/bad")},
          {ProviderErrorKind::Other, "Could not copy 'bad': cannot read: Input/output error"}}))
      << queue::debug_form(state);
  // Four of the ten bytes had arrived before the read failed. They stay on disk and are named in
  // the state, not removed by the engine.
  EXPECT_EQ(read("dst/bad"), "xxxx");
  // An interrupted read is retried.
  memory->faults = {};
  memory->faults.interrupted_reads = {"bad"};
  // The leftover of the failed copy has to go first, or the next copy would end in a conflict over
  // the taken name before it read anything.
  fs::remove(at("dst/bad"));
  EXPECT_EQ(run(TransferKind::Copy, entry(memory->root(), "bad"), folder("dst")),
            queue::JobState(queue::Completed{}));
  // All ten bytes must be there exactly once: a retry that skipped or repeated a part would change
  // the length.
  EXPECT_EQ(read("dst/bad"), std::string(10, 'x'));
}

// These errors come without the "Could not copy" prefix that a failure in the middle of a file
// gets. They also end as Failed and not as Refused, so they are found once the job has begun.
TEST_F(Engine, OtherFailuresEndTheJobInTheirOwnWords) {
  write("src/taken", "new");
  write("dst/taken", "old");
  write("src/tree/taken", "t");
  write("dst/tree/x", "x");
  // The target is relative to src, so the link leads to a regular file that could be copied. The
  // error shows that the link itself is judged and not what it points to.
  fs::create_symlink("taken", at("src/link"));
  write("src/gone", "g");
  // The entry is taken while the file still exists and the file is removed after it. The job
  // therefore starts from a listing that is out of date, and finds out when it opens the file.
  const ProviderEntry gone = host_entry("src/gone");
  fs::remove(at("src/gone"));
  const struct {
    const char* name;
    TransferKind kind;
    ProviderEntry source;
    ProviderError error;
  } cases[] = {
      {"a file onto a taken name",
       TransferKind::Copy,
       host_entry("src/taken"),
       {ProviderErrorKind::Conflict, "'taken' already exists at the destination."}},
      {"a folder onto a taken name",
       TransferKind::Copy,
       host_entry("src/tree"),
       {ProviderErrorKind::Conflict, "'tree' already exists at the destination."}},
      {"a move onto a taken name",
       TransferKind::Move,
       host_entry("src/taken"),
       {ProviderErrorKind::Conflict, "'taken' already exists at the destination."}},
      {"a symbolic link",
       TransferKind::Copy,
       host_entry("src/link"),
       {ProviderErrorKind::Unsupported, "'link' is not a regular file or directory."}},
      {"a source gone since its listing",
       TransferKind::Copy,
       gone,
       {ProviderErrorKind::NotFound,
        "cannot open " + at("src/gone") + ": No such file or directory"}},
  };
  for (const auto& c : cases) {
    auto state = run(c.kind, c.source, folder("dst"));
    EXPECT_EQ(error_of(state), c.error) << c.name;
  }
  // The older file at the destination keeps its bytes, and the source of the refused move is still
  // in place.
  EXPECT_EQ(read("dst/taken"), "old");
  EXPECT_EQ(read("src/taken"), "new");
}

// A failure inside a folder ends the job without undoing anything: the children before it stay and
// are listed, the failing one is the partial file, and the ones after it are not begun.
TEST_F(Engine, AFolderWhoseThirdChildFailsKeepsTheFirstTwo) {
  memory->add("", "tree", "", EntryKind::Directory);
  const std::string tree = MemoryProvider::child("", "tree");
  for (const char* name : {"1", "2", "3", "4"}) memory->add(tree, name, std::string(6, name[0]));
  memory->faults.failing_reads = {"3"};
  auto state = run(TransferKind::Copy, entry(memory->root(), "tree"), folder("dst"));
  const auto destination = folder("dst/tree").id;
  // dst/tree exists on disk but is missing from the finished entries, because a folder is listed
  // only after all its contents, and the third child never finished.
  EXPECT_EQ(state,
            queue::JobState(queue::Failed{
                {EntryId{destination, at("dst/tree/1")}, EntryId{destination, at("dst/tree/2")}},
                EntryId{destination, at("dst/tree/3")},
                {ProviderErrorKind::Other, "Could not copy '3': cannot read: Input/output error"}}))
      << queue::debug_form(state);
  EXPECT_EQ(read("dst/tree/2"), "222222");
  EXPECT_FALSE(exists("dst/tree/4"));
}

// A device may allow names that a host path would read as several components or as another folder:
// "a/b" would land in a sub-folder and ".." above the destination. The name has to be checked
// before a destination path is formed from it and shown to the host.
TEST_F(Engine, NamesFromDevicesThatAreNotOnePathComponentAreRefusedBeforeAnyApproval) {
  auto [host, inbox] = approval::make_host();
  for (const char* name : {"a/b", "..", "."}) {
    memory->add("", name, "bytes");
    auto state = run(TransferKind::Copy, entry(memory->root(), name), folder("dst"), {}, host);
    EXPECT_EQ(error_of(state), (ProviderError{ProviderErrorKind::InvalidInput,
                                              "Name must be one non-empty path component"}))
        << name;
    // No request is waiting, so the name was turned down before the host was asked. No thread
    // answers here; a job that did ask would wait for a verdict.
    EXPECT_FALSE(approval::next_request(inbox).has_value()) << name << ": asked";
  }
  memory->add("", "dir/x", "", EntryKind::Directory);
  // Folders and moves have to pass the same check as the copied files above.
  auto moved = run(TransferKind::Move, entry(memory->root(), "dir/x"), folder("dst"), {}, host);
  EXPECT_EQ(error_of(moved).message, "Name must be one non-empty path component");
  EXPECT_FALSE(approval::next_request(inbox).has_value());
  EXPECT_TRUE(fs::is_empty(at("dst")));
  // Into an image the image's own rules hold: no host path is formed of the name.
  memory->add("", "GAME.PRG", "prg");
  EXPECT_EQ(run(TransferKind::Copy, entry(memory->root(), "GAME.PRG"), d64("dst", "disk.d64")),
            queue::JobState(queue::Completed{}));
}

// Grants every request, keeping what it was asked and told.
struct GrantingHost {
  GrantingHost() {
    auto made = approval::make_host();
    host = std::move(made.first);
    inbox = std::move(made.second);
  }
  // Takes everything that waits, and answers the approval requests among it. The answer comes
  // before the push, because asked points into the request that is then moved away.
  void drain(std::vector<approval::HostRequest>& seen) {
    while (auto request = approval::next_request(inbox)) {
      if (auto* asked = std::get_if<approval::AskedApproval>(&*request))
        approval::answer(inbox, asked->id, refusal);
      seen.push_back(std::move(*request));
    }
  }
  std::shared_ptr<approval::HostChannel> host;
  approval::ApprovalInbox inbox;
  // An empty verdict grants the request. Text refuses it, and the job then ends with that text as
  // its error message.
  approval::Verdict refusal;
};

// Runs the job while a host thread answers; what the host saw, in order.
template <class Job>
std::vector<approval::HostRequest> with_host(GrantingHost& granting, Job job) {
  // Written by the host thread alone while the job runs, and read by the caller after the join, so
  // it needs no lock.
  std::vector<approval::HostRequest> seen;
  std::atomic<bool> done{false};
  std::thread host([&] {
    while (!done) {
      granting.drain(seen);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A report can arrive between the last poll and the moment done is set. Without this last pass
    // the final reports would sometimes be missing and the counts in the tests would vary from run
    // to run.
    granting.drain(seen);
  });
  // The job stays on the test's own thread, and only the answering is moved away, since the job
  // blocks until each verdict arrives.
  job();
  done = true;
  host.join();
  return seen;
}

// A request and the report that closes it share an id, which is how the two are matched here. The
// later parts reuse the same host and the files left by the earlier ones, so their order matters.
TEST_F(Engine, TheHostIsAskedBeforeEachStepAndToldWhatChanged) {
  write("src/tree/f", "f");
  GrantingHost granting;
  auto seen = with_host(granting, [&] {
    EXPECT_EQ(run(TransferKind::Copy, host_entry("src/tree"), folder("dst"), {}, granting.host),
              queue::JobState(queue::Completed{}));
  });
  using approval::AskedApproval;
  using approval::ReportedChanges;
  // The folder's file is asked for before the folder is made, after the folder itself.
  ASSERT_EQ(seen.size(), 4u);
  const auto& folder_asked = std::get<AskedApproval>(seen[0]);
  EXPECT_EQ(folder_asked.request,
            (approval::ApprovalRequest{at("src/tree"), at("dst/tree"), 0, approval::kCopy}));
  const auto& file_asked = std::get<AskedApproval>(seen[1]);
  EXPECT_EQ(file_asked.request,
            (approval::ApprovalRequest{at("src/tree/f"), at("dst/tree/f"), 0, approval::kCopy}));
  // The reports follow the order of the work, folder first and then file, although both requests
  // came before either report.
  EXPECT_EQ(std::get<ReportedChanges>(seen[2]).id, folder_asked.id);
  EXPECT_EQ(std::get<ReportedChanges>(seen[2]).changes,
            (approval::FileChanges{{at("dst/tree")}, {}, {}, {}}));
  EXPECT_EQ(std::get<ReportedChanges>(seen[3]).id, file_asked.id);
  // A written file appears in the first list and again in the last, while a folder that was made
  // appears only in the first.
  EXPECT_EQ(std::get<ReportedChanges>(seen[3]).changes,
            (approval::FileChanges{{at("dst/tree/f")}, {}, {}, {at("dst/tree/f")}}));

  // A refusal ends the job in the host's words, before anything is written.
  granting.refusal = "An Editor save is still running.";
  write("src/g", "g");
  seen = with_host(granting, [&] {
    EXPECT_EQ(
        error_of(run(TransferKind::Copy, host_entry("src/g"), folder("dst"), {}, granting.host)),
        (ProviderError{ProviderErrorKind::Unsupported, "An Editor save is still running."}));
  });
  EXPECT_FALSE(exists("dst/g"));
  granting.refusal.reset();

  // The report-exempt file is copied and not reported.
  seen = with_host(granting, [&] {
    // The exemption is given by the source's id, not by the path of the copy. The request is still
    // closed by a report, but an empty one.
    const auto g = host_entry("src/g");
    EXPECT_EQ(run(TransferKind::Copy, g, folder("dst"), {}, granting.host, g.id),
              queue::JobState(queue::Completed{}));
  });
  EXPECT_EQ(read("dst/g"), "g");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(std::get<ReportedChanges>(seen[1]).changes, approval::FileChanges{});

  // Copied under another name, as a conflict's Rename answer gives it: the source is still the
  // file's own path, the destination the new name.
  seen = with_host(granting, [&] {
    auto renamed = host_entry("src/g");
    // Only the names change and the id stays. The engine reads from the path in the id and forms
    // the destination from the name, so g is read and h is written.
    renamed.name = renamed.display_name = "h";
    EXPECT_EQ(run(TransferKind::Copy, renamed, folder("dst"), {}, granting.host),
              queue::JobState(queue::Completed{}));
  });
  EXPECT_EQ(read("dst/h"), "g");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(std::get<AskedApproval>(seen[0]).request,
            (approval::ApprovalRequest{at("src/g"), at("dst/h"), 0, approval::kCopy}));

  // A move within one file system is one rename, reported as such.
  seen = with_host(granting, [&] {
    EXPECT_EQ(run(TransferKind::Move, host_entry("src/g"), folder("src/tree"), {}, granting.host),
              queue::JobState(queue::Completed{}));
  });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(std::get<AskedApproval>(seen[0]).request,
            (approval::ApprovalRequest{at("src/g"), at("src/tree/g"), 0, approval::kMove}));
  // The change is one pair of old and new path, with nothing listed as created. A move done as
  // copy and delete would have shown a new file instead.
  EXPECT_EQ(std::get<ReportedChanges>(seen[1]).changes,
            (approval::FileChanges{{}, {{at("src/g"), at("src/tree/g")}}, {}, {}}));
}

// The next files of a folder are asked for while the job works, the first of them before the
// folder is made, yet each is written only after its own verdict: a slow host finds no file
// written before it answered, a refused file and the ones after it are never written, nor is
// anything of a refused folder, and every request asked is closed by one report, empty for
// those never written.
TEST_F(Engine, FilesAskedAheadAreWrittenOnlyAfterTheirOwnVerdict) {
  constexpr int kFiles = 72;  // more than are asked ahead at once
  // Stands for the folder itself, and cannot clash with a file index, which runs from 0 to 71.
  constexpr int kFolder = -1;
  // Counting from 100 gives every name three digits, f100 to f171, so the order by name is also
  // the order by number. The check of which files came before the refused one depends on this.
  for (int i = 0; i < kFiles; ++i) write("src/tree/f" + std::to_string(100 + i), std::to_string(i));
  // The rounds refuse nothing, the first file, one in the middle, the last file and the folder, so
  // both ends of the asking ahead are covered.
  for (const std::optional<int> refused : {std::optional<int>{}, std::optional(0), std::optional(7),
                                           std::optional(kFiles - 1), std::optional(kFolder)}) {
    SCOPED_TRACE(refused ? std::to_string(*refused) : "none refused");
    const auto name = [](int i) { return "f" + std::to_string(100 + i); };
    auto [host, inbox] = approval::make_host();
    std::map<std::uint64_t, std::string> asked;  // id → destination
    // Keeps a list for each id and not a single value, so that a second report for the same
    // request is noticed instead of overwriting the first.
    std::map<std::uint64_t, std::vector<approval::FileChanges>> reported;
    std::vector<std::string> written_before_verdict;
    std::atomic<bool> done{false};
    // The init-capture gives the lambda an ordinary reference to inbox, which is a structured
    // binding and not a variable of its own.
    std::thread answering([&, &inbox = inbox] {
      const auto drain = [&] {
        while (auto request = approval::next_request(inbox)) {
          if (auto* ask = std::get_if<approval::AskedApproval>(&*request)) {
            const std::string target = ask->request.destination.value_or("");
            asked[ask->id] = target;
            // The pause comes before the look at the disk, so an engine that wrote without waiting
            // for the verdict has time to do so and be caught.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // exists takes a path relative to the test's root, so the root and the slash after it
            // are cut off.
            if (exists(target.substr(root.size() + 1))) written_before_verdict.push_back(target);
            approval::Verdict verdict;
            if (refused && target == at(*refused == kFolder ? std::string("dst/tree")
                                                            : "dst/tree/" + name(*refused)))
              verdict = "busy";
            approval::answer(inbox, ask->id, verdict);
          } else {
            auto& report = std::get<approval::ReportedChanges>(*request);
            reported[report.id].push_back(report.changes);
          }
        }
      };
      while (!done) {
        drain();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      drain();
    });
    const auto state = run(TransferKind::Copy, host_entry("src/tree"), folder("dst"), {}, host);
    done = true;
    answering.join();

    EXPECT_EQ(written_before_verdict, std::vector<std::string>{});
    // The number of files that must exist, counted from the first. With none refused it is 72;
    // with file 7 refused it is 7, so f100 to f106 are there; for the folder, -1 is raised to 0
    // and no file may exist.
    const int kept = std::max(refused.value_or(kFiles), 0);
    for (int i = 0; i < kFiles; ++i) {
      if (i < kept) {
        EXPECT_EQ(read("dst/tree/" + name(i)), std::to_string(i)) << name(i);
      } else {
        EXPECT_FALSE(exists("dst/tree/" + name(i))) << name(i);
      }
    }
    if (refused) {
      EXPECT_EQ(error_of(state), (ProviderError{ProviderErrorKind::Unsupported, "busy"}));
    } else {
      EXPECT_EQ(state, queue::JobState(queue::Completed{}));
    }
    // Goes through all that was asked, not all that was written, so requests made ahead and then
    // overtaken by a refusal must have their report too.
    for (const auto& [id, target] : asked) {
      ASSERT_EQ(reported[id].size(), 1u) << target;
      const bool file = target.starts_with(at("dst/tree/"));
      const bool kept_file = file && exists(target.substr(root.size() + 1));
      approval::FileChanges expected;
      // With no refusal the optional is empty and differs from kFolder, so the folder is expected
      // as created. When the folder itself was refused, the expected changes stay empty.
      if (!file && refused != kFolder) expected.created = {target};
      if (kept_file) expected = {{target}, {}, {}, {target}};
      EXPECT_EQ(reported[id].front(), expected) << target;
    }
    // The loop has shown that each request has its report. Equal sizes add that no report carries
    // an id that was not asked.
    EXPECT_EQ(reported.size(), asked.size());
    // The next round copies to the same place and would end in a conflict if the tree were still
    // there. Where the folder was refused there is nothing to remove, which is no error.
    fs::remove_all(at("dst/tree"));
  }
}

// Sub-folders are asked for ahead too: a refused one is not made, nothing inside it is written
// and the job ends there; the entries before it stay.
TEST_F(Engine, ASubFolderAskedAheadAndRefusedIsNotMade) {
  for (const char* name : {"tree/a", "tree/b/x", "tree/b/y", "tree/c/z", "tree/d"})
    write(std::string("src/") + name, name);
  // The three rounds refuse the first sub-folder, the second one, and a file inside the second. In
  // the last round c must therefore exist although z does not.
  for (const char* refused : {"dst/tree/b", "dst/tree/c", "dst/tree/c/z"}) {
    SCOPED_TRACE(refused);
    GrantingHost granting;
    std::vector<approval::HostRequest> seen;
    std::atomic<bool> done{false};
    std::thread answering([&] {
      // Reports are taken and dropped here, since this test judges by the files on disk and the
      // final error.
      const auto drain = [&] {
        while (auto request = approval::next_request(granting.inbox)) {
          if (auto* ask = std::get_if<approval::AskedApproval>(&*request)) {
            approval::Verdict verdict;
            if (ask->request.destination == at(refused)) verdict = "busy";
            approval::answer(granting.inbox, ask->id, verdict);
          }
        }
      };
      while (!done) {
        drain();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      drain();
    });
    const auto state =
        run(TransferKind::Copy, host_entry("src/tree"), folder("dst"), {}, granting.host);
    done = true;
    answering.join();
    EXPECT_EQ(error_of(state), (ProviderError{ProviderErrorKind::Unsupported, "busy"}));
    // Folders come before files in a listing: b, c, then a and d.
    const bool b_refused = std::string_view(refused) == "dst/tree/b";
    // b is finished before c is reached, so it is missing only in the round that refuses it. A
    // later refusal does not take it back.
    EXPECT_EQ(exists("dst/tree/b"), !b_refused);
    EXPECT_EQ(exists("dst/tree/b/x"), !b_refused);
    EXPECT_EQ(exists("dst/tree/c"), std::string_view(refused) == "dst/tree/c/z");
    EXPECT_FALSE(exists("dst/tree/c/z"));
    // a and d come after both sub-folders in the listing, so the job has ended before them in all
    // three rounds, though their names are not refused.
    EXPECT_FALSE(exists("dst/tree/a"));
    EXPECT_FALSE(exists("dst/tree/d"));
    fs::remove_all(at("dst/tree"));
  }
}

// A job whose host stops answering while several of a folder's files are asked ahead: a cancel
// ends it, and each request asked is closed by one empty report; a host that goes away ends it
// in words.
TEST_F(Engine, FilesAskedAheadEndWithTheJobWhenTheHostStopsAnswering) {
  for (int i = 0; i < 5; ++i) write("src/tree/f" + std::to_string(i), "x");
  for (const bool host_goes : {false, true}) {
    SCOPED_TRACE(host_goes ? "host goes away" : "cancelled");
    // The first round leaves the flag raised. Without this the second job would end by that cancel
    // and show nothing about a host that goes away.
    cancel->store(false);
    auto made = approval::make_host();
    auto host = std::move(made.first);
    // Held in an optional so that the test can destroy the inbox in the middle of a job, which is
    // how the host goes away.
    std::optional<approval::ApprovalInbox> inbox = std::move(made.second);
    std::optional<queue::JobState> state;
    // The job is going to block on verdicts that do not come, so it gets a thread of its own and
    // the test thread plays the host.
    std::thread job(
        [&] { state = run(TransferKind::Copy, host_entry("src/tree"), folder("dst"), {}, host); });
    // The folder's request is granted; then its files' requests pile up unanswered.
    std::set<std::uint64_t> asked;
    std::map<std::uint64_t, int> reports;
    const auto take = [&] {
      while (auto request = approval::next_request(*inbox)) {
        if (auto* ask = std::get_if<approval::AskedApproval>(&*request)) {
          asked.insert(ask->id);
          // The folder's own destination ends in "dst/tree" with no slash after it, so it is the
          // one request that fails the prefix test and is granted. The files' requests are noted
          // and left open.
          if (!ask->request.destination->starts_with(at("dst/tree/")))
            approval::answer(*inbox, ask->id, std::nullopt);
        } else {
          auto& report = std::get<approval::ReportedChanges>(*request);
          // Counts empty reports alone. The folder's report names what was created and is left
          // out.
          if (report.changes.empty()) ++reports[report.id];
        }
      }
    };
    // Three requests mean the folder and at least two files, so more than one file is open when
    // the job is stopped.
    while (asked.size() < 3) {
      take();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (host_goes) {
      inbox.reset();
    } else {
      cancel->store(true);
    }
    job.join();
    EXPECT_FALSE(exists("dst/tree/f0"));
    if (host_goes) {
      ASSERT_TRUE(state && std::holds_alternative<queue::Cancelled>(*state))
          << (state ? queue::debug_form(*state) : "no state");
      continue;
    }
    // No finished entries are listed although dst/tree was made, because a folder is listed after
    // its contents and none of them was written.
    EXPECT_EQ(state, queue::JobState(queue::Cancelled{}));
    // The job has been joined, so the reports it sent while ending are all waiting and one more
    // pass collects them.
    take();
    // The first request is the folder's, which reported what it made.
    for (auto id = std::next(asked.begin()); id != asked.end(); ++id)
      EXPECT_EQ(reports[*id], 1) << *id;
    fs::remove_all(at("dst/tree"));
  }
}

// The loop takes the request and leaves it unanswered, so the cancel comes when the job has asked
// and has no verdict. The flag must end that wait by itself, since no answer will follow.
TEST_F(Engine, ACancelWhileTheHostHasNotAnsweredEndsTheJobCancelledWithNothingWritten) {
  write("src/f", "f");
  auto [host, inbox] = approval::make_host();
  std::optional<queue::JobState> state;
  std::thread job(
      [&] { state = run(TransferKind::Copy, host_entry("src/f"), folder("dst"), {}, host); });
  while (!approval::next_request(inbox)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  cancel->store(true);
  job.join();
  EXPECT_EQ(state, queue::JobState(queue::Cancelled{}));
  EXPECT_FALSE(exists("dst/f"));
  // The request is closed even though it was never answered: an empty report tells the host that
  // nothing came of it.
  const auto forgotten = approval::next_request(inbox);
  ASSERT_TRUE(forgotten.has_value());
  EXPECT_EQ(std::get<approval::ReportedChanges>(*forgotten).changes, approval::FileChanges{});
}

// Between providers a move is a copy followed by deletes, so it can succeed halfway. The three
// parts show a full move, an original that changed during the copy, and an original that cannot be
// deleted.
TEST_F(Engine, AMoveBetweenProvidersCopiesThenRemovesOnlyWhatItCopied) {
  // Into a D64 from a host folder: the copy, then the original removed.
  write("src/game.prg", "PRG");
  const ProviderLocation disk = d64("dst", "disk.d64");
  EXPECT_EQ(run(TransferKind::Move, host_entry("src/game.prg"), disk),
            queue::JobState(queue::Completed{}));
  EXPECT_FALSE(exists("src/game.prg"));
  auto inside = router->list(disk.id);
  ASSERT_TRUE(inside);
  ASSERT_EQ(inside->size(), 1u);
  std::string bytes;
  // The copy is read back through the router, from the entry the image itself lists, so both the
  // directory of the image and the file's bytes are checked.
  ASSERT_TRUE((*router->open_read((*inside)[0].id))->read_to_end(bytes));
  EXPECT_EQ(bytes, "PRG");

  // A file that appears in the source tree while the move copies stays, with its folder,
  // and the job says which folder could not go.
  write("src/tree/a", "a");
  write("src/tree/sub/b", "b");
  const auto memory_folder = *router->location(memory->root());
  // The late file is written once, on the first progress call. Folders come first, so that call
  // belongs to sub/b, when sub has already been listed and the new file can no longer be part of
  // the copy.
  bool added = false;
  auto state = run(TransferKind::Move, host_entry("src/tree"), memory_folder, [&](std::uint64_t) {
    if (!added) write("src/tree/sub/late", "late");
    added = true;
    return true;
  });
  EXPECT_EQ(error_of(state),
            (ProviderError{ProviderErrorKind::Other,
                           "Copied 'tree' to 'memory', but the original could not be removed: "
                           "'sub' holds entries that were not copied"}));
  EXPECT_EQ(read("src/tree/sub/late"), "late");
  // b was copied, so its original is gone. Removal follows the order of the copy: b goes, then sub
  // is found not empty and the job stops there.
  EXPECT_FALSE(exists("src/tree/sub/b"));
  EXPECT_TRUE(exists("src/tree/a"));  // copied after the folder, so not reached
  EXPECT_TRUE(memory->node(MemoryProvider::child(MemoryProvider::child("", "tree"), "sub"), "b"));

  // An original that cannot be removed leaves the copy and fails in words.
  memory->add("", "kept", "k");
  memory->faults.failing_deletes = true;
  state = run(TransferKind::Move, entry(memory->root(), "kept"), folder("dst"));
  // The kind comes from the failed delete, and the message names both the copy that was made and
  // the reason the original stayed.
  EXPECT_EQ(error_of(state),
            (ProviderError{ProviderErrorKind::PermissionDenied,
                           "Copied 'kept' to 'dst', but the original could not be removed: "
                           "write-protected"}));
  EXPECT_EQ(read("dst/kept"), "k");
  EXPECT_TRUE(memory->node("", "kept"));
}

}  // namespace transfer_test

namespace transfer_test {

// Between host folders the kernel moves the bytes, in the same steps and with the same cancel
// point as the stream.
TEST_F(Engine, AHostFileMovesInSteps) {
  constexpr std::uint64_t kStep = transfer::kCopyBufferSize;
  // Three full steps and five more bytes, so that the last step is a short one and a copy that
  // handled only whole steps would lose the end.
  std::string bytes(3 * kStep + 5, '\0');
  // i * 7 alone repeats every 256 bytes and would make all blocks of 4096 alike. The second term
  // shifts each block by one: byte 0 is 0, while byte 4096 is 28672 + 1, which is 1 in a char.
  // Neighbouring blocks that changed places would then show.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
  write("src/big.bin", bytes);
  std::vector<std::uint64_t> steps;
  auto state =
      run(TransferKind::Copy, host_entry("src/big.bin"), folder("dst"), [&](std::uint64_t total) {
        steps.push_back(total);
        return true;
      });
  EXPECT_EQ(state, queue::JobState(queue::Completed{}));
  EXPECT_EQ(steps, (std::vector<std::uint64_t>{kStep, 2 * kStep, 3 * kStep, 3 * kStep + 5}));
  // Compared inside EXPECT_TRUE so that a mismatch does not print both files in full.
  EXPECT_TRUE(read("dst/big.bin") == bytes);

  fs::remove(at("dst/big.bin"));
  // The callback lets the first step pass, as kStep is below 2 * kStep, and stops at the second,
  // where the total is equal. It is called after the bytes are written, so the partial file holds
  // exactly two steps.
  state = run(TransferKind::Copy, host_entry("src/big.bin"), folder("dst"),
              [&](std::uint64_t total) { return total < 2 * kStep; });
  auto* cancelled = std::get_if<queue::Cancelled>(&state);
  ASSERT_NE(cancelled, nullptr) << queue::debug_form(state);
  EXPECT_EQ(cancelled->partial, (EntryId{folder("dst").id, at("dst/big.bin")}));
  EXPECT_EQ(fs::file_size(at("dst/big.bin")), 2 * kStep);
}

}  // namespace transfer_test
