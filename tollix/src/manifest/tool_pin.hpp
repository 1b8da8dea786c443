// The records of a pinned tool download: which tool setting it fills, the file it fetches and
// what that file must hash to, and the plan by which the downloaded bytes become an install
// folder; with why an install failed and how far it got.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace manifest {

// The archive formats a pin's file comes in; the manifest word of each is its name.
enum class ArchiveKind : std::uint8_t { Zip, TarGz, Dmg, Lha };
[[nodiscard]] std::string_view archive_word(ArchiveKind kind);

// `from` is a path inside the unpacked part, `to` one inside the install folder; either may
// name a file or a whole folder.
struct FileMapping {
  std::string from = {};
  std::string to = {};
  friend bool operator==(const FileMapping&, const FileMapping&) = default;
};

// A make run inside a part: `dir` is relative to the part's unpack folder, `outputs` to `dir`;
// `variables` are templates in which "{cc}" is the compiler and "{sysroot}" its SDK argument.
struct MakeRecipe {
  std::string dir = {};
  std::vector<std::string> args = {};
  std::vector<std::string> variables = {};
  std::vector<std::string> outputs = {};
  bool feed_newlines = false;
  friend bool operator==(const MakeRecipe&, const MakeRecipe&) = default;
};

// One download of an assembled install.
struct ArchivePart {
  std::string description = {};
  std::string url = {};
  std::string sha256 = {};
  std::vector<FileMapping> files = {};
  std::uint64_t bytes = 0;
  std::optional<MakeRecipe> make = {};
  ArchiveKind archive = ArchiveKind::Zip;
  bool mirrored = false;
  bool pinned_release = false;
  friend bool operator==(const ArchivePart&, const ArchivePart&) = default;
};

namespace install_plan {
// The pin's one archive, unpacked and installed as it is.
struct Archive {
  friend bool operator==(const Archive&, const Archive&) = default;
};
// The pin's archive holds C sources that the compiler turns into `member`.
struct BuildProgram {
  std::string dir = {};
  std::vector<std::string> sources = {};
  std::vector<std::string> link_args = {};
  friend bool operator==(const BuildProgram&, const BuildProgram&) = default;
};
// Several downloads, each unpacked (and perhaps built) on its own; only their listed files
// make the install folder. The pin's own url and digest are those of the first part.
struct Assembled {
  std::vector<ArchivePart> parts = {};
  friend bool operator==(const Assembled&, const Assembled&) = default;
};
}  // namespace install_plan
using InstallPlan =
    std::variant<install_plan::Archive, install_plan::BuildProgram, install_plan::Assembled>;

// One row of a pin table, looked up by (`adapter_id`, `field_key`). The install folder is named
// `vendor`, "-", `version`; `member` is what the tool setting points at inside it. `bytes`
// serves progress reports only. Clear `pinned_release` means the address serves the vendor's
// latest file; `programs_folder` installs into the per-user programs folder; `mirrored` lets a
// failed download fall back to the maker's copy.
struct ToolPin {
  InstallPlan plan = {};
  std::string adapter_id = {};
  std::string field_key = {};
  std::string label = {};
  std::string version = {};
  std::string url = {};
  std::string sha256 = {};  // 64 lower-case hexadecimal digits
  std::string vendor = {};
  std::string package = {};
  std::string member = {};
  std::uint64_t bytes = 0;
  std::optional<std::string> needs = {};
  bool pinned_release = false;
  bool programs_folder = false;
  bool mirrored = false;
  ArchiveKind archive = ArchiveKind::Zip;
  friend bool operator==(const ToolPin&, const ToolPin&) = default;
};

// How far an install has got, reported with a byte count.
enum class InstallPhase : std::uint8_t { Downloading, Verifying, Unpacking, Building };

// Why an install failed. Every variant but the digest mismatch carries its ready text;
// `install_error_text` puts the pin's name and version around it.
namespace install_error {
struct DownloadFailed {
  std::string text = {};
  friend bool operator==(const DownloadFailed&, const DownloadFailed&) = default;
};
struct FailedAfterVerify {
  std::string text = {};
  friend bool operator==(const FailedAfterVerify&, const FailedAfterVerify&) = default;
};
struct VerifyFailed {
  std::string text = {};
  friend bool operator==(const VerifyFailed&, const VerifyFailed&) = default;
};
struct BuildFailed {
  std::string text = {};
  friend bool operator==(const BuildFailed&, const BuildFailed&) = default;
};
struct DigestMismatch {
  std::string expected = {};
  std::string actual = {};
  bool pinned_release = false;
  friend bool operator==(const DigestMismatch&, const DigestMismatch&) = default;
};
}  // namespace install_error
using InstallError = std::variant<install_error::DownloadFailed, install_error::FailedAfterVerify,
                                  install_error::VerifyFailed, install_error::BuildFailed,
                                  install_error::DigestMismatch>;

// The host of an address: what follows its first "://" (the whole text without one) up to the
// next "/". Nothing else is parsed: a user name, a port or a query stays with it, and it may be
// empty.
[[nodiscard]] std::string_view url_host(std::string_view url);
// The one-line message of a failed install of `pin`, named by its label and version. A digest
// mismatch shows the first 12 characters of both digests, and a changed download names only
// the host of the pin's address.
[[nodiscard]] std::string install_error_text(const InstallError& error, const ToolPin& pin);

}  // namespace manifest
