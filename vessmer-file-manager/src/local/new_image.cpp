/*
 * Creates an empty disk image at a new name in a folder and answers the entry for it. The request
 * is checked step by step, name first, then folder, extension and whether the name is free, and
 * only after that does one of two writers run. The writers report failures differently, one as
 * text and one as a variant, and both are mapped to the same provider error kinds.
 */
#include "vessmer-file-manager/src/local/new_image.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/src/ascii_case.hpp"
#include "vessmer-disk/src/lib.hpp"
#include "vessmer-file-manager/src/amiga_create/amiga_create.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/local/records.hpp"

namespace local {
namespace {

using provider::ProviderErrorKind;

// Looks at the entry itself, so a dangling link counts as something; a failed lstat, for whatever
// reason, counts as nothing.
bool something_at(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string_view new_image_extension(NewImageFormat format) {
  switch (format) {
    case NewImageFormat::D64:
      return "d64";
    case NewImageFormat::D81:
      return "d81";
    case NewImageFormat::Adf:
      return "adf";
  }
  return "d64";
}

provider::ProviderResult<provider::ProviderEntry> create_disk_image(
    const provider::ProviderId& id, const provider::LocationId& folder, std::string_view file_name,
    NewImageFormat format, std::string_view disk_name, std::string_view disk_id,
    std::uint8_t file_system) {
  auto path = child_path(id, folder, file_name);
  if (!path) return std::unexpected(path.error());
  auto remote = location_in_remote_mount(id, folder);
  if (!remote) return std::unexpected(remote.error());
  if (*remote) {
    return provider::refuse(ProviderErrorKind::Unsupported,
                            "New disk images can only be created in a local folder.");
  }

  const std::string_view wanted = new_image_extension(format);
  // The extension includes its full stop, so three letters make a size of 4: "Game.D64" gives
  // ".D64" and passes for D64, while a file named just ".d64" has an empty extension and is
  // refused.
  const std::string extension = std::filesystem::path(*path).extension().string();
  if (extension.size() != 4 ||
      !platform::equal_ignoring_ascii_case(std::string_view(extension).substr(1), wanted)) {
    return provider::refuse(ProviderErrorKind::InvalidInput,
                            "The filename must end in '." + std::string(wanted) + "'.");
  }

  // Anything at the name, a dangling link too, stays as it is.
  if (struct stat info{}; ::lstat(path->c_str(), &info) == 0) {
    return provider::refuse(
        ProviderErrorKind::Conflict,
        "'" + provider::display_text(*path) + "' already exists; nothing was overwritten.");
  } else if (errno != ENOENT) {
    return std::unexpected(
        provider::error_from_io(platform::os_fail(errno, "cannot read " + *path).error()));
  }

  if (format == NewImageFormat::Adf) {
    auto created = amiga_create::amiga_image_create(*path, disk_name, file_system);
    if (!created) {
      const std::string& text = created.error();
      ProviderErrorKind kind = ProviderErrorKind::InvalidInput;
      // The name was free at the check above, so an entry found here now makes the failure a
      // Conflict, whatever the text says.
      if (something_at(*path)) {
        kind = ProviderErrorKind::Conflict;
      } else if (text.size() > 16 && text.starts_with("Could not create ")) {
        kind = ProviderErrorKind::Other;
      }
      return provider::refuse(kind, text);
    }
  } else {
    auto created = disk::create_new_image(
        format == NewImageFormat::D64 ? disk::DiskFormat::D64 : disk::DiskFormat::D81, disk_name,
        disk_id, *path);
    if (!created) {
      // A refusal counts as a Conflict only by its exact message, so another wording in the
      // library would make it Other here.
      const disk::DiskImageError& error = created.error();
      ProviderErrorKind kind = ProviderErrorKind::Other;
      if (std::holds_alternative<disk::InvalidDiskName>(error) ||
          std::holds_alternative<disk::InvalidDiskId>(error)) {
        kind = ProviderErrorKind::InvalidInput;
      } else if (const auto* refused = std::get_if<disk::Refused>(&error);
                 refused != nullptr && refused->message == "the file already exists") {
        kind = ProviderErrorKind::Conflict;
      }
      return provider::refuse(kind, disk::fmt_image_error(error));
    }
  }
  // The entry is read back from the disk; an error here is returned although the image already
  // exists.
  return entry_for_path(folder, *path);
}

}  // namespace local
