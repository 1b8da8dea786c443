// The frame of the File Manager's blocking jobs on the toolkit's own loop (the time-out of a
// remote mount, a work that throws, an unknown provider) and the listing and navigation works
// on a real folder tree.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/app/jobs/jobs.hpp"
#include "vessmer-file-manager/src/app/jobs/provider_job.hpp"
#include "vessmer-file-manager/src/app/jobs/works.hpp"
#include "vessmer-file-manager/src/app/navigation/navigation.hpp"
#include "vessmer-file-manager/src/hex/hex_load.hpp"
#include "vessmer-file-manager/src/run/head.hpp"
#include "vessmer-file-manager/tests/job_loop.hpp"
#include "vessmer-file-manager/tests/local_fixture.hpp"
#include "vessmer-file-manager/tests/memory_provider.hpp"

namespace app_jobs_test {

using namespace std::chrono_literals;
using provider::LocationKind;
using provider::ProviderErrorKind;
using Listing = provider::ProviderResult<app::Entries>;

// The provider is kept beside the router that also holds it, so a test can change its faults while
// a job is running through the router.
struct Device {
  std::shared_ptr<memory_provider::MemoryProvider> provider;
  std::shared_ptr<router::ProviderRouter> router;
};

// The kind is what the tests vary, since it decides whether the time limit applies. The root holds
// one file, so a listing that succeeds has exactly one entry.
Device device(LocationKind kind) {
  Device d;
  d.provider = std::make_shared<memory_provider::MemoryProvider>(
      memory_provider::MemoryProvider::all_capabilities(), provider::ProviderId{"memory"}, kind);
  d.provider->add("", "a.prg", "ab");
  d.router = std::make_shared<router::ProviderRouter>(
      std::make_shared<local::LocalProvider>(provider::ProviderId{"local"}));
  d.router->register_provider(d.provider);
  return d;
}

// The router and the root are copied into the work, which may still be running on a worker after
// the job has timed out and this function's locals are gone.
toolkit::Task<Listing> listing_of(const Device& d, std::chrono::nanoseconds limit) {
  auto router = d.router;
  auto root = d.provider->root();
  return app::provider_job_at<app::Entries>(
      router, root, [router, root] { return app::reload_work(root, router); }, limit);
}

// Waits until the device's held listings have ended after their release.
void release_and_settle(Device& d, int lists) {
  d.provider->faults.release_lists->store(true);
  // The wait is bounded: 20,000 sleeps of one millisecond, so at least 20 seconds, after which it
  // returns whatever the count is.
  for (int i = 0; i < 20000 && d.provider->faults.lists_ended->load() < lists; ++i)
    std::this_thread::sleep_for(1ms);
}

TEST(ProviderJob, ARemoteMountThatHangsTimesOutAndItsLateListingIsDropped) {
  Device d = device(LocationKind::Remote);
  // The empty path is the device's root, the very location the job lists, so the work blocks until
  // the listing is released.
  d.provider->faults.held_lists = {""};
  job_loop::JobLoop<Listing> loop;
  loop.start([&] { return listing_of(d, 20ms); });
  const auto& answers = loop.wait_for(1);
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_FALSE(answers[0].has_value());
  // The limit of 20 ms is written in seconds, as 0.02, and the message ends with the location that
  // hung.
  EXPECT_EQ(answers[0].error(), (provider::ProviderError{
                                    ProviderErrorKind::Unavailable,
                                    "Remote mount stopped responding after 0.02 seconds: memory"}));
  // The late listing has to end before the next check means anything. Waiting for a second answer
  // then gives it 200 ms to arrive, and the count must stay at one.
  release_and_settle(d, 1);
  EXPECT_EQ(loop.wait_for(2, 200ms).size(), 1u) << "the late listing came through";
}

TEST(ProviderJob, EveryOtherKindWaitsForItsWorkAndAQuickRemoteAnswersOnce) {
  for (LocationKind kind : {LocationKind::Local, LocationKind::Image, LocationKind::Retro}) {
    Device d = device(kind);
    d.provider->faults.held_lists = {""};
    job_loop::JobLoop<Listing> loop;
    // The limit of 1 ms is far shorter than the 100 ms waited below, so a job that applied it to
    // these kinds would have answered by then.
    loop.start([&] { return listing_of(d, 1ms); });
    EXPECT_TRUE(loop.wait_for(1, 100ms).empty()) << "kind " << int(kind) << " timed out";
    // The work is let go only after the silence was seen; the answer that follows is the listing
    // itself and not an error.
    release_and_settle(d, 1);
    const auto& answers = loop.wait_for(1);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].has_value());
    EXPECT_EQ(answers[0]->size(), 1u);
  }
  Device d = device(LocationKind::Remote);
  job_loop::JobLoop<Listing> loop;
  // Here nothing is held, so the listing wins against its 30 ms limit. The timer must then not
  // deliver a second answer.
  loop.start([&] { return listing_of(d, 30ms); });
  ASSERT_EQ(loop.wait_for(1).size(), 1u);
  EXPECT_TRUE(loop.answers()[0].has_value());
  std::this_thread::sleep_for(60ms);  // past the deadline: it adds nothing
  EXPECT_EQ(loop.wait_for(2, 50ms).size(), 1u);
}

// The failure is one sentence naming the job's location and what went wrong, never the
// runtime's own words for it.
TEST(ProviderJob, AWorkThatThrowsAnswersAWorkerFailure) {
  const struct {
    int throws;
    LocationKind kind;
    std::string ends_with;
  } cases[] = {
      {1, LocationKind::Local, " stopped: listing exploded."},
      {2, LocationKind::Local, " stopped unexpectedly."},
      {3, LocationKind::Local, " ran out of memory."},
      {1, LocationKind::Remote, " stopped: listing exploded."},
      {2, LocationKind::Remote, " stopped unexpectedly."},
      {3, LocationKind::Remote, " ran out of memory."},
  };
  for (const auto& c : cases) {
    Device d = device(c.kind);
    d.provider->faults.throwing_lists = c.throws;
    job_loop::JobLoop<Listing> loop;
    // The limit is long, so that a remote job reports what was thrown and not a time-out.
    loop.start([&] { return listing_of(d, 10s); });
    const auto& answers = loop.wait_for(1);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_FALSE(answers[0].has_value());
    EXPECT_EQ(answers[0].error().kind, ProviderErrorKind::Other);
    // The expected name is taken from the router, so the test does not depend on how a location's
    // title is worded.
    const auto title = d.router->location_title(d.provider->root());
    ASSERT_TRUE(title);
    EXPECT_EQ(answers[0].error().message,
              "Filesystem worker failed: the job in '" + title->second + "'" + c.ends_with);
  }
}

TEST(ProviderJob, AnUnknownProviderAnswersTheRoutersErrorWithoutAnyWork) {
  Device d = device(LocationKind::Local);
  job_loop::JobLoop<Listing> loop;
  bool worked = false;
  // No provider with this id was registered, so the router cannot resolve the location and the job
  // has nothing to run.
  const provider::LocationId gone{provider::ProviderId{"apollo:10.0.0.2"}, "DH0:"};
  loop.start([&] {
    // The flag is set by the work itself, so it shows whether the work ran at all, whatever the
    // answer says.
    return app::provider_job_at<app::Entries>(d.router, gone, [&worked]() -> Listing {
      worked = true;
      return app::Entries{};
    });
  });
  // It answered while its update ran: nothing went to a worker.
  ASSERT_EQ(loop.answers().size(), 1u);
  EXPECT_FALSE(worked);
  EXPECT_EQ(loop.answers()[0].error(),
            (provider::ProviderError{ProviderErrorKind::Unavailable,
                                     "'apollo:10.0.0.2' is not connected."}));
}

TEST(ProviderJob, TheTimeOutTextWritesWholeSecondsWithoutAFraction) {
  // Whole seconds lose their fraction, so the limit gives 5 and not 5.0, while 1500 ms keeps the
  // part that matters and gives 1.5.
  EXPECT_EQ(app::remote_mount_timed_out(app::REMOTE_MOUNT_TIMEOUT, "/mnt/box/src").message,
            "Remote mount stopped responding after 5 seconds: /mnt/box/src");
  EXPECT_EQ(app::remote_mount_timed_out(1500ms, "x").message,
            "Remote mount stopped responding after 1.5 seconds: x");
}

class Works : public local_fixture::LocalFolder {
 protected:
  Works() {
    router = std::make_shared<router::ProviderRouter>(
        std::make_shared<local::LocalProvider>(local_fixture::kLocal));
    ::mkdir(path("src").c_str(), 0700);
    // The folder src is made before the file inside it. The other two files are named after their
    // length in bytes, 2 and 10, which the tests on heads rely on.
    write("src/main.asm", "lda #0");
    write("two", "ab");
    write("ten", "0123456789");
  }
  std::shared_ptr<router::ProviderRouter> router;
};

// Keeps the order of the entries, so comparing the result checks the sorting as well as the names.
std::vector<std::string> names(const app::Entries& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

TEST_F(Works, ListingAndNavigationThroughTheRouter) {
  const auto sub = at(path("src"));
  auto parent = app::parent_work(sub, router);
  // Both layers are tested: the work succeeded, and there is a parent. The drives overview below
  // succeeds too but holds no parent, which is not an error.
  ASSERT_TRUE(parent && *parent);
  EXPECT_EQ((*parent)->location.id, here());
  EXPECT_EQ(names((*parent)->entries), (std::vector<std::string>{"src", "ten", "two"}));

  auto top = app::parent_work(local::drives_location(local_fixture::kLocal).id, router);
  ASSERT_TRUE(top.has_value());
  EXPECT_FALSE(top->has_value()) << "the drives overview has a parent";

  // Expanding gives just the entries, for a folder shown in place, while opening the same entry
  // also gives the location to move to.
  auto expanded = app::expand_work(entry("src"), router);
  ASSERT_TRUE(expanded);
  EXPECT_EQ(names(*expanded), (std::vector<std::string>{"main.asm"}));

  auto opened = app::open_entry_work(entry("src"), router);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->location.id, sub);
  EXPECT_EQ(names(opened->entries), (std::vector<std::string>{"main.asm"}));

  auto went = app::navigate_work(sub, router);
  ASSERT_TRUE(went);
  EXPECT_EQ(went->location.name, "src");

  EXPECT_EQ(names(*app::reload_work(here(), router)),
            (std::vector<std::string>{"src", "ten", "two"}));

  // Errors of the provider come back unchanged.
  const auto missing = at(path("gone"));
  // The expected errors come from asking the router directly, so these lines hold the works to
  // passing errors on without fixing their wording.
  EXPECT_EQ(app::navigate_work(missing, router).error(), router->location(missing).error());
  EXPECT_EQ(app::reload_work(missing, router).error(), router->list(missing).error());
  EXPECT_EQ(app::expand_work(entry("two"), router).error(),
            router->open_folder(entry("two")).error());
}

TEST_F(Works, TheHeadOfAFileIsAtMostItsLimit) {
  // A file shorter than the limit is returned whole and is no error: 2 bytes with a limit of 4.
  // The 10-byte file is cut to its first 4.
  EXPECT_EQ(*context::read_head_work(entry("two"), 4, router), "ab");
  EXPECT_EQ(*context::read_head_work(entry("ten"), 4, router), "0123");
  EXPECT_EQ(*context::read_head_work(entry("ten"), 8192, router), "0123456789");
  EXPECT_EQ(context::read_head_work(entry("gone"), 4, router).error(),
            router->open_read(entry("gone")).error());
}

TEST(DisconnectRemoteMount, NoUnmountProgramIsAvailableHere) {
  auto result = connect_tasks::disconnect_remote_mount_work("/mnt/box", "/mnt");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), (provider::ProviderError{
                                ProviderErrorKind::Unavailable,
                                "Cannot disconnect the remote mount: none of  is available."}));
}

}  // namespace app_jobs_test

namespace app_jobs_test {

// `size` bytes of a repeating pattern, handed out in reads of at most 5,000 bytes; with `fail`
// the read after the first fails.
class PatternReader final : public provider::Reader {
 public:
  PatternReader(std::size_t size, bool fail) : left_(size), fail_(fail) {}
  provider::IoResult<std::size_t> read(std::span<char> buffer) override {
    // The count goes up only when failing is asked for. The first read sees 0 and succeeds, the
    // second sees 1 and fails, so the caller already holds some bytes when the error comes.
    if (fail_ && reads_++ == 1) return platform::os_fail(EIO, "cannot read /card/x");
    // Once nothing is left this is 0, which tells the caller that the data has ended. The cap of
    // 5,000 makes callers loop, as one read need not fill their buffer.
    const std::size_t n = std::min({buffer.size(), left_, std::size_t{5000}});
    // Each byte depends on its place in the whole stream, not in this read. The second full read
    // starts at 5,000 and so with 5,000 % 251 = 231, which makes a lost or repeated block visible.
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<char>((sent_ + i) % 251);
    sent_ += n;
    left_ -= n;
    return n;
  }

 private:
  std::size_t left_;
  std::size_t sent_ = 0;
  int reads_ = 0;
  bool fail_;
};

TEST(HexLoad, AtMostSixteenMebibytesAndWhetherThatIsAll) {
  const struct {
    std::size_t size;
    std::size_t kept;
    bool complete;
  } cases[] = {
      {0, 0, true},
      {300, 300, true},
      {hex::kHexLimit, hex::kHexLimit, true},
      {hex::kHexLimit + 1, hex::kHexLimit, false},
      {hex::kHexLimit + 70000, hex::kHexLimit, false},
  };
  for (const auto& c : cases) {
    auto head = hex::read_file_head(std::make_unique<PatternReader>(c.size, false));
    ASSERT_TRUE(head.has_value()) << c.size;
    EXPECT_EQ(head->bytes.size(), c.kept) << c.size;
    EXPECT_EQ(head->complete, c.complete) << c.size;
    // With nothing kept, the index below would wrap round to a huge number. For 300 bytes the last
    // index is 299, and the value expected there is 299 % 251 = 48.
    if (c.kept > 0) {
      EXPECT_EQ(head->bytes[c.kept - 1], static_cast<char>((c.kept - 1) % 251));
    }
  }
  // At 5,000 bytes a read, 20,000 bytes need at least four reads, so the failure falls in the
  // middle. The bytes already read are not passed off as a shorter file.
  auto failed = hex::read_file_head(std::make_unique<PatternReader>(20000, true));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, ProviderErrorKind::Other);
  EXPECT_EQ(failed.error().message,
            "Could not read the file: cannot read /card/x: " + platform::system_text(EIO));
}

TEST_F(Works, HexAndRunHeadsOfHostFiles) {
  auto head = hex::load_work(entry("ten"), router);
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(head->bytes, "0123456789");
  EXPECT_TRUE(head->complete);
  EXPECT_EQ(hex::load_work(entry("gone"), router).error(),
            router->open_read(entry("gone")).error());

  // This head takes a host path without a router and returns the path with the bytes, so the
  // receiver can tell which file the answer belongs to.
  EXPECT_EQ(*run::read_head_work(path("two"), 4),
            (std::pair<std::string, std::string>(path("two"), "ab")));
  EXPECT_EQ(run::read_head_work(path("ten"), 8)->second, "01234567");
  auto missing = run::read_head_work(path("gone"), 4);
  ASSERT_FALSE(missing.has_value());
  // The error is the system's text alone, without the path or a leading phrase.
  EXPECT_EQ(missing.error(), (provider::ProviderError{ProviderErrorKind::Other,
                                                      platform::system_text(ENOENT)}));
}

TEST(ChoosePathTask, ACancelledPickerAnswersNoPath) {
  job_loop::JobLoop<app::FileManagerMessage> loop;
  loop.start([] { return run::choose_path_task("fs-uae", "program", true); });
  // Asserted before the picker is indexed. The dialog is already open here, before any answer has
  // been waited for.
  ASSERT_EQ(loop.host().pickers.size(), 1u);
  EXPECT_EQ(loop.host().pickers[0].dialog.kind, toolkit::PickKind::Folder);
  // An empty answer stands for the cancelled dialog. The job must still send its message.
  loop.host().pickers[0].answer({});
  const auto& answers = loop.wait_for(1);
  ASSERT_EQ(answers.size(), 1u);
  // Each std::get throws if the message holds another alternative, so a wrong kind of message
  // fails the test here.
  const auto& chosen =
      std::get<run::action::ToolPathChosen>(std::get<app::message::Run>(answers[0]).action);
  EXPECT_FALSE(chosen.value.has_value());
  // The tool and the field come back even without a path, so the receiver knows which setting was
  // left as it was.
  EXPECT_EQ(chosen.tool, "fs-uae");
  EXPECT_EQ(chosen.field, "program");
}

TEST(HomeOrRoot, TheHomeFolderElseTheFilesystemRoot) {
  platform::testing::TempFolder folder;
  const std::string home = local_fixture::real(folder.path());
  const char* was = std::getenv("HOME");
  // The text is copied because the pointer from getenv may no longer be valid once HOME is changed
  // below.
  const std::string saved = was != nullptr ? was : "";
  local::LocalProvider local(local_fixture::kLocal);
  const struct {
    std::string home;
    std::string opaque;
  } cases[] = {
      {home, home},
      {home + "/gone", "/"},
  };
  for (const auto& c : cases) {
    ::setenv("HOME", c.home.c_str(), 1);
    EXPECT_EQ(app::home_or_root(local).id, (provider::LocationId{local_fixture::kLocal, c.opaque}))
        << c.home;
  }
  if (was != nullptr) ::setenv("HOME", saved.c_str(), 1);
}

}  // namespace app_jobs_test
