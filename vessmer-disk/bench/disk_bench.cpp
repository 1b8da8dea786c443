// What holding an image in memory costs: an image is read whole when it is opened (at most
// 822,400 bytes, a D81 with error table) instead of mapped, and a relative file of 720 data
// blocks, the most six side sectors list, reaches any record with one or two block reads.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "platform/src/files.hpp"
#include "vessmer-disk/src/cbm/image_disk/disk.hpp"
#include "vessmer-disk/src/cbm/image_disk/file.hpp"

namespace {

struct Folder {
  Folder() : path(*platform::files::make_private_folder("vessmer-disk-bench")) {}
  ~Folder() { (void)platform::files::remove_tree(path); }
  std::string path;
};

std::string formatted_d81(const Folder& folder) {
  const std::string path = folder.path + "/bench.d81";
  auto disk = cbm::create_d81(path, cbm::geometries_of(cbm::DiskType::D81)[1], true);
  const std::uint8_t name[] = {'B'};
  (void)(*disk)->format(name, {0x30, 0x30});
  (void)(*disk)->release();
  return path;
}

void BM_OpenLargestImage(benchmark::State& state) {
  Folder folder;
  const std::string path = formatted_d81(folder);
  for (auto _ : state) {
    auto disk = cbm::open_image(path, false);
    benchmark::DoNotOptimize(disk);
  }
}
BENCHMARK(BM_OpenLargestImage)->Unit(benchmark::kMicrosecond);

// Six full side sectors on track 80 listing 720 data blocks on tracks 1 to 18, 254-byte records.
cbm::DirectoryEntry fullest_relative_file(cbm::ImageDisk& disk) {
  auto device = disk.block_device();
  auto access = device->exclusive();
  std::vector<cbm::Location> data;
  for (std::uint8_t t = 1; t <= 18; ++t) {
    for (std::uint8_t s = 0; s < 40; ++s) data.push_back({t, s});
  }
  (*device->sector_mut(data.back()))[1] = 0xFF;
  for (std::uint8_t side = 0; side < 6; ++side) {
    auto block = *device->sector_mut({80, side});
    block[0] = side < 5 ? 80 : 0;
    block[1] = side < 5 ? static_cast<std::uint8_t>(side + 1) : 0xFF;
    for (std::uint8_t k = 0; k < 6; ++k) {
      block[4 + 2 * k] = 80;
      block[5 + 2 * k] = k;
    }
    for (std::size_t i = 0; i < 120; ++i) {
      block[16 + 2 * i] = data[side * 120 + i].track;
      block[17 + 2 * i] = data[side * 120 + i].sector;
    }
  }
  cbm::DirectoryEntry entry;
  entry.file_type = cbm::CbmFileType::REL;
  entry.type_code = 4;
  entry.kind = cbm::FileKind::Relative;
  entry.first_block = data.front();
  entry.extra = cbm::SideSectors{{80, 0}, 254, {}};
  return entry;
}

void BM_RelativeRecord(benchmark::State& state) {
  Folder folder;
  const std::string path = formatted_d81(folder);
  auto disk = cbm::open_image(path, true);
  const auto entry = fullest_relative_file(**disk);
  auto file = cbm::RelativeFile::open((*disk)->block_device(), *(*disk)->bam(), entry);
  std::size_t index = 0;
  for (auto _ : state) {
    auto record = file->read_record(index);
    benchmark::DoNotOptimize(record);
    index = (index + 97) % file->record_count();
  }
}
BENCHMARK(BM_RelativeRecord);

void BM_OpenFullestRelativeFile(benchmark::State& state) {
  Folder folder;
  const std::string path = formatted_d81(folder);
  auto disk = cbm::open_image(path, true);
  const auto entry = fullest_relative_file(**disk);
  for (auto _ : state) {
    auto file = cbm::RelativeFile::open((*disk)->block_device(), *(*disk)->bam(), entry);
    benchmark::DoNotOptimize(file);
  }
}
BENCHMARK(BM_OpenFullestRelativeFile)->Unit(benchmark::kMicrosecond);

}  // namespace
