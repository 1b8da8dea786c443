// Hard-disk files (HDF images) in WinUAE-style configurations: checking the drive lines a
// configuration already has, finding the first free DH device, demoting every drive for a boot
// from the new one, and telling whether a file starts with an Amiga Rigid Disk Block.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace amiberry::hdf {

// Attach adds the file as one more drive; Boot starts the Amiga from it.
enum class Mode : std::uint8_t { Boot, Attach };

struct RewrittenDrives {
  std::string text;
  std::uint64_t free_dh = 0;  // the smallest DH number no drive line uses
  friend bool operator==(const RewrittenDrives&, const RewrittenDrives&) = default;
};

// Every drive line (filesystem2, hardfile2, uaehf<digits> of type hdf or dir) must have its
// number of fields, a 32-bit boot priority and a device field with ":"; the first that does not
// is refused ("<config>: <key> has malformed drive structure[; refusing to guess]"). In boot mode
// each boot priority field is replaced, spaces and all, by -128; every other byte stays.
[[nodiscard]] std::expected<RewrittenDrives, std::string> rewrite_drives(
    std::string_view text, std::string_view config_path, Mode mode);

// Whether one of the complete 512-byte blocks among the first 8192 bytes is a Rigid Disk Block:
// "RDSK", a long-word count of 16 to 128, and those long words summing to 0 modulo 2^32.
[[nodiscard]] bool has_rdsk_block(std::string_view first_bytes);

// The same for a file, of which at most 8192 bytes are read; "<path>: <system text>".
[[nodiscard]] std::expected<bool, std::string> has_rdsk(const std::filesystem::path& path);

}  // namespace amiberry::hdf
