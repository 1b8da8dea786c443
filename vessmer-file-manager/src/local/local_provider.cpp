/*
 * Serves the host file system by turning a location or an entry into a path, making the system
 * call and building a record of the result. The drives overview has no host path, so a location is
 * tested with is_drives before a path is asked for. Names for created or moved entries pass
 * through child_path, and creation relies on calls that fail on an existing name. The constructor
 * settles the Trash and the mount table source once, and later calls use what it chose.
 */
#include "vessmer-file-manager/src/local/local_provider.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/src/files.hpp"
#include "platform/src/home.hpp"
#include "vessmer-file-manager/src/host_path/host_path.hpp"
#include "vessmer-file-manager/src/local/drives.hpp"
#include "vessmer-file-manager/src/local/names.hpp"
#include "vessmer-file-manager/src/local/streams.hpp"
#include "zqm-core/src/os.hpp"

namespace local {
namespace {

using provider::ProviderErrorKind;
using provider::ProviderResult;

// T is the caller's success type. It cannot be deduced from the arguments, so callers whose result
// holds a value name it.
template <class T = void>
ProviderResult<T> from_errno(int errnum, const std::string& context) {
  return std::unexpected(provider::error_from_io(platform::os_fail(errnum, context).error()));
}

// Both parts must match: the same opaque bytes under another provider's id are not this overview.
bool is_drives(const provider::LocationId& location, const provider::ProviderId& ours) {
  return location.provider == ours && location.opaque == kDrives;
}

// The system's mount table with what it says of each device.
platform::OsResult<std::vector<platform::mounts::MountedVolume>> system_volumes() {
  auto volumes = platform::mounts::mounted_volumes();
  if (!volumes) return volumes;
  platform::mounts::apply_device_facts(*volumes, platform::mounts::read_device_facts(*volumes));
  return volumes;
}

// The file a new entry's bytes go to: created here, never over anything.
ProviderResult<platform::UniqueFd> create_new_file(const std::string& path) {
  // O_EXCL makes the test for an existing name and the creation one step, so of two callers racing
  // for a name one gets EEXIST. A symbolic link at that name counts as existing, even a dangling
  // one. The umask narrows the mode 0666.
  platform::UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd) return from_errno<platform::UniqueFd>(errno, "cannot create " + path);
  return fd;
}

}  // namespace

LocalProvider::LocalProvider(provider::ProviderId id, LocalServices services)
    : id_(std::move(id)), services_(std::move(services)) {
  // no_trash wins even over a Trash that was given, and a given Trash wins over the environment's.
  // When the environment yields none, construction still succeeds and delete_entry refuses
  // deletions that are not permanent.
  if (services_.no_trash) {
    services_.trash.reset();
  } else if (!services_.trash) {
    if (auto context = platform::trash::user_context(services_.environment)) {
      services_.trash = std::move(*context);
    }
  }
  // list_drives calls this without testing it, so it must be set by the end of construction.
  if (!services_.volumes) services_.volumes = system_volumes;
}

ProviderResult<std::vector<provider::ProviderLocation>> LocalProvider::roots() {
  auto home = platform::home::home_folder(services_.environment, services_.uid);
  if (!home) return provider::refuse(ProviderErrorKind::Unavailable, "HOME is not set");
  auto home_location = location_for_path(id_, *home, services_.trash);
  if (!home_location) return std::unexpected(home_location.error());
  // The topmost folder above the home folder: the root, or a relative value's first part.
  const std::filesystem::path home_path(*home);
  // A home of /home/user gives /, and a relative data/user gives data. When the home folder is /
  // itself, both returned locations stand for it.
  const std::filesystem::path top =
      home_path.is_absolute() ? home_path.root_path() : *home_path.begin();
  auto top_location = location_for_path(id_, top, services_.trash);
  if (!top_location) return std::unexpected(top_location.error());
  return std::vector{std::move(*home_location), std::move(*top_location)};
}

ProviderResult<provider::ProviderLocation> LocalProvider::location(
    const provider::LocationId& location) {
  if (is_drives(location, id_)) return drives_location(id_);
  auto path = path_of(id_, location);
  if (!path) return std::unexpected(path.error());
  return location_for_path(id_, *path, services_.trash);
}

ProviderResult<std::vector<provider::ProviderEntry>> LocalProvider::list(
    const provider::LocationId& location) {
  if (is_drives(location, id_)) return list_drives(location);
  auto path = path_of(id_, location);
  if (!path) return std::unexpected(path.error());
  return list_folder(location, *path);
}

ProviderResult<std::vector<provider::ProviderEntry>> LocalProvider::list_drives(
    const provider::LocationId& location) const {
  auto volumes = services_.volumes();
  if (!volumes) return std::unexpected(provider::error_from_io(volumes.error()));
  std::vector<provider::ProviderEntry> entries;
  for (drives::DriveRecord& drive : drives::list_drives(*volumes)) {
    // One mount point that cannot serve as an identity fails the whole listing instead of being
    // left out.
    auto root = host_path::to_string(drive.root);
    if (!root) return std::unexpected(root.error());
    provider::ProviderEntry entry;
    // The id pairs the overview's location with the mount point's own path, so opening the entry
    // leads straight to the mounted folder.
    entry.id = {location, std::move(*root)};
    // Copied before the next line moves the string out of the record; the other way round,
    // display_name would be taken from a moved-from string.
    entry.display_name = drive.name;
    entry.name = std::move(drive.name);
    entry.type_label = std::string(drive.kind_text);
    entry.kind = provider::EntryKind::Directory;
    entries.push_back(std::move(entry));
  }
  return entries;
}

ProviderResult<provider::ProviderLocation> LocalProvider::open_folder(
    const provider::EntryId& entry) {
  auto path = path_of(id_, entry);
  if (!path) return std::unexpected(path.error());
  struct stat metadata {};
  // lstat looks at the link itself, so a path that ends in a link to a folder is refused below as
  // not a directory.
  if (::lstat(path->c_str(), &metadata) != 0) {
    return from_errno<provider::ProviderLocation>(errno, "cannot read " + *path);
  }
  if (!S_ISDIR(metadata.st_mode)) {
    return provider::refuse(ProviderErrorKind::Unsupported,
                            "Cannot browse as a directory: " + provider::display_text(*path));
  }
  return location_for_path(id_, *path, services_.trash);
}

// A success holding nullopt means there is nothing further up, which a caller must tell apart from
// an error. Going up from an absolute folder ends at /, then the drives overview, then nullopt.
ProviderResult<std::optional<provider::ProviderLocation>> LocalProvider::parent(
    const provider::LocationId& location) {
  if (is_drives(location, id_)) return std::nullopt;
  auto path = path_of(id_, location);
  if (!path) return std::unexpected(path.error());
  const std::string normal = platform::files::normalize(*path);
  // The root's parent is the overview of the drives; a bare relative name has none.
  if (normal == "/") return std::optional(drives_location(id_));
  if (normal.find('/') == std::string::npos) return std::nullopt;
  return std::optional(
      location_record(id_, platform::files::parent_of(normal), false, services_.trash));
}

ProviderResult<std::string> LocalProvider::child_path(const provider::LocationId& location,
                                                      std::string_view name) const {
  // The qualifier is needed: inside the class the plain name finds the member, which hides the
  // free function with its extra id parameter.
  return local::child_path(id_, location, name);
}

ProviderResult<std::string> child_path(const provider::ProviderId& id_,
                                       const provider::LocationId& location,
                                       std::string_view name) {
  if (is_drives(location, id_)) {
    return provider::refuse(ProviderErrorKind::Unsupported,
                            std::string(kThisPc) + " only lists drives.");
  }
  // The name is checked before it is joined to the folder, so that the result is a direct child
  // and not a path that leads elsewhere.
  if (auto checked = check_new_name(name); !checked) return std::unexpected(checked.error());
  auto folder = checked_path(id_, location);
  if (!folder) return std::unexpected(folder.error());
  return platform::files::join(**folder, name);
}

ProviderResult<provider::ProviderEntry> LocalProvider::create_folder(
    const provider::LocationId& location, std::string_view name) {
  auto path = child_path(location, name);
  if (!path) return std::unexpected(path.error());
  // mkdir fails with EEXIST on whatever already has the name, so no look beforehand is needed, and
  // one would leave a gap for another caller. The umask narrows the mode 0777.
  if (::mkdir(path->c_str(), 0777) != 0) {
    return from_errno<provider::ProviderEntry>(errno, "cannot create " + *path);
  }
  return entry_for_path(location, *path);
}

ProviderResult<provider::ProviderEntry> LocalProvider::create_file(
    const provider::LocationId& location, std::string_view name) {
  auto path = child_path(location, name);
  if (!path) return std::unexpected(path.error());
  // The new descriptor lives only as long as this statement, so the empty file is closed again
  // before its entry is read.
  if (auto created = create_new_file(*path); !created) return std::unexpected(created.error());
  return entry_for_path(location, *path);
}

ProviderResult<provider::ProviderEntry> LocalProvider::rename(const provider::EntryId& entry,
                                                              std::string_view new_name) {
  // The target is built here from the entry's own folder and not through child_path, so the name
  // needs its own check.
  if (auto checked = check_new_name(new_name); !checked) return std::unexpected(checked.error());
  auto path = path_of(id_, entry);
  if (!path) return std::unexpected(path.error());
  // A path without a last component has no name to replace and no parent to build the target from.
  if (platform::files::name_of(*path).empty()) {
    return provider::refuse(ProviderErrorKind::InvalidInput,
                            "Cannot rename filesystem root: " + provider::display_text(*path));
  }
  const std::string target = platform::files::join(platform::files::parent_of(*path), new_name);
  if (auto moved = rename_no_replace(*path, target); !moved) return std::unexpected(moved.error());
  return entry_for_path(entry.location, target);
}

// The result tells what happened to the entry: true when it was removed for good, false when it
// went to the Trash.
ProviderResult<bool> LocalProvider::delete_entry(const provider::EntryId& entry, bool permanent,
                                                 bool recursive_confirmed) {
  auto path = path_of(id_, entry);
  if (!path) return std::unexpected(path.error());
  struct stat metadata {};
  if (::lstat(path->c_str(), &metadata) != 0)
    return from_errno<bool>(errno, "cannot read " + *path);
  const std::string shown = provider::display_text(*path);
  // Confirmation is asked for on the way to the Trash as well, and for an empty folder too. A link
  // to a folder needs none, because lstat reports it as a link.
  if (S_ISDIR(metadata.st_mode) && !recursive_confirmed) {
    return provider::refuse(ProviderErrorKind::InvalidInput,
                            "Recursive deletion was not confirmed for " + shown);
  }
  if (permanent) {
    // A link goes, never what it names; a folder goes with everything in it, a file system
    // mounted inside it refused.
    if (auto removed = platform::files::remove_tree(*path); !removed) {
      return std::unexpected(provider::error_from_io(removed.error()));
    }
    return true;
  }
  if (!services_.trash) {
    return provider::refuse(ProviderErrorKind::Unsupported, "Trash is unavailable for " + shown);
  }
  if (auto moved = os::move_to_trash(*path, *services_.trash); !moved) {
    // A Trash that cannot take this entry is reported just as a missing one is. Neither case falls
    // back to permanent removal.
    if (moved.error().kind == platform::OsErrorKind::Unsupported) {
      return provider::refuse(ProviderErrorKind::Unsupported, "Trash is unavailable for " + shown);
    }
    return std::unexpected(provider::error_from_io(moved.error()));
  }
  return false;
}

ProviderResult<std::unique_ptr<provider::Reader>> LocalProvider::open_read(
    const provider::EntryId& entry) {
  auto path = checked_path(id_, entry);
  if (!path) return std::unexpected(path.error());
  // The link is not followed, so an entry shown as a link is refused instead of yielding its
  // target's bytes.
  auto opened = platform::files::open_regular(**path, platform::files::Links::NoFollow);
  if (!opened) {
    // A folder, a link, a FIFO, a device, or a socket (which no open reads).
    if (opened.error().kind == platform::OsErrorKind::Unsupported) {
      return provider::refuse(ProviderErrorKind::Unsupported,
                              "Not a regular file: " + provider::display_text(**path));
    }
    return std::unexpected(provider::error_from_io(opened.error()));
  }
  return std::unique_ptr<provider::Reader>(std::make_unique<FileReader>(std::move(*opened)));
}

ProviderResult<provider::OpenedUpload> LocalProvider::open_write(
    const provider::LocationId& location, std::string_view name) {
  auto path = child_path(location, name);
  if (!path) return std::unexpected(path.error());
  // The file exists, still empty, under its final name before the first byte is written, which
  // claims the name for this upload.
  auto created = create_new_file(*path);
  if (!created) return std::unexpected(created.error());
  provider::EntryId id{location, std::move(*path)};
  // The upload gets its id first; the return then moves that id into the result, so both name the
  // same entry.
  auto upload = std::make_unique<LocalUpload>(id, std::move(*created));
  return provider::OpenedUpload{std::move(id), std::move(upload)};
}

ProviderResult<provider::ProviderEntry> LocalProvider::move_within(
    const provider::EntryId& entry, const provider::LocationId& destination,
    std::string_view name) {
  auto path = path_of(id_, entry);
  if (!path) return std::unexpected(path.error());
  // The destination follows the rules for a new entry: the drives overview is refused and the name
  // is checked. Both paths are settled before the rename, so a refusal up to here leaves the
  // source where it was.
  auto target = child_path(destination, name);
  if (!target) return std::unexpected(target.error());
  if (auto moved = rename_no_replace(*path, *target); !moved) return std::unexpected(moved.error());
  return entry_for_path(destination, *target);
}

// The reason for a failure is dropped: the caller learns only that the entry has no host path.
std::optional<std::filesystem::path> LocalProvider::host_path(const provider::EntryId& entry) {
  auto path = path_of(id_, entry);
  if (!path) return std::nullopt;
  return std::filesystem::path(std::move(*path));
}

}  // namespace local
