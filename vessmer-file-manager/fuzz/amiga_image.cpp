// An Amiga image is whatever bytes a user downloaded. Any bytes give a partition list or an
// error, and a volume whose folders list (to a bounded depth) and whose files read to their
// end or to an error, every chain passing each block at most once.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "platform/fuzz/check.hpp"
#include "vessmer-file-manager/src/amiga_disk/amiga_disk.hpp"

namespace {

void walk(const std::string& image, amiga_disk::VolumeSpan span, std::uint32_t folder, bool ffs,
          int depth) {
  auto entries = amiga_disk::list_folder(image, span, folder);
  if (!entries) return;
  fuzz::expect(entries->size() <= 10'000, "a folder lists at most 10,000 entries");
  for (const auto& entry : *entries) {
    fuzz::expect(entry.raw_name.size() <= 30, "names hold at most 30 bytes");
    if (entry.entry_class == amiga_disk::AmigaEntryClass::FolderLike && depth < 3) {
      walk(image, span, entry.block, ffs, depth + 1);
    } else if (entry.entry_class == amiga_disk::AmigaEntryClass::FileLike) {
      auto device = amiga_disk::open_host_file(image, span);
      if (!device) continue;
      auto file = amiga_disk::fs::FileCursor::open(*device, entry.block, ffs);
      if (!file) continue;
      char buffer[4096];
      std::uint64_t total = 0;
      for (;;) {
        auto n = file->read(buffer);
        if (!n || *n == 0) break;
        total += *n;
      }
      fuzz::expect(total <= file->size(), "a file gives no more than its size");
      const auto& seen = file->visited();
      fuzz::expect(
          std::unordered_set<std::uint32_t>(seen.begin(), seen.end()).size() == seen.size(),
          "a file's chains pass each block once");
    }
  }
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("amiga-image", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return 0;
  }
  const std::string image = "/proc/self/fd/" + std::to_string(fd);
  std::vector<amiga_disk::VolumeSpan> spans{{0, size / amiga_disk::block_size}};
  if (auto table = amiga_disk::read_partition_table(image); table && *table)
    for (const auto& part : **table) spans.push_back({part.start, part.count});
  for (const auto& span : spans) {
    auto volume = amiga_disk::open_volume(image, span);
    if (!volume) continue;
    walk(image, span, volume->root_block, (volume->dos_flags & 1) != 0, 0);
  }
  ::close(fd);
  return 0;
}
