// Small operations on documents and panes that the dispatcher, the answer handling and the
// save and prompt flows share: telling whether a document has a path, the text a comparison
// scan is given, finishing a close, settling a failed save, holding answers back under a
// host's lease, the helper's timestamps, the status of a rename error and the arguments of the
// BASIC renumber command.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/fs_agent/records.hpp"
#include "vessmer-editor/src/io/refusals.hpp"

namespace editor_app {

// A fresh text pane for a document of the map: caret at 0, no folds, the next pane id. The
// pane leaf builder already does exactly this.
inline EditorPane new_document_pane(EditorApp& app, DocumentId document, std::size_t top_line,
                                    std::size_t hscroll, std::size_t visible_rows,
                                    std::optional<DiffLink> diff) {
  return new_pane_leaf(app, document, top_line, hscroll, visible_rows, diff);
}

// Its path, or else its second path, equals `path` component by component.
bool document_has_path(const EditorDocument& document, const Path& path);

// What a comparison scan compares for an open document: its second path when it has one, else
// its path, with its revision and whole text. Nothing for bytes or a document without a path.
std::optional<fs_agent::BufferText> buffer_text_for_scan(DocumentId id,
                                                         const EditorDocument& document);

// Nothing is left to save: a hosted window asks its host to close (or quit); a standalone one
// returns the task that ends the application.
Task finish_close(EditorApp& app, bool quit);

// A failed write of the document: idle again, or, when the outcome is unknown, remembering the
// message until a save succeeds; the message goes to the status line as a failure.
void settle_failed_save(EditorApp& app, DocumentId document, const std::string& message,
                        bool unknown);

// Whether a helper answer must wait because a host file operation holds a path it touches.
bool answer_waits_for_lease(const EditorApp& app, const PendingRead& read,
                            const fs_agent::HelperAnswer& answer);

}  // namespace editor_app

namespace panel {

inline bool shows_document(const editor_app::PaneTree& tree, editor_app::DocumentId document) {
  return editor_app::shows_document(tree, document);
}

}  // namespace panel

namespace wire_time {

// Seconds and nanoseconds since the epoch as the helper sends them; whole seconds carry out
// of the nanoseconds. Nothing when the system clock cannot hold the time.
std::optional<std::chrono::system_clock::time_point> to_system_time(std::int64_t seconds,
                                                                    std::uint32_t nanoseconds);

}  // namespace wire_time

namespace editor_io {

editor_app::StatusLine rename_status(const RenameError& error);
std::string no_file_to_rename();

}  // namespace editor_io

namespace renumber {

// Takes the next whitespace-separated word off `rest`: 10 when none is left, else an unsigned
// 32-bit decimal with an optional leading "+", or the refusal text naming the argument.
std::expected<std::uint32_t, std::string> parse_argument(std::string_view& rest,
                                                         std::string_view name);

}  // namespace renumber
