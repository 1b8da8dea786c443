// What the workbench shows of the editor's work in its own chrome: the outline of the focused
// document, the unsaved documents behind its quit guard, and the theme it hands over.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-text/src/outline/outline.hpp"

namespace editor_app {

using vessmer_text::outline::DocumentOutline;

// One outline being made on a worker thread, over a snapshot of the text.
struct OutlineJob;

// What an outline was made of: the text snapshot, the language (none for Markdown) and the
// document.
struct OutlineSource {
  vessmer_text::Rope text;
  const vessmer_text::Language* language = nullptr;
  std::uint64_t document = 0;
};

// The last outline made, the text snapshot it came from and the language it was made for
// (none for Markdown). One per window; it starts empty and each finished outline overwrites
// it. Outlines are made on a worker, one at a time, once the text has stayed as it is for
// `pause`: a burst of typing costs one outline after it, and none on the GUI thread.
struct OutlineCache {
  std::optional<DocumentOutline> result;
  std::optional<vessmer_text::Rope> text;
  const vessmer_text::Language* language = nullptr;
  std::uint64_t document = 0;
  bool borrowed = false;  // catches re-entrant use on the GUI thread

  std::chrono::steady_clock::duration pause = std::chrono::milliseconds(300);
  // The text the outline should be of, and since when it has been that.
  std::optional<OutlineSource> wanted;
  std::chrono::steady_clock::time_point wanted_since;
  std::shared_ptr<OutlineJob> running;
  std::uint64_t passes = 0;  // outlines started
};

// The outline of the focused document, or the reason there is none ("this tab", "binary
// files", "plain text", or a language's display name). An unchanged document costs one text
// comparison and one copy. A changed one answers the outline last made (an empty list for a
// document not outlined yet) and has the worker make the new one once the typing pauses; the
// host asks again while `outline_pending` holds.
DocumentOutline focused_document_info(const EditorApp& app);
// An outline is waited for or being made: the host keeps asking.
[[nodiscard]] bool outline_pending(const EditorApp& app);

// (document id, current revision) of every dirty document a tab shows or a save holds,
// ascending by id.
std::vector<std::pair<std::uint64_t, std::uint64_t>> unsaved_changes(const EditorApp& app);

// Replaces the window's theme; nothing is persisted.
void set_theme(EditorApp& app, theme::ResolvedTheme theme);

}  // namespace editor_app
