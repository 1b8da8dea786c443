// New, empty disk images in a host folder: D64 and D81 by the Commodore disk library, ADF by
// the Amiga image writer. Nothing that exists is ever overwritten.
#pragma once

#include <cstdint>
#include <string_view>

#include "vessmer-file-manager/src/provider/provider.hpp"

namespace local {

enum class NewImageFormat : std::uint8_t { D64 = 0, D81 = 1, Adf = 2 };

// "d64", "d81", "adf".
[[nodiscard]] std::string_view new_image_extension(NewImageFormat format);

// The new image's entry in the folder. The disk name serves every format, the disk id D64 and
// D81, the file-system byte (0 OFS, 1 FFS) ADF.
[[nodiscard]] provider::ProviderResult<provider::ProviderEntry> create_disk_image(
    const provider::ProviderId& id, const provider::LocationId& folder, std::string_view file_name,
    NewImageFormat format, std::string_view disk_name, std::string_view disk_id,
    std::uint8_t file_system);

}  // namespace local
