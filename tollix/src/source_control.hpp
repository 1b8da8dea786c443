// The Source Control panel's record: the project folder it follows and the repository above it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace source_control {

// The two lists of changed files a mark belongs to.
enum class GitList : std::uint8_t { Staged = 0, Unstaged = 1 };

// One request to the git worker. Stage and Unstage work on the marked files of their list.
namespace git_job {
struct Refresh {
  friend bool operator==(const Refresh&, const Refresh&) = default;
};
struct Stage {
  friend bool operator==(const Stage&, const Stage&) = default;
};
struct Unstage {
  friend bool operator==(const Unstage&, const Unstage&) = default;
};
struct Discard {
  std::filesystem::path path;  // relative to the repository root
  friend bool operator==(const Discard&, const Discard&) = default;
};
struct Commit {
  std::string message;
  friend bool operator==(const Commit&, const Commit&) = default;
};
struct Pull {
  friend bool operator==(const Pull&, const Pull&) = default;
};
struct Push {
  friend bool operator==(const Push&, const Push&) = default;
};
}  // namespace git_job
using GitJob = std::variant<git_job::Refresh, git_job::Stage, git_job::Unstage, git_job::Discard,
                            git_job::Commit, git_job::Pull, git_job::Push>;

struct SourceControl {
  std::optional<std::filesystem::path> folder;
  // Absent: not a git repository (or not looked for yet).
  std::optional<std::filesystem::path> repository_root;
};

// Follows another folder; a different repository starts the panel afresh.
void set_folder(SourceControl& control, std::optional<std::filesystem::path> folder);

}  // namespace source_control
