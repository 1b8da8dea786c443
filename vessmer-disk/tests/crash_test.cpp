// A process killed while it rebuilds an image, or while it stages, edits and swaps one in,
// leaves the image path holding exactly the old or the new bytes; only hidden temporary
// files remain beside it.
#include "fixture.hpp"

#include "vessmer-disk/src/lib.hpp"
#include "vessmer-disk/src/mutate.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <thread>

namespace disk {
namespace crash_test {

using cbm::testing::read_file;
using cbm::testing::Scratch;
using cbm::testing::write_file;

// What the child does over and over until it is killed.
enum class Work { Rebuild, StageAndSwap };

void child_loop(Work work, const std::string& image, const DiskImageRequest& a,
                const DiskImageRequest& b, const std::string& host) {
  for (int round = 0;; ++round) {
    if (work == Work::Rebuild) {
      (void)create_distribution_image(round % 2 == 0 ? b : a, image);
      continue;
    }
    // The staged copy beside the image, one edit, the read-back, the swap.
    const std::string staged = platform::files::parent_of(image) + "/.vessmer-disk-stage.d64";
    (void)::unlink(staged.c_str());
    std::error_code error;
    std::filesystem::copy_file(image, staged, error);
    auto listing = read_image(image);
    if (!listing) ::_exit(3);
    const bool has_import = std::ranges::any_of(listing->entries, [](const DiskEntry& e) {
      return e.file_type == CbmFileType::PRG && e.name == Bytes{'I', 'M', 'P'};
    });
    const mutate::DiskMutation edit =
        has_import ? mutate::DiskMutation(mutate::Delete{{'I', 'M', 'P'}})
                   : mutate::DiskMutation(mutate::Import{host, "imp", DiskFileType::Prg});
    if (!mutate::apply(staged, *listing, edit) || !read_image(staged)) ::_exit(4);
    if (::rename(staged.c_str(), image.c_str()) != 0) ::_exit(5);
  }
}

void kill_at_random(Work work) {
  Scratch scratch;
  const std::string one = scratch.file("one.prg");
  const std::string two = scratch.file("two.prg");
  write_file(one, Bytes(3000, 0x11));
  write_file(two, Bytes(9000, 0x22));
  const DiskImageRequest a{"OLD", "ZQ", {{one, "one"}}, DiskFormat::D64};
  const DiskImageRequest b{"NEW", "ZQ", {{two, "two"}, {one, "one"}}, DiskFormat::D64};
  const std::string image = scratch.file("dist.d64");
  // The images are made the same way each time, so their bytes are the only two answers.
  ASSERT_TRUE(create_image(b, image, false));
  const Bytes new_bytes = read_file(image);
  ASSERT_TRUE(create_distribution_image(a, image));
  const Bytes old_bytes = read_file(image);
  // The swaps alternate an import and its deletion, so three states follow one another.
  std::vector<Bytes> states{old_bytes};
  if (work == Work::StageAndSwap) {
    const std::string copy = scratch.file("copy.d64");
    write_file(copy, old_bytes);
    ASSERT_TRUE(
        mutate::apply(copy, *read_image(copy), mutate::Import{two, "imp", DiskFileType::Prg}));
    states.push_back(read_file(copy));
    ASSERT_TRUE(mutate::apply(copy, *read_image(copy), mutate::Delete{{'I', 'M', 'P'}}));
    states.push_back(read_file(copy));
    ASSERT_TRUE(
        mutate::apply(copy, *read_image(copy), mutate::Import{two, "imp", DiskFileType::Prg}));
    ASSERT_EQ(read_file(copy), states[1]) << "the import takes the same slot and blocks again";
    ::unlink(copy.c_str());
  } else {
    states.push_back(new_bytes);
  }
  std::mt19937 random(4404);
  for (int round = 0; round < 25; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) child_loop(work, image, a, b, two);
    std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 8000));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child failed on its own: " << WEXITSTATUS(status);
    const Bytes now = read_file(image);
    EXPECT_NE(std::ranges::find(states, now), states.end()) << "round " << round;
    for (const auto& item : std::filesystem::directory_iterator(scratch.path())) {
      const std::string name = item.path().filename();
      EXPECT_TRUE(name.starts_with(".vessmer-disk-") || name == "dist.d64" ||
                  name.ends_with(".prg"))
          << name;
    }
  }
}

TEST(CrashTest, RebuildingAnImageKilledAtRandomMoments) {
  kill_at_random(Work::Rebuild);
}

TEST(CrashTest, StagingEditingAndSwappingKilledAtRandomMoments) {
  kill_at_random(Work::StageAndSwap);
}

}  // namespace crash_test
}  // namespace disk
