/*
 * Translates location and entry identities into amiga_disk calls, and the answers back into
 * provider locations, entries and readers. encode and decode_location are a pair and must change
 * together, since the text one writes comes back to the other later. For a volume, a request
 * decodes its identity, partition_span turns the partition number into a block span, and folder_of
 * walks the raw names to a header block; only then is a folder listed or a file opened. As no
 * result is kept here, a partition table that appeared, went away or grew shorter is noticed on
 * the next call and ends as NotFound. Operations that would change an image are refused at once.
 */
#include "vessmer-file-manager/src/amiga_image/amiga_image.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <limits>

#include "vessmer-file-manager/src/host_path/host_path.hpp"
#include "vessmer-file-manager/src/local/records.hpp"

namespace amiga_image {
namespace {

using provider::ProviderErrorKind;
using provider::ProviderResult;

// Stands between the parts of an identity: the image path, the target tag and each component.
// decode_location splits at this byte, so changing it makes identities issued earlier unreadable.
constexpr char separator = '\x1F';
constexpr std::string_view invalid_identity = "Invalid Amiga-image location identity";
constexpr std::string_view lost_layout = "This image no longer has the layout it was opened with.";
constexpr std::string_view lost_partition = "That partition is no longer in the image.";
constexpr std::string_view lost_table = "This image no longer has a partition table.";

// Returns the bare unexpected, not a ProviderResult, so that functions with different result types
// can all return it directly.
std::unexpected<provider::ProviderError> from_disk(const amiga_disk::AmigaDiskError& e) {
  return std::unexpected(error_from_disk(e));
}

// `what` has to read on after "cannot": "create a folder" gives "so it cannot create a folder."
std::unexpected<provider::ProviderError> read_only(std::string_view what) {
  return provider::refuse(
      ProviderErrorKind::Unsupported,
      "An Amiga image is read-only here, so it cannot " + std::string(what) + ".");
}

// An unsigned 32-bit decimal number, an optional "+" before it.
std::optional<std::uint32_t> parse_index(std::string_view text) {
  // from_chars takes no plus sign itself, so one is removed here. "+7" gives 7, while "++7" still
  // fails on the second sign.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both conditions are needed: 4294967296 sets the error for being out of range, whereas "12x"
  // parses as 12 without an error and is caught only because the end lies before the "x".
  if (failure != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string path_text(const std::filesystem::path& image) {
  return provider::display_text(image.native());
}

// A path that ends in a slash has no file name; the whole path is shown then, so the name is not
// blank.
std::string image_name(const std::filesystem::path& image) {
  const std::filesystem::path name = image.filename();
  return name.empty() ? path_text(image) : provider::display_text(name.native());
}

// Writes path, separator, then "L" for the partition list or "D" with an optional partition number
// and the raw components, a separator before each. Partition 2 with components Work and src
// becomes path, separator, "D2", separator, "Work", separator, "src". The root of an image without
// a partition table is a plain "D".
ProviderResult<std::string> encode(const std::filesystem::path& image, const AmigaTarget& target) {
  auto bytes = host_path::to_string(image);
  if (!bytes) return std::unexpected(bytes.error());
  std::string out = std::move(*bytes);
  out += separator;
  // A partition list carries nothing after its tag, and decode_location refuses an "L" with more
  // text behind it; a partition or components set in such a target are dropped.
  if (target.partition_list) return out + "L";
  out += 'D';
  if (target.partition) out += std::to_string(*target.partition);
  for (const std::string& component : target.components) {
    out += separator;
    out += component;
  }
  return out;
}

// Has three outcomes that callers keep apart: an error, no value for an image without a partition
// table, and a list, which may be empty.
ProviderResult<std::optional<std::vector<amiga_disk::AmigaPartition>>> partitions_of(
    const std::filesystem::path& image) {
  auto table = amiga_disk::read_partition_table(image.native());
  if (!table) return from_disk(table.error());
  return std::move(*table);
}

// Gives 0 both for no table and for an empty one, so it serves only for the count in a display
// text, not to tell whether a table exists.
std::size_t count_of(const std::optional<std::vector<amiga_disk::AmigaPartition>>& table) {
  return table ? table->size() : 0;
}

std::unexpected<provider::ProviderError> unreadable_blocks(const amiga_disk::AmigaPartition& p) {
  return provider::refuse(ProviderErrorKind::Unsupported,
                          "Partition '" + provider::display_text(p.name) + "' uses " +
                              std::to_string(p.block_size) +
                              "-byte filesystem blocks, and only 512-byte blocks can be read yet.");
}

// The folder a VolumeFolder target names: its span and header block.
struct Folder {
  amiga_disk::VolumeSpan span;
  std::uint32_t block = 0;
};
// The order is fixed by what each step needs: the span comes from the partition, the root block
// from the volume in that span, and the walk starts at that root block. With no components the
// target is the root folder itself.
ProviderResult<Folder> folder_of(const DecodedLocation& decoded) {
  auto span = partition_span(decoded.image, decoded.target.partition);
  if (!span) return std::unexpected(span.error());
  auto volume = amiga_disk::describe_volume(decoded.image.native(), *span);
  if (!volume) return from_disk(volume.error());
  auto block = amiga_disk::walk_path(decoded.image.native(), *span, volume->root_block,
                                     decoded.target.components);
  if (!block) return from_disk(block.error());
  return Folder{*span, *block};
}

// The name is the entry's opaque text unchanged. Its meaning depends on the location: a decimal
// partition index in a partition list, a raw Amiga name in a folder of a volume.
struct DecodedEntry {
  DecodedLocation location;
  std::string name;
};
ProviderResult<DecodedEntry> decode_entry(const provider::ProviderId& ours,
                                          const provider::EntryId& entry) {
  auto location = decode_location(ours, entry.location);
  if (!location) return std::unexpected(location.error());
  return DecodedEntry{std::move(*location), entry.opaque};
}

// Also hands back through `folder` where the entry was found, because open_read needs the span for
// the stream. `folder` is set before the entry is looked up, so it can be filled even when the
// result is an error; if the folder itself cannot be resolved it stays untouched.
ProviderResult<amiga_disk::AmigaDirEntry> find(const DecodedEntry& entry, Folder& folder) {
  auto found = folder_of(entry.location);
  if (!found) return std::unexpected(found.error());
  folder = *found;
  auto record =
      amiga_disk::find_entry(entry.location.image.native(), folder.span, folder.block, entry.name);
  if (!record) return from_disk(record.error());
  return std::move(*record);
}

std::optional<provider::Clock::time_point> time_of(std::optional<std::int64_t> seconds) {
  if (!seconds) return std::nullopt;
  // A date the host's clock cannot hold (a damaged field) shows no time at all.
  using namespace std::chrono;
  // The bound is the clock's longest duration cut down to whole seconds, so a value up to it does
  // not overflow when converted to the clock's finer unit below. For a signed 64-bit count of
  // nanoseconds it is 9223372036 seconds.
  constexpr auto most = duration_cast<std::chrono::seconds>(provider::Clock::duration::max());
  if (*seconds > most.count()) return std::nullopt;
  return provider::Clock::time_point(
      duration_cast<provider::Clock::duration>(std::chrono::seconds(*seconds)));
}

ProviderResult<std::optional<provider::ProviderLocation>> host_folder_location(
    const std::filesystem::path& image) {
  const std::filesystem::path folder = image.parent_path();
  // A bare file name has an empty parent, and the root directory is its own parent. Both give no
  // location, which keeps a walk upwards from going round in circles.
  if (folder.empty() || folder == image) return std::nullopt;
  auto location = local::location_for_path(provider::ProviderId{"local"}, folder);
  if (!location) return std::unexpected(location.error());
  return std::optional<provider::ProviderLocation>(std::move(*location));
}

}  // namespace

// Damaged and unreadable images count as invalid input, since the image's content is the cause; a
// failure of the host file stays Other. The message goes through display_text because it can
// contain a host path.
provider::ProviderError error_from_disk(const amiga_disk::AmigaDiskError& error) {
  using C = amiga_disk::AmigaDiskErrorClass;
  ProviderErrorKind kind = ProviderErrorKind::Other;
  switch (error.error_class) {
    case C::Unreadable:
    case C::Damaged:
      kind = ProviderErrorKind::InvalidInput;
      break;
    case C::Missing:
      kind = ProviderErrorKind::NotFound;
      break;
    case C::HostIo:
      kind = ProviderErrorKind::Other;
      break;
  }
  return provider::ProviderError{kind, provider::display_text(error.message)};
}

// Only a missing file and a denied permission have a kind of their own; every other system error
// becomes Other and is told apart by its message alone.
provider::ProviderError error_from_io(const platform::OsError& error) {
  ProviderErrorKind kind = ProviderErrorKind::Other;
  if (error.kind == platform::OsErrorKind::NotFound) kind = ProviderErrorKind::NotFound;
  if (error.kind == platform::OsErrorKind::PermissionDenied)
    kind = ProviderErrorKind::PermissionDenied;
  return provider::ProviderError{kind, provider::display_text(error.message)};
}

// Reads back what encode wrote. The tag after the first separator decides how the rest is
// understood, and unknown tags or leftover text are refused, not skipped. Only the form is checked
// here: whether the image, partition or folder exists is found out by the functions that use the
// result.
ProviderResult<DecodedLocation> decode_location(const provider::ProviderId& ours,
                                                const provider::LocationId& location) {
  if (location.provider != ours)
    return provider::refuse(ProviderErrorKind::InvalidInput,
                            "Amiga-image location belongs to a different provider");
  const std::string_view bytes = location.opaque;
  const std::size_t first = bytes.find(separator);
  // The tag is read at first + 1, so there must be a byte after the separator. The same check
  // keeps first + 2 within the text's length, which substr below requires; for a bare "D" it
  // yields an empty rest.
  if (first == std::string_view::npos || first + 1 == bytes.size())
    return provider::refuse(ProviderErrorKind::InvalidInput, std::string(invalid_identity));
  std::string_view rest = bytes.substr(first + 2);
  AmigaTarget target;
  switch (bytes[first + 1]) {
    case 'L':
      if (!rest.empty())
        return provider::refuse(ProviderErrorKind::InvalidInput, std::string(invalid_identity));
      target.partition_list = true;
      break;
    case 'D': {
      // Without components no separator follows and `end` is npos, in which case substr takes the
      // whole rest as the index.
      const std::size_t end = rest.find(separator);
      const std::string_view index = rest.substr(0, end);
      // An empty index is valid and means an image without a partition table, so the partition
      // stays unset. Text that is there but is no number is an error and must not fall back to
      // that meaning.
      if (!index.empty()) {
        target.partition = parse_index(index);
        if (!target.partition)
          return provider::refuse(ProviderErrorKind::InvalidInput, std::string(invalid_identity));
      }
      if (end != std::string_view::npos) {
        std::string_view components = rest.substr(end + 1);
        // Cuts at each separator and takes the last piece before leaving. "Work", separator, "src"
        // gives two components; empty pieces are kept as empty components, so the number of
        // components is the number of separators after the index plus one.
        for (;;) {
          const std::size_t next = components.find(separator);
          target.components.emplace_back(components.substr(0, next));
          if (next == std::string_view::npos) break;
          components.remove_prefix(next + 1);
        }
      }
      break;
    }
    default:
      return provider::refuse(ProviderErrorKind::InvalidInput, std::string(invalid_identity));
  }
  auto image = host_path::to_path(bytes.substr(0, first));
  if (!image) return std::unexpected(image.error());
  return DecodedLocation{std::move(*image), std::move(target)};
}

std::string dos_type_text(std::string_view dos_type) {
  // Four zero bytes are added so that the first three bytes and the fourth can be read even when
  // the stored type is shorter; an empty one ends in "0".
  const std::string padded = std::string(dos_type) + std::string(4, '\0');
  // The cast to unsigned char keeps a high byte positive: 0xFF is shown as 255, not as -1.
  return provider::display_text(padded.substr(0, 3)) +
         std::to_string(static_cast<unsigned char>(padded[3]));
}

// Turns a partition number into the blocks to read, reading the table again each time. The number
// and the table must agree: no number goes only with an image without a table, and a number only
// with an image that has one.
ProviderResult<amiga_disk::VolumeSpan> partition_span(const std::filesystem::path& image,
                                                      std::optional<std::uint32_t> partition) {
  auto table = partitions_of(image);
  if (!table) return std::unexpected(table.error());
  if (!*table && !partition) {
    struct stat st {};
    if (::stat(image.c_str(), &st) != 0)
      return std::unexpected(
          error_from_io(platform::os_fail(errno, "cannot read " + path_text(image)).error()));
    // The whole image is the volume. A last part shorter than a block is dropped by the division:
    // 901120 bytes give 1760 blocks, and so do 901200.
    return amiga_disk::VolumeSpan{0, static_cast<std::uint64_t>(st.st_size) / 512};
  }
  // Reached when only one of the two is there: a table now exists where the identity knew none, or
  // the identity names a partition and the table is gone.
  if (!*table || !partition)
    return provider::refuse(ProviderErrorKind::NotFound, std::string(lost_layout));
  if (*partition >= (*table)->size())
    return provider::refuse(ProviderErrorKind::NotFound, std::string(lost_partition));
  const amiga_disk::AmigaPartition& part = (**table)[*partition];
  // Spans are counted in 512-byte blocks throughout, so a partition with larger file-system blocks
  // is refused here, before any volume code sees it.
  if (part.block_size != 512) return unreadable_blocks(part);
  return amiga_disk::VolumeSpan{part.start, part.count};
}

// `partitions` is used only in the text of a partition list; for a volume any value will do. The
// volume is opened to get its name and label, so an unreadable one gives an error and no location.
// The components are not looked up here, they are only joined for display and encoded.
ProviderResult<provider::ProviderLocation> build_location(const provider::ProviderId& ours,
                                                          const std::filesystem::path& image,
                                                          const AmigaTarget& target,
                                                          std::size_t partitions) {
  provider::ProviderLocation location;
  if (target.partition_list) {
    location.name = image_name(image);
    location.display = path_text(image) + " \u2014 " + std::to_string(partitions) + " partition" +
                       (partitions == 1 ? "" : "s");
  } else {
    auto span = partition_span(image, target.partition);
    if (!span) return std::unexpected(span.error());
    auto volume = amiga_disk::describe_volume(image.native(), *span);
    if (!volume) return from_disk(volume.error());
    std::string path;
    // The slash is put before each component but the first. With volume System, label FFS and
    // components Work and src, the text after the dash is "System:Work/src (FFS)".
    for (const std::string& component : target.components) {
      if (!path.empty()) path += '/';
      path += amiga_disk::latin1_text(component);
    }
    // Names in an image are any bytes: shown, they keep the text on one line and out of a
    // terminal's control.
    const std::string volume_name = provider::display_text(volume->name);
    location.display = path_text(image) + " \u2014 " + volume_name + ":" +
                       provider::display_text(path) + " (" + volume->label + ")";
    location.name = target.components.empty()
                        ? volume_name
                        : provider::display_text(amiga_disk::latin1_text(target.components.back()));
  }
  // The identity is made from the raw components, not from the decoded texts above, so that the
  // names still match the bytes stored in the image when it is decoded.
  auto bytes = encode(image, target);
  if (!bytes) return std::unexpected(bytes.error());
  location.id = provider::LocationId{ours, std::move(*bytes)};
  location.capabilities = {provider::LocationCapability::Browse,
                           provider::LocationCapability::Read};
  location.kind = provider::LocationKind::Image;
  return location;
}

// Chooses the first view by the table: none leads to the root of the single volume, a filled one
// to the partition list, and an empty one is refused because there would be nothing to open.
ProviderResult<provider::ProviderLocation> open_image(const provider::ProviderId& ours,
                                                      const std::filesystem::path& path) {
  std::error_code failed;
  // The path ends up in the identity and is used again by later calls, so it must not depend on
  // the working directory. An absolute path also gives parent a host folder to go up to.
  const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
  // An empty path is refused even if absolute reported no error; ENOENT then stands in for the
  // missing error code.
  if (failed || path.empty())
    return std::unexpected(error_from_io(
        platform::os_fail(failed ? failed.value() : ENOENT, "cannot open " + path_text(path))
            .error()));
  auto table = partitions_of(absolute);
  if (!table) return std::unexpected(table.error());
  if (!*table) return build_location(ours, absolute, AmigaTarget{}, 0);
  if ((*table)->empty())
    return provider::refuse(ProviderErrorKind::Unsupported,
                            path_text(absolute) + " has a partition table with no partitions.");
  return build_location(ours, absolute, AmigaTarget{.partition_list = true}, (*table)->size());
}

// --- the provider -----------------------------------------------------------------------------

ProviderResult<provider::ProviderLocation> AmigaImageProvider::location(
    const provider::LocationId& location) {
  auto decoded = decode_location(id_, location);
  if (!decoded) return std::unexpected(decoded.error());
  auto table = partitions_of(decoded->image);
  if (!table) return std::unexpected(table.error());
  // The count matters only when the target is the partition list; for a volume, build_location
  // reads the table again through partition_span.
  return build_location(id_, decoded->image, decoded->target, count_of(*table));
}

ProviderResult<std::vector<provider::ProviderEntry>> AmigaImageProvider::list(
    const provider::LocationId& location) {
  auto decoded = decode_location(id_, location);
  if (!decoded) return std::unexpected(decoded.error());
  std::vector<provider::ProviderEntry> entries;
  // A partition list is built from the table alone and opens no volume, so a partition with a
  // damaged or unsupported file system still appears. Its problem shows up when it is opened.
  if (decoded->target.partition_list) {
    auto table = partitions_of(decoded->image);
    if (!table) return std::unexpected(table.error());
    if (!*table) return provider::refuse(ProviderErrorKind::NotFound, std::string(lost_table));
    for (std::size_t i = 0; i < (*table)->size(); ++i) {
      const amiga_disk::AmigaPartition& part = (**table)[i];
      provider::ProviderEntry entry;
      // The entry is identified by its position, not by its name, so two partitions with the same
      // drive name stay distinct. open_folder parses this number back.
      entry.id = provider::EntryId{location, std::to_string(i)};
      entry.display_name = provider::display_text(part.name);
      entry.name = part.name;
      // The count is taken in 512-byte units even if the partition's own file-system blocks are
      // larger: 1760 blocks show as 901120 bytes.
      entry.size = part.count * 512;
      entry.kind = provider::EntryKind::Directory;
      entry.type_label = part.block_size == 512 ? dos_type_text(part.dos_type) + " partition"
                                                : dos_type_text(part.dos_type) + " partition, " +
                                                      std::to_string(part.block_size) + " B blocks";
      entries.push_back(std::move(entry));
    }
    return entries;
  }
  auto folder = folder_of(*decoded);
  if (!folder) return std::unexpected(folder.error());
  auto records = amiga_disk::list_folder(decoded->image.native(), folder->span, folder->block);
  if (!records) return from_disk(records.error());
  for (amiga_disk::AmigaDirEntry& record : *records) {
    provider::ProviderEntry entry;
    // The raw stored name is the identity, since find_entry searches by it; record.name is its
    // UTF-8 form and differs for characters outside ASCII.
    entry.id = provider::EntryId{location, record.raw_name};
    entry.display_name = provider::display_text(record.name);
    entry.name = record.name;
    entry.size = record.size;
    entry.modified = time_of(record.modified);
    switch (record.entry_class) {
      case amiga_disk::AmigaEntryClass::FileLike:
        entry.kind = provider::EntryKind::File;
        entry.type_label = "Amiga file";
        break;
      case amiga_disk::AmigaEntryClass::FolderLike:
        entry.kind = provider::EntryKind::Directory;
        break;
      case amiga_disk::AmigaEntryClass::SoftLink:
        entry.kind = provider::EntryKind::Symlink;
        entry.type_label = "Amiga link";
        break;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Opens a partition from the partition list or a folder inside a volume, depending on the location
// the entry belongs to. Either way the result is a target one step deeper, handed to
// build_location.
ProviderResult<provider::ProviderLocation> AmigaImageProvider::open_folder(
    const provider::EntryId& entry) {
  auto decoded = decode_entry(id_, entry);
  if (!decoded) return std::unexpected(decoded.error());
  const DecodedLocation& at = decoded->location;
  if (at.target.partition_list) {
    const auto index = parse_index(decoded->name);
    if (!index)
      return provider::refuse(ProviderErrorKind::InvalidInput, std::string(invalid_identity));
    auto table = partitions_of(at.image);
    if (!table) return std::unexpected(table.error());
    if (!*table) return provider::refuse(ProviderErrorKind::NotFound, std::string(lost_table));
    // The table may have become shorter since the entry was listed, so the index is checked again
    // before it is used to address the vector.
    if (*index >= (*table)->size())
      return provider::refuse(ProviderErrorKind::NotFound, std::string(lost_partition));
    if ((**table)[*index].block_size != 512) return unreadable_blocks((**table)[*index]);
    return build_location(id_, at.image, AmigaTarget{.partition = *index}, (*table)->size());
  }
  Folder folder;
  auto record = find(*decoded, folder);
  if (!record) return std::unexpected(record.error());
  // Files and soft links are refused alike; a soft link is not followed to its target.
  if (record->entry_class != amiga_disk::AmigaEntryClass::FolderLike)
    return provider::refuse(ProviderErrorKind::InvalidInput,
                            "'" + provider::display_text(record->name) + "' is not a folder.");
  AmigaTarget inner = at.target;
  // Components hold raw names, so the entry's opaque text is added and not record->name, which is
  // already decoded.
  inner.components.push_back(decoded->name);
  auto table = partitions_of(at.image);
  if (!table) return std::unexpected(table.error());
  return build_location(id_, at.image, inner, count_of(*table));
}

// Goes up one step: a folder to the folder around it, a partition's root to the partition list,
// and the list to the host folder of the image. From partition 2, Work/src the steps are Work, the
// root of partition 2, the list, then the host folder.
ProviderResult<std::optional<provider::ProviderLocation>> AmigaImageProvider::parent(
    const provider::LocationId& location) {
  auto decoded = decode_location(id_, location);
  if (!decoded) return std::unexpected(decoded.error());
  AmigaTarget target = decoded->target;
  // The root of an image without a partition table has no list above it, so it leaves the image
  // directly, as the list does. This branch does not read the image.
  if (target.partition_list || (target.components.empty() && !target.partition))
    return host_folder_location(decoded->image);
  auto table = partitions_of(decoded->image);
  if (!table) return std::unexpected(table.error());
  if (!target.components.empty()) {
    target.components.pop_back();
  } else {
    target = AmigaTarget{.partition_list = true};
  }
  auto built = build_location(id_, decoded->image, target, count_of(*table));
  if (!built) return std::unexpected(built.error());
  return std::optional<provider::ProviderLocation>(std::move(*built));
}

// Resolves the entry as open_folder does, but accepts only file-like records. The record passes
// its header block and size on to open_file_stream, so the lookup has to come first.
ProviderResult<std::unique_ptr<provider::Reader>> AmigaImageProvider::open_read(
    const provider::EntryId& entry) {
  auto decoded = decode_entry(id_, entry);
  if (!decoded) return std::unexpected(decoded.error());
  // Must come before find: in a partition list the entry's name is an index, which would otherwise
  // be searched for as a file name.
  if (decoded->location.target.partition_list)
    return provider::refuse(ProviderErrorKind::InvalidInput, "A partition is not a file.");
  Folder folder;
  auto record = find(*decoded, folder);
  if (!record) return std::unexpected(record.error());
  if (record->entry_class != amiga_disk::AmigaEntryClass::FileLike)
    return provider::refuse(ProviderErrorKind::InvalidInput,
                            "'" + provider::display_text(record->name) + "' is not a file.");
  // folder.span was filled in by find, so the stream reads the same blocks in which the record was
  // found.
  auto reader =
      amiga_disk::open_file_stream(decoded->location.image.native(), folder.span, *record);
  if (!reader) return from_disk(reader.error());
  return std::unique_ptr<provider::Reader>(
      std::make_unique<amiga_disk::AmigaFileReader>(std::move(*reader)));
}

// Like the other changing operations below, refuses without decoding its arguments, so a malformed
// identity also gets the Unsupported answer and the image is not touched.
ProviderResult<provider::ProviderEntry> AmigaImageProvider::create_folder(
    const provider::LocationId&, std::string_view) {
  return read_only("create a folder");
}
ProviderResult<provider::ProviderEntry> AmigaImageProvider::create_file(const provider::LocationId&,
                                                                        std::string_view) {
  return read_only("create a file");
}
ProviderResult<provider::ProviderEntry> AmigaImageProvider::rename(const provider::EntryId&,
                                                                   std::string_view) {
  return read_only("rename anything");
}
ProviderResult<bool> AmigaImageProvider::delete_entry(const provider::EntryId&, bool, bool) {
  return read_only("delete anything");
}
ProviderResult<provider::OpenedUpload> AmigaImageProvider::open_write(const provider::LocationId&,
                                                                      std::string_view) {
  return read_only("have files copied into it");
}
ProviderResult<provider::ProviderEntry> AmigaImageProvider::move_within(const provider::EntryId&,
                                                                        const provider::LocationId&,
                                                                        std::string_view) {
  return read_only("move anything");
}

}  // namespace amiga_image
