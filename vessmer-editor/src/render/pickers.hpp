// The two pickers that lead into a comparison: the repository to compare in, and the branch or
// typed revision to compare against with its mode. Both draw the picker state of the editor
// core; every press is an editor message, every key is the core's key handling.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "vessmer-editor/src/render/cells.hpp"

namespace editor_app {
struct EditorApp;
struct RepositoryCandidate;
}  // namespace editor_app

namespace baseline {

// Rows of the reference picker shown at once; the window follows the highlight.
inline constexpr std::size_t kShownReferences = 12;

// "/src/app  —  on main  worktree".
std::string candidate_text(const editor_app::RepositoryCandidate& candidate);
// The first visible row of the reference picker's window.
std::size_t first_shown_reference(std::size_t highlighted);

// Nothing while no repository picker is open.
std::optional<editor_render::Element> repository_picker(const editor_app::EditorApp& app);
// Nothing while no reference picker is open.
std::optional<editor_render::Element> reference_picker(const editor_app::EditorApp& app);

}  // namespace baseline
