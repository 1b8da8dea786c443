// What the disk tests share: a scratch folder, freshly formatted images, and short ways to
// read and change blocks by track and sector.
#pragma once

#include "platform/src/files.hpp"
#include "vessmer-disk/src/cbm/image_disk/disk.hpp"
#include "vessmer-disk/src/cbm/image_disk/file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace cbm::testing {

class Scratch {
 public:
  Scratch() : path_(*platform::files::make_private_folder("vessmer-disk-test")) {}
  ~Scratch() { (void)platform::files::remove_tree(path_); }
  [[nodiscard]] std::string file(const std::string& name) const { return path_ + "/" + name; }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline const Geometry& geometry(DiskType type, bool forty_tracks = false) {
  return geometries_of(type)[forty_tracks ? 2 : 0];
}

// A writable image of the type's first geometry (or the given one), formatted "TEST", "AB".
inline std::unique_ptr<ImageDisk> formatted(const std::string& path, DiskType type,
                                            const Geometry* shape = nullptr) {
  const Geometry& g = shape ? *shape : geometries_of(type)[0];
  write_file(path, Bytes(g.image_size(), 0));
  auto storage = ImageStorage::map_file_writable(path);
  EXPECT_TRUE(storage.has_value());
  auto disk = open_storage(type, std::move(*storage));
  EXPECT_TRUE(disk.has_value());
  auto done = (*disk)->format(bytes_of("TEST"), {0x41, 0x42});
  EXPECT_TRUE(done.has_value()) << done.error().text();
  return std::move(*disk);
}

inline Block block(const Disk& disk, Location at) {
  auto device = disk.block_device();
  auto access = device->shared();
  auto read = device->read_sector(at);
  EXPECT_TRUE(read.has_value()) << to_text(at);
  return read.value_or(Block{});
}

inline void put_block(Disk& disk, Location at, const Block& bytes) {
  auto device = disk.block_device();
  auto access = device->exclusive();
  auto view = device->sector_mut(at);
  ASSERT_TRUE(view.has_value()) << to_text(at);
  std::copy(bytes.begin(), bytes.end(), view->begin());
}

// Sixteen "00 " columns, the body of a row of zeros in dumps.
inline std::string zero_columns() {
  std::string row;
  for (int i = 0; i < 16; ++i) row += "00 ";
  return row;
}

inline std::optional<DiskError> code_of(const IoError& error) {
  return disk_error_of(error);
}

template <class T>
std::optional<DiskError> code_of(const IoResult<T>& result) {
  if (result) return std::nullopt;
  return disk_error_of(result.error());
}

inline std::vector<DirectoryEntry> listing(const Disk& disk) {
  std::vector<DirectoryEntry> out;
  auto it = disk.entries();
  while (auto step = it.next()) {
    EXPECT_TRUE(step->has_value()) << step->error().text();
    if (!*step) break;
    out.push_back(**step);
  }
  return out;
}

inline SharedBam map_of(const Disk& disk) {
  return *disk.bam();
}

// A new PRG entry in the next free slot, first block `first`, already allocated in the map.
inline DirectoryEntry add_entry(Disk& disk, std::string_view name, Location first,
                                CbmFileType type = CbmFileType::PRG) {
  auto entry = disk.free_entry();
  EXPECT_TRUE(entry.has_value()) << entry.error().text();
  entry->reset();
  entry->name = bytes_of(name);
  entry->file_type = type;
  entry->type_code = static_cast<std::uint8_t>(type);
  entry->closed = true;
  entry->first_block = first;
  entry->block_count = 1;
  EXPECT_TRUE(disk.write_entry(*entry).has_value());
  return *entry;
}

// Marks one block free in the map of the image file at `path` and leaves every chain as it is:
// the map that a tool which forgets to allocate leaves behind.
inline void mark_free(const std::string& path, Location at) {
  auto disk = open_image(path, true);
  ASSERT_TRUE(disk) << disk.error().text();
  {
    auto map = (*disk)->bam();
    ASSERT_TRUE(map) << map.error().text();
    auto borrowed = (*map)->borrow();
    ASSERT_TRUE(borrowed->free(at.track, at.sector));
    ASSERT_TRUE(borrowed->write());
  }
  ASSERT_TRUE((*disk)->release());
}

}  // namespace cbm::testing
