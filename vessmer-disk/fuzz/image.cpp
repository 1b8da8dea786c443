// A disk image as the layer reads it from outside: any bytes open, list, and have every file
// opened, read, described, dumped and walked without a fault; damage comes back as an error.
// A D64 or D81 then goes through the library's front door as a file: read into a listing,
// every linear file streamed (from the file and from a listing that kept the bytes, alike),
// and one staged edit (rename, delete or import) applied to it. An edit is refused or leaves
// an image that reads back and validates with no finding it lacked.
// The input is a shape byte (which of the eight geometries) followed by blocks, each as track,
// sector and up to 256 bytes, written into an image of zeros; a location outside the shape is
// skipped. So a few blocks make a whole image, and mutations change real structures.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/fuzz/check.hpp"
#include "platform/src/files.hpp"
#include "vessmer-disk/src/cbm/image_disk/disk.hpp"
#include "vessmer-disk/src/cbm/image_disk/file.hpp"
#include "vessmer-disk/src/lib.hpp"
#include "vessmer-disk/src/mutate.hpp"

#include <fstream>
#include <optional>
#include <set>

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

// One private folder for the whole run, with a small host file to import.
const std::string& folder() {
  static const std::string path = [] {
    auto made = platform::files::make_private_folder("vessmer-disk-fuzz");
    fuzz::expect(made.has_value(), "a scratch folder");
    std::ofstream(*made + "/host.prg", std::ios::binary) << std::string(700, 'x');
    return *made;
  }();
  return path;
}

void write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// What validation finds in the image file, each finding by kind and block, for comparing an
// image before and after an edit (names change with a rename; kinds and blocks must not).
std::optional<std::set<std::uint32_t>> findings_in(const std::string& path, cbm::DiskType type) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  auto disk = cbm::open_storage(type, cbm::ImageStorage::from_bytes(std::move(bytes)));
  if (!disk) return std::nullopt;
  auto findings = (*disk)->validate();
  if (!findings) return std::nullopt;
  std::set<std::uint32_t> keys;
  for (const auto& finding : *findings) {
    const cbm::Location at = std::visit(
        [](const auto& f) {
          if constexpr (requires { f.location; }) {
            return f.location;
          } else {
            return cbm::Location{};
          }
        },
        finding.kind);
    keys.insert(static_cast<std::uint32_t>(finding.kind.index()) << 16 |
                std::uint32_t{at.track} << 8 | at.sector);
  }
  return keys;
}

void through_the_library(const std::vector<std::uint8_t>& image, bool d81, std::uint8_t choice) {
  const std::string path = folder() + (d81 ? "/image.d81" : "/image.d64");
  write(path, image);
  auto listing = disk::read_image(path);
  auto kept = disk::read_image_kept(path);
  fuzz::expect(listing.has_value() == kept.has_value(), "a kept read judges the image alike");
  if (!listing) return;
  // What a stream gives; none when it fails.
  const auto streamed = [&](const disk::DiskListing& from, const disk::DiskEntry& entry) {
    std::optional<std::vector<std::uint8_t>> bytes;
    auto stream = disk::read_file(from, entry.name);
    if (!stream) return bytes;
    bytes.emplace();
    std::uint8_t buffer[300];
    for (;;) {
      auto n = stream->read(buffer);
      if (!n) return decltype(bytes){};
      if (*n == 0) break;
      bytes->insert(bytes->end(), buffer, buffer + *n);
      fuzz::expect(bytes->size() <= image.size(), "a stream ends");
    }
    return bytes;
  };
  for (const auto& entry : listing->entries) {
    const auto from_file = streamed(*listing, entry);
    fuzz::expect(from_file == streamed(*kept, entry), "kept bytes stream as the file does");
    if (from_file && entry.size)
      fuzz::expect(from_file->size() == *entry.size, "a stream gives the listed length");
  }
  const std::string host = folder() + "/host.prg";
  const disk::Bytes first = listing->entries.empty() ? disk::Bytes{'A'} : listing->entries[0].name;
  mutate::DiskMutation mutation;
  switch (choice % 3) {
    case 0:
      mutation = mutate::Rename{first, "renamed"};
      break;
    case 1:
      mutation = mutate::Delete{first};
      break;
    default:
      mutation = mutate::Import{host, "imported", disk::DiskFileType::Prg};
      break;
  }
  const cbm::DiskType type = d81 ? cbm::DiskType::D81 : cbm::DiskType::D64;
  const auto before = findings_in(path, type);
  fuzz::expect(before.has_value(), "an image that reads validates");
  if (!mutate::apply(path, *listing, mutation)) return;
  fuzz::expect(disk::read_image(path).has_value(), "an edited image reads back");
  const auto after = findings_in(path, type);
  fuzz::expect(after.has_value(), "an edited image validates");
  for (const std::uint32_t key : *after) {
    fuzz::expect(before->contains(key), "an edit adds no finding");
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
  auto disk = cbm::open_storage(shape.type, cbm::ImageStorage::from_bytes(image));
  fuzz::expect(disk.has_value(), "an image of a geometry's size opens");
  exercise(**disk);
  (void)(*disk)->validate();
  if (shape.type != cbm::DiskType::D71) {
    through_the_library(image, shape.type == cbm::DiskType::D81, size > 1 ? data[1] : 0);
  }
  return 0;
}
