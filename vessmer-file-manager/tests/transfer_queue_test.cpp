// The transfer queue and its workers polled as the File Manager polls them: summaries and row
// states, ids and waiting jobs, every answer to a name conflict, names compared as each kind
// of destination compares them, Replace keeping the old entry until the new one is complete,
// names taken or freed at the destination while a job runs, the reads of a disk image and the
// listings of the destination a job makes, and jobs whose worker never starts or never reports.
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <system_error>

#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/amiga_disk/amiga_disk.hpp"
#include "vessmer-file-manager/src/cbm_image/cbm_image_provider.hpp"
#include "vessmer-file-manager/src/local/replacing.hpp"
#include "vessmer-file-manager/src/queue/jobs/workers.hpp"
#include "vessmer-file-manager/tests/amiga_fixture.hpp"
#include "vessmer-file-manager/tests/image_tools.hpp"
#include "vessmer-file-manager/tests/queue_fixture.hpp"

namespace transfer_queue_test {

using namespace queue_fixture;
using provider::ProviderErrorKind;
using transfer::TransferKind;

TEST_F(QueueTest, SummariesOfJobsThatRunThrough) {
  write("src/a.prg", "a");
  write("src/m1", "1");
  write("src/m2", "2");
  write("src/m3", "3");
  copy({host_entry("src/a.prg")}, folder("dst"));
  auto done = finish();
  EXPECT_EQ(text(done.outcome), "Copied 'a.prg' to 'dst'.");
  EXPECT_EQ(read("dst/a.prg"), "a");
  EXPECT_EQ(done.changes.created, std::vector{at("dst/a.prg")});
  EXPECT_EQ(done.changes.changed, std::vector{at("dst/a.prg")});
  EXPECT_EQ(queue.finished.front(), (queue::QueueRow{"Copy 'a.prg' → 'dst'", 1, 1, kCompleted}));

  // A Move of host files into another host folder is a rename each, not a copy and a removal.
  copy({host_entry("src/m1"), host_entry("src/m2"), host_entry("src/m3")}, folder("dst"),
       TransferKind::Move);
  done = finish();
  EXPECT_EQ(text(done.outcome), "Moved 3 items to 'dst'.");
  EXPECT_EQ(queue.finished.front().title, "Move 3 items → 'dst'");
  EXPECT_EQ(done.changes.renames,
            (std::vector<std::pair<std::string, std::string>>{{at("src/m1"), at("dst/m1")},
                                                              {at("src/m2"), at("dst/m2")},
                                                              {at("src/m3"), at("dst/m3")}}));
  EXPECT_EQ(done.changes.changed, (std::vector{at("dst/m1"), at("dst/m2"), at("dst/m3")}));
  EXPECT_TRUE(done.changes.created.empty());
  EXPECT_TRUE(done.changes.removed.empty());
  EXPECT_FALSE(exists("src/m1"));
  EXPECT_EQ(read("dst/m3"), "3");
}

TEST_F(QueueTest, JobsRunOneAtATimeUnderIdsNeverReused) {
  memory->add("", "held", "h");
  write("dst/held", "old");
  write("src/b", "b");
  // The first job waits on its question, so the others stay queued.
  copy({entry(memory->root(), "held")}, folder("dst"));
  copy({host_entry("src/b")}, folder("dst"));
  copy({host_entry("src/b")}, memory_root());
  question();
  auto rows = queue::snapshot(queue);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (queue::QueueRow{"Copy 'held' → 'dst'", 1, 0, kWaiting}));
  EXPECT_EQ(rows[1], (queue::QueueRow{"Copy 'b' → 'dst'", 2, 0, kQueued}));
  EXPECT_EQ(rows[2], (queue::QueueRow{"Copy 'b' → 'memory'", 3, 0, kQueued}));
  EXPECT_EQ(queue::queued_count(queue), 2u);

  queue::cancel(queue, 99);  // neither active nor waiting
  EXPECT_EQ(queue::snapshot(queue), rows);
  queue::cancel(queue, 2);
  rows = queue::snapshot(queue);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].job, 3u);
  EXPECT_EQ(rows[2], (queue::QueueRow{"Copy 'b' → 'dst'", 2, 0, kCancelled}));

  queue::answer_conflict(queue, queue::Skip{});
  EXPECT_EQ(text(finish().outcome), "Skipped 1 conflicting item(s).");
  // The next job started without the owner asking.
  ASSERT_TRUE(queue::is_active(queue));
  EXPECT_EQ(queue.active->job.id, 3u);
  EXPECT_EQ(text(finish().outcome), "Copied 'b' to 'memory'.");
  EXPECT_FALSE(queue::is_active(queue));
  copy({host_entry("src/b")}, retro_root());
  EXPECT_EQ(queue.active->job.id, 4u);
  finish();
  std::vector<std::uint64_t> ids;
  for (const auto& row : queue::snapshot(queue)) ids.push_back(row.job);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{4, 3, 1, 2}));
  queue::clear_finished(queue);
  EXPECT_TRUE(queue::snapshot(queue).empty());
}

TEST_F(QueueTest, TheFiftyFirstRowPushesOutTheOldest) {
  memory->add("", "held", "h");
  write("dst/held", "old");
  write("src/b", "b");
  copy({entry(memory->root(), "held")}, folder("dst"));
  for (int i = 0; i < 51; ++i) copy({host_entry("src/b")}, folder("dst"));
  question();
  for (std::uint64_t id = 2; id <= 52; ++id) queue::cancel(queue, id);
  ASSERT_EQ(queue.finished.size(), queue::kFinishedRows);
  EXPECT_EQ(queue.finished.front().job, 52u);
  EXPECT_EQ(queue.finished.back().job, 3u);  // job 2's row is gone
  queue::cancel(queue, 1);
  EXPECT_EQ(queue::snapshot(queue).front().state, kCancelling);
  EXPECT_EQ(text(finish().outcome), "Cancelled after 0 of 1 items.");
  EXPECT_EQ(queue.finished.front().job, 1u);
  EXPECT_EQ(queue.finished.front().state, kCancelled);
  EXPECT_EQ(queue.finished.size(), queue::kFinishedRows);
}

TEST_F(QueueTest, AnswersToNameConflicts) {
  write("dst/taken", "t");
  write("dst/also", "t");
  for (const char* name : {"taken", "also", "free", "s1", "s2", "s3", "s4", "s5"})
    memory->add("", name, std::string("new ") + name);
  write("dst/s2", "x");
  write("dst/s4", "x");

  // A Rename to a taken name asks again; blanks alone are no answer; a free name is used as
  // typed, surrounding blanks kept, and the summary still names the item as listed.
  copy({entry(memory->root(), "taken")}, folder("dst"));
  EXPECT_EQ(question(), (queue::ConflictQuestion{"taken", "dst", true}));
  queue::answer_conflict(queue, queue::Rename{"also"});
  EXPECT_EQ(question().incoming_name, "also");
  queue::answer_conflict(queue, queue::Rename{"   "});
  EXPECT_TRUE(*queue::pending_question(queue));
  queue::answer_conflict(queue, queue::Rename{" fresh "});
  auto done = finish();
  EXPECT_EQ(text(done.outcome), "Copied 'taken' to 'dst'.");
  EXPECT_EQ(read("dst/ fresh "), "new taken");
  EXPECT_EQ(read("dst/taken"), "t");

  // Five items, two of them skipped.
  std::vector<ProviderEntry> five;
  for (const char* name : {"s1", "s2", "s3", "s4", "s5"})
    five.push_back(entry(memory->root(), name));
  copy(five, folder("dst"));
  question();
  queue::answer_conflict(queue, queue::Skip{});
  question();
  queue::answer_conflict(queue, queue::Skip{});
  EXPECT_EQ(text(finish().outcome), "Copied 3 item(s) to 'dst'; skipped 2 conflict(s).");
  EXPECT_EQ(read("dst/s4"), "x");

  // An answer without a question is dropped; a typed name that is not one path component
  // ends the job before any host path is formed of it.
  queue::answer_conflict(queue, queue::Skip{});
  copy({entry(memory->root(), "also")}, folder("dst"));
  question();
  queue::answer_conflict(queue, queue::Rename{"../escape"});
  done = finish();
  ASSERT_FALSE(done.outcome);
  EXPECT_EQ(done.outcome.error().kind, ProviderErrorKind::InvalidInput);
  EXPECT_FALSE(exists("escape"));
  EXPECT_EQ(top_state(), kFailed);
}

// A name that cannot be a host name ends the job there, naming the entry it stopped at: one
// listed so by a device, or one typed as the new name of a conflict.
TEST_F(QueueTest, AJobThatStopsAtANameItRefusesNamesThatEntry) {
  memory->add("", "first", "1");
  memory->add("", "a/b", "2");
  memory->add("", "last", "3");
  write("dst/taken", "t");
  memory->add("", "taken", "4");
  copy(
      {entry(memory->root(), "first"), entry(memory->root(), "a/b"), entry(memory->root(), "last")},
      folder("dst"));
  auto done = finish();
  ASSERT_FALSE(done.outcome);
  EXPECT_EQ(done.outcome.error().message,
            "Could not copy 'a/b': Name must be one non-empty path component");
  EXPECT_EQ(done.outcome.error().kind, ProviderErrorKind::InvalidInput);
  EXPECT_EQ(read("dst/first"), "1");
  EXPECT_FALSE(exists("dst/last"));

  copy({entry(memory->root(), "taken")}, folder("dst"));
  question();
  queue::answer_conflict(queue, queue::Rename{".."});
  done = finish();
  ASSERT_FALSE(done.outcome);
  EXPECT_EQ(done.outcome.error().message,
            "Could not copy '..': Name must be one non-empty path component");
}

TEST_F(QueueTest, NamesMatchAsEachDestinationComparesThem) {
  write("src/PROG.PRG", "new");
  write("src/GAME.PRG", "new game");
  write("dst/prog.prg", "host");
  retro->add("", "prog.prg", "retro");
  const ProviderLocation image = d64("dst", "disk.d64");
  write("src/GAME", "old game");
  copy({host_entry("src/GAME")}, image, TransferKind::Copy, 0);  // stored as GAME,P
  EXPECT_EQ(text(finish().outcome), "Copied 'GAME' to 'disk.d64'.");

  // Host folders compare bytes: no conflict.
  copy({host_entry("src/PROG.PRG")}, folder("dst"));
  EXPECT_EQ(text(finish().outcome), "Copied 'PROG.PRG' to 'dst'.");
  // A retro machine ignores ASCII case and offers no Replace; Replace given anyway fails.
  copy({host_entry("src/PROG.PRG")}, retro_root());
  EXPECT_EQ(question(), (queue::ConflictQuestion{"PROG.PRG", "memory", false}));
  queue::answer_conflict(queue, queue::Replace{});
  auto done = finish();
  ASSERT_FALSE(done.outcome);
  EXPECT_EQ(done.outcome.error().message,
            "Replace is not offered on 'memory'. Delete 'prog.prg' there first, then copy again.");
  EXPECT_EQ(done.outcome.error().kind, ProviderErrorKind::Unsupported);
  EXPECT_EQ(retro->node("", "prog.prg")->bytes, "retro");
  // In an image GAME.PRG is GAME,P.
  copy({host_entry("src/GAME.PRG")}, image);
  EXPECT_TRUE(question().replace_offered);
  queue::answer_conflict(queue, queue::Replace{});
  EXPECT_EQ(text(finish().outcome), "Copied 'GAME.PRG' to 'disk.d64'.");
  auto listed = router->list(image.id);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(read_entry(listed->front()), "new game");
}

// What others do at the destination while a job runs is met as a listing made for each item
// would meet it: a name taken after the job looked is asked about, and a name freed after it is
// not.
TEST_F(QueueTest, NamesTakenOrFreedAtTheDestinationDuringAJob) {
  for (const char* name : {"one", "two", "three", "four"})
    memory->add("", name, std::string("new ") + name);
  write("dst/four", "old four");
  int ended = 0;
  memory->faults.at_end = [&] {
    if (ended == 0) write("dst/two", "theirs");
    if (ended == 1) fs::remove(at("dst/four"));
    ++ended;
  };
  std::vector<ProviderEntry> items;
  for (const char* name : {"one", "two", "three", "four"})
    items.push_back(entry(memory->root(), name));
  copy(items, folder("dst"));
  EXPECT_EQ(question(), (queue::ConflictQuestion{"two", "dst", true}));
  queue::answer_conflict(queue, queue::Skip{});
  std::optional<queue::JobFinished> done;
  for (auto until = std::chrono::steady_clock::now() + kPatience;
       !done && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(kTick)) {
    done = queue::poll_workers(queue);
    if (auto* asked = queue::pending_question(queue); asked && *asked) {
      ADD_FAILURE() << "asked about " << (*asked)->incoming_name;
      queue::answer_conflict(queue, queue::Skip{});
    }
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(text(done->outcome), "Copied 3 item(s) to 'dst'; skipped 1 conflict(s).");
  EXPECT_EQ(read("dst/two"), "theirs");
  EXPECT_EQ(read("dst/four"), "new four");
}

// A destination that cannot take the transfer at all refuses it at once in its own words, also
// where the name is taken: nobody is asked about a Replace that could only fail.
TEST_F(QueueTest, ATransferIntoAReadOnlyImageIsRefusedWithoutAQuestion) {
  amiga_fixture::Volume v(0, 1760, "PROBE");
  v.file(v.root(), "A", "old");
  amiga_fixture::save(at("dst/probe.adf"), v.reseal());
  const auto image = router->open(host_entry("dst/probe.adf").id);
  ASSERT_TRUE(image) << image.error().message;
  write("src/A", "new");
  for (const auto& [kind, verb] :
       {std::pair{TransferKind::Copy, "copy"}, std::pair{TransferKind::Move, "move"}}) {
    copy({host_entry("src/A")}, *image, kind);
    std::optional<queue::JobFinished> done;
    for (const auto until = std::chrono::steady_clock::now() + kPatience;
         !done && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(kTick)) {
      done = queue::poll_workers(queue);
      if (auto* asked = queue::pending_question(queue); asked && *asked) {
        ADD_FAILURE() << verb << ": asked about '" << (*asked)->incoming_name << "'";
        queue::answer_conflict(queue, queue::Replace{});
      }
    }
    ASSERT_TRUE(done) << verb;
    ASSERT_FALSE(done->outcome) << verb;
    EXPECT_EQ(done->outcome.error().message,
              "'" + image->name + "' does not support " + verb + ".");
    EXPECT_EQ(done->outcome.error().kind, ProviderErrorKind::Unsupported);
    EXPECT_EQ(read("src/A"), "new");
  }
}

// Every file of a full disk image in one job: the image is read a few times, not once or more
// per file, and the destination is listed once.
TEST_F(QueueTest, AJobReadsItsImageAndListsItsDestinationOnce) {
  image_tools::cc1541_image(at("src"), "full.d64", 41);
  {
    amiga_fixture::Volume v(0, 1760, "Full");
    for (int i = 0; i < 61; ++i)
      v.file(v.root(), "a" + std::to_string(i), std::string(2000 + i, char('a' + i % 26)));
    amiga_fixture::save(at("src/full.adf"), v.reseal());
  }
  // What a job reads is kept only for an image older than a tick of the file system's clock.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  struct Case {
    const char* image;
    std::size_t files;
    std::function<std::uint64_t()> reads;
  } cases[] = {{"full.d64", 41, cbm_image::image_reads},
               {"full.adf", 61, amiga_disk::layout_reads}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    auto image = router->open(host_entry(std::string("src/") + c.image).id);
    ASSERT_TRUE(image) << image.error().message;
    auto items = router->list(image->id);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), c.files);
    const std::uint64_t reads = c.reads();
    const int lists = *memory->faults.lists_ended;
    copy(*items, memory_root());
    const auto done = finish();
    EXPECT_TRUE(done.outcome) << text(done.outcome);
    EXPECT_LE(c.reads() - reads, 3u);
    EXPECT_EQ(*memory->faults.lists_ended - lists, 1);
    for (const ProviderEntry& item : {items->front(), items->back()})
      EXPECT_EQ(memory->node("", item.name)->bytes, read_entry(item)) << item.name;
  }
}

// A Replace that the destination folder refuses names the entry it would have replaced, not the
// hidden name its copy was to be written under first.
TEST_F(QueueTest, AReplaceRefusedInAReadOnlyFolderNamesTheEntry) {
  write("dst/x.bin", "old bytes");
  memory->add("", "x.bin", "the new bytes");
  // An immutable folder refuses every new name in it, even to the superuser.
  const std::string dst = at("dst");
  platform::UniqueFd held(::open(dst.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(held);
  int flags = 0;
  if (::ioctl(held.get(), FS_IOC_GETFLAGS, &flags) != 0) GTEST_SKIP() << "no inode flags here";
  const int plain = flags;
  flags |= FS_IMMUTABLE_FL;
  if (::ioctl(held.get(), FS_IOC_SETFLAGS, &flags) != 0)
    GTEST_SKIP() << "cannot make a folder immutable here";
  struct Thawed {
    int fd, flags;
    ~Thawed() { (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags); }
  } thawed{held.get(), plain};
  copy({entry(memory->root(), "x.bin")}, folder("dst"));
  question();
  queue::answer_conflict(queue, queue::Replace{});
  const auto done = finish();
  ASSERT_FALSE(done.outcome);
  EXPECT_EQ(done.outcome.error().message,
            "cannot replace " + at("dst/x.bin") + ": Operation not permitted");
  EXPECT_EQ(read("dst/x.bin"), "old bytes");
}

TEST_F(QueueTest, ReplaceKeepsTheOldEntryUntilTheNewOneIsComplete) {
  GrantingHost granting;
  queue.host = granting.host;
  write("dst/x.bin", "old bytes");
  memory->add("", "x.bin", "the new bytes");
  copy({entry(memory->root(), "x.bin")}, folder("dst"));
  question();
  queue::answer_conflict(queue, queue::Replace{});
  auto done = finish();
  EXPECT_EQ(text(done.outcome), "Copied 'x.bin' to 'dst'.");
  EXPECT_EQ(read("dst/x.bin"), "the new bytes");
  EXPECT_EQ(names(folder("dst").id), std::vector<std::string>{"x.bin"});
  {
    std::lock_guard lock(granting.mutex);
    ASSERT_FALSE(granting.requests.empty());
    EXPECT_EQ(granting.requests.front(),
              (approval::ApprovalRequest{at("dst/x.bin"), at("dst/x.bin"), 1, approval::kCopy}));
  }

  // A copy that fails half-way leaves the old file as it was and names the temporary one.
  memory->faults.failing_reads.insert("x.bin");
  copy({entry(memory->root(), "x.bin")}, folder("dst"));
  question();
  queue::answer_conflict(queue, queue::Replace{});
  done = finish();
  ASSERT_FALSE(done.outcome);
  EXPECT_TRUE(done.outcome.error().message.ends_with(queue::kPartialRemains))
      << done.outcome.error().message;
  EXPECT_EQ(read("dst/x.bin"), "the new bytes");
  auto left = names(folder("dst").id);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(left[0].starts_with(queue::kReplacePrefix)) << left[0];
  EXPECT_EQ(left[0].size(), queue::kReplacePrefix.size() + 6);
  EXPECT_EQ(top_state(), kFailed);
}

TEST_F(QueueTest, ReplaceOnANearlyFullDiskStillReplaces) {
  const ProviderLocation image = d64("dst", "full.d64");
  // 400 of the 664 free blocks: the old and the new file cannot both be on the disk.
  const std::size_t size = 400 * 254;
  write("src/BIG.PRG", std::string(size, 'o'));
  copy({host_entry("src/BIG.PRG")}, image);
  EXPECT_EQ(text(finish().outcome), "Copied 'BIG.PRG' to 'full.d64'.");
  write("src/BIG.PRG", std::string(size, 'n'));
  copy({host_entry("src/BIG.PRG")}, image);
  question();
  queue::answer_conflict(queue, queue::Replace{});
  EXPECT_EQ(text(finish().outcome), "Copied 'BIG.PRG' to 'full.d64'.");
  auto listed = router->list(image.id);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(read_entry(listed->front()), std::string(size, 'n'));
  EXPECT_EQ(names(folder("dst").id), std::vector<std::string>{"full.d64"});
}

// Replacing a file of an image gives exactly the file an import of the incoming name gives
// where nothing is in the way: its name and type from the same split of the host name.
TEST_F(QueueTest, AReplacedFileInAnImageIsWhatAnImportWithoutConflictGives) {
  const struct {
    const char* host_name;
    std::uint8_t type;  // the job's default type
    const char* old_host_name;
    std::uint8_t old_type;
    TransferKind kind = TransferKind::Copy;
  } cases[] = {
      {"MAIN", 0, "MAIN", 0},       {"MAIN", 1, "MAIN", 0},
      {"GAME.PRG", 255, "GAME", 0}, {"notes,s", 255, "notes", 0},
      {"a.txt", 0, "a.txt", 1},     {"MOVED.SEQ", 255, "MOVED", 0, TransferKind::Move},
  };
  int row = 0;
  for (const auto& c : cases) {
    const std::string here = "row" + std::to_string(++row);
    const std::string old_file = "src/" + here + "/old/" + c.old_host_name;
    const std::string new_file = "src/" + here + "/new/" + c.host_name;
    write(old_file, "old bytes");
    write(new_file, "the new bytes");
    const ProviderLocation image = d64("dst", here + ".d64");
    const ProviderLocation fresh = d64("dst", here + "-fresh.d64");
    copy({host_entry(old_file)}, image, TransferKind::Copy, c.old_type);
    EXPECT_TRUE(finish().outcome) << c.host_name;
    copy({host_entry(new_file)}, fresh, TransferKind::Copy, c.type);
    EXPECT_TRUE(finish().outcome) << c.host_name;

    copy({host_entry(new_file)}, image, c.kind, c.type);
    EXPECT_TRUE(question().replace_offered) << c.host_name;
    queue::answer_conflict(queue, queue::Replace{});
    const bool move = c.kind == TransferKind::Move;
    EXPECT_EQ(text(finish().outcome), std::string(move ? "Moved '" : "Copied '") + c.host_name +
                                          "' to '" + here + ".d64'.");
    EXPECT_EQ(exists(new_file), !move) << c.host_name;

    const auto replaced = router->list(image.id);
    const auto imported = router->list(fresh.id);
    ASSERT_TRUE(replaced && imported) << c.host_name;
    ASSERT_EQ(replaced->size(), 1u) << c.host_name;
    ASSERT_EQ(imported->size(), 1u) << c.host_name;
    const ProviderEntry& got = replaced->front();
    const ProviderEntry& want = imported->front();
    EXPECT_EQ(got.display_name, want.display_name) << c.host_name;
    EXPECT_EQ(got.name, want.name) << c.host_name;
    EXPECT_EQ(got.type_label, want.type_label) << c.host_name;
    EXPECT_EQ(read_entry(got), "the new bytes") << c.host_name;
  }
  // Nothing staged is left beside the images.
  for (const std::string& name : names(folder("dst").id))
    EXPECT_TRUE(name.starts_with("row") && name.ends_with(".d64")) << name;
}

// The old file goes in the edit that writes the new one: a replacement with room only once
// the old file's blocks are free lands, one without room even then leaves the image as it was.
TEST_F(QueueTest, AReplaceIntoAFullImageLandsOrLeavesTheOldFile) {
  constexpr std::size_t kBlock = 254;  // data bytes of a PRG block
  const struct {
    const char* what;
    std::size_t new_blocks;
    bool lands;
  } cases[] = {
      {"fits once the old blocks are free", 650, true},
      {"more than the whole disk holds", 709, false},
  };
  for (const auto& c : cases) {
    const std::string name = std::string("full-") + (c.lands ? "a" : "b") + ".d64";
    const ProviderLocation image = d64("dst", name);
    // 630 of the 664 free blocks: 34 stay free.
    write("src/BIG.PRG", std::string(630 * kBlock, 'o'));
    copy({host_entry("src/BIG.PRG")}, image);
    ASSERT_TRUE(finish().outcome) << c.what;
    const std::string before = read("dst/" + name);

    write("src/BIG.PRG", std::string(c.new_blocks * kBlock, 'n'));
    copy({host_entry("src/BIG.PRG")}, image);
    question();
    queue::answer_conflict(queue, queue::Replace{});
    auto done = finish();
    auto listed = router->list(image.id);
    ASSERT_TRUE(listed) << c.what;
    ASSERT_EQ(listed->size(), 1u) << c.what;
    if (c.lands) {
      EXPECT_EQ(text(done.outcome), "Copied 'BIG.PRG' to '" + name + "'.") << c.what;
      EXPECT_EQ(read_entry(listed->front()), std::string(c.new_blocks * kBlock, 'n')) << c.what;
    } else {
      ASSERT_FALSE(done.outcome) << c.what;
      EXPECT_EQ(done.outcome.error().message,
                "Could not copy 'BIG.PRG': the disk image has no room left for \"BIG\"")
          << c.what;
      EXPECT_EQ(read("dst/" + name), before) << c.what;
      EXPECT_EQ(read_entry(listed->front()), std::string(630 * kBlock, 'o')) << c.what;
      EXPECT_EQ(top_state(), kFailed) << c.what;
    }
  }
  for (const std::string& left : names(folder("dst").id))
    EXPECT_TRUE(left.starts_with("full-")) << left;
}

// The new entry takes the old one's name in one step, whatever each of them is; a move within
// the file system is asked for and reported as a rename to the old entry's name, never to a
// staged one.
TEST_F(QueueTest, AReplaceInAHostFolderPutsTheNewEntryInTheOldOnesPlace) {
  GrantingHost granting;
  queue.host = granting.host;
  const struct {
    const char* what;
    bool old_folder, new_folder;
    TransferKind kind;
  } cases[] = {
      {"a file over a file", false, false, TransferKind::Copy},
      {"a folder over a folder", true, true, TransferKind::Copy},
      {"a file over a folder", false, true, TransferKind::Move},
      {"a folder over a file", true, false, TransferKind::Move},
  };
  for (const auto& c : cases) {
    fs::remove_all(at("dst"));
    fs::remove_all(at("src"));
    if (c.old_folder)
      write("dst/x/old-inside", "old");
    else
      write("dst/x", "old");
    if (c.new_folder)
      write("src/x/new-inside", "new");
    else
      write("src/x", "new");
    copy({host_entry("src/x")}, folder("dst"), c.kind);
    question();
    queue::answer_conflict(queue, queue::Replace{});
    EXPECT_TRUE(finish().outcome) << c.what;
    EXPECT_EQ(names(folder("dst").id), std::vector<std::string>{"x"}) << c.what;
    EXPECT_EQ(read(c.new_folder ? "dst/x/new-inside" : "dst/x"), "new") << c.what;
    EXPECT_FALSE(exists("dst/x/old-inside")) << c.what;
    EXPECT_EQ(exists("src/x"), c.kind == TransferKind::Copy) << c.what;
    std::lock_guard lock(granting.mutex);
    if (c.kind == TransferKind::Move) {
      EXPECT_NE(
          std::ranges::find(granting.requests, approval::ApprovalRequest{at("src/x"), at("dst/x"),
                                                                         0, approval::kMove}),
          granting.requests.end())
          << c.what;
      const std::pair<std::string, std::string> renamed{at("src/x"), at("dst/x")};
      EXPECT_TRUE(std::ranges::any_of(granting.reports, [&](const approval::FileChanges& told) {
        return std::ranges::find(told.renames, renamed) != told.renames.end();
      })) << c.what;
      for (const auto& asked : granting.requests)
        EXPECT_EQ(asked.destination.value_or("").find(queue::kReplacePrefix), std::string::npos)
            << c.what << ": " << *asked.destination;
    }
    granting.requests.clear();
    granting.reports.clear();
  }
}

// A move from a device that replaces a host file puts the new file in the old one's place
// before the source goes, so a source that cannot then be removed still leaves the new file
// under its own name, never only under a staged one that a later write into the folder clears.
TEST_F(QueueTest, AMoveThatReplacesPutsTheNewFileInPlaceBeforeItsSourceGoes) {
  for (const bool deletes_fail : {false, true}) {
    SCOPED_TRACE(deletes_fail ? "the source stays" : "the source goes");
    fs::remove_all(at("dst"));
    write("dst/x.bin", "old bytes");
    memory->add("", "x.bin", "the new bytes");
    memory->faults.failing_deletes = deletes_fail;
    copy({entry(memory->root(), "x.bin")}, folder("dst"), TransferKind::Move);
    question();
    queue::answer_conflict(queue, queue::Replace{});
    const auto done = finish();
    EXPECT_EQ(done.outcome.has_value(), !deletes_fail) << text(done.outcome);
    EXPECT_EQ(read("dst/x.bin"), "the new bytes");
    EXPECT_EQ(names(folder("dst").id), std::vector<std::string>{"x.bin"});
    EXPECT_EQ(memory->node("", "x.bin").has_value(), deletes_fail);
  }
  memory->faults.failing_deletes = false;
}

// What a killed Replace left under a staged name goes when the queue next writes there,
// unless a job that may still be writing one holds the folder (the other window's queue).
TEST_F(QueueTest, StagedNamesOfAKilledReplaceGoWhenTheQueueNextWritesThere) {
  const std::string file = std::string(queue::kReplacePrefix) + "k1ll3d";
  const std::string tree = std::string(queue::kReplacePrefix) + "tr33ss";
  write("dst/" + file, "complete new bytes");
  write("dst/" + tree + "/inside", "a folder's");
  write("dst/.vessmer-replaced", "not a staged name");
  write("src/a", "a");
  write("src/b", "b");
  {
    const local::ReplacingLock running(at("dst"));
    copy({host_entry("src/a")}, folder("dst"));
    EXPECT_TRUE(finish().outcome);
    EXPECT_TRUE(exists("dst/" + file));
    EXPECT_TRUE(exists("dst/" + tree + "/inside"));
  }
  copy({host_entry("src/b")}, folder("dst"));
  EXPECT_TRUE(finish().outcome);
  EXPECT_EQ(names(folder("dst").id), (std::vector<std::string>{".vessmer-replaced", "a", "b"}));

  // Inside an image the staged names of earlier builds go the same way.
  const ProviderLocation image = d64("dst", "disk.d64");
  const std::string staged = std::string(queue::kImageReplacePrefix) + "ABC123";
  write("src/" + staged, "staged");
  write("src/KEEP", "keep");
  copy({host_entry("src/" + staged)}, image, TransferKind::Copy, 0);
  EXPECT_TRUE(finish().outcome);
  copy({host_entry("src/KEEP")}, image, TransferKind::Copy, 0);
  EXPECT_TRUE(finish().outcome);
  EXPECT_EQ(names(image.id), std::vector<std::string>{"KEEP"});
}

// A staging file made by a process that was then killed, as an edit or a creation of a disk
// image killed before its rename leaves it; its path.
std::string killed_staging_file(const std::string& folder, const char* prefix,
                                const char* extension) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    auto made = platform::files::create_staging_file(folder, prefix, extension, 0644);
    if (made) (void)!::write(ends[1], made->path.data(), made->path.size());
    ::close(ends[1]);
    ::raise(SIGKILL);
  }
  ::close(ends[1]);
  std::string path(4096, '\0');
  const ssize_t got = ::read(ends[0], path.data(), path.size());
  ::close(ends[0]);
  ::waitpid(child, nullptr, 0);
  path.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return path;
}

// Staged copies of killed disk-image edits and creations go with the next edit, creation or
// copy into their folder; one a live writer holds stays.
TEST_F(QueueTest, TheStagedCopiesOfKilledImageEditsGoWithTheNextJobIntoTheirFolder) {
  write("src/NEW", "new");
  const ProviderLocation image = d64("dst", "disk.d64");
  int imports = 0;
  const std::function<void()> import_into_the_d64 = [&] {
    const std::string name = "src/NEW" + std::to_string(++imports);
    write(name, "new");
    copy({host_entry(name)}, image, TransferKind::Copy, 0);
    EXPECT_TRUE(finish().outcome);
  };
  const auto new_image = [&](const char* name, local::NewImageFormat format) {
    return std::function<void()>([=, this] {
      EXPECT_TRUE(
          local::create_disk_image(kLocal, folder("dst").id, name, format, "DISK", "01", 0));
    });
  };
  const std::function<void()> copy_into_the_folder = [&] {
    fs::remove(at("dst/NEW"));
    copy({host_entry("src/NEW")}, folder("dst"));
    EXPECT_TRUE(finish().outcome);
  };
  const struct {
    const char* what;
    const char* prefix;
    const char* extension;
    std::function<void()> next;
  } cases[] = {
      {"an import into a D64", ".vessmer-disk-", ".d64", import_into_the_d64},
      {"an import's host copy", ".vessmer-import-", "", import_into_the_d64},
      {"a new D81", ".vessmer-disk-", ".d81", new_image("new.d81", local::NewImageFormat::D81)},
      {"a new ADF", ".vessmer-adf-", "", new_image("new.adf", local::NewImageFormat::Adf)},
      {"a copy of a D81 left", ".vessmer-disk-", ".d81", copy_into_the_folder},
      {"a copy of an ADF left", ".vessmer-adf-", "", copy_into_the_folder},
  };
  for (const auto& c : cases) {
    const std::string killed = killed_staging_file(at("dst"), c.prefix, c.extension);
    ASSERT_FALSE(killed.empty()) << c.what;
    auto live = platform::files::create_staging_file(at("dst"), c.prefix, c.extension, 0644);
    ASSERT_TRUE(live) << c.what;
    c.next();
    EXPECT_FALSE(fs::exists(killed)) << c.what;
    EXPECT_TRUE(fs::exists(live->path)) << c.what;
    fs::remove(live->path);
  }
}

TEST_F(QueueTest, PartialFilesAreReportedOrRemoved) {
  memory->add("", "p", "partial bytes");
  memory->faults.failing_reads.insert("p");
  copy({entry(memory->root(), "p")}, memory_root());
  // Into the memory device itself is "already in"; into the retro machine the write fails.
  auto done = finish();
  EXPECT_EQ(done.outcome.error().message, "'p' is already in 'memory'.");
  retro->faults.failing_writes = true;
  copy({entry(memory->root(), "p")}, retro_root());
  done = finish();
  ASSERT_FALSE(done.outcome);
  EXPECT_TRUE(done.outcome.error().message.ends_with(queue::kPartialRemains));
  EXPECT_TRUE(retro->node("", ".part-p"));

  // Told to discard it (the File Manager is closing), the queue removes it first.
  (void)retro->delete_entry(
      {{retro->id(), ""}, memory_provider::MemoryProvider::child("", ".part-p")}, true, false);
  copy({entry(memory->root(), "p")}, retro_root());
  queue.active->discard_partial = true;
  done = finish();
  ASSERT_FALSE(done.outcome);
  EXPECT_FALSE(done.outcome.error().message.ends_with(queue::kPartialRemains));
  EXPECT_FALSE(done.note) << *done.note;
  EXPECT_FALSE(retro->node("", ".part-p"));
  EXPECT_FALSE(queue::is_active(queue));
}

// Rows judged from the worker's last message, fed in directly.
TEST_F(QueueTest, RowStatesFromTheLastMessage) {
  const auto error = [](std::string message) -> queue::Outcome {
    return provider::refuse(ProviderErrorKind::Other, std::move(message));
  };
  const provider::EntryId partial{{kLocal, "/x"}, "/x/y"};
  const struct {
    const char* name;
    queue::Outcome outcome;
    bool has_partial;
    bool cancelling;
    std::uint8_t state;
    std::string text;
  } cases[] = {
      {"a summary", std::string("Copied 'a' to 'b'."), false, false, kCompleted,
       "Copied 'a' to 'b'."},
      {"a summary beginning Cancelled", std::string("Cancelled"), false, false, kCancelled,
       "Cancelled"},
      {"shorter than Cancelled", std::string("Cancelle"), false, false, kCompleted, "Cancelle"},
      {"an error whatever its words", error("Cancelled after 1 of 2 items."), false, false, kFailed,
       "error: Cancelled after 1 of 2 items."},
      {"marked cancelling", std::string("Copied 'a' to 'b'."), false, true, kCancelled,
       "Copied 'a' to 'b'."},
      {"an error with a partial file", error("disk full"), true, false, kFailed,
       "error: disk full The partial file remains at the destination."},
      {"a summary with a partial file", std::string("Cancelled after 0 of 1 items."), true, false,
       kCancelled, "Cancelled after 0 of 1 items. The partial file remains at the destination."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [sender, receiver] = platform::Channel<queue::WorkerMessage>::make();
    auto [choices, unused] = platform::Channel<queue::ConflictChoice>::make();
    queue::TransferJob job{{ProviderEntry{}}, folder("dst"), 7, 1, TransferKind::Copy, 255};
    queue.active = queue::ActiveJob{std::move(receiver),
                                    std::move(choices),
                                    job,
                                    std::nullopt,
                                    std::make_shared<std::atomic<std::uint64_t>>(12),
                                    std::make_shared<std::atomic<bool>>(false),
                                    c.cancelling};
    EXPECT_FALSE(queue::poll_workers(queue));  // nothing sent yet
    sender.send(queue::Finished{
        {}, c.has_partial ? std::optional(partial) : std::nullopt, c.outcome, std::nullopt});
    auto done = queue::poll_workers(queue);
    ASSERT_TRUE(done);
    EXPECT_EQ(text(done->outcome), c.text);
    EXPECT_EQ(done->side, 1);
    EXPECT_EQ(queue.finished.front().state, c.state);
    EXPECT_EQ(queue.finished.front().bytes, 12u);
  }
}

// The system refuses the thread, or the worker ends without its last message: the job ends
// Failed and the next one starts.
TEST_F(QueueTest, AWorkerThatNeverStartsOrNeverReportsEndsItsJob) {
  write("src/a", "a");
  const struct {
    const char* name;
    queue::ThreadStarter starter;
    std::string message;
  } cases[] = {
      {"no thread",
       [](std::function<void()>) {
         throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
       },
       "Could not start the transfer: " +
           std::make_error_code(std::errc::resource_unavailable_try_again).message()},
      {"no last message", [](std::function<void()> body) { body = nullptr; },
       std::string(queue::kNoResult)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    queue.start_thread = c.starter;
    copy({host_entry("src/a")}, folder("dst"));
    copy({host_entry("src/a")}, folder("dst"));
    auto done = finish();
    ASSERT_FALSE(done.outcome);
    EXPECT_EQ(done.outcome.error().message, c.message);
    EXPECT_EQ(top_state(), kFailed);
    queue.start_thread = queue::start_detached;
    queue::cancel(queue, queue.active->job.id);
    finish();
  }
  EXPECT_FALSE(exists("dst/a"));
}

}  // namespace transfer_queue_test
