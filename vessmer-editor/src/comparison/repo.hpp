// Which repository holds a path, what HEAD is, and the branches a comparison can be made
// against. Every answer is found afresh with git queries; nothing is kept between calls.
#pragma once

#include "vessmer-editor/src/comparison/error.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace comparison {

enum class RepositoryKind : std::uint8_t { Primary = 0, Worktree = 1, Submodule = 2 };

struct RepositoryInfo {
  std::string worktree;  // canonical top-level folder of the working tree
  std::string git_dir;   // as "rev-parse --absolute-git-dir" printed it
  std::string common_dir;
  RepositoryKind kind = RepositoryKind::Primary;
  friend bool operator==(const RepositoryInfo&, const RepositoryInfo&) = default;
};

struct HeadState {
  struct Branch {
    std::string name;
    CommitId commit;
    friend bool operator==(const Branch&, const Branch&) = default;
  };
  struct Detached {
    CommitId commit;
    friend bool operator==(const Detached&, const Detached&) = default;
  };
  struct Unborn {
    friend bool operator==(const Unborn&, const Unborn&) = default;
  };
  std::variant<Branch, Detached, Unborn> value;
  friend bool operator==(const HeadState&, const HeadState&) = default;
};

// Why a path has no usable repository.
struct RepoProbeError {
  struct Outside {
    friend bool operator==(const Outside&, const Outside&) = default;
  };
  struct Bare {
    friend bool operator==(const Bare&, const Bare&) = default;
  };
  struct Refused {
    std::string message;
    friend bool operator==(const Refused&, const Refused&) = default;
  };
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  std::variant<Outside, Bare, Refused, Failed> value;
  [[nodiscard]] std::string display() const;
  friend bool operator==(const RepoProbeError&, const RepoProbeError&) = default;
};

struct RepositoryQuery {
  std::string path;
  std::optional<std::string> label;  // shown instead of the path when the path fails
  friend bool operator==(const RepositoryQuery&, const RepositoryQuery&) = default;
};

struct RepositoryCandidate {
  std::string worktree;
  std::string git_dir;
  std::string common_dir;
  RepositoryKind kind = RepositoryKind::Primary;
  std::vector<std::string> members;  // the queried paths inside it, in query order, once each
  HeadState head;
  friend bool operator==(const RepositoryCandidate&, const RepositoryCandidate&) = default;
};

struct RepositoryFailure {
  std::string path;
  RepoProbeError error;
  std::optional<std::string> label;
  friend bool operator==(const RepositoryFailure&, const RepositoryFailure&) = default;
};

struct RepositorySearch {
  std::vector<RepositoryCandidate> candidates;  // in order of first appearance
  std::vector<RepositoryFailure> failures;      // in query order
  friend bool operator==(const RepositorySearch&, const RepositorySearch&) = default;
};

struct Reference {
  std::string short_name;
  std::string full_name;
  CommitId commit;
  std::optional<std::string> upstream;
  bool is_remote = false;
  bool is_head = false;
  friend bool operator==(const Reference&, const Reference&) = default;
};

struct ReferenceListing {
  std::string worktree;
  std::vector<Reference> references;  // in git's order
  std::optional<std::string> suggested;
  HeadState head;
  friend bool operator==(const ReferenceListing&, const ReferenceListing&) = default;
};

}  // namespace comparison

namespace repo {

using comparison::Outcome;

// The nearest folder at or above the path (its folder when it is a file) that holds an entry
// named ".git" of any kind; nothing when no ancestor does. Runs no program.
[[nodiscard]] std::optional<std::string> find_git_root(const std::string& path);

// A repository, a refusal for this path, or an error that stops the caller.
using Discovery = std::variant<comparison::RepositoryInfo, comparison::RepoProbeError>;
[[nodiscard]] Outcome<Discovery> discover(const std::string& path);
[[nodiscard]] Outcome<comparison::RepositoryInfo> discover_for_comparison(const std::string& path);
[[nodiscard]] Outcome<comparison::HeadState> read_head(const std::string& worktree);
[[nodiscard]] Outcome<comparison::RepositorySearch> find_repositories(
    const std::vector<comparison::RepositoryQuery>& queries);
[[nodiscard]] Outcome<comparison::ReferenceListing> list_references(const std::string& path);

// The for-each-ref lines of list_references (six NUL-separated fields each), as references
// and the suggested short name.
[[nodiscard]] Outcome<std::vector<comparison::Reference>> parse_references(std::string_view bytes);

}  // namespace repo
