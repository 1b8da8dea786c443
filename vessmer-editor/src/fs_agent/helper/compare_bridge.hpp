// The helper's Compare records and the comparison code's own records, converted into each
// other: requests on their way in, answers and errors on their way out.
#pragma once

#include "vessmer-editor/src/comparison/request.hpp"
#include "vessmer-editor/src/fs_agent/records.hpp"

namespace compare_bridge {

[[nodiscard]] comparison::CompareRequest to_comparison(const fs_agent::CompareRequest& request);
[[nodiscard]] comparison::Baseline to_comparison(const fs_agent::Baseline& baseline);
[[nodiscard]] comparison::OpenDocument to_comparison(const fs_agent::BufferText& buffer);

[[nodiscard]] fs_agent::CompareAnswer to_wire(const comparison::CompareAnswer& answer);
[[nodiscard]] fs_agent::ComparisonError to_wire(const comparison::ComparisonError& error);
[[nodiscard]] fs_agent::Baseline to_wire(const comparison::Baseline& baseline);
[[nodiscard]] fs_agent::HeadState to_wire(const comparison::HeadState& head);
[[nodiscard]] fs_agent::RepositoryProblem to_wire(const comparison::RepoProbeError& error);
[[nodiscard]] fs_agent::GitReference to_wire(const comparison::Reference& reference);
[[nodiscard]] fs_agent::ChangeSide to_wire(const comparison::SideContent& side);
[[nodiscard]] fs_agent::ChangedFile to_wire(const comparison::ChangedFile& file);
[[nodiscard]] fs_agent::ScanNote to_wire(const comparison::ComparisonNote& note);

// Converts the request, runs it on the calling thread (git's long-lived children belong to
// it) and converts what came back.
[[nodiscard]] std::expected<fs_agent::CompareAnswer, fs_agent::ComparisonError> serve_compare(
    const fs_agent::CompareRequest& request);

}  // namespace compare_bridge
