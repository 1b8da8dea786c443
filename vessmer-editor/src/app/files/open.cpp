/*
 * Opens files and rendered pages in tabs and panes, choosing between a pane that already shows the
 * content, the active tab and a new tab. A file open stops at a refusal, then looks for an open
 * copy, and only then queues a Read whose purpose names the document or pane the answer is for.
 * Pages bring their text with them and need no read. A pane that receives something new first
 * loses its earlier unanswered opens, so the latest request wins.
 */
#include "vessmer-editor/src/app/open.hpp"

#include <algorithm>

#include "platform/src/invariant.hpp"
#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/app/load.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/src/io/load.hpp"

namespace editor_app {
namespace {

using vessmer_text::CharOffset;

// Keep leaves the active tab's flag alone; Set and Clear overwrite it.
enum class Nail : std::uint8_t { Keep, Set, Clear };

void apply_nail(EditorApp& app, Nail nail) {
  if (nail == Nail::Keep) return;
  app.tabs.active_tab_mut().content.nailed = nail == Nail::Set;
}

// The pane a read opens its file into, for the reads that name one.
std::optional<PaneId> opened_into(const ReadPurpose& purpose) {
  if (const auto* p = std::get_if<read_purpose::IntoPane>(&purpose)) return p->pane;
  if (const auto* p = std::get_if<read_purpose::IntoPaneAt>(&purpose)) return p->pane;
  return std::nullopt;
}

// The common body of the preview and nailed opens.
void open_intent(EditorApp& app, Path path, bool nailed) {
  if (external_write::refusal_for_path(app, path)) return;
  if (focus_open_copy(app, path)) {
    // A preview of a file that is already open changes nothing but the focus, so it cannot turn a
    // nailed tab back into a replaceable one.
    if (nailed) apply_nail(app, Nail::Set);
    return;
  }
  if (active_tab_replaceable(app) || is_blank(app)) {
    editor_io::open_in_focused_pane(app, std::move(path), false);
    // This has to follow the open, because it acts on whichever tab is active by then. A nailed
    // tab can still get here by being blank, and a preview then clears its nail, so the next
    // preview may reuse the tab.
    apply_nail(app, nailed ? Nail::Set : Nail::Clear);
    return;
  }
  const PaneId pane = create_tab(app, file_document(path), "", nailed);
  // create_tab leaves its new pane focused, so the focused leaf gives the id of the document just
  // inserted.
  const DocumentId document = focused_leaf(app).document;
  static_cast<void>(pane);
  queue_interactive_read(app, path, read_purpose::OpenDocument{path, document, false});
}

// A tab shows the page when its title is the name and every document pane of it is rendered.
std::optional<std::size_t> page_tab(const EditorApp& app, const std::string& name) {
  for (std::size_t i = 0; i < app.tabs.tabs.size(); ++i) {
    const EditorTab& tab = app.tabs.tabs[i].content;
    if (tab.title != name) continue;
    // A tab with no pane tree has nothing to speak against it, so there the title alone decides.
    bool all_rendered = true;
    if (const PaneTree* tree = tab.tree()) {
      for_each_leaf(*tree, [&](const EditorPane& pane) {
        all_rendered = all_rendered && app.rendered_panes.contains(pane.id);
      });
    }
    if (all_rendered) return i;
  }
  return std::nullopt;
}

// A page has a name but no path, so the searches by path, such as focus_open_copy, pass over it.
// Its saved revision equals its current one because there is nothing to write back.
EditorDocument page_document(const std::string& name, std::string_view markdown) {
  EditorDocument document = document_with(document_from_text(markdown));
  document.saved_revision = document.text()->revision();
  document.page_name = name;
  document.read_only = true;
  return document;
}

// Counts the leaves of the tab's tree, and gives 0 for a tab without one. open_doc_view takes a
// tab over only when this is exactly 1.
std::size_t document_pane_count(const EditorTab& tab) {
  std::size_t count = 0;
  if (const PaneTree* tree = tab.tree()) for_each_leaf(*tree, [&](const EditorPane&) { ++count; });
  return count;
}

}  // namespace

// For text this is an empty range at offset 0, checked against that very text. Byte content has no
// text to check against and gets a default range.
vessmer_text::CheckedRange start_selection(const EditorDocument& document) {
  if (const auto* text = document.text()) {
    const auto range = text->check_range(CharOffset{0}, CharOffset{0});
    ZQM_INVARIANT(range.has_value(), "the empty range at the start of a text is valid");
    return *range;
  }
  return vessmer_text::CheckedRange{};
}

// Activates the tab that holds the pane, asks for the tab to be revealed and makes the pane the
// tab's focused one. When no tab holds the pane, the result is false and nothing has changed.
bool focus_pane(EditorApp& app, PaneId pane) {
  for (std::size_t i = 0; i < app.tabs.tabs.size(); ++i) {
    auto& tab = app.tabs.tabs[i].content;
    const PaneTree* tree = tab.tree();
    if (tree == nullptr || panel::find_leaf(*tree, pane) == nullptr) continue;
    app.tabs.activate(i);
    app.tabs.reveal_pending = true;
    tab.focused = pane;
    return true;
  }
  return false;
}

// Several documents may hold the same path, and one of them may be in no tab, for example while a
// save still needs it. The ids are therefore tried in ascending order until one has a pane: if 4
// and 9 hold the path and only 9 is shown, the pane of 9 is focused.
bool focus_open_copy(EditorApp& app, const Path& path) {
  std::vector<DocumentId> holders;
  for (const auto& [id, document] : app.documents) {
    if (document.path && paths_equal(*document.path, path)) holders.push_back(id);
  }
  std::sort(holders.begin(), holders.end());
  for (DocumentId id : holders) {
    for (const auto& tab : app.tabs.tabs) {
      const PaneTree* tree = tab.content.tree();
      if (tree == nullptr) continue;
      std::optional<PaneId> found;
      for_each_leaf(*tree, [&](const EditorPane& pane) {
        if (!found && pane.document == id) found = pane.id;
      });
      if (found) return focus_pane(app, *found);
    }
  }
  return false;
}

// GCC 12 takes the moved-from alternative of the body for an uninitialized string here (a
// known false report); the one place that builds a document from a body says so once. (clang
// has no such warning.)
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
[[gnu::noinline]] EditorDocument document_with(
    std::variant<vessmer_text::TextDocument, ByteContent> body) {
  EditorDocument document(std::move(body));
  // Text counts as saved at the revision it starts with; byte content has no revision to record.
  if (const auto* text = document.text()) document.saved_revision = text->revision();
  return document;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Stands in for a file whose read is still under way: empty, read-only and marked as loading. The
// path is set at once, so a second open of the same file finds this document instead of making
// another.
EditorDocument file_document(Path path) {
  EditorDocument document = document_with(document_from_text(""));
  document.saved_revision = document.text()->revision();
  document.path = std::move(path);
  document.load_state = load_state::Loading{};
  document.read_only = true;
  return document;
}

DocumentId insert_document(EditorApp& app, EditorDocument document) {
  // Detection needs the path and the text, so it runs before the document is moved into the map.
  document.language = detect_language(document.path, document, app);
  const DocumentId id = app.next_document_id++;
  app.documents.emplace(id, std::move(document));
  return id;
}

PaneId create_tab(EditorApp& app, EditorDocument document, std::string title, bool nailed) {
  // Taken while the document is still here; the next line moves it away.
  const vessmer_text::CheckedRange selection = start_selection(document);
  const DocumentId id = insert_document(app, std::move(document));
  EditorPane pane;
  pane.id = app.next_pane_id++;
  pane.document = id;
  pane.selection = selection;
  const PaneId pane_id = pane.id;
  app.tabs.push(EditorTab{PaneTree::leaf(std::move(pane)), std::move(title), pane_id, nailed});
  ZQM_INVARIANT(focused_leaf(app).id == pane_id, "a new tab holds its new pane");
  // Rows can be worked out only once the window's height is known.
  if (app.window_height) recompute_rows(app);
  return pane_id;
}

// A pane shows what was asked for last. An earlier open into it whose file has not arrived is
// abandoned, so that its answer, which the helper may send later, is dropped instead of
// replacing what the pane shows by then.
void abandon_opens_into(EditorApp& app, PaneId pane) {
  std::erase_if(app.pending_reads,
                [&](const auto& entry) { return opened_into(entry.second.purpose) == pane; });
}

std::uint64_t queue_interactive_read(EditorApp& app, const Path& path, ReadPurpose purpose) {
  // Earlier opens are dropped before the new read is queued. The other way round, the new read
  // would match its own pane and be removed as well.
  if (const std::optional<PaneId> pane = opened_into(purpose)) abandon_opens_into(app, *pane);
  const auto [generation, root] = read_target(app, path);
  auto body = fs_agent::RequestBody::for_path(fs_agent::HelperRequestKind::Read,
                                              wire_path::from_path(path.native()));
  return request_read(app, generation, root, std::move(body), std::move(purpose), true);
}

// A host tab, a nailed tab and a tab with unsaved changes in any of its panes must not be
// replaced. A pane whose document is no longer in the map does not count as unsaved.
bool active_tab_replaceable(const EditorApp& app) {
  if (active_host_tab(app)) return false;
  const EditorTab& tab = app.tabs.active_tab().content;
  if (tab.nailed) return false;
  bool dirty = false;
  if (const PaneTree* tree = tab.tree()) {
    for_each_leaf(*tree, [&](const EditorPane& pane) {
      const auto found = app.documents.find(pane.document);
      dirty = dirty || (found != app.documents.end() && found->second.is_dirty());
    });
  }
  return !dirty;
}

void open_file_preview(EditorApp& app, Path path) {
  open_intent(app, std::move(path), false);
}

void open_file(EditorApp& app, Path path) {
  open_intent(app, std::move(path), true);
}

// Unlike open_file, this makes a new nailed tab even when the active one could be replaced; only
// an open copy prevents that.
void open_file_at(EditorApp& app, Path path) {
  if (external_write::refusal_for_path(app, path)) return;
  if (focus_open_copy(app, path)) return;
  create_tab(app, file_document(path), "", true);
  const DocumentId document = focused_leaf(app).document;
  queue_interactive_read(app, path, read_purpose::OpenDocument{path, document, false});
}

void open_file_at_line(EditorApp& app, Path path, std::uint64_t line, std::uint64_t column) {
  if (external_write::refusal_for_path(app, path)) return;
  if (focus_open_copy(app, path)) {
    place_caret(app, line, column);
    return;
  }
  if (!active_tab_replaceable(app) && !is_blank(app)) {
    open_in_new_tab_at(app, std::move(path), line, column);
    return;
  }
  // The pane keeps its present document for now. The line and column travel with the read, since
  // there is no text yet to place a caret in.
  const PaneId pane = focused_leaf(app).id;
  queue_interactive_read(app, path, read_purpose::IntoPaneAt{line, column, path, pane, false});
}

void open_in_new_tab_at(EditorApp& app, Path path, std::uint64_t line, std::uint64_t column) {
  if (external_write::refusal_for_path(app, path)) return;
  if (focus_open_copy(app, path)) {
    place_caret(app, line, column);
    return;
  }
  // The tab is made first because the read has to name its pane.
  const PaneId pane = create_tab(app, file_document(path), "", true);
  queue_interactive_read(app, path, read_purpose::IntoPaneAt{line, column, path, pane, false});
}

void place_caret(EditorApp& app, std::uint64_t line, std::uint64_t column) {
  EditorPane& pane = focused_leaf_mut(app);
  const auto* text = focused_document(app).text();
  ZQM_INVARIANT(text != nullptr, kTextOnlyForBytes);
  const std::size_t last_line = text->len_lines() == 0 ? 0 : text->len_lines() - 1;
  const std::size_t line_index = std::min<std::size_t>(line == 0 ? 0 : line - 1, last_line);
  const std::size_t column_index = column == 0 ? 0 : column - 1;
  auto offset = text->position_to_offset({line_index, column_index});
  // When the line has no such column, the caret goes to the start of the line.
  if (!offset) offset = text->position_to_offset({line_index, 0});
  if (offset) {
    const std::size_t length = text->len_chars();
    const CharOffset caret{std::min(offset->value, length)};
    // In the modes ordered after kModeSearch, and during a drag, the anchor stays and the
    // selection stretches to the new caret. Otherwise both ends meet at the caret and any old
    // selection is gone.
    const bool extending = pane.mode > kModeSearch || app.drag_selecting;
    const CharOffset anchor = extending ? CharOffset{std::min(pane.anchor().value, length)} : caret;
    pane.selection = *text->check_range(anchor, caret);
  }
  scroll_caret_into_view(app);
}

// True means the document was kept, because a tab shows it or a pending save still refers to it.
// False means it is no longer in the map, so references to it must not be used afterwards.
bool release_document(EditorApp& app, DocumentId document) {
  if (any_tab_shows(app, document)) return true;
  const bool saving = std::any_of(app.pending_saves.begin(), app.pending_saves.end(),
                                  [&](const auto& s) { return s.second.document == document; });
  if (saving) return true;
  app.documents.erase(document);
  return false;
}

// The tab that shows the page comes to the front. A file that its pane was asked to open and
// that has not arrived is abandoned: the page was asked for after it.
void focus_page_tab(EditorApp& app, std::size_t tab) {
  if (const PaneTree* tree = app.tabs.tabs[tab].content.tree())
    for_each_leaf(*tree, [&](const EditorPane& pane) { abandon_opens_into(app, pane.id); });
  app.tabs.activate(tab);
  app.tabs.reveal_pending = true;
}

Task open_doc_view(EditorApp& app, std::string name, std::string_view markdown) {
  if (const auto found = page_tab(app, name)) {
    focus_page_tab(app, *found);
    return reveal_active_tab(app);
  }
  // The page may take over only a tab with a single document pane. In a split tab the other panes
  // would end up under the page's title, and page_tab, which wants every pane rendered, would not
  // find the page again.
  const bool in_place = !active_host_tab(app) && (active_tab_replaceable(app) || is_blank(app)) &&
                        document_pane_count(app.tabs.active_tab().content) == 1;
  if (in_place) {
    const DocumentId id = insert_document(app, page_document(name, markdown));
    EditorPane& pane = focused_leaf_mut(app);
    const DocumentId old = pane.document;
    pane.document = id;
    pane.selection = start_selection(app.documents.at(id));
    // The old scroll position belongs to the previous document, so the page starts at its top
    // left.
    pane.top_line = 0;
    pane.top_segment = 0;
    pane.row_offset = 0;
    pane.hscroll = 0;
    const PaneId pane_id = pane.id;
    abandon_opens_into(app, pane_id);
    // Together with the title set below, this is what lets page_tab recognise the page next time.
    app.rendered_panes.insert(pane_id);
    app.start_panes.erase(pane_id);
    app.preview_offsets.erase(pane_id);
    auto& tab = app.tabs.active_tab_mut().content;
    tab.title = name;
    tab.nailed = false;
    // The old document is released only after the pane has switched to the new id; before that,
    // the pane itself would still count as showing it.
    if (old != id) release_document(app, old);
    return Task::none();
  }
  const PaneId pane = create_tab(app, page_document(name, markdown), name, false);
  app.rendered_panes.insert(pane);
  return reveal_active_tab(app);
}

// Never takes over the active tab. If the page is already shown somewhere, that tab is nailed,
// even if it was opened as a preview.
Task open_doc_view_in_new_tab(EditorApp& app, std::string name, std::string_view markdown) {
  if (const auto found = page_tab(app, name)) {
    focus_page_tab(app, *found);
    app.tabs.active_tab_mut().content.nailed = true;
    return reveal_active_tab(app);
  }
  const PaneId pane = create_tab(app, page_document(name, markdown), name, true);
  app.rendered_panes.insert(pane);
  return reveal_active_tab(app);
}

}  // namespace editor_app
