// The editor's side of an open comparison: the changed files with their selection, the
// reference picker's model, the label of a baseline, object-id checks and the text a failed
// comparison shows. Pure functions over the window's records; no git runs here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/comparison/error.hpp"

namespace comparison {

// Applies a scan result when it answers the awaited generation and the same baseline commit;
// false (and nothing changed) for a stale one.
bool apply_scan(editor_app::Comparison& state, const fs_agent::ScanResult& result,
                std::uint64_t generation);
// Selects the changed file with this path (compared by components); false when none has it.
bool select_path(editor_app::Comparison& state, std::string_view path);
// Moves the selection by `step`, clamped; true when the selected index changed.
bool step_selection(editor_app::Comparison& state, std::int64_t step);

// The path of a changed file as the editor names it (native bytes).
std::string change_path(const fs_agent::ChangedFile& change);

// Trimmed, exactly 40 or 64 hexadecimal digits.
std::optional<CommitId> parse_object_id(std::string_view text);
ComparisonError merge_base_unreadable(std::string_view printed);

// The debug form of a failure, as the status line shows it:
// `GitFailed { operation: "diff", status: Some(128), message: "bad" }`.
std::string debug_text(const fs_agent::ComparisonError& error);

}  // namespace comparison

namespace baseline {

// "main (c0ffee012) ↔ now", or "... ↔ now, since <ancestor>" for a common-ancestor baseline.
std::string reference_label(const fs_agent::Baseline& baseline);
std::string short_commit(std::string_view id);

}  // namespace baseline

namespace reference_picker {

using editor_app::ReferencePicker;

// Local branches, then remote branches, whose short name holds the trimmed query (letter
// case ignored); nothing before the references are read.
std::vector<const fs_agent::GitReference*> matches(const ReferencePicker& picker);
void push_char(ReferencePicker& picker, char32_t character);
void pop_char(ReferencePicker& picker);
void move_selection(ReferencePicker& picker, std::int64_t step);
// Selects the match whose full reference name is `full_name`; nothing when none is.
void select_name(ReferencePicker& picker, std::string_view full_name);
void load(ReferencePicker& picker, fs_agent::CompareAnswer::References references);
// The full name of the selected match, else the trimmed query, else nothing.
std::optional<std::string> choice(const ReferencePicker& picker);

}  // namespace reference_picker
