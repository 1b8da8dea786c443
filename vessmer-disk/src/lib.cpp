/*
 * Reads D64 and D81 images into listings and streams linear files out of them. read_listing judges
 * an image in steps, from extension and exact size through the error table and the header link to
 * the disk layer's validation, and then the names and chains; the first failure ends it. read_file
 * looks up an entry of such a listing and starts a DiskFileStream, fed from the bytes kept in the
 * listing or from the image file opened again. The stream checks each link itself, because the
 * file may have changed since it was listed. The remaining functions turn raw names and errors
 * into text.
 */
#include "vessmer-disk/src/lib.hpp"

#include "platform/src/ascii_case.hpp"
#include "platform/src/files.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-disk/src/cbm/image_disk/disk.hpp"
#include "vessmer-disk/src/cbm/util/petscii.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <set>

namespace disk {
namespace {

constexpr std::size_t kSector = 256;

struct SizeRow {
  std::size_t size;
  DiskFormat format;
  DiskGeometry geometry;
};

// An image is recognised by its exact size. A row with an error table adds one byte per sector to
// the plain size: 683 * 256 = 174848, and 174848 + 683 = 175531.
const std::array<SizeRow, 6> kSizes{{
    {174848, DiskFormat::D64, D64Geometry{35, false}},
    {175531, DiskFormat::D64, D64Geometry{35, true}},
    {196608, DiskFormat::D64, D64Geometry{40, false}},
    {197376, DiskFormat::D64, D64Geometry{40, true}},
    {819200, DiskFormat::D81, D81Geometry{false}},
    {822400, DiskFormat::D81, D81Geometry{true}},
}};

// Descriptions of the error-table bytes; 1 is a good sector and never described.
std::string_view sector_error_text(std::uint8_t code) {
  switch (code) {
    case 2:
      return "header not found";
    case 3:
      return "sync not found";
    case 4:
      return "data block not found";
    case 5:
      return "data checksum error";
    case 6:
      return "write verification error";
    case 7:
      return "write protect";
    case 8:
      return "header checksum error";
    case 9:
      return "disk ID mismatch";
    case 10:
      return "speed zone error";
    case 11:
      return "byte decoding error";
    case 15:
      return "drive not ready";
    default:
      // Codes without a text of their own, 0 among them, still make read_listing refuse the image;
      // just the wording is general.
      return "unknown sector error";
  }
}

std::string hex2(std::uint8_t byte) {
  // Room for two digits and the terminating zero.
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

std::string location_text(std::uint8_t track, std::uint8_t sector) {
  return std::to_string(track) + "/" + std::to_string(sector);
}

cbm::IoError invalid_data(std::string text) {
  return cbm::IoError::message(cbm::IoErrorKind::InvalidData, std::move(text));
}

// Maps this library's geometry to the disk layer's, which holds the track tables. Sector counts,
// indexes and locations here all go through it, so they agree with one another.
const cbm::Geometry& layer_geometry(const DiskGeometry& geometry) {
  if (const auto* d64 = std::get_if<D64Geometry>(&geometry)) {
    // Relies on the order of the layer's D64 table: entry 2 is used for 40 tracks and entry 0
    // otherwise.
    return cbm::geometries_of(cbm::DiskType::D64)[d64->tracks == 40 ? 2 : 0];
  }
  return cbm::geometries_of(cbm::DiskType::D81)[0];
}

// The location whose sector index is `index`, walking the tracks from track 1.
std::pair<std::uint8_t, std::uint8_t> location_of_index(const DiskGeometry& geometry,
                                                        std::size_t index) {
  // The inverse of sector_index. Index 357 of a D64 loses 21 for each of tracks 1 to 17 and ends
  // as 18/0.
  const cbm::Geometry& g = layer_geometry(geometry);
  std::uint8_t track = 1;
  // The bound on the track keeps the walk inside the table; the result is a real location only if
  // the index is below sector_count.
  while (track < g.track_count && index >= g.tracks[track].sectors) {
    index -= g.tracks[track].sectors;
    ++track;
  }
  return {track, static_cast<std::uint8_t>(index)};
}

std::string_view type_name(CbmFileType type) {
  switch (type) {
    case CbmFileType::DEL:
      return "DEL";
    case CbmFileType::SEQ:
      return "SEQ";
    case CbmFileType::PRG:
      return "PRG";
    case CbmFileType::USR:
      return "USR";
    case CbmFileType::REL:
      return "REL";
    case CbmFileType::Unknown:
      // Leaves the switch for the return below, which also serves values outside the enumeration.
      break;
  }
  return "UNK";
}

// The text after the last '.' of the last component; none for ".d64" or "game".
std::optional<std::string> extension_of(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  // A leading dot makes a hidden name, not an extension. A trailing dot does give an extension, an
  // empty one.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) {
    // Lower case here lets callers compare with plain literals: GAME.D64 gives d64.
    c = platform::ascii_lower(c);
  }
  return extension;
}

// Each UTF-8 character of `text` in turn, with its bytes; a broken sequence is one U+FFFD.
template <class Visit>
void each_char(std::string_view text, Visit visit) {
  for (std::size_t at = 0; at < text.size();) {
    const platform::utf8::Decoded d = platform::utf8::decode(text, at);
    visit(d.code, text.substr(at, d.length));
    // Advances by the decoded length, so the loop ends only because decode uses up at least one
    // byte.
    at += d.length;
  }
}

// The byte length of a linear file: two link bytes per sector, a visited flag per sector.
cbm::IoResult<std::uint64_t> chain_length(std::span<const std::uint8_t> image,
                                          const DiskGeometry& geometry, std::uint8_t track,
                                          std::uint8_t sector) {
  // Each pass marks a new sector or returns, so the walk takes at most as many passes as the image
  // has sectors, whatever the links say.
  std::vector<bool> visited(sector_count(geometry), false);
  std::uint64_t total = 0;
  for (;;) {
    auto index = sector_index(geometry, track, sector);
    if (!index) return std::unexpected(index.error());
    if (visited[*index]) {
      return std::unexpected(invalid_data("sector chain loops at " + location_text(track, sector)));
    }
    visited[*index] = true;
    // The first two bytes of a sector are its link. The image must hold all sectors of the
    // geometry, which read_listing has made sure of by size.
    const std::uint8_t next_track = image[*index * kSector];
    const std::uint8_t next_sector = image[*index * kSector + 1];
    if (next_track != 0) {
      total += 254;
      track = next_track;
      sector = next_sector;
      continue;
    }
    // In the last sector the track is 0 and the second byte is the position of the last used byte.
    // Data starts at position 2, so 0 is impossible and 1 means no data.
    if (next_sector == 0) {
      return std::unexpected(
          invalid_data("invalid final-sector length at " + location_text(track, sector)));
    }
    // Three sectors with 100 in the last link give 2 * 254 + 100 - 1 = 607 bytes.
    return total + next_sector - 1;
  }
}

DiskImageError invalid_image(const std::string& path, std::string message) {
  return InvalidImage{path, std::move(message)};
}

struct DirectoryStep {
  std::string disk_name;
  std::vector<cbm::DirectoryEntry> entries;
};

// Opening, validating and listing through the disk layer. Its accessors are checked, so
// malformed data comes back as errors; an exception (an allocation, the standard library) is
// caught here, at the library's edge.
DiskResult<DirectoryStep> directory_step(const std::string& path, DiskFormat format,
                                         std::span<const std::uint8_t> bytes) {
  try {
    const auto type = format == DiskFormat::D64 ? cbm::DiskType::D64 : cbm::DiskType::D81;
    auto opened = cbm::open_storage(type, cbm::ImageStorage::borrowed(bytes));
    if (!opened) return std::unexpected(invalid_image(path, opened.error().text()));
    // The disk exists only during this call; the name and the entries leave it in step.
    cbm::ImageDisk& image = **opened;
    auto findings = image.validate();
    if (!findings) return std::unexpected(invalid_image(path, findings.error().text()));
    for (const auto& finding : *findings) {
      // Only findings that affect reading a file refuse the image. The other kinds are
      // disagreements with the block availability map, which neither the listing nor the stream
      // consults, so such an image is still listed.
      if (std::holds_alternative<cbm::SectorOccupiedByMultipleFiles>(finding.kind) ||
          std::holds_alternative<cbm::ErrorScanning>(finding.kind)) {
        return std::unexpected(invalid_image(path, finding.text()));
      }
    }
    DirectoryStep step;
    // A header that can't be had is no failure at this point; the disk name stays empty.
    if (auto header = image.formatted_header()) step.disk_name = display_name(header->name);
    auto entries = image.directory();
    if (!entries) return std::unexpected(invalid_image(path, entries.error().text()));
    step.entries = std::move(*entries);
    return step;
  } catch (const std::exception&) {
    return std::unexpected(
        invalid_image(path, "the disk directory parser rejected malformed data"));
  }
}

// A failed open as the image layer's I/O error, sorted as cbm::os_io_error sorts an errno.
cbm::IoError io_error_of(const platform::OsError& error) {
  // Kinds without a counterpart below stay Other; the message is carried over in each case.
  cbm::IoErrorKind kind = cbm::IoErrorKind::Other;
  switch (error.kind) {
    case platform::OsErrorKind::NotFound:
      kind = cbm::IoErrorKind::NotFound;
      break;
    case platform::OsErrorKind::PermissionDenied:
    case platform::OsErrorKind::ReadOnly:
      kind = cbm::IoErrorKind::PermissionDenied;
      break;
    case platform::OsErrorKind::InvalidInput:
      kind = cbm::IoErrorKind::InvalidInput;
      break;
    default:
      break;
  }
  return cbm::IoError::message(kind, error.message);
}

}  // namespace

std::size_t sector_count(const DiskGeometry& geometry) noexcept {
  return layer_geometry(geometry).block_count();
}

cbm::IoResult<std::size_t> sector_index(const DiskGeometry& geometry, std::uint8_t track,
                                        std::uint8_t sector) {
  const cbm::Geometry& g = layer_geometry(geometry);
  // The track is checked before it is used as an index, so any pair of bytes from an image may be
  // passed in.
  if (track < 1 || track > g.track_count || sector >= g.tracks[track].sectors) {
    return std::unexpected(
        invalid_data("invalid sector-chain location " + location_text(track, sector)));
  }
  // On a D64, 18/1 is 357 + 1 = 358; times 256 that is byte offset 91648 in the image.
  return std::size_t{g.tracks[track].first_block} + sector;
}

std::uint8_t cbm_type_code(DiskFileType type) noexcept {
  switch (type) {
    case DiskFileType::Prg:
      return 2;
    case DiskFileType::Seq:
      return 1;
    case DiskFileType::Usr:
      return 3;
  }
  // For values outside the enumeration, which are treated as Prg.
  return 2;
}

std::string display_name(std::span<const std::uint8_t> name) {
  // The table turns the padding byte 0xA0 into U+00A0, two bytes in UTF-8, so the loop below cuts
  // two bytes at a time. Padding inside the name stays.
  std::string text = cbm::util::petscii_to_text(name);
  while (text.size() >= 2 && text.ends_with("\xC2\xA0")) text.resize(text.size() - 2);
  for (char& c : text) {
    // Works byte by byte without harm to longer characters, whose UTF-8 bytes all lie above ASCII.
    // Names that differ only in letter case become equal here, so look files up by their raw bytes
    // and not by this text.
    c = platform::ascii_upper(c);
  }
  return text;
}

std::string host_name(std::span<const std::uint8_t> name) {
  std::string out;
  each_char(display_name(name), [&](char32_t c, std::string_view bytes) {
    // A slash would split the name into two path components, and a bare percent sign would look
    // like the start of an escape. A/B becomes A%2FB.
    if (c == '%' || c == '/' || c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      for (const char byte : bytes) out += "%" + hex2(static_cast<std::uint8_t>(byte));
    } else {
      out += bytes;
    }
  });
  // An empty name can't be a path component, and the two dot names mean the folder itself and its
  // parent.
  if (out.empty() || out == "." || out == "..") {
    out.clear();
    // Falls back to the raw bytes, padding included, so a single dot becomes %2E. The result is
    // still empty only if the name has no bytes at all.
    for (const auto byte : name) out += "%" + hex2(byte);
    // A name of padding only still needs a component of its own.
    if (out.empty()) out = "%A0";
  }
  return out;
}

std::string escaped_name(std::span<const std::uint8_t> name) {
  std::string out;
  for (const auto byte : name) {
    // Space and backslash are escaped too, so the result has no blanks and a backslash in it
    // always begins an escape. The bytes 41 20 42 give A\x20B.
    if (byte >= 0x21 && byte <= 0x7E && byte != 0x5C) {
      out += static_cast<char>(byte);
    } else {
      out += "\\x" + hex2(byte);
    }
  }
  return out;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  each_char(text, [&](char32_t c, std::string_view bytes) {
    switch (c) {
      case '"':
        out += "\\\"";
        return;
      case '\\':
        out += "\\\\";
        return;
      case '\t':
        out += "\\t";
        return;
      case '\r':
        out += "\\r";
        return;
      case '\n':
        out += "\\n";
        return;
      case 0:
        out += "\\0";
        return;
      default:
        break;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0xA0)) {
      char code[16];
      std::snprintf(code, sizeof code, "\\u{%x}", static_cast<unsigned>(c));
      out += code;
    } else {
      out += bytes;
    }
  });
  out += '"';
  return out;
}

std::string file_type_label(const DiskEntry& entry) {
  // A star in front marks a file that was not closed and a trailing < a locked one, as in a
  // Commodore directory listing: *PRG < has both marks.
  std::string label = entry.closed ? "" : "*";
  label += type_name(entry.file_type);
  if (entry.locked) label += " <";
  return label;
}

std::optional<DiskFileType> file_type_from_text(std::string_view host_file_name) {
  const auto extension = extension_of(host_file_name);
  // Without an extension, as with an unknown one, the caller gets no type and has to choose.
  if (!extension) return std::nullopt;
  if (*extension == "prg") return DiskFileType::Prg;
  if (*extension == "seq") return DiskFileType::Seq;
  if (*extension == "usr") return DiskFileType::Usr;
  return std::nullopt;
}

std::string fmt_image_error(const DiskImageError& error) {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, InvalidDiskName>) {
          return "invalid disk name: " + e.reason;
        } else if constexpr (std::is_same_v<T, InvalidDiskId>) {
          return "invalid disk ID: " + e.reason;
        } else if constexpr (std::is_same_v<T, InvalidFileName>) {
          // The name here is text and is quoted; the missing-file message further down has raw
          // name bytes and escapes them instead.
          return "invalid disk file name " + disk::quoted(e.name) + ": " + e.reason;
        } else if constexpr (std::is_same_v<T, DuplicateFileName>) {
          return "two distribution files would be named " + disk::quoted(e.name);
        } else if constexpr (std::is_same_v<T, SourceNotFile>) {
          return "distribution source is not a file: " + e.path;
        } else if constexpr (std::is_same_v<T, UnsupportedFormat>) {
          return "unsupported disk-image format: " + e.path;
        } else if constexpr (std::is_same_v<T, InvalidImage>) {
          if (e.path.empty()) return "invalid disk image: " + e.message;
          return "invalid disk image " + e.path + ": " + e.message;
        } else if constexpr (std::is_same_v<T, FileGone>) {
          return "disk file no longer exists: " + escaped_name(e.name);
        } else if constexpr (std::is_same_v<T, CannotStream>) {
          return "cannot stream " + e.type_name + " disk file " + disk::quoted(e.name);
        } else if constexpr (std::is_same_v<T, NoRoom>) {
          return "the disk image has no room left for " + disk::quoted(e.name);
        } else if constexpr (std::is_same_v<T, Refused>) {
          return e.context + ": " + e.message;
        } else {
          // The last branch takes what the tests above leave over, the Io error with its context;
          // a new error type needs a test of its own before it.
          return e.context + ": " + e.error.text();
        }
      },
      error);
}

std::expected<OpenedSource, SourceError> open_source(const std::string& path) {
  // Symbolic links are followed, so a link to a regular file is accepted.
  auto fd = platform::files::open_regular(path, platform::files::Links::Follow);
  if (!fd) {
    // Unsupported: a folder, FIFO, device or socket.
    if (fd.error().kind == platform::OsErrorKind::Unsupported) {
      return std::unexpected(SourceError{
          SourceFailure::NotRegular,
          cbm::IoError::message(cbm::IoErrorKind::InvalidInput, path + ": not a regular file")});
    }
    return std::unexpected(SourceError{SourceFailure::CannotOpen, io_error_of(fd.error())});
  }
  struct stat info {};
  // Asks the open descriptor and not the path, so the size belongs to the file that will be read
  // even if the path is replaced meanwhile.
  if (::fstat(fd->get(), &info) != 0) {
    return std::unexpected(
        SourceError{SourceFailure::CannotInspect, cbm::os_io_error(errno, path)});
  }
  return OpenedSource{std::move(*fd), static_cast<std::uint64_t>(info.st_size)};
}

bool is_regular_file(const std::string& path) {
  struct stat info {};
  // Any failure of stat, a missing file included, counts as false. Links are followed here as
  // well.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

DiskResult<DiskListing> read_listing(const std::string& path, bool keep_bytes) {
  // A path without an extension compares unequal to both literals and so ends as an unsupported
  // format.
  const auto extension = extension_of(path);
  DiskFormat format = DiskFormat::D64;
  if (extension == "d64") {
    format = DiskFormat::D64;
  } else if (extension == "d81") {
    format = DiskFormat::D81;
  } else {
    return std::unexpected(UnsupportedFormat{path});
  }
  auto source = open_source(path);
  if (!source)
    return std::unexpected(Io{"cannot inspect disk image " + path, source.error().error});
  // The format must match as well as the size, so a D81-sized file named .d64 is refused.
  const auto row = std::ranges::find_if(
      kSizes, [&](const SizeRow& r) { return r.format == format && r.size == source->size; });
  if (row == kSizes.end()) {
    return std::unexpected(
        invalid_image(path, std::to_string(source->size) + " bytes is not a supported " +
                                (format == DiskFormat::D64 ? "D64" : "D81") + " geometry"));
  }
  const DiskGeometry geometry = row->geometry;

  // The one read: every later step judges these bytes, read in place (nothing copies them).
  std::unique_ptr<std::uint8_t[]> buffer;
  std::shared_ptr<Bytes> kept;
  std::span<std::uint8_t> bytes;
  if (keep_bytes) {
    // Shared ownership lets the listing and the streams made from it use the same bytes.
    kept = std::make_shared<Bytes>(row->size);
    bytes = *kept;
  } else {
    // Left uninitialised, since the loop below fills the whole buffer or returns an error.
    buffer = std::make_unique_for_overwrite<std::uint8_t[]>(row->size);
    bytes = std::span<std::uint8_t>(buffer.get(), row->size);
  }
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n =
        ::pread(source->fd.get(), bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
    // An interrupted read is repeated and a short one continued. Reading 0 bytes means that the
    // file has become shorter since its size was taken.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const cbm::IoError error = n < 0 ? cbm::os_io_error(errno, path)
                                       : cbm::IoError::message(cbm::IoErrorKind::UnexpectedEof,
                                                               path + ": the file ended early");
      return std::unexpected(Io{"cannot open disk image " + path, error});
    }
    at += static_cast<std::size_t>(n);
  }
  source->fd.reset();

  const std::size_t sectors = sector_count(geometry);
  const bool has_table = std::visit([](const auto& g) { return g.error_table; }, geometry);
  if (has_table) {
    for (std::size_t i = 0; i < sectors; ++i) {
      // The table follows directly after the last sector, one byte per sector in index order.
      const std::uint8_t code = bytes[sectors * kSector + i];
      if (code == 1) continue;
      const auto [track, sector] = location_of_index(geometry, i);
      return std::unexpected(invalid_image(path, "sector error code " + std::to_string(code) +
                                                     " (" + std::string(sector_error_text(code)) +
                                                     ") at " + location_text(track, sector)));
    }
  }

  const std::uint8_t directory_track = format == DiskFormat::D64 ? 18 : 40;
  // The result is used without a check because 18/0 exists in both D64 geometries and 40/0 in the
  // D81 one. For a D64 this is offset 357 * 256 = 91392.
  const std::size_t header_at = *sector_index(geometry, directory_track, 0) * kSector;
  // The first byte of the header is the track of its link. Testing it before the directory step
  // gives an unformatted disk a message of its own.
  if (bytes[header_at] != directory_track) {
    const std::string track = std::to_string(directory_track);
    return std::unexpected(invalid_image(path, "unformatted disk: the header at " + track +
                                                   "/0 does not link to the directory track " +
                                                   track));
  }

  auto directory = directory_step(path, format, bytes);
  if (!directory) return std::unexpected(directory.error());

  DiskListing listing{path, format, geometry, std::move(directory->disk_name), {}, {}};
  listing.entries.reserve(directory->entries.size());
  std::set<Bytes> seen;
  for (const auto& entry : directory->entries) {
    // Compares raw name bytes, as read_file does; it stops at the first match, so a second file of
    // that name could not be reached.
    if (!seen.insert(entry.name).second) {
      return std::unexpected(
          invalid_image(path, "duplicate directory name " + escaped_name(entry.name)));
    }
    DiskEntry out;
    out.linear = entry.kind == cbm::FileKind::Linear;
    if (out.linear) {
      // The directory gives sizes in blocks only, so the exact byte length comes from walking the
      // chain. Other kinds of file are listed without this and refused by read_file.
      auto length =
          chain_length(bytes, geometry, entry.first_block.track, entry.first_block.sector);
      if (!length) {
        return std::unexpected(
            invalid_image(path, escaped_name(entry.name) + ": " + length.error().text()));
      }
      out.size = *length;
    }
    out.name = entry.name;
    out.display_name = display_name(entry.name);
    out.host_name = host_name(entry.name);
    out.file_type = entry.file_type;
    out.type_code = entry.type_code;
    out.blocks = entry.block_count;
    out.start_track = entry.first_block.track;
    out.start_sector = entry.first_block.sector;
    out.closed = entry.closed;
    out.locked = entry.locked;
    listing.entries.push_back(std::move(out));
  }
  // Null unless the bytes were to be kept; read_file tests this to choose its source.
  listing.bytes = std::move(kept);
  return listing;
}

}  // namespace

DiskResult<DiskListing> read_image(const std::string& path) {
  // The bytes are dropped after the check, so each stream opens the image file again.
  return read_listing(path, false);
}

DiskResult<DiskListing> read_image_kept(const std::string& path) {
  // Costs the memory of the whole image, but streams then read the very bytes that were checked.
  return read_listing(path, true);
}

// Takes either a descriptor or shared bytes, and bytes win if present. Nothing is read yet: the
// first location is stored as the next one to load.
DiskFileStream::DiskFileStream(platform::UniqueFd fd, std::shared_ptr<const Bytes> bytes,
                               DiskGeometry geometry, std::uint8_t track, std::uint8_t sector)
    : fd_(std::move(fd)),
      bytes_(std::move(bytes)),
      geometry_(geometry),
      visited_(sector_count(geometry), false),
      next_track_(track),
      next_sector_(sector) {}

cbm::IoResult<std::size_t> DiskFileStream::read(std::span<std::uint8_t> destination) {
  return chain_reader_read(*this, destination);
}

DiskResult<DiskFileStream> read_file(const DiskListing& listing,
                                     std::span<const std::uint8_t> name) {
  // Matches the raw name bytes, padding included, and not the display or host name.
  const auto entry = std::ranges::find_if(
      listing.entries, [&](const DiskEntry& e) { return std::ranges::equal(e.name, name); });
  if (entry == listing.entries.end())
    return std::unexpected(FileGone{Bytes(name.begin(), name.end())});
  if (!entry->linear) {
    return std::unexpected(
        CannotStream{entry->display_name, std::string(type_name(entry->file_type))});
  }
  // Checked here so that a bad start is reported when the file is opened and not at the first
  // read.
  if (auto first = sector_index(listing.geometry, entry->start_track, entry->start_sector);
      !first) {
    return std::unexpected(Io{"invalid first file sector", first.error()});
  }
  if (listing.bytes) {
    return DiskFileStream(platform::UniqueFd{}, listing.bytes, listing.geometry, entry->start_track,
                          entry->start_sector);
  }
  auto source = open_source(listing.path);
  if (!source)
    return std::unexpected(Io{"cannot open disk image " + listing.path, source.error().error});
  return DiskFileStream(std::move(source->fd), nullptr, listing.geometry, entry->start_track,
                        entry->start_sector);
}

// Fills the buffer across sector borders. A count below the buffer's size means the end of the
// chain, and so does 0 for a buffer that isn't empty. An error is returned in place of the count,
// even if part of the buffer was already filled.
cbm::IoResult<std::size_t> chain_reader_read(DiskFileStream& s, std::span<std::uint8_t> buffer) {
  std::size_t count = 0;
  while (count < buffer.size()) {
    if (s.position_ >= s.end_) {
      if (!s.has_next_) return count;
      // Set again below only if the new sector links to another one, so the final sector ends the
      // stream.
      s.has_next_ = false;
      auto index = sector_index(s.geometry_, s.next_track_, s.next_sector_);
      if (!index) return std::unexpected(index.error());
      // A sector visited twice means a loop, which would otherwise never end.
      if (s.visited_[*index]) {
        return std::unexpected(
            invalid_data("sector chain loops at " + location_text(s.next_track_, s.next_sector_)));
      }
      s.visited_[*index] = true;
      if (s.bytes_) {
        if ((*index + 1) * kSector > s.bytes_->size()) {
          return std::unexpected(cbm::IoError::message(cbm::IoErrorKind::UnexpectedEof,
                                                       "failed to fill whole buffer"));
        }
        std::copy_n(s.bytes_->begin() + static_cast<std::ptrdiff_t>(*index * kSector), kSector,
                    s.buffer_.begin());
      } else {
        // The descriptor is read through a window of consecutive sectors. A link into the window
        // costs no system call, and one outside it loads a new window that starts at the wanted
        // sector.
        if (*index < s.ahead_first_ || *index >= s.ahead_first_ + s.ahead_count_) {
          // The sector must come whole; the ones after it only as far as the file goes.
          std::size_t got = 0;
          while (got < kSector) {
            const ssize_t n = ::pread(s.fd_.get(), s.ahead_.data() + got, s.ahead_.size() - got,
                                      static_cast<off_t>(*index * kSector + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
              return std::unexpected(cbm::os_io_error(errno, "cannot read the disk image"));
            if (n == 0) {
              s.ahead_count_ = 0;
              return std::unexpected(cbm::IoError::message(cbm::IoErrorKind::UnexpectedEof,
                                                           "failed to fill whole buffer"));
            }
            got += static_cast<std::size_t>(n);
          }
          s.ahead_first_ = *index;
          // Counts whole sectors only: 1000 bytes read make three, and the last 232 bytes are left
          // unused.
          s.ahead_count_ = got / kSector;
        }
        std::copy_n(
            s.ahead_.begin() + static_cast<std::ptrdiff_t>((*index - s.ahead_first_) * kSector),
            kSector, s.buffer_.begin());
      }
      // Skips the two link bytes.
      s.position_ = 2;
      if (s.buffer_[0] != 0) {
        s.end_ = kSector;
        s.has_next_ = true;
        s.next_track_ = s.buffer_[0];
        s.next_sector_ = s.buffer_[1];
      } else {
        if (s.buffer_[1] == 0) {
          return std::unexpected(invalid_data("invalid final-sector length at " +
                                              location_text(s.next_track_, s.next_sector_)));
        }
        // One past the last used byte: a link value of 100 gives 101, so positions 2 to 100 yield
        // 99 bytes. A value of 1 gives an empty sector, and the loop then goes round and returns.
        s.end_ = std::size_t{s.buffer_[1]} + 1;
      }
    }
    // Takes what the sector still has or what the buffer can hold, whichever is less; position_
    // keeps the rest for the next call.
    const std::size_t n = std::min(s.end_ - s.position_, buffer.size() - count);
    std::copy_n(s.buffer_.begin() + static_cast<std::ptrdiff_t>(s.position_), n,
                buffer.begin() + static_cast<std::ptrdiff_t>(count));
    s.position_ += n;
    count += n;
  }
  return count;
}

}  // namespace disk
