/*
 * Builds a window's starting state and answers the small questions other code asks about its
 * focused pane and documents. A tab holds a tree of panes, each pane holds a document id, and the
 * document itself lives in the app's map, so the focused document is found by going tab, pane, id,
 * map. A broken step in that chain stops at an invariant instead of returning null. Document and
 * pane ids come from two separate counters that only go up here.
 */
#include "vessmer-editor/src/app/app.hpp"

#include <algorithm>

#include "platform/src/invariant.hpp"
#include "vessmer-editor/src/app/detect.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/session/live_settings.hpp"
#include "zqm-core/src/theme/font.hpp"
#include "zqm-core/src/theme/loading.hpp"

namespace editor_app {

using vessmer_text::CharOffset;

// A byte document has no text and is never dirty. A text is dirty when its revision has left the
// saved one.
bool EditorDocument::is_dirty() const {
  const auto* doc = text();
  if (doc == nullptr) return false;
  if (doc->revision() != saved_revision) return true;
  // An unedited text whose file is gone also counts as dirty, since the buffer may be the last
  // copy; one not fully loaded or read-only does not.
  return missing_on_disk && std::holds_alternative<load_state::Loaded>(load_state) && !read_only;
}

// Ignores the file on disk, so a document missing there can be dirty and unedited at once.
bool EditorDocument::is_unedited() const {
  const auto* doc = text();
  return doc == nullptr || doc->revision() == saved_revision;
}

DocumentId add_text_document(EditorApp& app, vessmer_text::TextDocument text,
                             std::optional<Path> path) {
  const DocumentId id = app.next_document_id++;
  EditorDocument document(std::move(text));
  document.saved_revision = document.text()->revision();
  // Detection reads both the path and the document's text, so it runs after the text has moved in
  // and before the path moves out.
  document.language = detect_language(path, document, app);
  document.path = std::move(path);
  app.documents.emplace(id, std::move(document));
  return id;
}

EditorApp new_app(vessmer_text::TextDocument text, std::optional<Path> path,
                  std::unique_ptr<SyntaxPort> syntax) {
  EditorApp app;
  // Set before the language is detected below, which reads these extensions from the app.
  app.asm_extensions = initial_detection_settings().first;
  // Taken while `text` still holds its content; the move into the document comes next.
  const auto first = text.check_range(CharOffset{0}, CharOffset{0});
  ZQM_INVARIANT(first.has_value(), "the empty range at the start of a text is valid");

  EditorDocument document(std::move(text));
  document.saved_revision = document.text()->revision();
  document.language = detect_language(path, document, app);
  document.path = std::move(path);
  app.documents.emplace(1, std::move(document));
  // Ids 1 are used by hand for the first document and pane, so both counters start at 2.
  app.next_document_id = 2;

  EditorPane pane;
  pane.id = 1;
  pane.document = 1;
  pane.selection = *first;
  app.tabs.push(EditorTab{PaneTree::leaf(std::move(pane)), "", 1, true});
  app.next_pane_id = 2;

  app.theme = theme::neon_retro();
  const auto cell = theme::cell_metrics(theme::hack_regular(), app.font_size);
  app.cell_width = cell.width;
  app.line_height = cell.line_height;
  app.theme_names = theme::available_names("vessmer-editor");
  app.syntax = syntax ? std::move(syntax) : start_syntax_service();
  return app;
}

const EditorPane& focused_leaf(const EditorApp& app) {
  const auto& tab = app.tabs.active_tab();
  const PaneTree* tree = tab.content.tree();
  // A tab without a pane tree gives null here and fails the invariant.
  const EditorPane* leaf = tree ? panel::find_leaf(*tree, tab.content.focused) : nullptr;
  ZQM_INVARIANT(leaf != nullptr, "focused pane");
  return *leaf;
}

EditorPane& focused_leaf_mut(EditorApp& app) {
  // The cast is sound because the app came in as non-const; the lookup stays in one place.
  return const_cast<EditorPane&>(focused_leaf(std::as_const(app)));
}

const EditorDocument& focused_document(const EditorApp& app) {
  const auto found = app.documents.find(focused_leaf(app).document);
  ZQM_INVARIANT(found != app.documents.end(), "document");
  return found->second;
}

EditorDocument& focused_document_mut(EditorApp& app) {
  return const_cast<EditorDocument&>(focused_document(std::as_const(app)));
}

std::optional<Path> focused_document_path(const EditorApp& app) {
  if (active_host_tab(app)) return std::nullopt;
  return focused_document(app).path;
}

std::string document_title(const EditorDocument& document) {
  // A snapshot is named by its side even if the document also has a path: side 0 of `main.asm`
  // gives `main.asm (HEAD)`, any other side `main.asm (index)`.
  if (document.snapshot) {
    const auto name = document.snapshot->path.filename();
    return (name.empty() ? std::string("?") : name.string()) + " (" +
           (document.snapshot->side == 0 ? "HEAD" : "index") + ")";
  }
  if (document.path && !document.path->filename().empty()) return document.path->filename();
  return kUntitled;
}

// Passes the text through unchanged, or drops it when the focused document cannot be typed into.
std::optional<std::string> text_input_allowed(std::optional<std::string> text,
                                              const EditorApp& app) {
  const auto& document = focused_document(app);
  if (document.is_bytes() || document.read_only) return std::nullopt;
  return text;
}

const EditorPane* text_leaf(const EditorPane* leaf,
                            const std::unordered_map<DocumentId, EditorDocument>& documents) {
  if (leaf == nullptr) return nullptr;
  const auto found = documents.find(leaf->document);
  if (found == documents.end() || found->second.is_bytes()) return nullptr;
  return leaf;
}

std::optional<std::string> key_text(const std::optional<std::string>& text,
                                    const toolkit::Key& key) {
  // Text that is present but empty still wins over the key's character.
  if (text) return text;
  if (const std::string* c = key.as_character()) return *c;
  return std::nullopt;
}

void byte_view_refusal(std::optional<StatusLine>& status) {
  status = StatusLine{kByteViewReadOnly, kToneAttention};
}

// The caret starts at offset 0 whatever the scroll passed in, and the caller must place the pane
// in a tree.
EditorPane new_pane_leaf(EditorApp& app, DocumentId document, std::size_t top_line,
                         std::size_t hscroll, std::size_t visible_rows,
                         std::optional<DiffLink> diff) {
  const auto found = app.documents.find(document);
  ZQM_INVARIANT(found != app.documents.end(), "document");
  const auto* text = found->second.text();
  ZQM_INVARIANT(text != nullptr, kTextOnlyForBytes);
  EditorPane pane;
  pane.id = app.next_pane_id++;
  pane.document = document;
  pane.selection = *text->check_range(CharOffset{0}, CharOffset{0});
  pane.top_line = top_line;
  pane.hscroll = hscroll;
  pane.visible_rows = visible_rows;
  pane.diff = diff;
  return pane;
}

const vessmer_text::Language* effective_language(const EditorDocument& document) {
  if (const auto* chosen = std::get_if<syntax_choice::Language>(&document.syntax_choice)) {
    // An id the registry does not know falls through to the detected language, while Plain gives
    // null.
    if (const auto* language = vessmer_text::lang::by_id(chosen->id)) return language;
  }
  if (std::holds_alternative<syntax_choice::Plain>(document.syntax_choice)) return nullptr;
  return document.language;
}

// The path is a separate argument because callers detect for a new path before storing it in the
// document.
const vessmer_text::Language* detect_language(const std::optional<Path>& path,
                                              const EditorDocument& document,
                                              const EditorApp& app) {
  return detect_language(path, document.text(), app.asm_extensions, app.preferred_language);
}

void persist_config(EditorApp& app) {
  // By the window's mode: nothing, write the settings file through, or mark it for its owner.
  session::persist_config(app);
}

}  // namespace editor_app
