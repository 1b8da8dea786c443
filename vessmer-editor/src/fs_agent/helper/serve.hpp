// What the helper does for each request kind.
#pragma once

#include "vessmer-editor/src/fs_agent/frame.hpp"
#include "vessmer-editor/src/fs_agent/records.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace fs_helper {

inline constexpr std::uint64_t kReadLimit = 0x10000000;
// Files from this size on are sent from the file itself when the caller takes them that way.
inline constexpr std::uint64_t kSendFromFileAt = std::uint64_t{1} << 20;

// With `from_file`, a Read of a file of kSendFromFileAt bytes or more that nobody has open for
// writing answers with an empty content and leaves the open file, under a read lease, in
// `*from_file`: its bytes are then sent straight from the file, and a writer's open waits until
// they are. Otherwise (and when the lease is refused) the file is read as usual.
[[nodiscard]] fs_agent::HelperOutcome serve_request(const fs_agent::HelperRequest& request,
                                                    frame::FileTail* from_file = nullptr);

// The steps on their own, on native paths.
[[nodiscard]] fs_agent::HelperOutcome serve_list(const std::string& path);
[[nodiscard]] fs_agent::HelperOutcome serve_read(const std::string& path,
                                                 std::uint64_t limit = kReadLimit,
                                                 frame::FileTail* from_file = nullptr);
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
