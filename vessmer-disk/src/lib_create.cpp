// Writing new images: the checks of names and sources before anything is written, the image
// built in memory over a new hidden file beside the destination, one sync, then the rename.
// The sources are read while they are checked, each opened once and read in one call: opening
// and reading dozens of small files is most of the work that is not the disk's.
#include "vessmer-disk/src/lib.hpp"

#include "platform/src/files.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-disk/src/cbm/image_disk/disk.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <memory>

namespace disk {
namespace {

constexpr std::size_t kMaxName = 16;
constexpr std::size_t kCopyChunk = 64 * 1024;
constexpr mode_t kNewImageMode = 0644;

constexpr std::string_view kEnterName = "enter a name";
constexpr std::string_view kTooLong = "at most 16 PETSCII bytes";
constexpr std::string_view kNotPortable = "contains a character CBM DOS cannot represent portably";

// Unicode White_Space; the disk library sits below the text libraries, so it keeps this set.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool found = false;
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length, valid] = platform::utf8::decode(text, at);
    if (!is_white_space(c)) {
      if (!found) begin = at;
      found = true;
      end = at + length;
    }
    at += length;
  }
  return found ? text.substr(begin, end - begin) : std::string_view{};
}

cbm::IoError sys_error(int errnum, const std::string& what) {
  return cbm::os_io_error(errnum, what);
}

// A source as the read-ahead left it: whether the path names a regular file and, when its
// bytes fitted the budget and it ended where its size said, those bytes. A source not held is
// opened again and streamed by the write, which then meets whatever the read-ahead met.
struct ReadAhead {
  bool regular = false;
  bool held = false;
  Bytes bytes;
};

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// Reads the file into `bytes`, sized one past what the file should hold: a regular file's read
// comes up short only at its end, so one read that comes up short has read the whole file.
// True when it did and the file held what its size said.
bool read_whole(int fd, Bytes& bytes) {
  std::size_t have = 0;
  for (;;) {
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    have += static_cast<std::size_t>(n);
    if (n == 0 || have == bytes.size()) break;
  }
  if (have + 1 != bytes.size()) return false;
  bytes.pop_back();
  return true;
}

// A path that does not name a regular file is never opened: opening a device can act on it.
void read_ahead_one(const std::string& path, std::uint64_t& budget, ReadAhead& out) {
  out.regular = is_regular_file(path);
  if (!out.regular) return;
  auto source = open_source(path);
  if (!source) return;  // the write opens it again and reports what it meets
  // Only what the image could hold is held; anything more would end in a full disk anyway.
  if (source->size > budget) return;
  budget -= source->size;
  out.bytes.resize(static_cast<std::size_t>(source->size) + 1);
  out.held = read_whole(source->fd.get(), out.bytes);
  if (!out.held) out.bytes = {};
}

std::vector<ReadAhead> read_ahead(const std::vector<DiskImageFile>& files, std::uint64_t budget) {
  std::vector<ReadAhead> out(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) read_ahead_one(files[i].source, budget, out[i]);
  return out;
}

struct CheckedFile {
  Bytes name;
  const DiskImageFile* file;
  ReadAhead* ahead;
};

// Copies the source into the disk file: its bytes read ahead, or else the opened `source`
// through `buffer`. The writer reports a full disk.
DiskResult<void> copy_into(cbm::FileBatch& batch, const CheckedFile& checked, OpenedSource* source,
                           std::span<std::uint8_t> buffer) {
  const DiskImageFile& file = *checked.file;
  const std::string name = disk::quoted(file.name);
  const std::uint8_t code = cbm_type_code(file.file_type);
  auto created = batch.create_file(checked.name, static_cast<CbmFileType>(code), code);
  if (!created) return std::unexpected(Io{"cannot create disk file " + name, created.error()});
  auto writer = (*created)->writer();
  if (!writer) return std::unexpected(Io{"cannot open disk file " + name, writer.error()});
  if (checked.ahead->held) {
    if (auto written = cbm::write_all(**writer, checked.ahead->bytes); !written) {
      return std::unexpected(Io{"cannot write disk file " + name, written.error()});
    }
  }
  for (; source != nullptr;) {
    const ssize_t n = ::read(source->fd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      return std::unexpected(Io{"cannot write disk file " + name, sys_error(errno, file.source)});
    }
    if (n == 0) break;
    if (auto written = cbm::write_all(**writer, buffer.first(static_cast<std::size_t>(n)));
        !written) {
      return std::unexpected(Io{"cannot write disk file " + name, written.error()});
    }
  }
  if (auto flushed = (*writer)->flush(); !flushed) {
    return std::unexpected(Io{"cannot finish disk file " + name, flushed.error()});
  }
  return {};
}

}  // namespace

std::optional<Bytes> petscii_from_text(std::string_view text) {
  Bytes out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 'a' && byte <= 'z') {
      out.push_back(static_cast<std::uint8_t>(byte - 'a' + 'A'));
    } else if (byte >= 0x20 && byte <= 0x5F) {
      out.push_back(byte);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

DiskResult<Bytes> validate_file_name(std::string_view text) {
  const std::string name(trim(text));
  const auto refuse = [&](std::string_view reason) {
    return std::unexpected(InvalidFileName{name, std::string(reason)});
  };
  if (name.empty()) return refuse(kEnterName);
  if (name.find_first_of("/\\") != std::string::npos)
    return refuse("D64/D81 images have no folders");
  if (name.size() > kMaxName) return refuse(kTooLong);
  auto petscii = petscii_from_text(name);
  if (!petscii) return refuse(kNotPortable);
  return std::move(*petscii);
}

DiskResult<CreatedImage> create_image(const DiskImageRequest& request,
                                      const std::string& destination, bool replace) {
  const std::string_view disk_name = trim(request.disk_name);
  if (disk_name.empty()) return std::unexpected(InvalidDiskName{std::string(kEnterName)});
  if (disk_name.size() > kMaxName) return std::unexpected(InvalidDiskName{std::string(kTooLong)});
  const auto name_bytes = petscii_from_text(disk_name);
  if (!name_bytes) return std::unexpected(InvalidDiskName{std::string(kNotPortable)});
  const std::string_view disk_id = trim(request.disk_id);
  if (disk_id.size() != 2) {
    return std::unexpected(InvalidDiskId{"enter exactly two PETSCII characters"});
  }
  const auto id_bytes = petscii_from_text(disk_id);
  if (!id_bytes) return std::unexpected(InvalidDiskId{std::string(kNotPortable)});

  const bool d64 = request.format == DiskFormat::D64;
  const cbm::DiskType type = d64 ? cbm::DiskType::D64 : cbm::DiskType::D81;
  const std::size_t image_size = cbm::geometries_of(type)[0].image_size();
  std::vector<ReadAhead> ahead = read_ahead(request.files, image_size);
  std::vector<CheckedFile> files;
  files.reserve(request.files.size());
  for (std::size_t i = 0; i < request.files.size(); ++i) {
    const DiskImageFile& file = request.files[i];
    if (!ahead[i].regular) return std::unexpected(SourceNotFile{file.source});
    auto name = validate_file_name(file.name);
    if (!name) return std::unexpected(name.error());
    for (const auto& before : files) {
      if (before.name == *name) return std::unexpected(DuplicateFileName{file.name});
    }
    files.push_back({std::move(*name), &file, &ahead[i]});
  }

  std::string folder = platform::files::parent_of(destination);
  {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
      return std::unexpected(Io{"cannot create image directory", sys_error(error.value(), folder)});
    }
  }
  // A rebuilt image keeps the mode of the one it replaces.
  mode_t mode = kNewImageMode;
  if (struct stat old{}; ::stat(destination.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  }
  // The staged image is held (its lock) until it has its name; those of killed creations and
  // edits go first.
  const std::string_view extension = d64 ? ".d64" : ".d81";
  (void)platform::files::remove_staging_leftovers(folder, ".vessmer-disk-", extension);
  auto temp = platform::files::create_staging_file(folder, ".vessmer-disk-", extension, mode);
  if (!temp) {
    return std::unexpected(
        Io{"cannot create temporary disk image", sys_error(temp.error(), folder)});
  }
  const std::string temp_path = temp->path;
  // The storage closes its descriptor before the rename; this one keeps the lock to the end.
  const platform::UniqueFd held(::fcntl(temp->fd.get(), F_DUPFD_CLOEXEC, 0));
  const auto discard = [&](DiskImageError error) -> DiskResult<CreatedImage> {
    ::unlink(temp_path.c_str());
    return std::unexpected(std::move(error));
  };

  auto opened = cbm::open_storage(
      type, cbm::ImageStorage::new_file(std::move(temp->fd), temp_path, image_size));
  if (!opened) {
    return discard(Io{d64 ? "cannot create D64 image" : "cannot create D81 image", opened.error()});
  }
  cbm::ImageDisk& image = **opened;
  if (auto formatted = image.format(*name_bytes, {(*id_bytes)[0], (*id_bytes)[1]}); !formatted) {
    return discard(Io{"cannot format disk image", formatted.error()});
  }

  std::uint64_t byte_count = 0;
  cbm::FileBatch batch(image);
  // One copy buffer for every file, left uninitialised: each read fills what is used.
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kCopyChunk);
  for (const auto& checked : files) {
    if (checked.ahead->held) {
      byte_count = saturating_add(byte_count, checked.ahead->bytes.size());
      if (auto copied = copy_into(batch, checked, nullptr, {}); !copied)
        return discard(copied.error());
      checked.ahead->bytes = {};
      continue;
    }
    const std::string& path = checked.file->source;
    auto source = open_source(path);
    if (!source) {
      switch (source.error().failure) {
        case SourceFailure::NotRegular:
          return discard(SourceNotFile{path});
        case SourceFailure::CannotInspect:
          return discard(Io{"cannot inspect distribution source", source.error().error});
        case SourceFailure::CannotOpen:
          break;
      }
      return discard(Io{"cannot read distribution source " + path, source.error().error});
    }
    byte_count = saturating_add(byte_count, source->size);
    if (auto copied = copy_into(batch, checked, &*source, {buffer.get(), kCopyChunk}); !copied)
      return discard(copied.error());
  }

  // The image reaches its file whole, once, and is on stable storage before it has a name.
  if (auto released = image.release_synced(); !released) {
    return discard(Io{"cannot publish disk image " + destination, released.error()});
  }
  opened->reset();
  if (replace) {
    if (::rename(temp_path.c_str(), destination.c_str()) != 0) {
      return discard(Io{"cannot publish disk image " + destination, sys_error(errno, destination)});
    }
  } else if (auto renamed = platform::files::rename_no_replace(temp_path, destination); !renamed) {
    if (renamed.error().kind == platform::OsErrorKind::AlreadyExists) {
      return discard(Refused{"cannot create disk image " + destination, "the file already exists"});
    }
    return discard(Io{"cannot publish disk image " + destination,
                      cbm::IoError::message(cbm::IoErrorKind::Other, renamed.error().message)});
  }
  if (auto synced = platform::files::sync_folder(folder); !synced) {
    return std::unexpected(
        Io{"cannot publish disk image " + destination, sys_error(synced.error(), folder)});
  }
  return CreatedImage{destination, request.files.size(), byte_count, image_size};
}

DiskResult<CreatedImage> create_distribution_image(const DiskImageRequest& request,
                                                   const std::string& destination) {
  return create_image(request, destination, true);
}

DiskResult<DiskListing> create_new_image(DiskFormat format, std::string_view disk_name,
                                         std::string_view disk_id, const std::string& destination) {
  if (struct stat info{}; ::lstat(destination.c_str(), &info) == 0) {
    return std::unexpected(
        Refused{"cannot create disk image " + destination, "the file already exists"});
  }
  DiskImageRequest request{std::string(disk_name), std::string(disk_id), {}, format};
  if (auto created = create_image(request, destination, false); !created) {
    return std::unexpected(created.error());
  }
  return read_image(destination);
}

}  // namespace disk
