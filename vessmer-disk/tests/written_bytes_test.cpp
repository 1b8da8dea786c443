// New images come out byte for byte as this library has always written them: the same blocks
// taken in the same order, the same directory, the same map. Each case builds an image from a
// set of generated files and compares a 64-bit FNV-1a hash of the whole image file with the
// hash of the image the library wrote before its writing path was made faster.
#include "fixture.hpp"

#include "vessmer-disk/src/lib.hpp"

#include <cstdio>

namespace disk {
namespace written_bytes_test {

using cbm::testing::read_file;
using cbm::testing::Scratch;
using cbm::testing::write_file;

constexpr std::size_t kData = 254;  // data bytes of one block

// Bytes from a fixed 64-bit LCG, the same on every platform.
Bytes generated(std::size_t size, std::uint64_t seed) {
  Bytes bytes(size);
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1;
  for (auto& byte : bytes) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    byte = static_cast<std::uint8_t>(x >> 56);
  }
  return bytes;
}

std::uint64_t fnv1a(const Bytes& bytes) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (const auto byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001B3ULL;
  }
  return hash;
}

std::string hex(std::uint64_t value) {
  char text[19];
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(value));
  return text;
}

struct Source {
  std::size_t size;
  DiskFileType type = DiskFileType::Prg;
};

// `count` files of 1 to 3.8 KiB, the shape of a distribution disk.
std::vector<Source> programs(std::size_t count) {
  std::vector<Source> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back({1024 + (i * 1237) % 2800});
  return out;
}

// Every directory slot of a D64 in use: 144 small files of the three types, the empty file
// and the one-block edges among them.
std::vector<Source> full_directory() {
  std::vector<Source> out;
  constexpr std::array<DiskFileType, 3> kTypes{DiskFileType::Prg, DiskFileType::Seq,
                                               DiskFileType::Usr};
  for (std::size_t i = 0; i < 144; ++i) out.push_back({(i * 37) % 600, kTypes[i % 3]});
  out[1].size = 0;
  out[2].size = kData;
  out[3].size = kData + 1;
  return out;
}

struct Case {
  const char* what;
  DiskFormat format;
  std::vector<Source> files;
  std::uint64_t hash;
};

TEST(WrittenBytesTest, ImagesAreWrittenAsBefore) {
  const std::vector<Case> cases{
      {"a D64 of 61 programs, the directory wrapping from 18/16 to 18/2 and 18/5", DiskFormat::D64,
       programs(61), 0x36BF79BBF61FC8B6ULL},
      {"a D64 whose 144 entries fill the directory track", DiskFormat::D64, full_directory(),
       0x14080053E8375BFCULL},
      {"a D64 filled to its last block: files cross the directory track and run outwards",
       DiskFormat::D64,
       {{100 * kData}, {300 * kData - 17}, {264 * kData}},
       0xA2B52692CD1B1B8BULL},
      {"a D64 whose last free block goes to the empty file",
       DiskFormat::D64,
       {{663 * kData}, {0}},
       0x46BE54576430D0FAULL},
      {"a D81 of 144 programs, its directory growing to 40/20", DiskFormat::D81, programs(144),
       0x9E4146AF861D23F4ULL},
      {"a D81 filled to its last block",
       DiskFormat::D81,
       {{1580 * kData}, {1580 * kData - 1}},
       0x484088C83275E5A7ULL},
      {"a D81 with no files", DiskFormat::D81, {}, 0xA1F11D07C72641C5ULL},
  };

  Scratch scratch;
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Case& item = cases[c];
    DiskImageRequest request{
        "GOLDEN " + std::to_string(c), "Z" + std::to_string(c), {}, item.format};
    for (std::size_t i = 0; i < item.files.size(); ++i) {
      const std::string source = scratch.file("c" + std::to_string(c) + "-" + std::to_string(i));
      write_file(source, generated(item.files[i].size, c * 1000 + i));
      request.files.push_back({source, "file " + std::to_string(i), item.files[i].type});
    }
    const std::string image =
        scratch.file("c" + std::to_string(c) + (item.format == DiskFormat::D64 ? ".d64" : ".d81"));
    auto created = create_image(request, image, false);
    ASSERT_TRUE(created) << item.what << ": " << fmt_image_error(created.error());
    EXPECT_EQ(hex(fnv1a(read_file(image))), hex(item.hash)) << item.what;
    // The image reads back whole: every file is listed with the size it was given.
    auto listing = read_image(image);
    ASSERT_TRUE(listing) << item.what << ": " << fmt_image_error(listing.error());
    ASSERT_EQ(listing->entries.size(), item.files.size()) << item.what;
    for (std::size_t i = 0; i < item.files.size(); ++i) {
      EXPECT_EQ(listing->entries[i].size, item.files[i].size) << item.what << ", file " << i;
    }
  }
}

}  // namespace written_bytes_test
}  // namespace disk
