/*
 * Moves the focused pane's caret by line number, by fold and by diff change, and works out the
 * line changes between the two panes of a diff. Caret moves end in land_caret_on_line, which takes
 * a zero-based line and sets the selection only once the range has been checked. diff_pane_changes
 * pairs a pane with its partner, orders their documents as old and new and keeps the computed
 * operations in app.diff_cache, which jump_to_change reads through it. The commands return early
 * on a host tab, before they ask for the focused pane or document.
 */
#include "vessmer-editor/src/app/jumps.hpp"

#include <algorithm>

#include "platform/src/invariant.hpp"
#include "toolkit/src/task.hpp"
#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/fold/fold_map.hpp"
#include "vessmer-editor/src/render/document_pane.hpp"

namespace editor_app {
namespace {

using vessmer_text::CharOffset;
using vessmer_text::TextPosition;

// Zero-based line of the pane's caret, or nothing when the text has no position for that offset.
std::optional<std::uint64_t> caret_line(const EditorPane& pane,
                                        const vessmer_text::TextDocument& text) {
  const auto position = text.offset_to_position(pane.caret());
  if (!position) return std::nullopt;
  return position->line;
}

// Searches every tab, not just the active one, and gives null when no pane tree holds the id.
const EditorPane* find_pane(const EditorApp& app, PaneId id) {
  for (const auto& tab : app.tabs.tabs) {
    const PaneTree* tree = tab.content.tree();
    if (tree == nullptr) continue;
    if (const EditorPane* pane = panel::find_leaf(*tree, id)) return pane;
  }
  return nullptr;
}

// Needs a text document and copies its whole content into one string for the line diff.
std::string whole_text(const EditorDocument& document) {
  ZQM_INVARIANT(document.text() != nullptr, kTextOnlyForBytes);
  return document.text()->text().to_string();
}

}  // namespace

// Puts the caret at column 0 of a zero-based line. A false result means the selection was left as
// it was.
bool land_caret_on_line(EditorApp& app, std::uint64_t line, bool scroll) {
  EditorPane& pane = focused_leaf_mut(app);
  auto* text = focused_document_mut(app).text();
  if (text == nullptr) return false;
  const auto offset = text->position_to_offset(TextPosition{line, 0});
  if (!offset) return false;
  const std::size_t length = text->len_chars();
  const CharOffset caret{std::min(offset->value, length)};
  // Under keymap profile 1, or in a visual mode, the old anchor stays and the jump extends the
  // selection. Otherwise the anchor joins the caret and the selection is empty. A kept anchor is
  // clamped too: 120 becomes 100 in a text of 100 characters.
  const bool keep_anchor = app.keymap_profile == 1 || vim::is_visual(pane.mode);
  const CharOffset anchor = keep_anchor ? CharOffset{std::min(pane.anchor().value, length)} : caret;
  const auto checked = text->check_range(anchor, caret);
  if (!checked) return false;
  pane.selection = *checked;
  if (scroll) scroll_caret_into_view(app);
  return true;
}

Task goto_line(EditorApp& app, std::uint64_t line) {
  if (active_host_tab(app)) return Task::none();
  const EditorPane& pane = focused_leaf(app);
  // A rendered pane is moved by a task instead of by its caret, and that call takes the line
  // number as given, without the step to zero-based.
  if (app.rendered_panes.contains(pane.id))
    return editor_render::markdown_anchor_task(pane.id, line).value_or(Task::none());
  const auto* text = focused_document(app).text();
  if (text == nullptr) return Task::none();
  const std::uint64_t last = text->len_lines() == 0 ? 0 : text->len_lines() - 1;
  land_caret_on_line(app, std::min(line == 0 ? 0 : line - 1, last));
  return Task::none();
}

void fold_command(EditorApp& app, std::uint8_t command) {
  if (active_host_tab(app)) return;
  EditorDocument& document = focused_document_mut(app);
  const auto* text = document.text();
  if (text == nullptr) return;
  EditorPane& pane = focused_leaf_mut(app);
  // The line is read once, before any fold changes, and the check after the switch tests this same
  // line.
  const auto line = caret_line(pane, *text);
  if (!line) return;
  FoldMap& folds = pane.folds;
  // Folds are refreshed against the present text and indent width before the command looks at
  // them.
  editor_fold::refresh_folds(folds, *text, app.indent_width);
  switch (command) {
    case kFoldToggle:
      editor_fold::toggle_fold(folds, *text, *line);
      break;
    case kFoldClose:
      editor_fold::close_fold(folds, *text, *line);
      break;
    case kFoldOpen:
      editor_fold::open_fold(folds, *line);
      break;
    case kFoldAll:
      editor_fold::close_all(folds, *text);
      break;
    case kUnfoldAll:
      // The hidden spans are a separate list, which the loop at the end reads, so they are rebuilt
      // once the collapsed set is empty.
      folds.collapsed.clear();
      editor_fold::rebuild_hidden(folds);
      break;
    case kFoldNext: {
      // Takes the first match in the order of the ranges. A header inside a collapsed block is
      // skipped, since the caret would land on a line that is not shown.
      const auto next = std::find_if(folds.ranges.begin(), folds.ranges.end(), [&](const auto& r) {
        return r.header > *line && !editor_fold::is_hidden(folds, r.header);
      });
      if (next != folds.ranges.end()) land_caret_on_line(app, next->header);
      return;
    }
    case kFoldPrevious:
      if (const auto previous = editor_fold::previous_fold(folds, *line))
        land_caret_on_line(app, *previous);
      return;
    default:
      return;
  }
  // A collapsed block never hides the caret: it moves to the fold's header.
  for (const auto& [first, last] : folds.hidden) {
    if (first <= *line && *line <= last) {
      land_caret_on_line(app, first == 0 ? 0 : first - 1);
      break;
    }
  }
}

// Gives nothing when the pane has no diff link, its partner is gone or either document has left
// the map.
std::optional<PaneChanges> diff_pane_changes(const EditorApp& app, const EditorPane& pane) {
  if (!pane.diff) return std::nullopt;
  const EditorPane* partner = find_pane(app, pane.diff->partner);
  if (partner == nullptr) return std::nullopt;
  const auto own = app.documents.find(pane.document);
  const auto other = app.documents.find(partner->document);
  if (own == app.documents.end() || other == app.documents.end()) return std::nullopt;
  // The operations always run from old to new, whichever pane asks, so both panes of a pair use
  // the same cache entry. This flag tells the caller which side's line numbers are its own.
  const bool current = pane.diff->side == DiffSide::Current;
  const EditorDocument& old_document = current ? other->second : own->second;
  const EditorDocument& new_document = current ? own->second : other->second;
  ZQM_INVARIANT(old_document.text() != nullptr && new_document.text() != nullptr,
                kTextOnlyForBytes);
  const vessmer_text::TextDocument& old_text = *old_document.text();
  const vessmer_text::TextDocument& new_text = *new_document.text();
  // Identity, revision and length of both texts make up the key, so a new revision on either side
  // misses the cache and the diff is computed again.
  const DiffKey key{old_text.id(), old_text.revision(), old_text.len_chars(),
                    new_text.id(), new_text.revision(), new_text.len_chars()};
  if (!app.diff_cache) app.diff_cache = std::make_shared<DiffCache>();
  DiffCache& cache = *app.diff_cache;
  for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
    if (it->first != key) continue;
    // Most recent first, so the panes painted every frame stay at the front.
    std::rotate(cache.entries.begin(), it, it + 1);
    return PaneChanges{cache.entries.front().second, current};
  }
  // The list is shared and immutable, so a PaneChanges already handed out stays valid after its
  // cache entry is dropped.
  auto ops = std::make_shared<const std::vector<diff::DiffOp>>(
      diff::diff_lines(whole_text(old_document), whole_text(new_document)).ops);
  cache.entries.insert(cache.entries.begin(), {key, ops});
  // Hits and new entries go to the front, so the one dropped from the back is the one unused for
  // longest.
  if (cache.entries.size() > DiffCache::kKept) cache.entries.pop_back();
  return PaneChanges{std::move(ops), current};
}

void jump_to_change(EditorApp& app, bool forward) {
  if (active_host_tab(app)) return;
  const EditorPane& pane = focused_leaf(app);
  const auto changes = diff_pane_changes(app, pane);
  if (!changes) return;
  const auto* text = focused_document(app).text();
  const std::uint64_t t = caret_line(pane, *text).value_or(0);
  std::optional<std::uint64_t> target;
  for (const diff::DiffOp& op : *changes->ops) {
    if (op.tag == diff::DiffTag::Equal) continue;
    const std::uint64_t first = changes->current ? op.new_start : op.old_start;
    // Both comparisons with the caret line are strict, so a change starting on that line is passed
    // over. With changes at 3, 10 and 20 and the caret on 10, forward picks 20 and backward picks
    // 3. There is no wrap at the ends.
    if (forward && first > t && (!target || first < *target)) target = first;
    if (!forward && first < t && (!target || first > *target)) target = first;
  }
  // The last argument keeps this jump from scrolling the caret into view.
  if (target) land_caret_on_line(app, *target, false);
}

}  // namespace editor_app
