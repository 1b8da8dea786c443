// A move killed at random moments: from the test folder into another file system (the shared
// memory folder) and from a host folder into a D64. Whenever the process dies, every source
// file is still at the source or byte-identical at the destination, and a destination file
// that differs from its source lies only beside a source that is still there.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/cbm_image/cbm_image_provider.hpp"
#include "vessmer-file-manager/src/local/new_image.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/src/transfer/transfer.hpp"

namespace transfer_kill_test {

namespace fs = std::filesystem;
using provider::ProviderEntry;
using provider::ProviderLocation;

const provider::ProviderId kLocal{"local"};

// Builds a new router and provider on every call, so a child can make its own after the fork
// instead of using objects the parent already had.
std::shared_ptr<router::ProviderRouter> make_router() {
  local::LocalServices services;
  services.no_trash = true;
  return std::make_shared<router::ProviderRouter>(
      std::make_shared<local::LocalProvider>(kLocal, std::move(services)));
}

std::string bytes_of(const std::string& path) {
  return platform::testing::read_text(path);
}

// The files of a tree by their paths below it.
using Tree = std::map<std::string, std::string>;

Tree make_tree(const std::string& folder, std::mt19937& random, int files, std::size_t largest,
               bool nested) {
  Tree tree;
  fs::create_directories(folder);
  for (int i = 0; i < files; ++i) {
    const std::string relative =
        (nested && i % 3 != 0 ? "sub" + std::to_string(i % 3) + "/" : std::string()) + "f" +
        std::to_string(i) + ".prg";
    // At least one byte: an empty file would equal a destination just created and not yet written.
    std::string bytes(1 + random() % largest, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    fs::create_directories(fs::path(folder + "/" + relative).parent_path());
    platform::testing::write_text(folder + "/" + relative, bytes);
    tree[relative] = std::move(bytes);
  }
  return tree;
}

// Runs `job` in a child, killed after `delay` unless it ended first.
template <class Job>
void run_killed(std::chrono::microseconds delay, Job job) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // `_exit` then ends the child without unwinding the stack or running exit handlers, so the
    // parent's temporary folder is not cleaned up from here.
    job();
    ::_exit(0);
  }
  // The delay counts from the fork and so includes the child's setup. A child that has already
  // ended stays a zombie until it is waited for, so the signal cannot reach another process.
  std::this_thread::sleep_for(delay);
  ::kill(child, SIGKILL);
  int status = 0;
  // Once the child is reaped nothing writes to the files any more and they can be checked. The
  // status is not looked at, since a finished job and a killed one must both pass.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
}

ProviderEntry entry_named(provider::Provider& router, const provider::LocationId& in,
                          std::string_view name) {
  auto entries = router.list(in);
  // A listing that failed counts as an empty one and ends in the same failure as a missing name.
  for (const auto& e : entries.value_or(std::vector<ProviderEntry>{}))
    if (e.name == name) return e;
  ADD_FAILURE() << "no entry " << name;
  return {};
}

TEST(TransferKilled, AMoveAcrossFileSystemsLosesNoFile) {
  platform::testing::TempFolder temp;
  const std::string here = fs::canonical(temp.path()).string();
  // A writable array, because mkdtemp puts the name it made in place of the X's.
  char pattern[] = "/dev/shm/tollix-move-XXXXXX";
  if (!fs::is_directory("/dev/shm") || ::mkdtemp(pattern) == nullptr)
    GTEST_SKIP() << "no shared-memory folder to move into";
  const std::string there = pattern;
  struct stat a {
  }, b{};
  ::stat(here.c_str(), &a);
  ::stat(there.c_str(), &b);
  // On one file system a move can be a single rename, which has no half-copied state to kill.
  if (a.st_dev == b.st_dev) {
    fs::remove_all(there);
    GTEST_SKIP() << "the test folder and the shared-memory folder are one file system";
  }
  // The seed fixes the tree and the delay, but not the exact point the child has reached when it
  // is killed.
  for (unsigned seed = 1; seed <= 16; ++seed) {
    std::mt19937 random(seed);
    const std::string source = here + "/tree";
    const Tree tree = make_tree(source, random, 60, 300'000, true);
    const auto delay = std::chrono::microseconds(random() % 20'000);
    run_killed(delay, [&] {
      auto router = make_router();
      const auto entry = entry_named(*router, {kLocal, here}, "tree");
      const auto destination = *router->location({kLocal, there});
      (void)transfer::plan(router, transfer::TransferKind::Move, entry, destination, {}, nullptr,
                           nullptr);
    });
    for (const auto& [relative, bytes] : tree) {
      const std::string at_source = source + "/" + relative;
      const std::string at_destination = there + "/tree/" + relative;
      const bool kept = fs::exists(at_source);
      if (kept) {
        EXPECT_EQ(bytes_of(at_source), bytes) << seed << " " << relative;
      }
      // A partial copy is allowed while its source remains: killed while writing sub1/f4.prg, the
      // file exists on both sides and only the source is compared.
      if (fs::exists(at_destination) && !kept) {
        EXPECT_EQ(bytes_of(at_destination), bytes) << seed << " " << relative << ": half-written";
      }
      EXPECT_TRUE(kept || fs::exists(at_destination)) << seed << " " << relative << ": lost";
    }
    // The next seed uses the same paths, and a leftover destination file could pass for a moved
    // one. Removing a tree the child never created is no error.
    fs::remove_all(source);
    fs::remove_all(there + "/tree");
  }
  fs::remove_all(there);
}

TEST(TransferKilled, AMoveIntoAD64LosesNoFile) {
  platform::testing::TempFolder temp;
  const std::string here = fs::canonical(temp.path()).string();
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    const std::string source = here + "/tree";
    // Nine files of at most 6,000 bytes take at most 24 blocks of 254 bytes each, 216 in all, so
    // the 664 free blocks of a new D64 suffice.
    const Tree tree = make_tree(source, random, 9, 6'000, false);
    // Every seed starts with an empty image, as the file names repeat from one to the next.
    fs::remove(here + "/disk.d64");
    auto router = make_router();
    auto image = local::create_disk_image(kLocal, {kLocal, here}, "disk.d64",
                                          local::NewImageFormat::D64, "DISK", "01", 0);
    ASSERT_TRUE(image) << image.error().message;
    const ProviderLocation disk = *router->open(image->id);
    const auto delay = std::chrono::microseconds(random() % 25'000);
    run_killed(delay, [&] {
      // A flat image takes files: each file of the folder is moved on its own, as the queue
      // moves the items of a job.
      auto child_router = make_router();
      const auto files = child_router->list({kLocal, source});
      for (const ProviderEntry& file : files.value_or(std::vector<ProviderEntry>{}))
        (void)transfer::plan(child_router, transfer::TransferKind::Move, file, disk, {}, nullptr,
                             nullptr);
    });
    // The image itself must still be listable after the kill, whatever edit was interrupted.
    auto listed = router->list(disk.id);
    ASSERT_TRUE(listed) << seed << ": " << listed.error().message;
    for (const auto& [relative, bytes] : tree) {
      const std::string at_source = source + "/" + relative;
      const bool kept = fs::exists(at_source);
      if (kept) {
        EXPECT_EQ(bytes_of(at_source), bytes) << seed << " " << relative;
      }
      bool moved = false;
      for (const ProviderEntry& file : *listed) {
        // The image keeps a host name's extension as a file type, so plain string equality would
        // not find f0.prg.
        if (!cbm_image::same_file_name(file.name, relative)) continue;
        std::string in_image;
        auto reader = router->open_read(file.id);
        // An entry the image lists must be readable to its end even when the source is still
        // there; only its bytes may then differ.
        ASSERT_TRUE(reader && (*reader)->read_to_end(in_image)) << seed;
        moved = true;
        if (!kept) {
          EXPECT_EQ(in_image, bytes) << seed << " " << relative << ": half-written";
        }
      }
      EXPECT_TRUE(kept || moved) << seed << " " << relative << ": lost";
    }
    fs::remove_all(source);
  }
}

}  // namespace transfer_kill_test
