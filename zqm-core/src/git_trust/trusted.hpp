// The repositories the user trusts to run as git runs them, kept in a file of their own beside
// the workbench's settings. A repository is known by the canonical path of its working tree
// and the device and inode of its `.git`, so a `.git` put in place of a trusted one, or a
// trusted one moved elsewhere, is a stranger again.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace git_trust {

struct RepositoryIdentity {
  std::string path;  // canonical, as the file system's bytes
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const RepositoryIdentity&, const RepositoryIdentity&) = default;
};

// The identity of the repository whose working tree is `root`; none when the folder or its
// `.git` cannot be found.
[[nodiscard]] std::optional<RepositoryIdentity> identify(const std::filesystem::path& root);

// trusted-repositories.json beside the workbench's settings file; none without a home folder.
[[nodiscard]] std::optional<std::filesystem::path> default_trust_file();

// The file's text: an object whose "trusted" member lists one object per repository with its
// "path" (bytes that are not UTF-8, and "%", written as %XX), "device" and "inode".
[[nodiscard]] std::expected<std::vector<RepositoryIdentity>, std::string> parse_trusted(
    std::string_view text);
[[nodiscard]] std::string render_trusted(const std::vector<RepositoryIdentity>& trusted);

// Whether the file lists the repository. A missing file lists none; so does one that cannot be
// read, which leaves every repository untrusted.
[[nodiscard]] bool is_trusted(const std::filesystem::path& root,
                              const std::optional<std::filesystem::path>& file);

// Adds the repository to the file, written whole beside it and then moved over it; the
// one-line failure otherwise. A file that cannot be read is never overwritten.
[[nodiscard]] std::optional<std::string> trust(const std::filesystem::path& root,
                                               const std::optional<std::filesystem::path>& file);

}  // namespace git_trust
