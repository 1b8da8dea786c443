// Every document leaf of a tab's pane tree: the loading and failed notices, a reference page,
// the byte view or the text pane, inside a pointer area that reports movement over the pane.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "toolkit/src/task.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/render/cells.hpp"

namespace editor_render {

// Pixels between a document pane's edge and what it shows.
inline constexpr float kInset = 8;
// The opacity of the scrim over a pane that is not focused.
inline constexpr float kDimAlpha = 0.4f;

// The active tab's tree: leaves drawn by document_pane_view, splits with a 4-pixel bar.
Element pane_tree_view(const editor_app::EditorApp& app, const editor_app::PaneTree& node,
                       editor_app::PaneId focused);
Element document_pane_view(const editor_app::EditorApp& app, const editor_app::EditorPane& pane,
                           bool focused);

// Scrolls a reference page shown in `pane` so that its anchor is at the top of its viewport.
std::optional<toolkit::Task<editor_app::EditorMessage>> markdown_anchor_task(
    editor_app::PaneId pane, std::size_t anchor);

// The bracket matcher's test of a candidate: whether the syntax context at a byte of `text`,
// which begins at character `start` of the document, may pair with `reference`, the context
// of the bracket the search starts from. A place without highlight information pairs with
// anything, and so does a reference without it. Positions asked in order (forwards or
// backwards) cost only the characters between them.
std::function<bool(std::size_t byte)> syntax_region_probe(
    const vessmer_text::TextDocument& document, vessmer_text::CharOffset start,
    std::string_view text, const vessmer_text::SyntaxAt& reference);

}  // namespace editor_render
