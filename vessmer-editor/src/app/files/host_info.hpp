// What the workbench shows of the editor's work in its own chrome: the outline of the focused
// document, the unsaved documents behind its quit guard, and the theme it hands over.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-text/src/outline/outline.hpp"

namespace editor_app {

using vessmer_text::outline::DocumentOutline;

// The last outline computed, the text snapshot it came from and the language it was made for
// (none for Markdown). One per window; it starts empty and each miss overwrites it.
struct OutlineCache {
  std::optional<DocumentOutline> result;
  std::optional<vessmer_text::Rope> text;
  const vessmer_text::Language* language = nullptr;
  bool borrowed = false;  // catches re-entrant use on the GUI thread
};

// The outline of the focused document, or the reason there is none ("this tab", "binary
// files", "plain text", or a language's display name). An unchanged document costs one text
// comparison and one copy.
DocumentOutline focused_document_info(const EditorApp& app);

// (document id, current revision) of every dirty document a tab shows or a save holds,
// ascending by id.
std::vector<std::pair<std::uint64_t, std::uint64_t>> unsaved_changes(const EditorApp& app);

// Replaces the window's theme; nothing is persisted.
void set_theme(EditorApp& app, theme::ResolvedTheme theme);

}  // namespace editor_app
