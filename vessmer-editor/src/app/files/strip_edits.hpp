// Committing the tab strip's rename field (a group's name, or the file a tab shows) and
// setting or clearing the colour of a tab or a group. Both end by persisting the settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/io/refusals.hpp"

namespace editor_app {

inline constexpr std::uint8_t kRenameGroup = 0;
inline constexpr std::uint64_t kColourTab = 0;
inline constexpr std::uint64_t kColourGroup = 1;

// Closes the rename field whatever happens, then applies the trimmed draft: a group takes
// it as its name; a tab's file is renamed on disk, with the outcome in the status line. A
// target that is gone, or an empty draft, changes nothing.
void commit_rename(EditorApp& app);
inline void commit_strip_rename(EditorApp& app) {
  commit_rename(app);
}

// Sets (or, without a slot, clears) the colour of a tab or a group and closes the colour
// picker. A group always keeps a colour: clearing gives it the lowest slot no group uses.
// True when the target exists; only then are the settings persisted.
bool set_colour(EditorApp& app, std::uint64_t kind, std::uint64_t id, std::optional<unsigned> slot);

}  // namespace editor_app

namespace editor_io {

// The status line for a refused or failed rename: the refusal, as a failure for RenameFailed
// and asking for attention otherwise.
inline editor_app::StatusLine rename_status(const RenameError& error) {
  return editor_app::StatusLine{rename_refusal(error), rename_tone(error)};
}

}  // namespace editor_io
