// Unpacking a downloaded, verified tool archive into a folder of the staging folder, and taking
// the download flag off an installed tool. Archives are outside bytes: every member is checked
// before anything of it is written, and nothing lands outside the destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tollix/src/manifest/tool_pin.hpp"

namespace tool_install {

// How much one archive may unpack to. An archive's own size is known and proved before it is
// unpacked (its digest matched the pin), so what it unpacks to is bounded by a multiple of it:
// enough for any tool's files, never what a few bytes of a bomb can expand to.
struct UnpackLimits {
  std::uint64_t archive_bytes = 0;  // the archive's own size, named in the refusal
  std::uint64_t bytes = 0;          // the unpacked sizes of all members together
  std::uint64_t members = 0;        // every entry counted, folders and skipped ones too
};

// Tool archives unpack to a few times their size (programs two to four, headers and manuals
// up to ten): 32 times leaves room for any of them.
inline constexpr std::uint64_t kUnpackFactor = 32;
// A small archive may still hold a large, mostly empty file (a ROM image, a padded disk).
inline constexpr std::uint64_t kUnpackFloor = std::uint64_t{256} << 20;
// However large the archive, no tool is larger than this.
inline constexpr std::uint64_t kUnpackCeiling = std::uint64_t{8} << 30;
// The largest tool archives hold a few thousand files.
inline constexpr std::uint64_t kMemberLimit = 100'000;

// The limits for an archive of the size: kUnpackFactor times it, at least kUnpackFloor and at
// most kUnpackCeiling, and kMemberLimit members.
[[nodiscard]] UnpackLimits unpack_limits(std::uint64_t archive_bytes);
// The refusals of an archive past its limits; they continue "… downloaded and verified, but ".
[[nodiscard]] std::string too_large_text(const UnpackLimits& limits);
[[nodiscard]] std::string too_many_text(const UnpackLimits& limits);

// Why an LHA archive did not unpack; each variant carries one text.
namespace lha_unpack_error {
struct Read {
  std::string text = {};
  friend bool operator==(const Read&, const Read&) = default;
};
struct Unsupported {
  std::string method = {};  // the 5-byte identifier, dashes included
  friend bool operator==(const Unsupported&, const Unsupported&) = default;
};
struct CrcMismatch {
  std::string name = {};
  friend bool operator==(const CrcMismatch&, const CrcMismatch&) = default;
};
struct OutsideDestination {
  std::string name = {};
  friend bool operator==(const OutsideDestination&, const OutsideDestination&) = default;
};
struct Write {
  std::string text = {};  // a path, ": " and the system's reason
  friend bool operator==(const Write&, const Write&) = default;
};
// Past the archive's limits: the refusal's whole text.
struct TooLarge {
  std::string text = {};
  friend bool operator==(const TooLarge&, const TooLarge&) = default;
};
}  // namespace lha_unpack_error
using LhaUnpackError =
    std::variant<lha_unpack_error::Read, lha_unpack_error::Unsupported,
                 lha_unpack_error::CrcMismatch, lha_unpack_error::OutsideDestination,
                 lha_unpack_error::Write, lha_unpack_error::TooLarge>;

// The text of an LHA failure; it continues "… downloaded and verified, but ".
[[nodiscard]] std::string fmt_unpack_error(const LhaUnpackError& error);

// Decodes and checks every member of the archive into a private folder beside `destination`,
// then moves them under `destination` in archive order; the members' relative paths, in that
// order. Nothing is written into `destination` unless every member decoded, matched its CRC
// and has a safe name, and the members together stay within the limits of the archive's size;
// no member is held in memory whole.
[[nodiscard]] std::expected<std::vector<std::string>, LhaUnpackError> unpack_lha(
    std::span<const std::byte> archive, const std::filesystem::path& destination);
// The same within the given limits.
[[nodiscard]] std::expected<std::vector<std::string>, LhaUnpackError> unpack_lha(
    std::span<const std::byte> archive, const std::filesystem::path& destination,
    const UnpackLimits& limits);

// Unpacks a zip or gzip-compressed tar archive into `destination` (which exists); members under
// "__MACOSX" are skipped, and a member that would write outside the destination refuses the
// whole archive, as does passing the limits of the archive's size, found out before the byte
// that passes them is written. Failures are `FailedAfterVerify`.
[[nodiscard]] std::expected<void, manifest::InstallError> untar(
    const std::filesystem::path& archive, const std::filesystem::path& destination);
// The same within the given limits.
[[nodiscard]] std::expected<void, manifest::InstallError> untar(
    const std::filesystem::path& archive, const std::filesystem::path& destination,
    const UnpackLimits& limits);

// The programs that mount a disk image and copy out of it; fixed macOS paths, which tests
// replace.
struct DiskImagePrograms {
  std::string hdiutil = "/usr/bin/hdiutil";
  std::string cp = "/bin/cp";
};
// Mounts the image read-only at ".mnt" in `destination`, copies its content out, unmounts it
// and drops the hidden entries and links at the top of `destination`.
[[nodiscard]] std::expected<void, manifest::InstallError> unpack_disk_image(
    const DiskImagePrograms& programs, const std::filesystem::path& archive,
    const std::filesystem::path& destination);

// Unpacks the archive of the given kind into `destination` (which exists). Failures are
// `FailedAfterVerify`.
[[nodiscard]] std::expected<void, manifest::InstallError> unpack(
    manifest::ArchiveKind kind, const std::filesystem::path& archive,
    const std::filesystem::path& destination);

// Takes the download flag off a file, or a folder and everything in it; the one-line reason
// when that failed.
[[nodiscard]] std::expected<void, std::string> remove_quarantine(const std::filesystem::path& path);
// The same with the given program in place of macOS's xattr.
[[nodiscard]] std::expected<void, std::string> remove_quarantine_with(
    const std::string& xattr, const std::filesystem::path& path);

}  // namespace tool_install
