// Comparisons started from the editor: the one-file git diffs beside a buffer or in a tab of
// their own and the cycle between them, and the workspace comparison's flow through the
// filesystem helper (finding the repository, the two pickers, resolving the revision, the
// scans) up to opening one changed file as a baseline/current pair.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/compare/compare_git.hpp"

namespace editor_app {

// Diff-pane modes.
inline constexpr std::uint8_t kDiffHeadWorking = 0;
inline constexpr std::uint8_t kDiffHeadIndex = 1;
inline constexpr std::uint8_t kDiffIndexWorking = 2;
inline constexpr std::uint8_t kDiffRevisionNow = 3;
const char* diff_sides_label(std::uint8_t mode);

inline constexpr const char* kNothingToCompare =
    "Nothing to compare — open a file in a repository, or attach its folder";
inline constexpr const char* kNoRepositoryHere =
    "No git repository here — open a file in one, or attach its folder";
inline constexpr const char* kTypeARevision = "Type a branch, tag or revision to compare";

// A read-only snapshot document of the file at HEAD (side 0) or in the index (side 1).
std::expected<DocumentId, std::string> snapshot_document(EditorApp& app, const Path& path,
                                                         std::uint8_t side,
                                                         const vessmer_text::Language* language,
                                                         SnapshotDeadline deadline);

Task open_git_diff(EditorApp& app, std::uint8_t mode);
// The pane command that walks HEAD ↔ working, index ↔ working, HEAD ↔ index.
Task cycle_git_diff(EditorApp& app);

Task compare_workspace(EditorApp& app);
// What a comparison scan compares for an open document: its second path when it has one, else
// its path, with its revision and whole text. Nothing for bytes or a document without a path.
std::optional<fs_agent::BufferText> buffer_text_for_scan(DocumentId id,
                                                         const EditorDocument& document);
// Scans again with the text of every open document, saved or not.
Task rescan_comparison(EditorApp& app);
// A comparison answer for a read filed with the Comparison purpose.
Task apply_comparison_answer(EditorApp& app, const read_purpose::Comparison& purpose,
                             fs_agent::CompareAnswer answer);
// The status text of a failed comparison step.
std::string comparison_failure_text(const fs_agent::HelperFailure& failure);

Task compare_in_repository(EditorApp& app, CompareRepository repository);
Task compare_in_selected_repository(EditorApp& app);
Task submit_compare_prompt(EditorApp& app);

// The repository picker's keys, and a press on a row: highlights the candidate whose
// working-tree root is `text` (compared by components), nothing when none is.
void picker_move(EditorApp& app, std::int64_t step);
void picker_query(EditorApp& app, std::string_view text);

// The reference picker's messages; each does nothing while the picker is closed.
void compare_input_char(EditorApp& app, char32_t character);
void compare_input_backspace(EditorApp& app);
void compare_input_move(EditorApp& app, std::int64_t step);
void compare_input_set(EditorApp& app, std::string_view full_name);
void compare_input_toggle(EditorApp& app);

// The changes list.
void changes_move(EditorApp& app, std::int64_t step);
void changes_select(EditorApp& app, std::string_view path);
void close_comparison(EditorApp& app);

// "{} [{}]" tab of the selected changed file: current side left, baseline right.
Task open_changed_file(EditorApp& app);

}  // namespace editor_app
