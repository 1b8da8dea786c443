// The editor window's operations: creating its state, the update frame around every message,
// the dispatch, the focused-pane idiom, and the small document rules many callers share.
#pragma once

#include <optional>
#include <string>

#include "toolkit/src/keyboard.hpp"
#include "vessmer-editor/src/app/message.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/app/task.hpp"

namespace editor_app {

inline constexpr const char* kUntitled = "[Untitled]";
inline constexpr const char* kStartPage = "Start Page";
inline constexpr const char* kByteViewReadOnly = "Byte view is read-only";
inline constexpr const char* kTextOnlyForBytes = "text-only path reached for a byte document";

// A new window showing `text` (and `path`) in one tab; without a port given it starts its
// own syntax service.
EditorApp new_app(vessmer_text::TextDocument text, std::optional<Path> path,
                  std::unique_ptr<SyntaxPort> syntax = nullptr);

// The frame around one message; the host's only way in.
Task update(EditorApp& app, EditorMessage message);
// Applies one message; called by `update` and by itself.
Task dispatch(EditorApp& app, EditorMessage message);

// The focused pane and its document; a missing piece is a broken invariant. Callers that can
// run while a host tab is active ask `active_host_tab` first.
const EditorPane& focused_leaf(const EditorApp& app);
EditorPane& focused_leaf_mut(EditorApp& app);
const EditorDocument& focused_document(const EditorApp& app);
EditorDocument& focused_document_mut(EditorApp& app);
std::optional<Path> focused_document_path(const EditorApp& app);
bool focused_document_leased(const EditorApp& app);

std::string document_title(const EditorDocument& document);
std::optional<std::string> text_input_allowed(std::optional<std::string> text,
                                              const EditorApp& app);
const EditorPane* text_leaf(const EditorPane* leaf,
                            const std::unordered_map<DocumentId, EditorDocument>& documents);
std::optional<std::string> key_text(const std::optional<std::string>& text,
                                    const toolkit::Key& key);
void byte_view_refusal(std::optional<StatusLine>& status);

// A document leaf for a text document of the map, with the window's next pane id.
EditorPane new_pane_leaf(EditorApp& app, DocumentId document, std::size_t top_line,
                         std::size_t hscroll, std::size_t visible_rows,
                         std::optional<DiffLink> diff);
// Inserts a Loaded text document and returns its id.
DocumentId add_text_document(EditorApp& app, vessmer_text::TextDocument text,
                             std::optional<Path> path);

// The effective syntax of a document: its choice unless Auto (or a language no longer in the
// registry), else the detected language.
const vessmer_text::Language* effective_language(const EditorDocument& document);
// Language detection from the file name, the first lines, the preference and the assembly
// extensions.
const vessmer_text::Language* detect_language(const std::optional<Path>& path,
                                              const EditorDocument& document, const EditorApp& app);

// Host tabs.
std::optional<std::string> active_host_tab(const EditorApp& app);
std::optional<std::size_t> host_tab_index(const EditorApp& app, std::string_view key);
Task open_host_tab(EditorApp& app, std::string key, std::string title);
Task close_host_tab(EditorApp& app, std::string_view key);

// Settings persistence by `persist_mode`: 0 nothing, 1 the settings file, else marks dirty.
void persist_config(EditorApp& app);

// The strip reveal: a task when the flag asks for one; consumes the flag.
Task reveal_active_tab(EditorApp& app);

}  // namespace editor_app
