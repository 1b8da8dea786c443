/*
 * Carries each answer of a file request back to the pane, document or Explorer folder it was asked
 * for. apply_helper_answer is the way in: it drops listings of an earlier workspace, parks answers
 * whose path is under a lease, and hands the rest to route_success or to the failure functions,
 * which both pick their branch by the request's purpose. Requests hold ids, not pointers, because
 * panes and documents can close while a read runs; they are looked up again when the answer lands.
 * Reads for a pane first check whether another document already holds the path, so that one file
 * does not get two buffers.
 */
#include "vessmer-editor/src/app/helper_answers.hpp"

#include <algorithm>

#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/app/compare/compare_open.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/frame.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/app/workspace/answers.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/src/io/load.hpp"

namespace editor_app {
namespace {

namespace rp = read_purpose;
using vessmer_text::CharOffset;

// Held as a byte to compare with the kind apply_helper_failure takes. For panes and documents it
// is the one kind treated as a missing file and not as an error to report.
constexpr auto kNotFound = static_cast<std::uint8_t>(fs_agent::FsErrorKind::NotFound);

// Looks through the pane trees of all tabs; a tab without a tree is skipped. tab_index is written
// only on a hit, so test the result before using it. The pointer leads into the tree and must be
// fetched again after anything that may change tabs or panes.
EditorPane* find_pane(EditorApp& app, PaneId id, std::size_t* tab_index = nullptr) {
  for (std::size_t i = 0; i < app.tabs.tabs.size(); ++i) {
    PaneTree* tree = app.tabs.tabs[i].content.tree();
    if (tree == nullptr) continue;
    if (EditorPane* pane = panel::find_leaf(*tree, id)) {
      if (tab_index) *tab_index = i;
      return pane;
    }
  }
  return nullptr;
}

// Counts panes, not tabs: a document shown in both halves of one split tab counts as 2.
std::size_t panes_showing(const EditorApp& app, DocumentId document) {
  std::size_t count = 0;
  for (const auto& tab : app.tabs.tabs) {
    if (const PaneTree* tree = tab.content.tree()) {
      for_each_leaf(*tree, [&](const EditorPane& pane) { count += pane.document == document; });
    }
  }
  return count;
}

// Null both when the purpose names no document and when that document has closed since the
// request.
EditorDocument* document_of(EditorApp& app, const ReadPurpose& purpose) {
  const auto id = purpose_document(purpose);
  if (!id) return nullptr;
  const auto found = app.documents.find(*id);
  return found == app.documents.end() ? nullptr : &found->second;
}

// The names stand in the order of the payload's alternatives, since the variant's index picks one.
// A new alternative needs its name at the same position.
const char* request_kind_name(const fs_agent::HelperPayload& payload) {
  static constexpr const char* kNames[] = {"List",         "Read",     "Metadata",
                                           "Canonicalize", "RepoRoot", "Compare"};
  return kNames[payload.value.index()];
}

std::string path_text(const Path& path) {
  return path.string();
}

// The stamp a Metadata answer names: the modification time of an existing file.
std::optional<fs_agent::Timestamp> answered_stamp(const fs_agent::HelperPayload::Metadata& m) {
  // An answer without a time gives no stamp: apply_check then reports no change, while the
  // stamping branch of route_success clears the stored stamp.
  if (!m.own.modified) return std::nullopt;
  return editor_io::modification_time(m.own.modified->seconds, m.own.modified->nanoseconds);
}

// Only the content and the path are moved out, so loaded.modified can still be read in the same
// expression.
DocumentRecord record_of(editor_io::LoadedFile loaded) {
  return DocumentRecord{std::move(loaded.content), std::move(loaded.path), std::nullopt,
                        load_state::Loaded{}, loaded.modified};
}

// Points the pane at an existing document, as a replacement would, and focuses it.
void show_in_pane(EditorApp& app, PaneId pane_id, DocumentId document) {
  // The document must already be in app.documents, because at() below throws for an unknown id. A
  // pane that has closed is left alone.
  std::size_t tab_index = 0;
  EditorPane* pane = find_pane(app, pane_id, &tab_index);
  if (pane == nullptr) return;
  const DocumentId old = pane->document;
  // Starting from a new pane resets the scroll position and whatever else belonged to the former
  // document. The id and the row count are carried over because they belong to the place on
  // screen.
  EditorPane fresh;
  fresh.id = pane->id;
  fresh.document = document;
  fresh.selection = start_selection(app.documents.at(document));
  fresh.visible_rows = pane->visible_rows;
  *pane = std::move(fresh);
  // A page or start page that a file replaces no longer names its tab.
  if (app.rendered_panes.erase(pane_id) + app.start_panes.erase(pane_id) > 0) {
    // The condition adds the two erase counts, where || would stop at the first hit and leave the
    // pane in the second set.
    app.tabs.tabs[tab_index].content.title.clear();
  }
  // Positions waiting for this pane are dropped under every document, the new one included, so
  // none of them can later move the caret set here.
  for (auto& [doc, waiting] : app.pending_positions) {
    std::erase_if(waiting, [&](const PendingPosition& p) { return p.pane == pane_id; });
  }
  // Comes after the pane has been switched, so the old document is no longer shown here when it is
  // released. When both ids are equal the document is still in use and must stay.
  if (old != document) release_document(app, old);
  focus_pane(app, pane_id);
}

// Says no in one case only: without may_replace, a text document with unsaved edits that no other
// pane shows. The pane itself counts, hence the test for more than 1: edits shown in two panes
// give 2 and survive in the other pane.
bool pane_buffer_replaceable(const EditorApp& app, const EditorPane& pane, bool may_replace) {
  if (may_replace) return true;
  if (panes_showing(app, pane.document) > 1) return true;
  const auto found = app.documents.find(pane.document);
  return found == app.documents.end() || found->second.is_bytes() || !found->second.is_dirty();
}

void place_caret_for(EditorApp& app, const PendingRead& read) {
  if (focused_document(app).is_bytes()) return;
  if (const auto* at = std::get_if<rp::IntoPaneAt>(&read.purpose)) {
    place_caret(app, at->line, at->column);
  } else {
    place_caret(app, 1, 1);
  }
}

// A path-targeted read whose file another document already holds. A holder that only a save
// still keeps (its tab closed meanwhile) is shown in the pane: dropping the answer would lose
// the open, and loading the file afresh would put a second buffer over one file.
// The pane's own loading placeholder for this path (a tab opened for the read) is not such a
// holder: it is what the answer fills.
bool pane_answer_met_by_holder(EditorApp& app, const Path& path, PaneId pane,
                               const PendingRead& read, bool may_replace) {
  EditorPane* target = find_pane(app, pane);
  // Set only if the pane's document is still loading and carries this very path; a pane loading
  // some other file has no placeholder here. Leaving it out of the search keeps the pane from
  // being taken for a holder of its own file.
  std::optional<DocumentId> placeholder;
  if (target != nullptr) {
    const auto shown = app.documents.find(target->document);
    if (shown != app.documents.end() &&
        std::holds_alternative<load_state::Loading>(shown->second.load_state) &&
        shown->second.path && paths_equal(*shown->second.path, path)) {
      placeholder = target->document;
    }
  }
  const auto holder = document_holding(app, path, placeholder);
  if (!holder) return false;
  if (focus_path_elsewhere(app, path, placeholder)) return true;
  target = find_pane(app, pane);
  // A closed pane still counts as met: the path has a holder, so the caller must not load it
  // again.
  if (target == nullptr) return true;
  if (pane_buffer_replaceable(app, *target, may_replace)) {
    show_in_pane(app, pane, *holder);
  } else {
    // The pane has unsaved edits, so the holder goes into a tab of its own. The new leaf refers to
    // the existing document and copies no text.
    EditorPane leaf;
    leaf.id = app.next_pane_id++;
    leaf.document = *holder;
    leaf.selection = start_selection(app.documents.at(*holder));
    // Kept aside because the next statement moves the leaf away and still needs its id.
    const PaneId id = leaf.id;
    app.tabs.push(EditorTab{PaneTree::leaf(std::move(leaf)), "", id, true});
  }
  place_caret_for(app, read);
  return true;
}

void apply_pane_read(EditorApp& app, const PendingRead& read, const Path& path, PaneId pane,
                     bool may_replace, fs_agent::HelperPayload::Read payload) {
  if (find_pane(app, pane) == nullptr) return;  // the pane closed while the read ran
  // Has to run before the payload is decoded: when a holder takes the answer, no new document is
  // made and the recent files stay as they are.
  if (pane_answer_met_by_holder(app, path, pane, read, may_replace)) return;
  auto loaded = editor_io::decode_loaded_file(path, std::move(payload));
  open_loaded_in_pane(app, pane, record_of(std::move(loaded)), read, may_replace);
  remember_recent_file(app, path);
}

void apply_open_document(EditorApp& app, const rp::OpenDocument& open,
                         fs_agent::HelperPayload::Read payload) {
  if (!app.documents.contains(open.document)) return;
  // The document being filled carries the same path, so it is passed along to be left out of the
  // search.
  if (const auto holder = document_holding(app, open.path, open.document)) {
    if (!focus_path_elsewhere(app, open.path, open.document)) {
      // The holder is kept only by a save: show it where this document was to appear.
      std::vector<PaneId> panes;
      for (const auto& tab : app.tabs.tabs) {
        if (const PaneTree* tree = tab.content.tree()) {
          for_each_leaf(*tree, [&](const EditorPane& p) {
            if (p.document == open.document) panes.push_back(p.id);
          });
        }
      }
      // The ids were gathered first because show_in_pane rewrites panes and may release the
      // document, which must not happen while the trees are being walked.
      for (PaneId pane : panes) show_in_pane(app, pane, *holder);
      app.pending_positions.erase(open.document);
      return;
    }
    // The file is already open elsewhere and has the focus now. This document becomes an empty one
    // without a path, so two documents do not claim one file.
    fill_loaded_document(app, open.document, empty_record(std::nullopt));
    app.pending_positions.erase(open.document);
    return;
  }
  auto loaded = editor_io::decode_loaded_file(open.path, std::move(payload));
  fill_loaded_document(app, open.document, record_of(std::move(loaded)));
  // Needs the text in place, since the waiting offsets are limited to its length.
  apply_pending_positions(app, open.document);
  remember_recent_file(app, open.path);
}

void apply_reload(EditorApp& app, DocumentId id, bool automatic,
                  fs_agent::HelperPayload::Read payload) {
  const auto found = app.documents.find(id);
  if (found == app.documents.end()) return;
  EditorDocument& document = found->second;
  // Tested again although apply_check did so before queueing a read: the user may have typed while
  // it ran. A reload that is not automatic replaces the edits.
  if (automatic && document.is_dirty()) {
    document.changed_on_disk = true;
    return;
  }
  // The document's own path wins; the answer's path serves only a document that has none. It is
  // read here because the next line moves the payload away.
  Path path = document.path ? *document.path : Path(wire_path::into_path(payload.path));
  auto loaded = editor_io::decode_loaded_file(std::move(path), std::move(payload));
  DocumentRecord record = record_of(std::move(loaded));
  record.second_path = document.second_path;  // the file is the same one
  fill_loaded_document(app, id, std::move(record));
  apply_pending_positions(app, id);
}

void apply_check(EditorApp& app, DocumentId id, const fs_agent::HelperPayload::Metadata& m) {
  const auto found = app.documents.find(id);
  if (found == app.documents.end()) return;
  EditorDocument& document = found->second;
  const auto fresh = answered_stamp(m);
  // Without an earlier stamp there is nothing to compare, so the first one seen becomes the
  // baseline and no change is reported.
  if (!document.disk_stamp) {
    if (fresh) document.disk_stamp = fresh;
    return;
  }
  // Both seconds and nanoseconds count: a change within the same second is a change.
  if (!fresh || *fresh == *document.disk_stamp) return;
  // While the editor's own save runs, a new time may come from that save and says nothing about an
  // outside change.
  if (std::holds_alternative<save_state::Running>(document.save_state)) return;
  // Unsaved edits are never replaced from here; the flag records the conflict and no read is
  // queued.
  if (document.is_dirty()) {
    document.changed_on_disk = true;
    return;
  }
  if (!document.path) return;
  const std::string title = document_title(document);
  // The message below appears as soon as the read is queued; the text itself changes only once
  // that read is answered.
  editor_io::queue_document_read(app, id, rp::RefreshDocument{id});
  app.status = StatusLine{title + " changed on disk \u2014 reloaded", kToneNeutral};
}

// Routes a success; false when the answer is of the wrong kind for its purpose.
bool route_success(EditorApp& app, const PendingRead& read, fs_agent::HelperPayload payload) {
  auto* content = std::get_if<fs_agent::HelperPayload::Read>(&payload.value);
  auto* metadata = std::get_if<fs_agent::HelperPayload::Metadata>(&payload.value);
  // The case numbers are positions in the purpose variant. Reordering its alternatives means
  // renumbering this switch and the one in apply_helper_failure.
  switch (read.purpose.index()) {
    case 0:
      if (!content) return false;
      {
        const auto& p = std::get<rp::IntoPane>(read.purpose);
        apply_pane_read(app, read, p.path, p.pane, p.may_replace, std::move(*content));
      }
      return true;
    case 1:
      if (!content) return false;
      {
        const auto& p = std::get<rp::IntoPaneAt>(read.purpose);
        apply_pane_read(app, read, p.path, p.pane, p.may_replace, std::move(*content));
      }
      return true;
    case 2: {
      // Listings belong to the Explorer's tree; a window without one drops them.
      const auto* list = std::get_if<fs_agent::HelperPayload::List>(&payload.value);
      if (!list) return false;
      explorer::apply_listing(app, std::get<rp::ExplorerListing>(read.purpose).folder, *list);
      return true;
    }
    case 4:
      if (!content) return false;
      apply_open_document(app, std::get<rp::OpenDocument>(read.purpose), std::move(*content));
      return true;
    case 5:
    case 6:
      if (!content) return false;
      // Both purposes name a document, so the optional can be dereferenced. Number 6 is the
      // automatic reload, which gives way to unsaved edits.
      apply_reload(app, *purpose_document(read.purpose), read.purpose.index() == 6,
                   std::move(*content));
      return true;
    case 7:
      if (!metadata) return false;
      apply_check(app, std::get<rp::CheckDocument>(read.purpose).document, *metadata);
      return true;
    case 8:
      if (!metadata) return false;
      // A document closed meanwhile still counts as handled, since false would be reported as an
      // answer of the wrong kind.
      if (EditorDocument* document = document_of(app, read.purpose)) {
        // The answered time becomes the new baseline, so the next apply_check does not take the
        // same state of the file for an outside change.
        document->disk_stamp = answered_stamp(*metadata);
        document->changed_on_disk = false;
      }
      return true;
    case 9: {
      auto* canonical = std::get_if<fs_agent::HelperPayload::Canonicalize>(&payload.value);
      if (!canonical) return false;
      if (EditorDocument* document = document_of(app, read.purpose)) {
        const Path resolved(wire_path::into_path(canonical->path));
        document->second_path = resolved;
        if (document->path) {
          for (Path& recent : app.recent_files) {
            // If the list holds both a link and its target, this makes the two entries equal,
            // which is why duplicates are removed after the loop.
            if (paths_equal(recent, *document->path)) recent = resolved;
          }
          dedupe_recent_files(app);
        }
      }
      return true;
    }
    case 10:
      // Comparison answers went to the comparison before; a repository root has no reader.
      return std::holds_alternative<fs_agent::HelperPayload::RepoRoot>(payload.value);
    default:
      return false;
  }
}

std::string failure_display(const fs_agent::HelperFailure& failure) {
  if (const auto* fs = std::get_if<fs_agent::FsError>(&failure)) return fs->message;
  return "the comparison failed";
}

}  // namespace

// The document must exist, as at() throws otherwise. Call it once the text has been filled in.
void apply_pending_positions(EditorApp& app, DocumentId document) {
  const auto found = app.pending_positions.find(document);
  if (found == app.pending_positions.end()) return;
  // Taken out and erased before use, so each position is applied at most once, and none is left
  // behind when the document turns out to hold bytes.
  const std::vector<PendingPosition> waiting = std::move(found->second);
  app.pending_positions.erase(found);
  const auto* text = app.documents.at(document).text();
  if (text == nullptr) return;
  for (const PendingPosition& position : waiting) {
    EditorPane* pane = find_pane(app, position.pane);
    // The pane may have closed or moved on to another document while the read ran.
    if (pane == nullptr || pane->document != document) continue;
    // The file may be shorter than when the position was noted: offset 500 in a text of 120
    // characters becomes 120. This limit is also what lets the result of check_range be
    // dereferenced.
    const CharOffset caret{std::min(position.offset, text->len_chars())};
    pane->selection = *text->check_range(caret, caret);
    // Limited to the last line: a scroll of 90 in a text of 40 lines gives 39. The subtraction
    // relies on a text having at least one line.
    pane->top_line = std::min(position.scroll, text->len_lines() - 1);
  }
}

Task apply_helper_answer(EditorApp& app, PendingRead read, fs_agent::HelperAnswer answer) {
  // Comes before the lease test, so an outdated listing is dropped at once and not parked.
  if (std::holds_alternative<rp::ExplorerListing>(read.purpose) &&
      !explorer::listing_answer_current(app, answer.generation)) {
    return Task::none();  // asked for by a workspace that is no longer bound
  }
  if (external_write::answer_blocked_by_lease(app, read, answer)) {
    // Nothing has been applied yet, so request and answer are kept whole and can be handled from
    // the start later.
    app.deferred_requests.push_back(DeferredAnswer{std::move(read), std::move(answer)});
    return Task::none();
  }
  // Handled apart from the other purposes because applying a comparison yields a task of its own.
  // A success with another kind of payload goes on to the general routing below.
  if (const auto* comparison = std::get_if<rp::Comparison>(&read.purpose)) {
    if (!answer.outcome) {
      app.status = StatusLine{comparison_failure_text(answer.outcome.error()), kToneFailure};
      return Task::none();
    }
    if (auto* compared = std::get_if<fs_agent::HelperPayload::Compare>(&answer.outcome->value))
      return apply_comparison_answer(app, *comparison, std::move(compared->answer));
  }
  if (!answer.outcome) {
    const auto& failure = answer.outcome.error();
    if (const auto* fs = std::get_if<fs_agent::FsError>(&failure)) {
      apply_helper_failure(app, read, static_cast<std::uint8_t>(fs->kind), fs->message);
    } else {
      apply_failure_text(app, read, failure_display(failure));
    }
    return Task::none();
  }
  // Read now because the next line moves the outcome away, and the name is needed if routing
  // refuses it.
  const char* kind = request_kind_name(*answer.outcome);
  if (!route_success(app, read, std::move(*answer.outcome))) {
    apply_failure_text(app, read,
                       std::string("helper returned ") + kind + " for the wrong request");
  }
  queue_explorer_listings(app);
  return Task::none();
}

// For failures that have a message but no file system error kind, such as an answer of the wrong
// kind.
void apply_failure_text(EditorApp& app, const PendingRead& read, const std::string& message) {
  // A listing's failure belongs on its folder's row in the Explorer; without one it is dropped.
  if (const auto* listing = std::get_if<rp::ExplorerListing>(&read.purpose)) {
    explorer::apply_listing_refusal(app, listing->folder, message);
    return;
  }
  apply_helper_failure(app, read, kUnavailableErrorKind, message);
}

void apply_helper_failure(EditorApp& app, const PendingRead& read, std::uint8_t kind,
                          const std::string& message) {
  const auto fail_status = [&](const Path& path) {
    app.status = StatusLine{"Could not open " + path_text(path) + ": " + message, kToneFailure};
  };
  switch (read.purpose.index()) {
    case 0:
    case 1: {
      const Path& path = *purpose_pane_path(read.purpose);
      // A missing file opens as an empty buffer that carries the path. Any other failure leaves
      // the pane untouched and is only reported.
      if (kind != kNotFound) {
        fail_status(path);
        return;
      }
      const PaneId pane = read.purpose.index() == 0 ? std::get<rp::IntoPane>(read.purpose).pane
                                                    : std::get<rp::IntoPaneAt>(read.purpose).pane;
      const bool may_replace = read.purpose.index() == 0
                                   ? std::get<rp::IntoPane>(read.purpose).may_replace
                                   : std::get<rp::IntoPaneAt>(read.purpose).may_replace;
      // Goes through the same check for unsaved edits as a loaded file, so the empty buffer may
      // end up in a new tab.
      open_loaded_in_pane(app, pane, empty_record(path), read, may_replace);
      return;
    }
    case 4: {
      const auto& open = std::get<rp::OpenDocument>(read.purpose);
      const auto found = app.documents.find(open.document);
      if (found == app.documents.end()) return;
      if (kind == kNotFound) {
        // With drop_path_if_missing the buffer ends up without a path; otherwise it keeps the path
        // that was asked for.
        fill_loaded_document(
            app, open.document,
            empty_record(open.drop_path_if_missing ? std::nullopt : std::optional(open.path)));
        app.pending_positions.erase(open.document);
        return;
      }
      found->second.load_state = load_state::Failed{message};
      found->second.read_only = true;  // an empty buffer is never saved over the file
      fail_status(open.path);
      return;
    }
    case 5:
    case 6:
    case 7:
    case 8: {
      EditorDocument* document = document_of(app, read.purpose);
      if (document == nullptr) return;
      if (kind != kNotFound) {
        app.status = StatusLine{message, kToneFailure};
        return;
      }
      // A buffer whose file was never seen on disk (opened at a path that did not exist yet)
      // lost nothing when the file is still not there: it stays as untouched as it was.
      if (!document->disk_stamp && !document->missing_on_disk) return;
      // With the stamp gone, a file that comes back later gives apply_check a new baseline and is
      // not compared with the deleted one.
      document->disk_stamp.reset();
      document->changed_on_disk = false;
      document->missing_on_disk = true;
      // Editable, loaded text stays usable without its file, so only the flag is set. Bytes,
      // read-only documents and those not loaded also get a message.
      const bool loaded_text = document->text() != nullptr &&
                               std::holds_alternative<load_state::Loaded>(document->load_state) &&
                               !document->read_only;
      if (!loaded_text) {
        app.status = StatusLine{document_title(*document) + " was deleted on disk", kToneFailure};
      }
      return;
    }
    case 2:
      explorer::apply_listing_failure(app, std::get<rp::ExplorerListing>(read.purpose).folder, kind,
                                      message);
      return;
    case 10:
      app.status = StatusLine{message, kToneFailure};
      return;
    // A path that could not be resolved ends here: the document and the recent files keep the path
    // they had.
    default:
      return;
  }
}

void open_loaded_in_pane(EditorApp& app, PaneId pane_id, DocumentRecord record,
                         const PendingRead& read, bool may_replace) {
  std::size_t tab_index = 0;
  EditorPane* pane = find_pane(app, pane_id, &tab_index);
  if (pane == nullptr) return;  // the pane closed while the read ran
  // Asked when the answer arrives, not when the read was queued, because the buffer may have been
  // edited in between.
  if (!pane_buffer_replaceable(app, *pane, may_replace)) {
    create_tab(app, make_document_record(app, std::move(record)), "", true);
    place_caret_for(app, read);
    app.status =
        StatusLine{"Opened in a new tab \u2014 the buffer it would have replaced has unsaved edits",
                   kToneNeutral};
    return;
  }
  // The document is stored before show_in_pane runs, which looks it up by this id and releases the
  // one it replaces.
  const DocumentId id = app.next_document_id++;
  app.documents.emplace(id, make_document_record(app, std::move(record)));
  show_in_pane(app, pane_id, id);
  place_caret_for(app, read);
}

void replace_focused_with_path(EditorApp& app, Path path) {
  // A leased path is refused before anything else; the reason is then already in the status line.
  if (external_write::refusal_for_path(app, path)) return;
  // A host tab has no buffer to replace, and a leased document must not be swapped out, so the
  // path is opened by the ordinary route.
  if (active_host_tab(app) || focused_document_leased(app)) {
    open_file(app, std::move(path));
    return;
  }
  const EditorPane& pane = focused_leaf(app);
  if (pane_buffer_replaceable(app, pane, false)) {
    editor_io::open_in_focused_pane(app, std::move(path), false);
    return;
  }
  // Unsaved edits would be lost, so the path is kept with a pending question and nothing is opened
  // yet.
  app.pending_close = pending_question::Open{std::move(path)};
}

}  // namespace editor_app
