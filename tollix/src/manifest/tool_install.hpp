// Unpacking a downloaded, verified tool archive into a folder of the staging folder, and taking
// the download flag off an installed tool. Archives are outside bytes: every member is checked
// before anything of it is written, and nothing lands outside the destination.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tollix/src/manifest/tool_pin.hpp"

namespace tool_install {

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
}  // namespace lha_unpack_error
using LhaUnpackError = std::variant<lha_unpack_error::Read, lha_unpack_error::Unsupported,
                                    lha_unpack_error::CrcMismatch,
                                    lha_unpack_error::OutsideDestination, lha_unpack_error::Write>;

// The text of an LHA failure; it continues "… downloaded and verified, but ".
[[nodiscard]] std::string fmt_unpack_error(const LhaUnpackError& error);

// Decodes and checks every member of the archive in memory, then writes them under `destination`
// in archive order; the members' relative paths, in that order. Nothing is written unless every
// member decoded, matched its CRC and has a safe name.
[[nodiscard]] std::expected<std::vector<std::string>, LhaUnpackError> unpack_lha(
    std::span<const std::byte> archive, const std::filesystem::path& destination);

// Unpacks a zip or gzip-compressed tar archive into `destination` (which exists); members under
// "__MACOSX" are skipped, and a member that would write outside the destination refuses the
// whole archive. Failures are `FailedAfterVerify`.
[[nodiscard]] std::expected<void, manifest::InstallError> untar(
    const std::filesystem::path& archive, const std::filesystem::path& destination);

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
