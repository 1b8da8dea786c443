// A transfer queue over host folders, a D64, a device in memory and a retro machine in memory
// whose names match ignoring ASCII case, polled as the File Manager polls it: every 50 ms;
// and a host that grants every request at once.
#pragma once

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/local/new_image.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/tests/memory_provider.hpp"

namespace queue_fixture {

namespace fs = std::filesystem;
using provider::ProviderEntry;
using provider::ProviderLocation;

inline const provider::ProviderId kLocal{"local"};

inline constexpr auto kTick = std::chrono::milliseconds(50);
// Far beyond any job of these tests; only a hung worker reaches it.
inline constexpr auto kPatience = std::chrono::seconds(120);

class QueueTest : public ::testing::Test {
 protected:
  // The path is made canonical so that a link on the way to the temporary folder cannot make two
  // spellings of one place. The root reads the temporary folder here, which works because that
  // member is declared before it.
  QueueTest() : root(fs::canonical(temp.path()).string()) {
    local::LocalServices services;
    services.no_trash = true;
    router = std::make_shared<router::ProviderRouter>(
        std::make_shared<local::LocalProvider>(kLocal, std::move(services)));
    // The two memory providers are created by their member initialisers, which run before this
    // body although they are declared further down.
    router->register_provider(memory);
    router->register_provider(retro);
    fs::create_directories(root + "/src");
    fs::create_directories(root + "/dst");
    queue.router = router;
  }

  // Joins with a slash, so the relative path is given without one in front.
  [[nodiscard]] std::string at(std::string_view relative) const {
    return root + "/" + std::string(relative);
  }
  void write(std::string_view relative, std::string_view bytes) const {
    // Missing parent folders are created first, so a test can write a nested file in one call.
    fs::create_directories(fs::path(at(relative)).parent_path());
    platform::testing::write_text(at(relative), bytes);
  }
  [[nodiscard]] std::string read(std::string_view relative) const {
    return platform::testing::read_text(at(relative));
  }
  // Uses lstat, which does not follow links: a link whose target is gone still counts as there.
  // std::filesystem::exists would say it is not.
  [[nodiscard]] bool exists(std::string_view relative) const {
    struct stat st {};
    return ::lstat(at(relative).c_str(), &st) == 0;
  }
  [[nodiscard]] ProviderLocation folder(std::string_view relative) const {
    auto found = router->location({kLocal, at(relative)});
    EXPECT_TRUE(found) << relative;
    // A failed lookup is recorded and an empty location returned, so the test goes on to its own
    // checks.
    return found.value_or(ProviderLocation{});
  }
  [[nodiscard]] ProviderEntry entry(const provider::LocationId& in, std::string_view name) const {
    auto entries = router->list(in);
    EXPECT_TRUE(entries) << name;
    for (const auto& e : entries.value_or(std::vector<ProviderEntry>{}))
      if (e.name == name) return e;
    ADD_FAILURE() << "no entry " << name;
    return {};
  }
  // Sorted, so that tests do not depend on the order a provider lists in. A listing that fails
  // gives an empty result here and no failure of its own.
  [[nodiscard]] std::vector<std::string> names(const provider::LocationId& in) const {
    std::vector<std::string> out;
    if (auto entries = router->list(in))
      for (const auto& e : *entries) out.push_back(e.name);
    std::ranges::sort(out);
    return out;
  }
  [[nodiscard]] ProviderEntry host_entry(std::string_view relative) const {
    // The last part of the path is the name and the rest is the folder to list, so the entry comes
    // from a real listing.
    const fs::path path(at(relative));
    return entry({kLocal, path.parent_path().string()}, path.filename().string());
  }
  // A D64 image in the folder, entered.
  ProviderLocation d64(std::string_view relative_folder, std::string_view name) {
    // The image is made straight on the host folder and then opened through the router, so that
    // its entries are reached the way a job reaches them.
    auto made = local::create_disk_image(kLocal, folder(relative_folder).id, name,
                                         local::NewImageFormat::D64, "DISK", "01", 0);
    EXPECT_TRUE(made) << (made ? "" : made.error().message);
    auto entered = router->open(made->id);
    EXPECT_TRUE(entered) << (entered ? "" : entered.error().message);
    return entered.value_or(ProviderLocation{});
  }
  [[nodiscard]] std::string read_entry(const ProviderEntry& e) const {
    auto reader = router->open_read(e.id);
    EXPECT_TRUE(reader);
    std::string bytes;
    if (reader) {
      EXPECT_TRUE((*reader)->read_to_end(bytes));
    }
    return bytes;
  }
  [[nodiscard]] ProviderLocation retro_root() const { return *router->location(retro->root()); }
  [[nodiscard]] ProviderLocation memory_root() const { return *router->location(memory->root()); }

  void copy(std::vector<ProviderEntry> items, const ProviderLocation& to,
            transfer::TransferKind kind = transfer::TransferKind::Copy, std::uint8_t type = 255) {
    queue::enqueue(queue, std::move(items), to, 0, kind, type);
  }
  // Polls every tick until the active job finishes.
  queue::JobFinished finish() {
    // The steady clock is used so that a change of the host's time neither cuts the wait short nor
    // draws it out.
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
      // The poll comes first because it hands over a finished job. Whether anything is active is
      // asked only when it gave none; the other way round, a job that had just ended could be
      // missed.
      if (auto done = queue::poll_workers(queue)) return std::move(*done);
      EXPECT_TRUE(queue::is_active(queue)) << "nothing is running";
      // With nothing running no result can come, so the loop ends at once and does not sit out the
      // full patience.
      if (!queue::is_active(queue)) break;
      std::this_thread::sleep_for(kTick);
    }
    ADD_FAILURE() << "the job did not finish";
    return {};
  }
  // Polls every tick until the active job asks; the question.
  queue::ConflictQuestion question() {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
      if (auto done = queue::poll_workers(queue)) {
        // A job that has finished can no longer ask, so its outcome goes into the failure and the
        // wait ends.
        ADD_FAILURE() << "finished without asking: " << text(done->outcome);
        return {};
      }
      // The question is returned by value, so the test can keep it while the queue is polled
      // further.
      if (auto* asked = queue::pending_question(queue); asked && *asked) return **asked;
      std::this_thread::sleep_for(kTick);
    }
    ADD_FAILURE() << "no question came";
    return {};
  }
  // Turns success and failure into one string, so a test can compare either with a plain text.
  static std::string text(const queue::Outcome& outcome) {
    return outcome ? *outcome : "error: " + outcome.error().message;
  }
  [[nodiscard]] std::uint8_t top_state() const {
    // Nothing has finished yet when this gives 255, a number outside the states 0 to 6 named at
    // the end.
    return queue.finished.empty() ? 255 : queue.finished.front().state;
  }

  // Members are destroyed in reverse order, so the folder goes last, after the queue and the
  // router that work in it.
  platform::testing::TempFolder temp;
  std::string root;
  std::shared_ptr<memory_provider::MemoryProvider> memory =
      std::make_shared<memory_provider::MemoryProvider>();
  // It has an id of its own, since both memory providers are registered with the same router.
  std::shared_ptr<memory_provider::MemoryProvider> retro =
      std::make_shared<memory_provider::MemoryProvider>(
          memory_provider::MemoryProvider::all_capabilities(), provider::ProviderId{"retro"},
          provider::LocationKind::Retro);
  std::shared_ptr<router::ProviderRouter> router;
  queue::TransferQueue queue;
};

// Grants every request at once from a thread of its own, keeping what it was asked and told.
struct GrantingHost {
  GrantingHost() {
    auto made = approval::make_host();
    host = std::move(made.first);
    inbox = std::move(made.second);
    // The thread starts as the last step, when the inbox it reads is in place and the other
    // members it uses have been constructed.
    thread = std::thread([this] {
      while (!done) {
        // Takes every request that is waiting before it sleeps, so several at once do not cost a
        // pause each.
        while (auto request = approval::next_request(inbox)) {
          if (auto* asked = std::get_if<approval::AskedApproval>(&*request)) {
            // Kept before the answer, so a job that got its answer finds its request here.
            {
              std::lock_guard lock(mutex);
              requests.push_back(asked->request);
            }
            // The lock was released at the end of the block above, so a job that wakes on this
            // answer does not find the mutex still held for its own request.
            approval::answer(inbox, asked->id, std::nullopt);
          } else if (auto* told = std::get_if<approval::ReportedChanges>(&*request)) {
            std::lock_guard lock(mutex);
            reports.push_back(told->changes);
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~GrantingHost() {
    // The flag is set before the join; without it the thread would loop on and the join would
    // never return. Joining here also keeps the members alive until the thread has stopped using
    // them.
    done = true;
    thread.join();
  }
  std::shared_ptr<approval::HostChannel> host;
  approval::ApprovalInbox inbox;
  // Guards the two lists below, which the thread appends to. A test that reads them while the
  // thread runs has to hold it.
  std::mutex mutex;
  std::vector<approval::ApprovalRequest> requests;
  std::vector<approval::FileChanges> reports;
  std::atomic<bool> done{false};
  std::thread thread;
};

inline constexpr std::uint8_t kQueued = 0, kRunning = 1, kWaiting = 2, kCancelling = 3,
                              kCompleted = 4, kCancelled = 5, kFailed = 6;

}  // namespace queue_fixture
