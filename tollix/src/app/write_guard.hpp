// The guard that keeps the three writers of files (the editor's saves, the source-control
// panel's Discard and Pull, the File Manager's operations) from working on the same files at
// once. The File Manager asks before each operation; an approved one leases its paths until it
// reports what it changed, the editor refuses edits and saves under a lease, git refuses to
// change the worktree while any lease is held, and the files an operation wrote are announced to
// the editor once no lease covers them any more.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/app/file_changes.hpp"
#include "tollix/src/app/message.hpp"
#include "vessmer-file-manager/src/approval/records.hpp"

namespace tollix_app {
struct Workbench;
}

namespace write_guard {

inline constexpr const char* kEditorSaving =
    "An Editor save is still running; retry the file operation after it finishes.";
inline constexpr const char* kWorktreeChanging =
    "A Git worktree change is still running; retry the file operation after it finishes.";
inline constexpr const char* kFileManagerWriting =
    "A File Manager write is in progress; retry this filesystem change when it finishes.";

// Decides the approval request: refused while an editor save or a git worktree change runs, or
// when it would move onto an open document or replace one with unsaved changes; otherwise its
// paths are leased under the id and the editor told. The verdict goes to the pane, when one is
// open.
void check_file_operation(tollix_app::Workbench& wb, std::uint64_t request,
                          const approval::ApprovalRequest& asked);

// True, with the refusal on the status line, while any File Manager lease is held: the caller
// then changes nothing.
[[nodiscard]] bool file_manager_busy_message(tollix_app::Workbench& wb);

// The change report of an operation that was never approved: the editor, the Explorer and git
// follow it, and every written path is announced at once.
[[nodiscard]] tollix_app::Task finish_file_change(tollix_app::Workbench& wb,
                                                  const fm_bridge::FileChangeSet& report);

// The change report of the approved operation `request`: its lease ends, the rest of the
// report is followed as above, and its written paths are announced once no remaining lease
// covers them; those that stay covered wait for the lease that does.
[[nodiscard]] tollix_app::Task apply_file_operation(tollix_app::Workbench& wb,
                                                    std::uint64_t request,
                                                    fm_bridge::FileChangeSet report);

// The absolute path with its longest existing front replaced by the real path the file system
// reports (links followed), then the components that do not exist yet as they were written.
[[nodiscard]] std::expected<std::filesystem::path, std::string> resolve_path(std::string_view text);
// Whether `path` is `other` or lies below it, compared whole component by whole component.
[[nodiscard]] bool lies_within(const std::filesystem::path& path,
                               const std::filesystem::path& other);
// The resolved source, then the resolved target, of those present; the first failure's text.
[[nodiscard]] std::expected<std::vector<std::filesystem::path>, std::string>
collect_operation_paths(const std::optional<std::string>& source,
                        const std::optional<std::string>& target);
// Every leased path of every operation, as one list.
[[nodiscard]] std::vector<std::filesystem::path> map_operation_entries(
    const std::map<std::uint64_t, std::vector<std::filesystem::path>>& leases);
// One task for each removed path, in order: the editor closes the panes of the unedited
// documents at or under it (an edited one stays open, missing on disk, as unsaved work).
[[nodiscard]] std::vector<tollix_app::Task> rebase_open_paths(
    tollix_app::Workbench& wb, const std::vector<std::filesystem::path>& removed);
// One batch: `first`, then the editor's reload for each written path.
[[nodiscard]] tollix_app::Task notify_written_task(
    tollix_app::Workbench& wb, tollix_app::Task first,
    const std::vector<fm_bridge::WrittenPath>& written);

}  // namespace write_guard
