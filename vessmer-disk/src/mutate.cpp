/*
 * Applies one rename, delete or import to a staged disk image. apply opens the image writable,
 * hands the change to the helper for its type, then writes the block map and releases the image
 * with a sync, in that order. The helpers work on that one open image and look names up in the
 * caller's listing, which also supplies the display names used in errors. The disk layer's errors
 * on that work pass through one translation into user errors. A helper that fails ends the run
 * before the map write and the synced release.
 */
#include "vessmer-disk/src/mutate.hpp"

#include "vessmer-disk/src/cbm/image_disk/disk.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace mutate {
namespace {

using disk::DiskImageError;
using disk::DiskResult;

// The source is copied in pieces of this size, so an import's buffer stays at 64 KiB however large
// the source file is.
constexpr std::size_t kCopyChunk = 64 * 1024;

// A disk-layer failure as the user's error: the codes users can act on get their own variant.
DiskImageError mapped(const std::string& context, const std::string& name,
                      const cbm::IoError& error) {
  // An error that carries no disk code, such as a failed read of the source, counts as Unknown,
  // falls through the switch and comes back as Refused with its own text.
  switch (cbm::disk_error_of(error).value_or(cbm::DiskError::Unknown)) {
    case cbm::DiskError::NotFound:
      return disk::FileGone{disk::Bytes(name.begin(), name.end())};
    case cbm::DiskError::FilenameTooLong:
      return disk::InvalidFileName{name, "at most 16 PETSCII bytes"};
    case cbm::DiskError::FileExists:
      return disk::DuplicateFileName{name};
    case cbm::DiskError::DiskFull:
      return disk::NoRoom{name};
    case cbm::DiskError::NonLinearFile:
      return disk::CannotStream{name, "non-linear"};
    default:
      break;
  }
  return disk::Refused{context, error.text()};
}

// Compares raw PETSCII bytes, and the first match wins if two entries share a name. The result
// points into the listing, so it is valid only while the listing lives unchanged; null means no
// such entry.
const disk::DiskEntry* listed(const disk::DiskListing& listing,
                              std::span<const std::uint8_t> name) {
  const auto found = std::ranges::find_if(
      listing.entries, [&](const disk::DiskEntry& e) { return std::ranges::equal(e.name, name); });
  return found == listing.entries.end() ? nullptr : &*found;
}

DiskResult<void> rename(cbm::ImageDisk& image, const disk::DiskListing& listing, const Rename& m) {
  const disk::DiskEntry* entry = listed(listing, m.name);
  if (entry == nullptr) return std::unexpected(disk::FileGone{m.name});
  // The typed name is converted once: the converted bytes go to the image, while the typed text is
  // kept for messages. The listing is not searched for the new name here, so a clash surfaces as
  // an error from the image's own rename.
  auto new_name = disk::validate_file_name(m.new_name);
  if (!new_name) return std::unexpected(new_name.error());
  if (auto renamed = image.rename(m.name, *new_name); !renamed) {
    // NotFound concerns the old name, but the general translation below is given the new one and
    // would report the wrong file as gone. That case is therefore answered here with the old
    // display name.
    if (cbm::disk_error_of(renamed.error()) == cbm::DiskError::NotFound) {
      return std::unexpected(
          disk::FileGone{disk::Bytes(entry->display_name.begin(), entry->display_name.end())});
    }
    return std::unexpected(
        mapped("cannot rename " + entry->display_name, m.new_name, renamed.error()));
  }
  return {};
}

DiskResult<void> remove(cbm::ImageDisk& image, const disk::DiskListing& listing, const Delete& m) {
  const disk::DiskEntry* entry = listed(listing, m.name);
  if (entry == nullptr) return std::unexpected(disk::FileGone{m.name});
  const std::string context = "cannot delete " + entry->display_name;
  // Deletion goes through an opened file, so there are two points of failure; both report the same
  // context and the listed name.
  auto file = image.open_file(m.name);
  if (!file) return std::unexpected(mapped(context, entry->display_name, file.error()));
  if (auto deleted = (*file)->delete_file(); !deleted) {
    return std::unexpected(mapped(context, entry->display_name, deleted.error()));
  }
  return {};
}

// The map decides where new blocks go and is trusted as read: a block that the system, the
// directory or a file holds while the map marks it free would be handed out and written over.
// One validation walk accounts for every chain before the first block is taken.
DiskResult<void> check_map_before_allocating(const cbm::ImageDisk& image, const std::string& staged,
                                             const std::string& name) {
  auto findings = image.validate();
  if (!findings) return std::unexpected(mapped("cannot create " + name, name, findings.error()));
  bool free_in_use = false;
  // The two fatal kinds return at once, while free blocks in use are only noted until the loop
  // ends. InvalidImage therefore wins over Refused in whatever order the findings come. Findings
  // of other kinds do not stop the import.
  for (const cbm::ValidationFinding& finding : *findings) {
    const auto& kind = finding.kind;
    // The image was read without these; a staged copy that has them is not the image listed.
    if (std::holds_alternative<cbm::SectorOccupiedByMultipleFiles>(kind) ||
        std::holds_alternative<cbm::ErrorScanning>(kind)) {
      return std::unexpected(disk::InvalidImage{staged, finding.text()});
    }
    free_in_use = free_in_use || std::holds_alternative<cbm::SystemSectorNotAllocated>(kind) ||
                  std::holds_alternative<cbm::SectorMisoccupied>(kind);
  }
  if (free_in_use) {
    return std::unexpected(
        disk::Refused{"cannot write to the disk image",
                      "its block map marks blocks in use as free; validate the disk first"});
  }
  return {};
}

DiskResult<void> import(cbm::ImageDisk& image, const std::string& staged,
                        const disk::DiskListing& listing, const Import& m) {
  // The checks down to the map validation run before create_file, so an import they refuse has
  // taken no block and no directory slot.
  if (!disk::is_regular_file(m.source)) return std::unexpected(disk::SourceNotFile{m.source});
  auto new_name = disk::validate_file_name(m.new_name);
  if (!new_name) return std::unexpected(new_name.error());
  if (const disk::DiskEntry* taken = listed(listing, *new_name)) {
    return std::unexpected(disk::DuplicateFileName{taken->display_name});
  }
  auto source = disk::open_source(m.source);
  if (!source) {
    // The path may have changed since the first test, so the open can still find something that is
    // not a regular file; the user gets the same error either way.
    if (source.error().failure == disk::SourceFailure::NotRegular) {
      return std::unexpected(disk::SourceNotFile{m.source});
    }
    return std::unexpected(disk::Io{"cannot read " + m.source, source.error().error});
  }
  const std::string& name = m.new_name;
  if (auto checked = check_map_before_allocating(image, staged, name); !checked) return checked;
  const std::uint8_t code = disk::cbm_type_code(m.file_type);
  auto created = image.create_file(*new_name, static_cast<cbm::CbmFileType>(code), code);
  if (!created) return std::unexpected(mapped("cannot create " + name, name, created.error()));
  auto writer = (*created)->writer();
  if (!writer) return std::unexpected(mapped("cannot open " + name, name, writer.error()));
  std::vector<std::uint8_t> buffer(kCopyChunk);
  for (;;) {
    // A read may return fewer bytes than the buffer holds, so only the first n are passed on. Zero
    // means end of file, and an empty source leaves the loop on its first pass with a file that
    // has no data.
    const ssize_t n = ::read(source->fd.get(), buffer.data(), buffer.size());
    // A signal interrupted the call before it read anything, so the same read is simply tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      return std::unexpected(
          mapped("cannot write " + name, name, cbm::os_io_error(errno, m.source)));
    }
    if (n == 0) break;
    if (auto written =
            cbm::write_all(**writer, std::span(buffer).first(static_cast<std::size_t>(n)));
        !written) {
      return std::unexpected(mapped("cannot write " + name, name, written.error()));
    }
  }
  // Flushing explicitly lets a failure on bytes the writer still holds be returned as an error.
  if (auto flushed = (*writer)->flush(); !flushed) {
    return std::unexpected(mapped("cannot finish " + name, name, flushed.error()));
  }
  return {};
}

}  // namespace

DiskResult<void> apply(const std::string& staged, const disk::DiskListing& listing,
                       const DiskMutation& mutation) {
  // Changes stay in memory until the one write and sync at the end.
  auto opened = cbm::open_image(staged, true, cbm::SyncMode::AtRelease);
  if (!opened)
    return std::unexpected(disk::Io{"cannot open the staged disk image", opened.error()});
  cbm::ImageDisk& image = **opened;
  auto done = std::visit(
      [&](const auto& m) -> DiskResult<void> {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, Rename>) {
          return rename(image, listing, m);
        } else if constexpr (std::is_same_v<T, Delete>) {
          // The last branch relies on Import being the only type left. A fourth alternative in the
          // variant would be passed to import and fail to compile, which points to this spot.
          return remove(image, listing, m);
        } else {
          return import(image, staged, listing, m);
        }
      },
      mutation);
  if (!done) return done;
  auto map = image.bam();
  if (!map)
    return std::unexpected(disk::Io{"cannot write the block availability map", map.error()});
  {
    // The inner scope ends the borrow of the map before the image is released.
    auto borrowed = (*map)->borrow();
    if (auto written = borrowed->write(); !written) {
      return std::unexpected(disk::Io{"cannot write the block availability map", written.error()});
    }
  }
  // The release comes after the map write so that the new map is among the blocks it flushes and
  // syncs. In the other order the file could hold new data under an old map.
  if (auto released = image.release_synced(); !released) {
    return std::unexpected(disk::Io{"cannot flush the staged disk image", released.error()});
  }
  return {};
}

}  // namespace mutate
