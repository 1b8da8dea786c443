// A disk image as the layer reads it from outside: any bytes open, list, and have every file
// opened, read, described, dumped and walked without a fault; damage comes back as an error.
// The input is a shape byte (which of the eight geometries) followed by blocks, each as track,
// sector and up to 256 bytes, written into an image of zeros; a location outside the shape is
// skipped. So a few blocks make a whole image, and mutations change real structures.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/fuzz/check.hpp"
#include "vessmer-disk/src/cbm/disk/disk.hpp"
#include "vessmer-disk/src/cbm/disk/file.hpp"

namespace {

struct Shape {
  cbm::DiskType type;
  std::size_t index;
};

constexpr Shape kShapes[] = {
    {cbm::DiskType::D64, 0}, {cbm::DiskType::D64, 1}, {cbm::DiskType::D64, 2},
    {cbm::DiskType::D64, 3}, {cbm::DiskType::D71, 0}, {cbm::DiskType::D71, 1},
    {cbm::DiskType::D81, 0}, {cbm::DiskType::D81, 1},
};

void exercise(cbm::Disk& disk) {
  auto map = disk.bam();
  if (map) {
    auto borrowed = (*map)->borrow();
    (void)borrowed->next_free(std::nullopt);
    (void)borrowed->next_free(disk.layout() ? std::optional(disk.layout()->first_directory_block())
                                            : std::nullopt);
    (void)borrowed->free_blocks();
  }
  auto it = disk.entries();
  std::size_t steps = 0;
  while (auto step = it.next()) {
    fuzz::expect(++steps <= 8 * 256 + 8, "a directory walk ends");
    if (!*step || !map) continue;
    auto file = cbm::open_file(disk.block_device(), *map, **step);
    if (!file) {
      fuzz::expect(cbm::disk_error_of(file.error()).has_value(), "damage is a disk error");
      continue;
    }
    const std::size_t records = (*file)->record_count();
    for (std::size_t i = 0; i < records && i < 8; ++i) (void)(*file)->read_record(i);
    (void)(*file)->blocks();
    cbm::StringWriter text;
    (void)(*file)->describe(text, 1);
    (void)(*file)->describe(text, 0);
    if (records <= 16) (void)(*file)->dump(text);
    if (auto reader = (*file)->reader()) (void)cbm::read_to_end(**reader);
  }
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Shape shape = kShapes[data[0] % std::size(kShapes)];
  const cbm::Geometry& geometry = cbm::geometries_of(shape.type)[shape.index];
  std::vector<std::uint8_t> image(geometry.image_size(), 0);
  for (std::size_t at = 1; at + 2 <= size;) {
    const cbm::Location location{data[at], data[at + 1]};
    const std::size_t length = std::min<std::size_t>(256, size - at - 2);
    auto offset = cbm::block_offset(geometry, image.size(), location);
    if (offset)
      std::copy_n(data + at + 2, length, image.begin() + static_cast<std::ptrdiff_t>(*offset));
    at += 2 + length;
  }
  auto disk = cbm::open_storage(shape.type, cbm::ImageStorage::from_bytes(std::move(image)));
  fuzz::expect(disk.has_value(), "an image of a geometry's size opens");
  exercise(**disk);
  return 0;
}
