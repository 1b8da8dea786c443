// What a comparison compares against: the commit a typed or picked revision names, or its
// merge base with HEAD, and the check before every scan that the commit still exists.
#pragma once

#include "vessmer-editor/src/comparison/error.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace comparison {

enum class BaselineMode : std::uint8_t { Direct = 0, SinceCommonAncestor = 1 };
[[nodiscard]] const char* mode_label(BaselineMode mode);

struct Baseline {
  std::string repository_root;
  std::string revision;  // exactly as given
  CommitId selected;
  CommitId base;                         // what the scan diffs against
  std::optional<std::string> reference;  // the full name the revision matched
  std::optional<CommitId> head;          // SinceCommonAncestor only
  BaselineMode mode = BaselineMode::Direct;
  friend bool operator==(const Baseline&, const Baseline&) = default;
};

}  // namespace comparison

namespace baseline {

using comparison::Baseline;
using comparison::BaselineMode;
using comparison::CommitId;
using comparison::Outcome;

[[nodiscard]] Outcome<Baseline> resolve(const std::string& folder, const std::string& revision,
                                        BaselineMode mode);

// The reason the text cannot be a revision (ReferenceRejected), or nothing.
[[nodiscard]] std::optional<comparison::ComparisonError> check_revision_text(
    std::string_view revision);
// Whether the text is looked up as a reference name rather than peeled as an expression.
[[nodiscard]] bool is_plain_name(std::string_view text);
// The full names a plain name may stand for, in order of preference.
[[nodiscard]] std::vector<std::string> reference_candidates(std::string_view name);
// The names for-each-ref listed that equal a candidate, each once, in candidate order.
[[nodiscard]] Outcome<std::vector<std::string>> match_reference(
    std::string_view listing, const std::vector<std::string>& candidates);

[[nodiscard]] Outcome<CommitId> resolve_revision(const std::string& root, const std::string& target,
                                                 const std::string& given);
[[nodiscard]] Outcome<CommitId> merge_base(const std::string& root, const CommitId& selected,
                                           const CommitId& head);
[[nodiscard]] Outcome<void> verify_commit(const std::string& root, const CommitId& commit);

}  // namespace baseline
