// Opening documents: the host's open intents for a file (preview, nailed, positioned), opening
// at a line and column, and reference pages in place or in their own tab. Each open first
// focuses a tab already showing the file, then may reuse the focused pane, and otherwise
// creates a loading document in a new tab and asks the helper for the file's bytes.
#pragma once

#include <cstdint>
#include <string>

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// Single click: replaces a clean preview tab (or a blank pane) in place, else a new preview.
void open_file_preview(EditorApp& app, Path path);
// Double click: as a preview open, but the tab ends nailed.
void open_file(EditorApp& app, Path path);
// Positioned navigation: a found tab, or always a new nailed tab.
void open_file_at(EditorApp& app, Path path);
// Both 1-based; 0 counts as 1.
void open_file_at_line(EditorApp& app, Path path, std::uint64_t line, std::uint64_t column);
void open_in_new_tab_at(EditorApp& app, Path path, std::uint64_t line, std::uint64_t column);
// Places the focused pane's caret at a 1-based line and column and scrolls it into view.
void place_caret(EditorApp& app, std::uint64_t line, std::uint64_t column);

// A reference page in place (a preview of the page) or in its own nailed tab; the reveal task.
Task open_doc_view(EditorApp& app, std::string name, std::string_view markdown);
Task open_doc_view_in_new_tab(EditorApp& app, std::string name, std::string_view markdown);

// Keeps a document that a pane shows or a save holds (true); removes any other (false).
bool release_document(EditorApp& app, DocumentId document);

// The shared steps.
// Focuses the first pane of a tab that shows a document of `path`; whether one was found.
bool focus_open_copy(EditorApp& app, const Path& path);
// Focuses the pane: its tab becomes active (recorded with its group) and the pane its focus.
bool focus_pane(EditorApp& app, PaneId pane);
// A stored document around a body, clean, with nothing else set.
EditorDocument document_with(std::variant<vessmer_text::TextDocument, ByteContent> body);
// A loading, read-only document for the file.
EditorDocument file_document(Path path);
// Inserts a document under the next id, its language detected.
DocumentId insert_document(EditorApp& app, EditorDocument document);
// Inserts the document and pushes a tab showing it in one pane; the new pane's id.
PaneId create_tab(EditorApp& app, EditorDocument document, std::string title, bool nailed);
// An interactive Read of `path` for the purpose.
std::uint64_t queue_interactive_read(EditorApp& app, const Path& path, ReadPurpose purpose);
// Not a host tab, not nailed, and no pane of it shows a dirty document.
bool active_tab_replaceable(const EditorApp& app);
// The empty range at the start of a document (of an empty text for bytes).
vessmer_text::CheckedRange start_selection(const EditorDocument& document);

}  // namespace editor_app
