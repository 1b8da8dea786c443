// Copies and moves to and from a C64 Ultimate stood in for by pyftpdlib, through the router and
// the transfer queue polled as the File Manager polls it: uploads and downloads byte for byte
// with their staging names hidden, names already taken never replaced although the server's
// RNTO would replace them, and the server's refusals and broken transfers as the job's end.
#include <gtest/gtest.h>

#include <functional>

#include "vessmer-file-manager/tests/queue_fixture.hpp"
#include "vessmer-file-manager/tests/ultimate_fixture.hpp"

namespace ultimate_queue_test {

using namespace queue_fixture;
using provider::ProviderError;
using provider::ProviderErrorKind;
using transfer::TransferKind;
using ultimate_fixture::bytes_of;
using ultimate_fixture::staging_files;

constexpr std::size_t kMiB = std::size_t{1} << 20;

class UltimateQueue : public QueueTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(standin.server.failure(), "");
    auto opened = ultimate_fixture::connect(standin, ultimate_fixture::kNoRest, largest_file);
    ASSERT_TRUE(opened) << opened.error().message;
    ultimate = *opened;
    router->register_provider(ultimate);
  }

  [[nodiscard]] ProviderLocation device(const std::string& path = "/") const {
    auto found = router->location({ultimate->id(), path});
    EXPECT_TRUE(found) << path;
    return found.value_or(ProviderLocation{});
  }
  void put(const std::string& path, std::string_view bytes) const {
    platform::testing::write_text(standin.host_path(path), bytes);
  }
  [[nodiscard]] std::string device_bytes(const std::string& path) const {
    return platform::testing::read_text(standin.host_path(path));
  }
  [[nodiscard]] bool on_device(const std::string& path) const {
    struct stat st {};
    return ::lstat(standin.host_path(path).c_str(), &st) == 0;
  }

  // Polls every tick until the active job finishes, running `tick` each time and checking that
  // the device's listing never shows a staging name.
  queue::JobFinished finish_watching(const std::function<void()>& tick) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
      if (auto done = queue::poll_workers(queue)) return std::move(*done);
      if (!queue::is_active(queue)) break;
      tick();
      if (auto listed = router->list(device().id)) {
        for (const auto& e : *listed) EXPECT_FALSE(e.name.starts_with(".zqm-fm-")) << e.name;
      }
      std::this_thread::sleep_for(kTick);
    }
    ADD_FAILURE() << "the job did not finish";
    return {};
  }

  ultimate_fixture::FtpStandin standin;
  std::shared_ptr<ultimate::UltimateProvider> ultimate;
  std::uint64_t largest_file = ultimate::kLargestFile;
};

// A device whose storage holds files of at most 1,000 bytes, to show that bound without
// gigabytes of data.
class SmallUltimateQueue : public UltimateQueue {
 protected:
  SmallUltimateQueue() { largest_file = 1000; }
};

TEST_F(UltimateQueue, UploadsAndDownloadsAreByteIdentical) {
  std::vector<std::string> downloaded;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kMiB + 1, 50 * kMiB}) {
    SCOPED_TRACE(size);
    const std::string bytes = bytes_of(size, static_cast<unsigned>(size) + 1);
    const std::string name = "f" + std::to_string(size) + ".prg";
    write("src/" + name, bytes);
    copy({host_entry("src/" + name)}, device());
    // Too quick here to be caught on a tick; the held uploads below show the staging name.
    const auto up = finish_watching([] {});
    EXPECT_EQ(text(up.outcome), "Copied '" + name + "' to '127.0.0.1'.");
    EXPECT_EQ(top_state(), kCompleted);
    EXPECT_TRUE(staging_files(standin.root).empty());
    EXPECT_TRUE(device_bytes("/" + name) == bytes);

    copy({entry(device().id, name)}, folder("dst"));
    const auto down = finish();
    EXPECT_EQ(text(down.outcome), "Copied '" + name + "' to 'dst'.");
    EXPECT_TRUE(read("dst/" + name) == bytes);
    downloaded.push_back(name);
    std::ranges::sort(downloaded);
    EXPECT_EQ(names(folder("dst").id), downloaded);
  }
}

// pyftpdlib's RNTO replaces a taken name, as some devices' servers do; none of these overwrite.
TEST_F(UltimateQueue, TakenNamesAreNeverReplaced) {
  ::mkdir(standin.host_path("/d").c_str(), 0700);
  put("/taken", "kept bytes");
  put("/d/taken", "kept too");
  write("src/TAKEN", "new bytes");

  // The device's names match ignoring letter case, and it offers no Replace.
  copy({host_entry("src/TAKEN")}, device());
  EXPECT_EQ(question(), (queue::ConflictQuestion{"TAKEN", "127.0.0.1", false}));
  queue::answer_conflict(queue, queue::Replace{});
  auto done = finish();
  EXPECT_EQ(done.outcome.error(),
            (ProviderError{ProviderErrorKind::Unsupported,
                           "Replace is not offered on '127.0.0.1'. Delete 'taken' there first, "
                           "then copy again."}));
  copy({host_entry("src/TAKEN")}, device());
  question();
  queue::answer_conflict(queue, queue::Rename{"fresh"});
  EXPECT_EQ(text(finish().outcome), "Copied 'TAKEN' to '127.0.0.1'.");
  EXPECT_EQ(device_bytes("/fresh"), "new bytes");
  copy({entry(device("/d").id, "taken")}, device(), TransferKind::Move);
  question();
  queue::answer_conflict(queue, queue::Skip{});
  EXPECT_EQ(text(finish().outcome), "Skipped 1 conflicting item(s).");
  EXPECT_EQ(device_bytes("/taken"), "kept bytes");
  EXPECT_EQ(device_bytes("/d/taken"), "kept too");
  EXPECT_TRUE(staging_files(standin.root).empty());
}

// Names the device's listings leave out are not seen by the queue's own check; the device's
// check before every rename still refuses them.
TEST_F(UltimateQueue, HiddenTakenNamesAreRefusedByTheDevice) {
  ::mkdir(standin.host_path("/d").c_str(), 0700);
  put("/.kept", "kept bytes");
  put("/d/.kept", "moved bytes");
  write("src/.kept", "new bytes");
  const ProviderError conflict{ProviderErrorKind::Conflict,
                               "'.kept' already exists at the destination."};
  struct Case {
    const char* what;
    std::function<void()> enqueue;
  };
  const Case cases[] = {
      {"an upload", [&] { copy({host_entry("src/.kept")}, device()); }},
      {"a move on the device",
       [&] {
         // Listings leave it out, so it is named as the device names it.
         provider::ProviderEntry hidden;
         hidden.id = {device("/d").id, "/d/.kept"};
         hidden.name = hidden.display_name = ".kept";
         hidden.kind = provider::EntryKind::File;
         copy({hidden}, device(), TransferKind::Move);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.enqueue();
    auto done = finish();
    ASSERT_FALSE(done.outcome);
    EXPECT_EQ(done.outcome.error(), conflict);
    EXPECT_EQ(device_bytes("/.kept"), "kept bytes");
    EXPECT_EQ(device_bytes("/d/.kept"), "moved bytes");
    EXPECT_TRUE(staging_files(standin.root).empty());
  }
}

// The source is held after its first bytes, so the upload stays at its staging name, which
// the device's listing never shows, until the test lets it go on.
TEST_F(UltimateQueue, UploadsHeldHalfWay) {
  struct Case {
    const char* what;
    bool taken_meanwhile;  // the name is taken while the upload runs
    bool cancel;
    std::string outcome;
    const char* left;  // the device's bytes under the name afterwards; null for none
  };
  const Case cases[] = {
      {"published", false, false, "Copied 'late' to '127.0.0.1'.", "new bytes"},
      {"the name taken meanwhile", true, false,
       "error: Could not copy 'late': 'late' already exists on 127.0.0.1.", "arrived first"},
      {"cancelled", false, true, "Cancelled after 0 of 1 items.", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(standin.host_path("/late").c_str());
    memory->add("", "late", "new bytes");
    memory->faults.held_reads.insert("late");
    memory->faults.release->store(false);
    copy({entry(memory->root(), "late")}, device());
    bool staged = false;
    auto done = finish_watching([&] {
      if (staged || staging_files(standin.root).empty()) return;
      staged = true;
      EXPECT_FALSE(on_device("/late"));
      if (c.taken_meanwhile) put("/late", "arrived first");
      if (c.cancel) queue::cancel(queue, queue.active->job.id);
      memory->faults.release->store(true);
    });
    memory->faults.release->store(true);
    EXPECT_TRUE(staged);
    EXPECT_EQ(text(done.outcome), c.outcome);
    if (c.left)
      EXPECT_EQ(device_bytes("/late"), c.left);
    else
      EXPECT_FALSE(on_device("/late"));
    EXPECT_TRUE(staging_files(standin.root).empty());
  }
}

// The device refuses or breaks off a transfer: the job fails with the device's words, leaves
// no file under the real name, and the next transfer works.
TEST_F(UltimateQueue, RefusedAndBrokenTransfersEndTheJob) {
  put("/a.prg", bytes_of(kMiB, 9));
  write("src/p.prg", "payload");
  write("src/empty.prg", "");
  struct Case {
    const char* misbehave;
    bool upload;
    std::string source;
    ProviderError wanted;
    bool partial;  // the job reports a partial file left at the destination
  };
  const Case cases[] = {
      {"RETR reply 550 Busy.",
       false,
       "a.prg",
       {ProviderErrorKind::Other, "127.0.0.1 refused to read 'a.prg': 550 Busy."},
       false},
      {"RETR half",
       false,
       "a.prg",
       {ProviderErrorKind::Other,
        "Could not copy 'a.prg': the device reported '426 Internal error; transfer aborted.' after "
        "sending the file"},
       true},
      {"STOR reply 553 Write protected.",
       true,
       "p.prg",
       {ProviderErrorKind::Other, "127.0.0.1 refused to write 'p.prg': 553 Write protected."},
       false},
      {"STOR lie 452 Card full.",
       true,
       "p.prg",
       {ProviderErrorKind::Other,
        "Could not copy 'p.prg': 127.0.0.1 could not store the file (full or write-protected): 452 "
        "Card full."},
       false},
      {"STOR drop-empty",
       true,
       "empty.prg",
       {ProviderErrorKind::Unsupported,
        "Could not copy 'empty.prg': 127.0.0.1 keeps nothing for a zero-byte upload; an empty "
        "'empty.prg' cannot be stored "
        "there."},
       false},
      // The publish reply is lost before the rename: the staging file is the partial one.
      {"RNTO close",
       true,
       "p.prg",
       {ProviderErrorKind::Unavailable,
        "Could not copy 'p.prg': Lost the connection to 127.0.0.1: the server closed the "
        "connection"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.misbehave);
    standin.misbehave(c.misbehave);
    if (c.upload)
      copy({host_entry("src/" + c.source)}, device());
    else
      copy({entry(device().id, c.source)}, folder("dst"));
    auto done = finish();
    ASSERT_FALSE(done.outcome);
    std::string wanted = c.wanted.message;
    if (c.partial) wanted += queue::kPartialRemains;
    EXPECT_EQ(done.outcome.error().message, wanted);
    EXPECT_EQ(done.outcome.error().kind, c.wanted.kind);
    EXPECT_EQ(top_state(), kFailed);
    if (c.upload) {
      EXPECT_FALSE(on_device("/" + c.source));
      for (const auto& staged : staging_files(standin.root))
        ::unlink(standin.host_path("/" + staged).c_str());
    } else {
      // A download's partial file is the destination file itself.
      EXPECT_EQ(exists("dst/" + c.source), c.partial);
      for (const auto& left : names(folder("dst").id)) fs::remove(at("dst/" + left));
    }
  }
  copy({entry(device().id, "a.prg")}, folder("dst"));
  EXPECT_EQ(text(finish().outcome), "Copied 'a.prg' to 'dst'.");
  EXPECT_TRUE(read("dst/a.prg") == device_bytes("/a.prg"));
  copy({host_entry("src/empty.prg")}, device());
  EXPECT_EQ(text(finish().outcome), "Copied 'empty.prg' to '127.0.0.1'.");
  EXPECT_EQ(device_bytes("/empty.prg"), "");
}

// A download ends where the device's listing said it would: a longer stream is stopped one byte
// past the listed size, a shorter one is no copy either, and neither is reported as copied.
TEST_F(UltimateQueue, DownloadsHoldToTheListedSize) {
  put("/a.prg", bytes_of(1000, 5));
  put("/empty.prg", "");
  struct Case {
    const char* misbehave;
    const char* source;
    std::string error;
  };
  const std::string longer =
      "Could not copy 'a.prg': the source sent more than the 1000 bytes listed — the copy is "
      "incomplete.";
  const Case cases[] = {
      {"RETR more 1", "a.prg", longer},
      {"RETR more", "a.prg", longer},
      {"RETR more 1", "empty.prg",
       "Could not copy 'empty.prg': the source sent more than the 0 bytes listed — the copy is "
       "incomplete."},
      {"RETR short 999", "a.prg",
       "Could not copy 'a.prg': a.prg stopped after 999 of 1000 bytes — the copy is incomplete."},
      {"RETR short 0", "a.prg",
       "Could not copy 'a.prg': a.prg stopped after 0 of 1000 bytes — the copy is incomplete."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.misbehave) + " " + c.source);
    standin.misbehave(c.misbehave);
    copy({entry(device().id, c.source)}, folder("dst"));
    auto done = finish();
    ASSERT_FALSE(done.outcome) << *done.outcome;
    EXPECT_EQ(done.outcome.error().message, c.error + std::string(queue::kPartialRemains));
    EXPECT_EQ(done.outcome.error().kind, ProviderErrorKind::Other);
    EXPECT_EQ(top_state(), kFailed);
    for (const auto& left : names(folder("dst").id)) fs::remove(at("dst/" + left));
  }
  copy({entry(device().id, "a.prg")}, folder("dst"));
  EXPECT_EQ(text(finish().outcome), "Copied 'a.prg' to 'dst'.");
  EXPECT_TRUE(read("dst/a.prg") == device_bytes("/a.prg"));
}

// A file listed without a size is held to what the device's storage can hold: a longer or an
// endless stream is no copy.
TEST_F(SmallUltimateQueue, DownloadsListedWithoutASizeHoldToTheLargestFile) {
  put("/big.prg", "");
  struct Case {
    const char* misbehave;
    std::string error;  // empty: copied
  };
  const std::string longer =
      "Could not copy 'big.prg': the device sent more than 1,000 bytes, more than its storage can "
      "hold.";
  const Case cases[] = {
      {"RETR more 1000", ""},
      {"RETR more 1001", longer},
      {"RETR more", longer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.misbehave);
    standin.misbehave("MLSD unsized");
    const ProviderEntry big = entry(device().id, "big.prg");
    EXPECT_EQ(big.size, std::nullopt);
    standin.misbehave(c.misbehave);
    copy({big}, folder("dst"));
    auto done = finish();
    if (c.error.empty()) {
      EXPECT_EQ(text(done.outcome), "Copied 'big.prg' to 'dst'.");
      EXPECT_EQ(read("dst/big.prg"), std::string(1000, 'x'));
    } else {
      ASSERT_FALSE(done.outcome) << *done.outcome;
      EXPECT_EQ(done.outcome.error().message, c.error + std::string(queue::kPartialRemains));
      EXPECT_EQ(top_state(), kFailed);
    }
    for (const auto& left : names(folder("dst").id)) fs::remove(at("dst/" + left));
  }
}

// A device that stops sending in the middle of a file holds a cancelled job no longer than a
// moment, and the job ends cancelled rather than timed out.
TEST_F(UltimateQueue, CancelDuringAStalledDownload) {
  put("/slow.prg", bytes_of(kMiB, 3));
  standin.misbehave("RETR stall");
  copy({entry(device().id, "slow.prg")}, folder("dst"));
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (queue::is_active(queue) && queue.active->progress->load() < kMiB / 2 &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(kTick);
  }
  ASSERT_TRUE(queue::is_active(queue));
  ASSERT_EQ(queue.active->progress->load(), kMiB / 2);
  const auto pressed = std::chrono::steady_clock::now();
  queue::cancel(queue, queue.active->job.id);
  const auto done = finish();
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(5));
  EXPECT_EQ(text(done.outcome),
            "Cancelled after 0 of 1 items." + std::string(queue::kPartialRemains));
  EXPECT_EQ(top_state(), kCancelled);
}

// Cancel of an upload that the device reads slowly or not at all ends the job within a moment,
// cancelled rather than timed out, and leaves no staged part on the device, also when the
// File Manager closes late in the upload and discards what it half-wrote.
TEST_F(UltimateQueue, CancelOfAPacedUpload) {
  struct Case {
    const char* what;
    const char* pace;  // bytes a second the device reads
    std::size_t size;
    std::size_t cancel_at;  // bytes sent when Cancel is pressed
    bool discard_partial;
  };
  const Case cases[] = {
      {"the device stops reading", "STOR pace 1", 8 * kMiB, kMiB / 2, false},
      {"late in a paced upload, closing", "STOR pace 200000", 8 * kMiB, 2 * kMiB, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "paced" + std::to_string(++n) + ".prg";
    write("src/" + name, bytes_of(c.size, static_cast<unsigned>(n)));
    standin.misbehave(c.pace);
    copy({host_entry("src/" + name)}, device());
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (queue::is_active(queue) && queue.active->progress->load() < c.cancel_at &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(kTick);
    }
    ASSERT_TRUE(queue::is_active(queue));
    // Long enough for a stalled device's buffers to fill and the upload's send to wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto pressed = std::chrono::steady_clock::now();
    if (c.discard_partial) queue.active->discard_partial = true;
    queue::cancel(queue, queue.active->job.id);
    const auto done = finish();
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(5));
    EXPECT_EQ(text(done.outcome), "Cancelled after 0 of 1 items.");
    EXPECT_EQ(top_state(), kCancelled);
    EXPECT_FALSE(on_device("/" + name));
    EXPECT_EQ(staging_files(standin.root), std::vector<std::string>{});
    for (const auto& staged : staging_files(standin.root))
      ::unlink(standin.host_path("/" + staged).c_str());
  }
}

// A Move removes its source only once the copy is complete where it went.
TEST_F(UltimateQueue, MovesBetweenHostAndDevice) {
  struct Case {
    const char* what;
    const char* misbehave;
    bool upload;
    bool source_kept;
  };
  const Case cases[] = {
      {"to the device", "", true, false},
      {"from the device", "", false, false},
      {"to the device, the publish reply lost before the rename", "RNTO close", true, true},
      {"to the device, the publish reply lost after the rename", "RNTO close-after", true, true},
      {"from the device, broken off half-way", "RETR half", false, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "m" + std::to_string(++n);
    const std::string bytes = bytes_of(kMiB, static_cast<unsigned>(n));
    if (*c.misbehave) standin.misbehave(c.misbehave);
    if (c.upload) {
      write("src/" + name, bytes);
      copy({host_entry("src/" + name)}, device(), TransferKind::Move);
    } else {
      put("/" + name, bytes);
      copy({entry(device().id, name)}, folder("dst"), TransferKind::Move);
    }
    const auto done = finish();
    EXPECT_EQ(done.outcome.has_value(), !c.source_kept) << text(done.outcome);
    if (c.upload) {
      EXPECT_EQ(exists("src/" + name), c.source_kept);
      EXPECT_TRUE(c.source_kept ? read("src/" + name) == bytes : device_bytes("/" + name) == bytes);
    } else {
      EXPECT_EQ(on_device("/" + name), c.source_kept);
      EXPECT_TRUE(c.source_kept ? device_bytes("/" + name) == bytes : read("dst/" + name) == bytes);
    }
    for (const auto& staged : staging_files(standin.root))
      ::unlink(standin.host_path("/" + staged).c_str());
  }
}

}  // namespace ultimate_queue_test
