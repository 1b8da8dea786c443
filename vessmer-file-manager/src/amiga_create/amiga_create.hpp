// New, empty Amiga floppy images: 880 KiB of 512-byte blocks holding a formatted data disk of
// the Old or the Fast File System, no boot code. The image is written under a hidden name
// beside the target and takes the target's name only when complete, never replacing a file.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/src/files.hpp"

namespace amiga_create {

inline constexpr std::size_t kImageSize = 901'120;

// The image for the disk name (UTF-8 text) and the file-system byte (0 OFS, 1 FFS), dated
// `now`; or the message the caller reports.
[[nodiscard]] std::expected<void, std::string> amiga_image_create(
    const std::string& target, std::string_view disk_name, std::uint8_t file_system,
    std::chrono::system_clock::time_point now);
[[nodiscard]] inline std::expected<void, std::string> amiga_image_create(const std::string& target,
                                                                         std::string_view disk_name,
                                                                         std::uint8_t file_system) {
  return amiga_image_create(target, disk_name, file_system, std::chrono::system_clock::now());
}

// "Could not create {target}: {error}", the temporary file deleted.
[[nodiscard]] std::string amiga_image_create_failure(const std::string& target,
                                                     std::string_view error,
                                                     platform::files::TempFile temp);

// The days, minutes and ticks (fiftieths of a second) since 1978 that the image records, or
// the message for a clock outside that range.
struct AmigaDate {
  std::uint32_t days = 0;
  std::uint32_t minutes = 0;
  std::uint32_t ticks = 0;
  friend bool operator==(const AmigaDate&, const AmigaDate&) = default;
};
[[nodiscard]] std::expected<AmigaDate, std::string> amiga_date(
    std::chrono::system_clock::time_point now);

}  // namespace amiga_create
