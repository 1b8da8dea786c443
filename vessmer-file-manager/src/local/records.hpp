// The identities and records of the host-folder provider. A host folder's location is its
// provider id and the bytes of its absolute path; an entry's id is the location it was listed
// in and the bytes of its full path; the drives overview is the location "::drives", shown as
// "This PC".
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/src/trash.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace local {

inline constexpr std::string_view kDrives = "::drives";
inline constexpr std::string_view kThisPc = "This PC";

// The Trash that serves host folders: the user's own, another one a caller gives (a test's),
// or nothing when none can (there is no home).
using TrashChoice = std::optional<platform::trash::TrashContext>;
[[nodiscard]] TrashChoice user_trash();

// The host path of one of this provider's ids; another provider's id is refused
// (InvalidInput), and so are bytes that hold a NUL.
[[nodiscard]] provider::ProviderResult<std::string> path_of(const provider::ProviderId& ours,
                                                            const provider::LocationId& location);
[[nodiscard]] provider::ProviderResult<std::string> path_of(const provider::ProviderId& ours,
                                                            const provider::EntryId& entry);
// The same checks, answering the id's own bytes instead of a copy of them: a file opened once
// per copy needs no string of its own.
[[nodiscard]] provider::ProviderResult<const std::string*> checked_path(
    const provider::ProviderId& ours, const provider::EntryId& entry);
[[nodiscard]] provider::ProviderResult<const std::string*> checked_path(
    const provider::ProviderId& ours, const provider::LocationId& location);

// A host folder's record: everything a host folder allows, the Trash only where one serves it.
[[nodiscard]] provider::ProviderLocation location_record(const provider::ProviderId& id,
                                                         const std::string& absolute_path,
                                                         bool remote, const TrashChoice& trash);
[[nodiscard]] provider::ProviderLocation drives_location(const provider::ProviderId& id);

// The location of a host folder path: made absolute (lexically, against the working folder;
// links are not resolved), then it must be a folder (a link to one counts).
[[nodiscard]] provider::ProviderResult<provider::ProviderLocation> location_for_path(
    const provider::ProviderId& id, const std::filesystem::path& path, const TrashChoice& trash);
[[nodiscard]] provider::ProviderResult<provider::ProviderLocation> location_for_path(
    const provider::ProviderId& id, const std::filesystem::path& path);
[[nodiscard]] provider::ProviderResult<provider::ProviderLocation> location_for_host_path(
    const provider::ProviderId& id, std::filesystem::path&& path);

// The host folder behind one of this provider's locations.
[[nodiscard]] provider::ProviderResult<std::filesystem::path> location_path(
    const provider::ProviderId& id, const provider::LocationId& location);
// Kind and display text of a location, without touching the file system.
[[nodiscard]] provider::ProviderResult<std::pair<provider::LocationKind, std::string>>
location_title(const provider::ProviderId& id, const provider::LocationId& location);

// Remote mounts are not told apart on this system: after making the path absolute (or
// checking the id) both answer false.
[[nodiscard]] provider::ProviderResult<bool> is_remote_mount(const std::filesystem::path& path);
[[nodiscard]] provider::ProviderResult<bool> location_in_remote_mount(
    const provider::ProviderId& id, const provider::LocationId& location);

// .d64 and .d81, ASCII letters compared without case; a name or a path, whose last component
// decides (".d64" alone has no extension).
[[nodiscard]] bool is_commodore_image_name(std::string_view name);
// .adf, .hdf and .hardfile, alike.
[[nodiscard]] bool is_amiga_image_name(std::string_view name);

// The record of an entry from its own metadata (links described, not followed).
[[nodiscard]] provider::ProviderResult<provider::ProviderEntry> entry_for_path(
    const provider::LocationId& folder, const std::string& path);
// The same from metadata already read; `name` is the path's last component.
[[nodiscard]] provider::ProviderEntry entry_from_metadata(const provider::LocationId& folder,
                                                          std::string path, std::string_view name,
                                                          const struct stat& metadata);

}  // namespace local
