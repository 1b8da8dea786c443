// The error of every comparison operation, with its one-line user text, and git object ids.
// Plain data only: the value travels from the filesystem helper back to the editor.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace comparison {

// A git object id as git prints it: 40 (SHA-1) or 64 (SHA-256) hexadecimal digits.
struct CommitId {
  std::string text;

  // Surrounding Unicode white space is ignored; the rest must be 40 or 64 digits 0-9, a-f,
  // A-F. The result holds the trimmed text.
  [[nodiscard]] static std::optional<CommitId> parse(std::string_view text);
  // The first 9 characters, or all of a shorter id: what user texts show.
  [[nodiscard]] std::string_view short_form() const;
  friend bool operator==(const CommitId&, const CommitId&) = default;
};

// Exactly 40 or 64 hexadecimal digits, nothing around them.
[[nodiscard]] bool is_object_id(std::string_view text);

struct ComparisonError {
  struct GitUnavailable {
    std::string message;
    friend bool operator==(const GitUnavailable&, const GitUnavailable&) = default;
  };
  struct GitFailed {
    std::string operation;
    std::optional<std::int32_t> status;
    std::string message;
    friend bool operator==(const GitFailed&, const GitFailed&) = default;
  };
  struct GitOutputUnreadable {
    std::string operation;
    std::string detail;
    friend bool operator==(const GitOutputUnreadable&, const GitOutputUnreadable&) = default;
  };
  struct PathNotRepresentable {
    std::string operation;
    std::string bytes;  // raw, as git printed them
    friend bool operator==(const PathNotRepresentable&, const PathNotRepresentable&) = default;
  };
  struct NotARepository {
    std::string path;
    friend bool operator==(const NotARepository&, const NotARepository&) = default;
  };
  struct BareRepository {
    std::string path;
    friend bool operator==(const BareRepository&, const BareRepository&) = default;
  };
  struct ReferenceRejected {
    std::string reference;
    std::string reason;
    friend bool operator==(const ReferenceRejected&, const ReferenceRejected&) = default;
  };
  struct ReferenceUnknown {
    std::string reference;
    friend bool operator==(const ReferenceUnknown&, const ReferenceUnknown&) = default;
  };
  struct ReferenceAmbiguous {
    std::string reference;
    std::vector<std::string> matches;
    friend bool operator==(const ReferenceAmbiguous&, const ReferenceAmbiguous&) = default;
  };
  struct ReferenceNotACommit {
    std::string reference;
    std::string object_type;
    friend bool operator==(const ReferenceNotACommit&, const ReferenceNotACommit&) = default;
  };
  struct HeadUnborn {
    std::string path;
    friend bool operator==(const HeadUnborn&, const HeadUnborn&) = default;
  };
  struct NoMergeBase {
    CommitId selected;
    CommitId head;
    friend bool operator==(const NoMergeBase&, const NoMergeBase&) = default;
  };
  struct MultipleMergeBases {
    CommitId selected;
    CommitId head;
    std::vector<CommitId> bases;
    friend bool operator==(const MultipleMergeBases&, const MultipleMergeBases&) = default;
  };
  struct BaselineCommitGone {
    CommitId commit;
    friend bool operator==(const BaselineCommitGone&, const BaselineCommitGone&) = default;
  };
  struct Io {
    std::string operation;
    std::optional<std::string> path;  // a native path; the helper's encoding carries it
    std::string message;
    friend bool operator==(const Io&, const Io&) = default;
  };

  std::variant<GitUnavailable, GitFailed, GitOutputUnreadable, PathNotRepresentable, NotARepository,
               BareRepository, ReferenceRejected, ReferenceUnknown, ReferenceAmbiguous,
               ReferenceNotACommit, HeadUnborn, NoMergeBase, MultipleMergeBases, BaselineCommitGone,
               Io>
      value;

  // The one-line text the user reads.
  [[nodiscard]] std::string display() const;
  friend bool operator==(const ComparisonError&, const ComparisonError&) = default;
};

template <class T>
using Outcome = std::expected<T, ComparisonError>;

template <class Variant>
[[nodiscard]] std::unexpected<ComparisonError> fail(Variant variant) {
  return std::unexpected(ComparisonError{std::move(variant)});
}

// HEAD's or a listed reference's object id was not an object id.
[[nodiscard]] ComparisonError head_id_unreadable(std::string_view text);
[[nodiscard]] ComparisonError reference_id_unreadable(std::string_view text);

}  // namespace comparison
