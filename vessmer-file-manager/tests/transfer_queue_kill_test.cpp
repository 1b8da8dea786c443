// Replace jobs killed at random moments: whenever the process dies, every name in the
// destination is there with its old bytes or the complete new ones, and the next job into the
// folder removes what the killed one left under temporary names.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/src/queue/jobs/workers.hpp"

namespace transfer_queue_kill_test {

namespace fs = std::filesystem;
using provider::ProviderEntry;

const provider::ProviderId kLocal{"local"};

std::shared_ptr<router::ProviderRouter> make_router() {
  local::LocalServices services;
  services.no_trash = true;
  return std::make_shared<router::ProviderRouter>(
      std::make_shared<local::LocalProvider>(kLocal, std::move(services)));
}

std::string random_bytes(std::mt19937& random, std::size_t smallest, std::size_t largest) {
  std::string bytes(smallest + random() % (largest - smallest), '\0');
  for (std::size_t i = 0; i < bytes.size(); i += 64) bytes[i] = static_cast<char>(random());
  return bytes;
}

// The queue as the File Manager drives it: polled every 50 ms, each question answered Replace.
void replace_all(const std::string& source, const std::string& destination) {
  queue::TransferQueue jobs;
  jobs.router = make_router();
  auto items = jobs.router->list({kLocal, source});
  auto into = jobs.router->location({kLocal, destination});
  if (!items || !into) return;
  queue::enqueue(jobs, std::move(*items), *into, 0, transfer::TransferKind::Copy, 255);
  for (;;) {
    if (queue::poll_workers(jobs)) return;
    if (auto* asked = queue::pending_question(jobs); asked && *asked)
      queue::answer_conflict(jobs, queue::Replace{});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TEST(TransferQueueKilled, AReplaceLosesNeitherTheOldNorTheNewFile) {
  platform::testing::TempFolder temp;
  const std::string here = fs::canonical(temp.path()).string();
  for (unsigned seed = 1; seed <= 16; ++seed) {
    std::mt19937 random(seed);
    const std::string source = here + "/new", destination = here + "/dst";
    fs::create_directories(source);
    fs::create_directories(destination);
    std::map<std::string, std::pair<std::string, std::string>> files;  // old, new
    // Files large enough that a write lasts a good part of a polling tick, so that the kill
    // often comes while one is being written.
    for (int i = 0; i < 4; ++i) {
      const std::string name = "f" + std::to_string(i);
      auto& [old_bytes, new_bytes] = files[name];
      old_bytes = random_bytes(random, 1 << 20, 4 << 20);
      new_bytes = random_bytes(random, 8 << 20, 24 << 20);
      platform::testing::write_text(destination + "/" + name, old_bytes);
      platform::testing::write_text(source + "/" + name, new_bytes);
    }
    const auto delay = std::chrono::microseconds(random() % 300'000);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      replace_all(source, destination);
      ::_exit(0);
    }
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    for (const auto& found : fs::directory_iterator(destination)) {
      const std::string name = found.path().filename().string();
      EXPECT_TRUE(name.starts_with(queue::kReplacePrefix) || files.contains(name))
          << seed << ": stray " << name;
    }
    const auto holds_old_or_new = [&] {
      for (const auto& [name, bytes] : files) {
        const std::string path = destination + "/" + name;
        ASSERT_TRUE(fs::exists(path)) << seed << " " << name << ": missing";
        const std::string now = platform::testing::read_text(path);
        EXPECT_TRUE(now == bytes.first || now == bytes.second) << seed << " " << name << ": mixed";
      }
    };
    holds_old_or_new();

    const std::string more = here + "/more";
    fs::create_directories(more);
    platform::testing::write_text(more + "/extra", "x");
    replace_all(more, destination);
    for (const auto& found : fs::directory_iterator(destination)) {
      EXPECT_FALSE(found.path().filename().string().starts_with(queue::kReplacePrefix))
          << seed << ": left " << found.path();
    }
    holds_old_or_new();
    fs::remove_all(more);
    fs::remove_all(source);
    fs::remove_all(destination);
  }
}

}  // namespace transfer_queue_kill_test
