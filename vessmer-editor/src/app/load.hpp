// Putting text into documents: the one conversion of outside text into a TextDocument, page
// documents, the record a loaded file becomes, refilling a document in place, re-checking
// open files against the disk, and the recent-files list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// CR LF and lone CR become LF; the result keeps the default line-ending record.
vessmer_text::TextDocument document_from_text(std::string_view text);

// A read-only Markdown page under the next id; its id and initial caret state.
std::pair<DocumentId, vessmer_text::CheckedRange> make_page_document(EditorApp& app,
                                                                     std::string name,
                                                                     std::string_view markdown);

// What a document is made from: its content with its paths, load state and disk stamp.
struct DocumentRecord {
  std::variant<vessmer_text::TextDocument, ByteContent> content;
  std::optional<Path> path;
  std::optional<Path> second_path;
  LoadState load_state = load_state::Loaded{};
  std::optional<fs_agent::Timestamp> disk_stamp;
};
// An empty writable text with the given path.
DocumentRecord empty_record(std::optional<Path> path);
// The stored document: clean at its text's revision, read-only for bytes or a load that did
// not end Loaded, its language detected from the name and the first 200 lines.
EditorDocument make_document_record(const EditorApp& app, DocumentRecord record);

// Replaces the document under `id` and resets every pane that shows it to the start.
void fill_loaded_document(EditorApp& app, DocumentId id, DocumentRecord record);

// Queues a background metadata check of every shown, loaded, unleased file document.
void reload_documents(EditorApp& app);
void recheck_documents(EditorApp& app, const std::vector<DocumentId>& ids);

// Focuses the first pane that shows another document of `path`; whether there was one.
bool focus_path_elsewhere(EditorApp& app, const Path& path, std::optional<DocumentId> skip);
// The document (other than `skip`, lowest id first) whose file is `path`.
std::optional<DocumentId> document_holding(const EditorApp& app, const Path& path,
                                           std::optional<DocumentId> skip);

// Front of the list, no repeats (compared as paths), at most 10.
void remember_recent_file(EditorApp& app, Path path);
void dedupe_recent_files(EditorApp& app);

}  // namespace editor_app
