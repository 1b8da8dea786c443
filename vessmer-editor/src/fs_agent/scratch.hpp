// Each helper's private scratch folder, "vessmer-editor-fs-<pid>-<n>" in a per-user base
// folder, and the sweep of folders older processes left behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace fs_agent {

inline constexpr const char* kScratchPrefix = "vessmer-editor-fs-";
inline constexpr const char* kScratchVariable = "ZQM_FS_HELPER_SCRATCH";
inline constexpr std::chrono::seconds kSweepAge{604800};

// The folder that holds the scratch folders: XDG_RUNTIME_DIR when it is a private folder of
// ours, else "vessmer-editor-<uid>" (mode 0700, ours, not a link) in TMPDIR or /tmp. Nothing
// when neither can be had safely.
[[nodiscard]] std::optional<std::string> scratch_base();

// Empty when there is no safe base: the helper then has no scratch folder.
[[nodiscard]] std::string scratch_dir_path(std::uint64_t helper_number);
void remove_scratch_dir(const std::string& path);
void sweep_scratch_dirs();

// The same against a given base, process id and time.
void remove_scratch_dir_in(const std::string& path, const std::string& base);
void sweep_scratch_dirs_in(const std::string& base, pid_t current,
                           std::chrono::system_clock::time_point now);
// "+12" and "12" parse; "", "+", "-1", "abc" and values past 32 bits do not.
[[nodiscard]] std::optional<std::uint32_t> parse_u32(std::string_view text);

}  // namespace fs_agent

namespace fs_helper {
// The folder named by ZQM_FS_HELPER_SCRATCH, created with its missing parents; nothing when
// the variable is unset or the folder cannot be made.
[[nodiscard]] std::optional<std::string> scratch_dir_from_env();
}  // namespace fs_helper
