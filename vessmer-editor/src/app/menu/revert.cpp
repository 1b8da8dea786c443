/*
 * Takes back the hunk at the caret of a diff pane. revert_change gets the operations from
 * diff_pane_changes, sorts the two panes into old and new, and then changes only the new side. A
 * pair in kDiffHeadIndex mode goes through unstage_hunk and has its snapshot text replaced, while
 * other pairs get a planned replacement in the document. Results and refusals go to the status
 * line through show.
 */
#include "vessmer-editor/src/app/menu/revert.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/app/compare/compare_open.hpp"
#include "vessmer-editor/src/app/jumps.hpp"
#include "vessmer-editor/src/comparison/hunk_revert.hpp"

namespace hunk {
namespace {

using editor_app::EditorApp;
using editor_app::EditorDocument;
using editor_app::EditorPane;
using editor_app::StatusLine;

// Gives a pane that can be changed, from whichever tab holds it, or null when none does.
EditorPane* find_pane(EditorApp& app, editor_app::PaneId id) {
  for (auto& tab : app.tabs.tabs) {
    editor_app::PaneTree* tree = tab.content.tree();
    if (tree == nullptr) continue;
    if (EditorPane* pane = panel::find_leaf(*tree, id)) return pane;
  }
  return nullptr;
}

void show(EditorApp& app, const comparison::StatusText& status) {
  app.status = StatusLine{status.text, static_cast<std::uint8_t>(status.tone)};
}

void show(EditorApp& app, std::string text, std::uint8_t tone) {
  app.status = StatusLine{std::move(text), tone};
}

// Collapses the selection to one offset. Clamping comes first, because the offset may stem from a
// longer text and the checked range is used without a test.
void place_caret(EditorPane& pane, const vessmer_text::TextDocument& text, CharOffset at) {
  const CharOffset caret{std::min(at.value, text.len_chars())};
  pane.selection = *text.check_range(caret, caret);
}

}  // namespace

void revert_change(EditorApp& app) {
  if (editor_app::active_host_tab(app)) return;
  EditorPane& focused = editor_app::focused_leaf_mut(app);
  if (!focused.diff) {
    show(app, "revert: not a diff pane", editor_app::kToneAttention);
    return;
  }
  const auto changes = editor_app::diff_pane_changes(app, focused);
  if (!changes) return;
  const bool focused_current = changes->current;
  // No null test is needed here: diff_pane_changes gave a result, so it has already found a pane
  // with this id.
  EditorPane* partner = find_pane(app, focused.diff->partner);
  EditorPane& old_pane = focused_current ? *partner : focused;
  EditorPane& new_pane = focused_current ? focused : *partner;
  EditorDocument& old_document = app.documents.at(old_pane.document);
  EditorDocument& new_document = app.documents.at(new_pane.document);
  // The caret offset passed on below counts in the focused pane's text, and side says which of the
  // two texts that is.
  const auto side = focused_current ? comparison::DiffSide::New : comparison::DiffSide::Old;
  auto& old_text = *old_document.text();
  auto& new_text = *new_document.text();

  if (focused.diff->mode == editor_app::kDiffHeadIndex) {
    // Both sides are snapshots: the index one changes in git, then shows the new index.
    if (!new_document.snapshot) return;
    auto done = unstage_hunk(new_document.snapshot->path.string(), *changes->ops, side,
                             old_text.rope(), new_text.rope(), focused.caret());
    // On a refusal both texts and both carets stay as they are.
    if (!done) {
      show(app, done.error());
      // Refused for want of trust: the host may offer it.
      if (done.error().trust)
        app.host_request = editor_app::host_request::TrustRepository{done.error().trust->root,
                                                                     done.error().trust->named};
      return;
    }
    // The whole text is replaced, so its revision is recorded again as the saved one and both
    // carets are set against the texts now shown.
    new_text = vessmer_text::TextDocument::from_decoded(std::move(done->snapshot));
    new_document.saved_revision = new_text.revision();
    app.tabs.active_tab_mut().content.focused = new_pane.id;
    place_caret(new_pane, new_text, done->caret);
    place_caret(old_pane, old_text, old_pane.caret());
    show(app, done->status);
    return;
  }

  // Planning changes nothing yet. It runs before the read-only test, so a refusal from the plan is
  // the one reported first.
  auto plan =
      plan_revert(*changes->ops, side, SideText{old_text.rope(), old_text.metadata().encoding},
                  SideText{new_text.rope(), new_text.metadata().encoding}, focused.caret());
  if (!plan) {
    show(app, plan.error());
    return;
  }
  if (new_document.read_only) {
    show(app, "revert: the side this would change is read-only", editor_app::kToneAttention);
    return;
  }
  // The focus goes to the side that changes even when the edit is then refused.
  app.tabs.active_tab_mut().content.focused = new_pane.id;
  // Committing first keeps earlier typing out of this undo step, and the commit after the
  // replacement closes the group even when the edit is refused.
  new_text.commit_pending();
  new_text.begin_group();
  const auto replaced = new_text.replace(plan->replacement.span.start, plan->replacement.span.end,
                                         plan->replacement.text);
  new_text.commit_pending();
  if (!replaced) {
    show(app, "revert: edit did not apply", editor_app::kToneFailure);
    return;
  }
  // The start of the replaced span is still a valid offset, however long the new text is.
  place_caret(new_pane, new_text, plan->replacement.span.start);
  show(app, plan->status);
  editor_app::scroll_caret_into_view(app);
}

}  // namespace hunk
