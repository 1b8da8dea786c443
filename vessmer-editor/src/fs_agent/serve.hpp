// What the helper does for each request kind.
#pragma once

#include "vessmer-editor/src/fs_agent/records.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace fs_helper {

inline constexpr std::uint64_t kReadLimit = 0x10000000;

[[nodiscard]] fs_agent::HelperOutcome serve_request(const fs_agent::HelperRequest& request);

// The steps on their own, on native paths.
[[nodiscard]] fs_agent::HelperOutcome serve_list(const std::string& path);
[[nodiscard]] fs_agent::HelperOutcome serve_read(const std::string& path,
                                                 std::uint64_t limit = kReadLimit);
[[nodiscard]] fs_agent::HelperOutcome serve_metadata(const std::string& path);
[[nodiscard]] fs_agent::HelperOutcome serve_canonicalize(const std::string& path);
[[nodiscard]] fs_agent::HelperOutcome serve_repo_root(const std::string& path);
[[nodiscard]] fs_agent::HelperOutcome serve_compare(const fs_agent::CompareRequest& request);

// The nearest folder at or above the path that holds an entry named ".git".
[[nodiscard]] std::optional<std::string> find_git_root(const std::string& path);

// The answer to a request whose kind and subject disagree (built in-process only: the
// decoder takes the subject from the kind).
inline constexpr const char* kMismatchedRequest =
    "the request's kind does not match what it asks for";

}  // namespace fs_helper
