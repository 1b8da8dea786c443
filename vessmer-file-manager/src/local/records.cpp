/*
 * Turns provider ids into host paths, and host paths into location and entry records. Ids come in
 * through path_of or checked_path, which refuse another provider's id before its bytes are used;
 * records go out through location_for_path, which ends in location_record, and entry_for_path,
 * which ends in entry_from_metadata. Locations follow links when they are checked, while entries
 * describe the link itself. No state is kept between calls: the user's Trash and the metadata are
 * looked up afresh unless the caller passes them in.
 */
#include "vessmer-file-manager/src/local/records.hpp"

#include <cerrno>

#include "platform/src/ascii_case.hpp"
#include "platform/src/environment.hpp"
#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/host_path/host_path.hpp"
#include "zqm-core/src/os.hpp"

namespace local {
namespace {

using provider::Capabilities;
using provider::LocationCapability;
using provider::ProviderErrorKind;

// The part after the last full stop of a name, or of a path's last component; nothing for a
// name without one or one that starts with its only full stop (".profile", "/home/ada/.d64"),
// so that a listed name and the path opened from it agree.
std::string_view extension_of(std::string_view path) {
  // The slash is looked for first so that a full stop in a folder name does not count:
  // "/mnt/v1.0/disk" has no extension, "/mnt/v1.0/a.b.d64" has "d64". A name ending in a full stop
  // gives an empty view too.
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// `lower` must already be in lower case, as only `text` is folded: "D64" matches "d64", but no
// text would match "D64" given as `lower`.
bool same_ascii_letters(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    c = platform::ascii_lower(c);
    if (c != lower[i]) return false;
  }
  return true;
}

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = platform::ascii_upper(c);
  return out;
}

// The two parts are added before the cast, so 5 s and 250000000 ns become 5.25 s, and only what is
// finer than the clock's tick is dropped.
provider::Clock::time_point modified_time(const struct timespec& time) {
  const auto since = std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
  return provider::Clock::time_point(std::chrono::duration_cast<provider::Clock::duration>(since));
}

std::string last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// The environment is read at each call, and a failure becomes "no Trash" with its reason dropped,
// so a location record loses one capability instead of failing.
TrashChoice user_trash() {
  auto context = platform::trash::user_context(platform::Environment::current());
  if (!context) return std::nullopt;
  return *context;
}

provider::ProviderResult<std::string> path_of(const provider::ProviderId& ours,
                                              const provider::LocationId& location) {
  if (location.provider != ours) {
    return provider::refuse(ProviderErrorKind::InvalidInput,
                            std::string(provider::kForeignLocation));
  }
  return host_path::to_native(location.opaque);
}

provider::ProviderResult<std::string> path_of(const provider::ProviderId& ours,
                                              const provider::EntryId& entry) {
  if (entry.location.provider != ours) {
    return provider::refuse(ProviderErrorKind::InvalidInput, std::string(provider::kForeignEntry));
  }
  return host_path::to_native(entry.opaque);
}

// The answer points into `entry` itself, so it holds only while that object lives and its `opaque`
// is unchanged; do not keep the result of a call on a temporary.
provider::ProviderResult<const std::string*> checked_path(const provider::ProviderId& ours,
                                                          const provider::EntryId& entry) {
  if (entry.location.provider != ours) {
    return provider::refuse(ProviderErrorKind::InvalidInput, std::string(provider::kForeignEntry));
  }
  // Only bytes that to_native refuses (a NUL) cost its copy, for its message.
  if (entry.opaque.find('\0') != std::string::npos)
    return std::unexpected(host_path::to_native(entry.opaque).error());
  return &entry.opaque;
}

provider::ProviderResult<const std::string*> checked_path(const provider::ProviderId& ours,
                                                          const provider::LocationId& location) {
  if (location.provider != ours) {
    return provider::refuse(ProviderErrorKind::InvalidInput,
                            std::string(provider::kForeignLocation));
  }
  // Only bytes that to_native refuses (a NUL) cost its copy, for its message.
  if (location.opaque.find('\0') != std::string::npos)
    return std::unexpected(host_path::to_native(location.opaque).error());
  return &location.opaque;
}

// `absolute_path` becomes the id byte for byte and is not normalised here, so two spellings of one
// folder would give two ids; location_for_path normalises before it calls.
provider::ProviderLocation location_record(const provider::ProviderId& id,
                                           const std::string& absolute_path, bool remote,
                                           const TrashChoice& trash) {
  provider::ProviderLocation record;
  record.id = {id, absolute_path};
  record.display = provider::display_text(absolute_path);
  const std::string last = last_component(absolute_path);
  // A path that ends in a slash, "/" among them, has an empty last component, and the record is
  // then named by the whole path.
  record.name = last.empty() ? record.display : provider::display_text(last);
  record.capabilities = {LocationCapability::Browse,       LocationCapability::Read,
                         LocationCapability::Write,        LocationCapability::NewFolder,
                         LocationCapability::NewEmptyFile, LocationCapability::Rename,
                         LocationCapability::CopyInto,     LocationCapability::MoveInto};
  if (trash && os::trash_available(absolute_path, *trash)) {
    record.capabilities.insert(LocationCapability::Trash);
  }
  record.capabilities.insert(LocationCapability::DeletePermanently);
  record.kind = remote ? provider::LocationKind::Remote : provider::LocationKind::Local;
  return record;
}

// Built without a file system lookup; the id is a marker and not a path, and Browse is all it
// allows.
provider::ProviderLocation drives_location(const provider::ProviderId& id) {
  return {{id, std::string(kDrives)},
          std::string(kThisPc),
          std::string(kThisPc),
          {LocationCapability::Browse},
          provider::LocationKind::Local};
}

provider::ProviderResult<provider::ProviderLocation> location_for_path(
    const provider::ProviderId& id, const std::filesystem::path& path, const TrashChoice& trash) {
  // Only the error of this conversion matters: a path with a NUL is refused before the calls
  // below, whose C strings would end at the NUL.
  auto checked = host_path::to_string(path);
  if (!checked) return std::unexpected(checked.error());
  auto absolute = os::normalize_path(path);
  if (!absolute) return std::unexpected(provider::error_from_io(absolute.error()));
  auto remote = is_remote_mount(*absolute);
  if (!remote) return std::unexpected(remote.error());
  const std::string& text = absolute->native();
  if (!*remote) {
    struct stat metadata {};
    // stat follows links, so a link to a folder passes and a dangling one fails here; the id still
    // keeps the link's own path.
    if (::stat(text.c_str(), &metadata) != 0) {
      return std::unexpected(
          provider::error_from_io(platform::os_fail(errno, "cannot read " + text).error()));
    }
    if (!S_ISDIR(metadata.st_mode)) {
      return provider::refuse(ProviderErrorKind::InvalidInput,
                              "Not a directory: " + provider::display_text(text));
    }
  }
  return location_record(id, text, *remote, trash);
}

provider::ProviderResult<provider::ProviderLocation> location_for_path(
    const provider::ProviderId& id, const std::filesystem::path& path) {
  return location_for_path(id, path, user_trash());
}

provider::ProviderResult<provider::ProviderLocation> location_for_host_path(
    const provider::ProviderId& id, std::filesystem::path&& path) {
  // The caller's path is moved from even when the lookup then fails.
  const std::filesystem::path taken = std::move(path);
  return location_for_path(id, taken);
}

provider::ProviderResult<std::filesystem::path> location_path(
    const provider::ProviderId& id, const provider::LocationId& location) {
  auto path = path_of(id, location);
  if (!path) return std::unexpected(path.error());
  return std::filesystem::path(std::move(*path));
}

provider::ProviderResult<std::pair<provider::LocationKind, std::string>> location_title(
    const provider::ProviderId& id, const provider::LocationId& location) {
  // The drives id has to be caught before path_of, which would treat "::drives" as a path. A
  // foreign id with the same text falls through and is refused there.
  if (location.provider == id && location.opaque == kDrives) {
    return std::pair{provider::LocationKind::Local, std::string(kThisPc)};
  }
  auto path = path_of(id, location);
  if (!path) return std::unexpected(path.error());
  return std::pair{provider::LocationKind::Local, provider::display_text(*path)};
}

provider::ProviderResult<bool> is_remote_mount(const std::filesystem::path& path) {
  auto absolute = os::normalize_path(path);
  if (!absolute) return std::unexpected(provider::error_from_io(absolute.error()));
  return false;
}

provider::ProviderResult<bool> location_in_remote_mount(const provider::ProviderId& id,
                                                        const provider::LocationId& location) {
  auto path = path_of(id, location);
  if (!path) return std::unexpected(path.error());
  return false;
}

bool is_commodore_image_name(std::string_view name) {
  const std::string_view extension = extension_of(name);
  return same_ascii_letters(extension, "d64") || same_ascii_letters(extension, "d81");
}

bool is_amiga_image_name(std::string_view name) {
  const std::string_view extension = extension_of(name);
  return same_ascii_letters(extension, "adf") || same_ascii_letters(extension, "hdf") ||
         same_ascii_letters(extension, "hardfile");
}

// The order of the tests decides: a link or folder called "x.d64" stays a link or folder, and only
// a regular file can become a disk image by its name; contents are not read.
provider::ProviderEntry entry_from_metadata(const provider::LocationId& folder, std::string path,
                                            std::string_view name, const struct stat& metadata) {
  provider::ProviderEntry entry;
  if (S_ISLNK(metadata.st_mode)) {
    entry.kind = provider::EntryKind::Symlink;
  } else if (S_ISDIR(metadata.st_mode)) {
    entry.kind = provider::EntryKind::Directory;
  } else if (!S_ISREG(metadata.st_mode)) {
    // FIFOs, sockets and devices: nothing a copy or a viewer may open.
    entry.kind = provider::EntryKind::Other;
  } else if (is_commodore_image_name(name) || is_amiga_image_name(name)) {
    entry.kind = provider::EntryKind::DiskImage;
    // "Game.d64" gets the label "D64 image".
    entry.type_label = upper_ascii(extension_of(name)) + " image";
  } else {
    entry.kind = provider::EntryKind::File;
  }
  // For the other kinds st_size is not the length of a file's contents, so the size keeps its
  // default.
  if (entry.kind == provider::EntryKind::File || entry.kind == provider::EntryKind::DiskImage) {
    entry.size = static_cast<std::uint64_t>(metadata.st_size);
  }
  // `name` is still read after this move, so it must not be a view of a string that the caller
  // moved into `path`.
  entry.id = {folder, std::move(path)};
  entry.display_name = provider::display_text(name);
  entry.name = std::string(name);
  // The mask drops the file type and keeps the nine permission bits with set-user-ID, set-group-ID
  // and sticky: 0100644 becomes 0644.
  entry.permissions = static_cast<std::uint32_t>(metadata.st_mode & 07777);
  entry.modified = modified_time(metadata.st_mtim);
  entry.hidden = name.starts_with('.');
  return entry;
}

provider::ProviderResult<provider::ProviderEntry> entry_for_path(const provider::LocationId& folder,
                                                                 const std::string& path) {
  struct stat metadata {};
  if (::lstat(path.c_str(), &metadata) != 0) {
    return std::unexpected(
        provider::error_from_io(platform::os_fail(errno, "cannot read " + path).error()));
  }
  const std::string name = platform::files::name_of(path);
  // Such paths can exist and pass lstat, yet have no last component that could name an entry in a
  // folder.
  if (name.empty() || name == "/" || name == "." || name == "..") {
    return provider::refuse(ProviderErrorKind::InvalidInput,
                            "Path has no file name: " + provider::display_text(path));
  }
  return entry_from_metadata(folder, path, name, metadata);
}

}  // namespace local
