/*
 * Opens diffs of a single file and drives the comparison of a whole workspace. A git diff reads
 * its snapshots at once, stores them as read-only documents and joins two panes through DiffLinks
 * that name each other. The workspace comparison runs in queued steps: discover repositories, list
 * references, resolve the baseline, scan. Each answer comes back through apply_comparison_answer,
 * which starts the next step or waits for the user's choice in a picker. The progress lives in
 * repository_picker, compare_repository, reference_picker and comparison, and open_changed_file
 * turns one entry of a finished scan into a linked pair.
 */
#include "vessmer-editor/src/app/compare/compare_open.hpp"

#include <algorithm>

#include "platform/src/invariant.hpp"
#include "vessmer-editor/src/app/compare/compare_state.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/app/load.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/comparison/baseline.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-text/src/codec.hpp"

namespace editor_app {

namespace {

using fs_agent::CompareAnswer;
using fs_agent::CompareRequest;

void fail_status(EditorApp& app, std::string text, std::uint8_t tone = kToneFailure) {
  app.status = StatusLine{std::move(text), tone};
}

std::string file_name_or(const Path& path, std::string fallback) {
  const auto name = path.filename();
  return name.empty() ? std::move(fallback) : name.string();
}

// Drops documents that no pane shows any more (snapshots of a taken-back or closed diff).
void release_unshown(EditorApp& app, std::initializer_list<DocumentId> ids) {
  for (const DocumentId id : ids) {
    if (!any_tab_shows(app, id)) app.documents.erase(id);
  }
}

// Does not wait for the answer. The step and generation travel with the request and come back as
// the purpose that apply_comparison_answer checks.
Task queue_compare(EditorApp& app, CompareRequest request, std::uint8_t step,
                   std::uint64_t generation) {
  request_read(app, app.read_generation, app.read_root,
               fs_agent::RequestBody::compare(std::move(request)),
               read_purpose::Comparison{step, generation}, true);
  return Task::none();
}

// Mode 1: index snapshot left, HEAD snapshot right, in a tab of its own.
void open_head_index_tab(EditorApp& app, const Path& source, const vessmer_text::Language* language,
                         SnapshotDeadline deadline) {
  auto index = snapshot_document(app, source, 1, language, deadline);
  if (!index) return fail_status(app, std::move(index.error()));
  auto head = snapshot_document(app, source, 0, language, deadline);
  if (!head) {
    // No pane shows the index snapshot yet, so it would stay in the map unnoticed if it were not
    // taken out here.
    app.documents.erase(*index);
    return fail_status(app, std::move(head.error()));
  }
  const std::size_t rows = focused_leaf(app).visible_rows;
  // Each pane must name the other before both exist, so the ids are foretold. With next_pane_id at
  // 7, the index pane becomes 7 and links to 8, the HEAD pane becomes 8 and links to 7. Nothing
  // may take a pane id between these calls, and the index pane must be made first.
  const PaneId n = app.next_pane_id;
  EditorPane index_pane =
      new_pane_leaf(app, *index, 0, 0, rows, DiffLink{n + 1, kDiffHeadIndex, DiffSide::Current});
  EditorPane head_pane =
      new_pane_leaf(app, *head, 0, 0, rows, DiffLink{n, kDiffHeadIndex, DiffSide::Baseline});
  // Read before the push, which makes the new tab the active one; cycle_git_diff uses it to find
  // the way back.
  const std::pair<std::size_t, PaneId> came_from{app.tabs.active,
                                                 app.tabs.active_tab().content.focused};

  EditorTab tab;
  tab.root = PaneTree::split(panel::Axis::LeftRight, PaneTree::leaf(std::move(index_pane)),
                             PaneTree::leaf(std::move(head_pane)));
  tab.title = file_name_or(source, "?") + " (" + diff_sides_label(kDiffHeadIndex) + ")";
  tab.focused = n;
  tab.nailed = true;
  app.tabs.push(std::move(tab));
  app.return_point = came_from;
}

// Modes 0 and 2: one snapshot beside the focused pane, which stays focused.
void open_beside(EditorApp& app, std::uint8_t mode, const Path& source,
                 const vessmer_text::Language* language, SnapshotDeadline deadline) {
  // Read before the tree is touched, so a failed read leaves the tab as it was.
  auto snapshot =
      snapshot_document(app, source, mode == kDiffHeadWorking ? 0 : 1, language, deadline);
  if (!snapshot) return fail_status(app, std::move(snapshot.error()));
  EditorPane& focused = focused_leaf_mut(app);
  const PaneId focused_id = focused.id;
  // The snapshot pane starts at the same line and column offset as the pane beside it, so the two
  // sides line up.
  const std::size_t top = focused.top_line, hscroll = focused.hscroll, rows = focused.visible_rows;
  std::optional<EditorPane> slot = new_pane_leaf(app, *snapshot, top, hscroll, rows,
                                                 DiffLink{focused_id, mode, DiffSide::Baseline});
  const PaneId snapshot_id = slot->id;
  PaneTree* tree = app.tabs.active_tab_mut().content.tree();
  ZQM_INVARIANT(tree != nullptr, "focused pane");
  split_leaf(*tree, focused_id, panel::Axis::LeftRight, slot);
  // Looked up afresh, because the split rebuilds part of the tree and the earlier reference may no
  // longer point at the pane.
  focused_leaf_mut(app).diff = DiffLink{snapshot_id, mode, DiffSide::Current};
}

}  // namespace

const char* diff_sides_label(std::uint8_t mode) {
  switch (mode) {
    case kDiffHeadWorking:
      return "HEAD ↔ working";
    case kDiffHeadIndex:
      return "HEAD ↔ index";
    case kDiffIndexWorking:
      return "index ↔ working";
    default:
      return "revision ↔ now";
  }
}

std::expected<DocumentId, std::string> snapshot_document(EditorApp& app, const Path& path,
                                                         std::uint8_t side,
                                                         const vessmer_text::Language* language,
                                                         SnapshotDeadline deadline) {
  auto bytes = read_snapshot(path.string(), side, deadline);
  if (!bytes) return std::unexpected(gdiff::status_message(bytes.error()));
  EditorDocument document(
      vessmer_text::TextDocument::from_decoded(vessmer_text::codec::decode_text(*bytes)));
  // Marking the current revision as the saved one keeps a snapshot from counting as unsaved work.
  document.saved_revision = document.text()->revision();
  // The source path is kept here and not as the document's own path; open_git_diff reads it back
  // when a diff is started from a snapshot pane.
  document.snapshot = Snapshot{path, side};
  document.language = language;
  document.read_only = true;
  const DocumentId id = app.next_document_id++;
  app.documents.emplace(id, std::move(document));
  return id;
}

Task open_git_diff(EditorApp& app, std::uint8_t mode) {
  // Modes above kDiffIndexWorking, such as revision against now, are not made from git snapshots
  // of the focused file.
  if (active_host_tab(app) || mode > kDiffIndexWorking) return Task::none();
  const EditorDocument& document = focused_document(app);
  if (document.is_bytes()) return Task::none();
  std::optional<Path> source = document.path;
  // From a snapshot pane, the diff is made for the file the snapshot was taken of.
  if (document.snapshot) source = document.snapshot->path;
  if (!source) {
    fail_status(app, gdiff::status_message({comparison::GdiffError::NoFilePath{}}));
    return Task::none();
  }
  const vessmer_text::Language* language = effective_language(document);
  // Every git read of this command shares one deadline.
  const SnapshotDeadline deadline = std::chrono::steady_clock::now() + kSnapshotTimeLimit;
  if (mode == kDiffHeadIndex) {
    open_head_index_tab(app, *source, language, deadline);
  } else {
    open_beside(app, mode, *source, language, deadline);
  }
  return Task::none();
}

// The order is no diff, HEAD against working, index against working, HEAD against index, then HEAD
// against working again. A diff against a chosen revision is not part of the cycle.
Task cycle_git_diff(EditorApp& app) {
  if (active_host_tab(app)) return Task::none();
  const EditorPane& focused = focused_leaf(app);
  if (!focused.diff) return open_git_diff(app, kDiffHeadWorking);
  const DiffLink link = *focused.diff;
  if (link.mode == kDiffRevisionNow) return Task::none();

  if (link.mode == kDiffHeadIndex) {
    // The pair has a tab of its own, which the cycle leaves; the last tab cannot go.
    if (app.tabs.tabs.size() < 2) return Task::none();
    // Collected while the tab still exists, as its tree goes with it. The snapshots can be
    // released only afterwards, once no pane shows them.
    std::vector<DocumentId> shown;
    if (const PaneTree* tree = app.tabs.active_tab().content.tree()) {
      for_each_leaf(*tree, [&](const EditorPane& pane) { shown.push_back(pane.document); });
    }
    app.tabs.remove(app.tabs.active);
    for (const DocumentId id : shown) release_unshown(app, {id});
    // The return point is used once. Tabs and panes may have closed since it was stored, so both
    // the tab index and the pane are checked before use; without a usable index the last tab is
    // taken.
    const auto back = std::exchange(app.return_point, std::nullopt);
    if (back && back->first < app.tabs.tabs.size()) {
      app.tabs.activate(back->first);
      EditorTab& tab = app.tabs.active_tab_mut().content;
      if (const PaneTree* tree = tab.tree(); tree && panel::find_leaf(*tree, back->second)) {
        tab.focused = back->second;
      }
    } else {
      app.tabs.activate(app.tabs.tabs.size() - 1);
    }
    if (active_host_tab(app)) return Task::none();
    return open_git_diff(app, kDiffHeadWorking);
  }

  // Modes 0 and 2 live inside one tab: take the baseline pane out, keep the other.
  EditorTab& tab = app.tabs.active_tab_mut().content;
  PaneTree* tree = tab.tree();
  ZQM_INVARIANT(tree != nullptr, "focused pane");
  // The command may come from either side of the pair. If the focused pane is the baseline, its
  // partner is the one to keep, otherwise the roles are swapped.
  const bool on_baseline = link.side == DiffSide::Baseline;
  const PaneId baseline_id = on_baseline ? focused.id : link.partner;
  const PaneId kept_id = on_baseline ? link.partner : focused.id;
  // The document id is noted before the leaf goes, so that the snapshot can be released
  // afterwards.
  std::optional<DocumentId> baseline_document;
  if (const EditorPane* baseline = panel::find_leaf(*tree, baseline_id)) {
    baseline_document = baseline->document;
  }
  PaneId focus = kept_id;
  const auto removed = panel::remove_leaf(*tree, baseline_id);
  if (const auto* done = std::get_if<panel::outcome::Removed>(&removed)) {
    // The partner may have been closed earlier. Focus then goes to the pane remove_leaf proposes
    // or, if nothing was removed, stays where the tab has it.
    if (!panel::find_leaf(*tree, kept_id)) focus = done->focus;
  } else if (!panel::find_leaf(*tree, kept_id)) {
    focus = tab.focused;
  }
  // The link is cleared because its partner is gone; a stale one would make the next cycle look
  // for that pane.
  if (EditorPane* kept = panel::find_leaf(*tree, focus)) kept->diff.reset();
  tab.focused = focus;
  if (baseline_document) release_unshown(app, {*baseline_document});
  return open_git_diff(app, link.mode == kDiffHeadWorking ? kDiffIndexWorking : kDiffHeadIndex);
}

// ---- the workspace comparison ----

Task compare_workspace(EditorApp& app) {
  std::vector<fs_agent::DiscoverItem> items;
  std::vector<Path> seen;
  // Empty folders are skipped, and a folder given twice keeps its first place and first label. The
  // focused file's folder is added first and without a label, so it wins over an equal host folder
  // or workspace root.
  const auto add = [&](const Path& folder, std::optional<std::string> label) {
    if (folder.empty()) return;
    for (const Path& earlier : seen) {
      if (paths_equal(earlier, folder)) return;
    }
    seen.push_back(folder);
    items.push_back({wire_path::from_path(folder.string()), std::move(label)});
  };
  if (!active_host_tab(app)) {
    if (const auto& path = focused_document(app).path; path && path->has_parent_path()) {
      add(path->parent_path(), std::nullopt);
    }
  }
  for (const HostFolder& folder : app.host_folders) add(folder.path, folder.second);
  if (app.workspace) {
    for (const WorkspaceRoot& root : app.workspace->roots) {
      add(root.path, root.path.filename().string());
    }
  }
  if (items.empty()) {
    fail_status(app, kNothingToCompare, kToneAttention);
    return Task::none();
  }
  app.repository_picker.reset();
  return queue_compare(app, CompareRequest{CompareRequest::Discover{std::move(items)}}, 0, 0);
}

std::optional<fs_agent::BufferText> buffer_text_for_scan(DocumentId id,
                                                         const EditorDocument& document) {
  // Byte documents have no text and documents without a path have no file to compare with; both
  // are left out of the scan.
  const auto* text = document.text();
  if (text == nullptr) return std::nullopt;
  // second_path takes precedence over the document's own path when it is set.
  const std::optional<Path>& path = document.second_path ? document.second_path : document.path;
  if (!path) return std::nullopt;
  return fs_agent::BufferText{wire_path::from_path(path->native()), id, text->revision().value,
                              text->text().to_string()};
}

Task rescan_comparison(EditorApp& app) {
  if (!app.comparison) return Task::none();
  // Raised for each scan, so that the answer to an earlier one can be told apart from the answer
  // to this one. If the counter goes from 4 to 5, an answer that still carries 4 is out of date.
  const std::uint64_t generation = ++app.comparison->generation;
  std::vector<DocumentId> ids;
  for (const auto& [id, document] : app.documents) ids.push_back(id);
  // The same documents in the same order for every scan.
  std::sort(ids.begin(), ids.end());
  std::vector<fs_agent::BufferText> buffers;
  for (const DocumentId id : ids) {
    if (auto buffer = buffer_text_for_scan(id, app.documents.at(id)))
      buffers.push_back(std::move(*buffer));
  }
  return queue_compare(
      app, CompareRequest{CompareRequest::Scan{app.comparison->baseline, std::move(buffers)}}, 3,
      generation);
}

std::string comparison_failure_text(const fs_agent::HelperFailure& failure) {
  if (const auto* error = std::get_if<fs_agent::ComparisonError>(&failure)) {
    return comparison::debug_text(*error);
  }
  return std::get<fs_agent::FsError>(failure).message;
}

namespace {

CompareRepository repository_of(const fs_agent::DiscoveredRepository& found) {
  return {wire_path::into_path(found.work_tree), found.kind != fs_agent::RepositoryKind::Primary};
}

Task repositories_found(EditorApp& app, const CompareAnswer::Discover& answer) {
  // A repository chosen before is used again without asking, provided discovery still finds it.
  if (app.compare_repository) {
    for (const auto& found : answer.repositories) {
      CompareRepository candidate = repository_of(found);
      if (paths_equal(candidate.path, app.compare_repository->path)) {
        return compare_in_repository(app, std::move(candidate));
      }
    }
  }
  if (answer.repositories.empty()) {
    // With no repository found, the first problem met explains more than the plain message, so it
    // takes precedence.
    if (!answer.problems.empty()) {
      const auto& first = answer.problems.front();
      fail_status(app, first.tag.value_or(wire_path::display(first.path)) + ": " +
                           fs_agent::problem_text(first.problem));
    } else {
      fail_status(app, kNoRepositoryHere);
    }
    return Task::none();
  }
  // A single repository leaves nothing to choose, so the picker is skipped; any problems reported
  // beside it are not shown.
  if (answer.repositories.size() == 1) {
    return compare_in_repository(app, repository_of(answer.repositories.front()));
  }
  RepositoryPicker picker;
  for (const auto& found : answer.repositories) {
    picker.candidates.push_back({wire_path::into_path(found.work_tree), found.head, found.kind});
  }
  for (const auto& problem : answer.problems) {
    picker.failures.push_back(
        {wire_path::display(problem.path), problem.tag, fs_agent::problem_text(problem.problem)});
  }
  app.repository_picker = std::move(picker);
  return Task::none();
}

std::string reference_text(const fs_agent::Baseline& baseline) {
  const std::string& name = baseline.reference ? *baseline.reference : baseline.revision;
  // Keeps what follows the last slash: "refs/heads/main" becomes "main". Names that do not start
  // with "refs/" stay whole.
  if (name.starts_with("refs/")) return name.substr(name.rfind('/') + 1);
  return name;
}

}  // namespace

Task apply_comparison_answer(EditorApp& app, const read_purpose::Comparison& purpose,
                             CompareAnswer answer) {
  // The step numbers are the positions of the answer's alternatives: 0 discover, 1 references, 2
  // baseline, 3 scan. Reordering the variant means changing the numbers passed to queue_compare as
  // well.
  if (answer.value.index() != purpose.step) return Task::none();
  if (auto* found = std::get_if<CompareAnswer::Discover>(&answer.value)) {
    return repositories_found(app, *found);
  }
  if (auto* listed = std::get_if<CompareAnswer::References>(&answer.value)) {
    // An answer for a repository the picker no longer stands for is stale.
    if (!app.reference_picker || !app.compare_repository ||
        !paths_equal(wire_path::into_path(listed->repository), app.compare_repository->path)) {
      return Task::none();
    }
    reference_picker::load(*app.reference_picker, std::move(*listed));
    return Task::none();
  }
  if (auto* resolved = std::get_if<CompareAnswer::ResolveBaseline>(&answer.value)) {
    Comparison comparison;
    comparison.baseline = std::move(resolved->baseline);
    comparison.baseline_label = baseline::reference_label(comparison.baseline);
    // Stored before the scan is queued, because rescan_comparison takes the baseline from
    // app.comparison. Changes and selection of a former comparison go with it.
    app.comparison = std::move(comparison);
    return rescan_comparison(app);
  }
  auto& scan = std::get<CompareAnswer::Scan>(answer.value);
  // The comparison may have been closed while the scan was running.
  if (!app.comparison) return Task::none();
  // The message needs both an accepted scan and an empty change list; an answer that apply_scan
  // turns down says nothing about the present state.
  if (comparison::apply_scan(*app.comparison, scan.result, purpose.generation) &&
      app.comparison->changes.empty()) {
    app.status = StatusLine{"No differences against " + reference_text(app.comparison->baseline),
                            kToneNeutral};
  }
  fit_explorer_rows(app);
  return Task::none();
}

Task compare_in_repository(EditorApp& app, CompareRepository repository) {
  // The choice is carried over from the open picker, else from the running comparison, else it is
  // off. It has to be read before the picker is replaced below.
  bool since_common_ancestor = false;
  if (app.reference_picker) {
    since_common_ancestor = app.reference_picker->since_common_ancestor;
  } else if (app.comparison) {
    since_common_ancestor =
        app.comparison->baseline.mode == fs_agent::BaselineMode::SinceCommonAncestor;
  }
  app.repository_picker.reset();
  app.compare_repository = repository;
  app.reference_picker = ReferencePicker{};
  app.reference_picker->since_common_ancestor = since_common_ancestor;
  return queue_compare(
      app, CompareRequest{CompareRequest::References{wire_path::from_path(repository.path)}}, 1, 0);
}

Task compare_in_selected_repository(EditorApp& app) {
  if (!app.repository_picker) return Task::none();
  const auto& picker = *app.repository_picker;
  // Covers an empty list too, since the selected index is then at or past the size of 0.
  if (picker.selected >= picker.candidates.size()) return Task::none();
  const RepositoryCandidate& chosen = picker.candidates[picker.selected];
  // The repository is passed as a value of its own, because compare_in_repository resets the
  // picker that `chosen` refers to.
  return compare_in_repository(app,
                               {chosen.worktree, chosen.kind != fs_agent::RepositoryKind::Primary});
}

Task submit_compare_prompt(EditorApp& app) {
  if (!app.reference_picker) return Task::none();
  const auto revision = reference_picker::choice(*app.reference_picker);
  if (!revision || !app.compare_repository) {
    fail_status(app, kTypeARevision);
    return Task::none();
  }
  // Refused here as the helper would refuse it, so the picker keeps what was typed.
  if (auto rejected = baseline::check_revision_text(*revision)) {
    const auto& why = std::get<comparison::ComparisonError::ReferenceRejected>(rejected->value);
    fail_status(app, comparison::debug_text({fs_agent::ComparisonError::ReferenceRejected{
                         why.reference, why.reason}}));
    return Task::none();
  }
  // Read before the reset below, which discards the picker and its setting with it.
  const auto mode = app.reference_picker->since_common_ancestor
                        ? fs_agent::BaselineMode::SinceCommonAncestor
                        : fs_agent::BaselineMode::Direct;
  // The picker closes only once the revision has passed the check.
  app.reference_picker.reset();
  return queue_compare(app,
                       CompareRequest{CompareRequest::ResolveBaseline{
                           wire_path::from_path(app.compare_repository->path), *revision, mode}},
                       2, 0);
}

void picker_move(EditorApp& app, std::int64_t step) {
  if (!app.repository_picker) return;
  auto& picker = *app.repository_picker;
  const auto last =
      static_cast<std::int64_t>(picker.candidates.empty() ? 0 : picker.candidates.size() - 1);
  const auto current = static_cast<std::int64_t>(picker.selected);
  // The step is cut to the room on either side. With three candidates and index 1, a step of 5
  // becomes 1 and lands on 2, and a step of -4 becomes -1 and lands on 0. The inner max keeps the
  // upper bound from dropping below zero, so the clamp's bounds stay in order.
  picker.selected = static_cast<std::size_t>(
      current +
      std::clamp<std::int64_t>(step, -current, std::max<std::int64_t>(last - current, 0)));
}

void picker_query(EditorApp& app, std::string_view text) {
  if (!app.repository_picker || text.empty()) return;
  auto& picker = *app.repository_picker;
  // Selects the candidate whose work tree equals the text as a path; with no match the selection
  // stays.
  for (std::size_t i = 0; i < picker.candidates.size(); ++i) {
    if (paths_equal(picker.candidates[i].worktree, Path(text))) {
      picker.selected = i;
      return;
    }
  }
}

void compare_input_char(EditorApp& app, char32_t character) {
  if (app.reference_picker) reference_picker::push_char(*app.reference_picker, character);
}
void compare_input_backspace(EditorApp& app) {
  if (app.reference_picker) reference_picker::pop_char(*app.reference_picker);
}
void compare_input_move(EditorApp& app, std::int64_t step) {
  if (app.reference_picker) reference_picker::move_selection(*app.reference_picker, step);
}
void compare_input_set(EditorApp& app, std::string_view full_name) {
  if (app.reference_picker) reference_picker::select_name(*app.reference_picker, full_name);
}
void compare_input_toggle(EditorApp& app) {
  if (app.reference_picker) {
    app.reference_picker->since_common_ancestor = !app.reference_picker->since_common_ancestor;
  }
}

void changes_move(EditorApp& app, std::int64_t step) {
  if (app.comparison) comparison::step_selection(*app.comparison, step);
}

void changes_select(EditorApp& app, std::string_view path) {
  app.sidebar_focused = true;
  if (app.workspace) app.sidebar_section = 2;  // the keys now act on the changes
  if (app.comparison) comparison::select_path(*app.comparison, path);
}

void close_comparison(EditorApp& app) {
  app.comparison.reset();
  fit_explorer_rows(app);
}

// ---- one changed file as a pair ----

namespace {

// Describes a side that cannot be shown as text. Text content and an absent side give nullopt,
// which open_changed_file takes as fit to open.
std::optional<std::string> side_description(const fs_agent::ChangeSide& side) {
  using S = fs_agent::ChangeSide;
  if (const auto* content = std::get_if<S::Content>(&side.value)) {
    if (const auto* binary = std::get_if<fs_agent::ContentData::Binary>(&content->data.value)) {
      return "a binary file of " + std::to_string(binary->length) + " bytes";
    }
    return std::nullopt;
  }
  if (const auto* link = std::get_if<S::Symlink>(&side.value)) {
    return "a symbolic link to " + wire_path::display(link->target);
  }
  if (const auto* sub = std::get_if<S::Submodule>(&side.value)) {
    return "a submodule at " + baseline::short_commit(sub->commit);
  }
  if (std::holds_alternative<S::Folder>(side.value)) return "a directory";
  if (const auto* marker = std::get_if<S::Marker>(&side.value)) {
    static constexpr const char* kKinds[] = {"fifo", "socket", "device", "unknown"};
    // The value is cut to the table's last entry: 1 gives "socket", while 3 and above give
    // "unknown".
    return kKinds[std::min<std::uint8_t>(marker->value, 3)];
  }
  if (const auto* missing = std::get_if<S::Unavailable>(&side.value)) {
    using P = fs_agent::SideProblem;
    const auto& problem = missing->problem.value;
    if (const auto* large = std::get_if<P::TooLargeToLoad>(&problem)) {
      return std::to_string(large->size) + " bytes is past the " + std::to_string(large->limit) +
             "-byte comparison limit";
    }
    if (const auto* failed = std::get_if<P::ReadFailed>(&problem)) return failed->text;
    if (const auto* odd = std::get_if<P::UnsupportedEntry>(&problem)) return odd->reason;
    // The one kind left after the checks above. A further kind needs its own branch, or std::get
    // throws here.
    return std::get<P::Remark>(problem).text;
  }
  return std::nullopt;  // absent
}

// An absent side yields an empty string, so an added file is shown against an empty baseline.
std::string side_text(const fs_agent::ChangeSide& side) {
  if (const auto* content = std::get_if<fs_agent::ChangeSide::Content>(&side.value)) {
    if (const auto* text = std::get_if<fs_agent::ContentData::Text>(&content->data.value)) {
      return text->text;
    }
  }
  return {};
}

}  // namespace

Task open_changed_file(EditorApp& app) {
  if (!app.comparison || !app.comparison->selected) return Task::none();
  const Comparison& state = *app.comparison;
  // The selection is a path, not an index, so it is looked up in the current list and may no
  // longer be there.
  const auto entry = std::find_if(state.changes.begin(), state.changes.end(), [&](const auto& c) {
    return paths_equal(comparison::change_path(c), *state.selected);
  });
  if (entry == state.changes.end()) return Task::none();
  const Path path = wire_path::into_path(entry->full_path);
  const std::string shown = wire_path::display(entry->path);
  if (external_write::refusal_for_path(app, path)) return Task::none();
  const std::pair<const char*, const fs_agent::ChangeSide*> sides[] = {
      {"baseline", &entry->baseline}, {"current", &entry->current}};
  // Both sides are checked before any document or pane is made, so a refusal leaves nothing to
  // undo.
  for (const auto& [name, side] : sides) {
    if (const auto description = side_description(*side)) {
      fail_status(app, shown + ": the " + name + " side is " + *description);
      return Task::none();
    }
  }
  const std::string label = baseline::reference_label(state.baseline);

  std::optional<DocumentId> current;
  // The scan may have compared an open buffer; that document is shown if it is still in the map.
  // Otherwise a document that already holds the path is taken, so the file is not opened twice.
  if (entry->buffer && app.documents.contains(entry->buffer->document)) {
    current = entry->buffer->document;
  }
  if (!current) current = document_holding(app, path, std::nullopt);
  // A byte document has no text to set beside the baseline.
  if (current && app.documents.at(*current).is_bytes()) {
    fail_status(app, path.string() + " is open as a byte buffer");
    return Task::none();
  }
  const bool created = !current.has_value();
  if (created) {
    EditorDocument document = make_document_record(app, empty_record(path));
    // The record stays in the loading state until the read queued at the end of the function
    // delivers the file.
    document.load_state = load_state::Loading{};
    current = app.next_document_id++;
    app.documents.emplace(*current, std::move(document));
  }

  // The baseline text came with the scan result, so no further read is needed. Its saved revision
  // is the current one, which keeps it from counting as unsaved.
  EditorDocument baseline_document(document_from_text(side_text(entry->baseline)));
  baseline_document.saved_revision = baseline_document.text()->revision();
  baseline_document.read_only = true;
  // The file's path is passed in because the baseline document has none of its own to judge by.
  baseline_document.language = detect_language(path, baseline_document, app);
  const DocumentId baseline_id = app.next_document_id++;
  app.documents.emplace(baseline_id, std::move(baseline_document));

  // The fallback row count applies when there is no tab or the active one belongs to the host, as
  // there is then no pane to take it from.
  std::size_t rows = 40;
  std::optional<std::pair<std::size_t, PaneId>> came_from;
  if (!app.tabs.tabs.empty()) {
    came_from = std::pair{app.tabs.active, app.tabs.active_tab().content.focused};
    if (!active_host_tab(app)) rows = focused_leaf(app).visible_rows;
  }
  // As in open_head_index_tab, the ids are foretold: the current pane gets n and the baseline pane
  // n + 1, so they must be created in this order.
  const PaneId n = app.next_pane_id;
  EditorPane current_pane = new_pane_leaf(app, *current, 0, 0, rows,
                                          DiffLink{n + 1, kDiffRevisionNow, DiffSide::Current});
  EditorPane baseline_pane = new_pane_leaf(app, baseline_id, 0, 0, rows,
                                           DiffLink{n, kDiffRevisionNow, DiffSide::Baseline});
  EditorTab tab;
  tab.root = PaneTree::split(panel::Axis::LeftRight, PaneTree::leaf(std::move(current_pane)),
                             PaneTree::leaf(std::move(baseline_pane)));
  tab.title = file_name_or(Path(shown), shown) + " [" + label + "]";
  tab.focused = n;
  app.tabs.push(std::move(tab));
  // Set after the push from the place noted before it; without any tab beforehand it is empty.
  app.return_point = came_from;
  // Queued last, when the document and its pane exist for the content to arrive in. A document
  // that was already open keeps its text, unsaved edits included, and is not read again.
  if (created) {
    queue_path_read(app, path, read_purpose::OpenDocument{path, *current, false});
  }
  return Task::none();
}

}  // namespace editor_app
