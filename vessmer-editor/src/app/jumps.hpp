// Moving the focused pane's caret to a line chosen by something other than a motion: going to
// a line, the fold commands and the steps between the changes of a comparison. They land the
// caret the same way, which keeps the selection's anchor in the Vim profile and in Visual
// modes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "vessmer-diff/src/lib.hpp"
#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// Fold commands, by their number.
inline constexpr std::uint8_t kFoldToggle = 0;
inline constexpr std::uint8_t kFoldClose = 1;
inline constexpr std::uint8_t kFoldOpen = 2;
inline constexpr std::uint8_t kFoldAll = 3;
inline constexpr std::uint8_t kUnfoldAll = 4;
inline constexpr std::uint8_t kFoldNext = 5;
inline constexpr std::uint8_t kFoldPrevious = 6;

// Puts the focused pane's caret at the start of the 0-based line; the anchor stays in the Vim
// profile and in Visual modes. False when the line has no offset. `scroll` keeps the caret on
// screen afterwards.
bool land_caret_on_line(EditorApp& app, std::uint64_t line, bool scroll = true);

// Line 0 and 1 both mean the first line; a line past the end means the last. On a rendered
// page the task scrolls the page to the line's anchor instead.
Task goto_line(EditorApp& app, std::uint64_t line);

void fold_command(EditorApp& app, std::uint8_t command);

// The line diff of a comparison pane's two sides, baseline first, and whether the pane is the
// current side; nothing when the pane is not one side of a comparison whose partner is open.
// The diff is kept for the two texts' identities and revisions, so painting every frame,
// jumping and reverting share one computation per edit.
// A text as the diff saw it: its identity, revision and length (a copy of a document keeps its
// identity, so the length guards against two copies edited apart).
struct DiffKey {
  std::uint64_t old_text = 0;
  vessmer_text::Revision old_revision;
  std::size_t old_chars = 0;
  std::uint64_t new_text = 0;
  vessmer_text::Revision new_revision;
  std::size_t new_chars = 0;
  friend bool operator==(const DiffKey&, const DiffKey&) = default;
};
// The diffs of the comparisons painted lately, most recent first.
struct DiffCache {
  static constexpr std::size_t kKept = 8;
  std::vector<std::pair<DiffKey, std::shared_ptr<const std::vector<diff::DiffOp>>>> entries;
};
struct PaneChanges {
  std::shared_ptr<const std::vector<diff::DiffOp>> ops;  // never null
  bool current = false;
};
std::optional<PaneChanges> diff_pane_changes(const EditorApp& app, const EditorPane& pane);

// To the next (or previous) change's first line on the focused pane's side; leaves scrolling
// to the caller.
void jump_to_change(EditorApp& app, bool forward);

}  // namespace editor_app
