/*
 * Turns the panes of the active tab into character ranges per document and hands them to the
 * syntax port. Panes are first reduced to views, sorted by document, and each document's group
 * becomes one sorted, disjoint list. `request_syntax` passes the list remembered in the app, so a
 * document with the same text and views reuses its ranges; `syntax_requests` passes none and
 * computes everything afresh without changing the app.
 */
#include "vessmer-editor/src/app/syntax_requests.hpp"

#include <algorithm>
#include <span>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/rows.hpp"

namespace editor_app {
namespace {

using vessmer_text::CharOffset;
using vessmer_text::CharRange;

struct PaneView {
  DocumentId document = 0;
  std::size_t first = 0;
  // Inclusive: the request runs to the end of this line, normally the one just below the last
  // shown.
  std::size_t end = 0;
  CharOffset caret;
};

std::size_t end_line(const EditorPane& pane, const std::vector<DisplayRow>& rows,
                     std::size_t line_count) {
  if (rows.empty()) return pane.top_line;
  std::size_t e = rows.back().line + 1;
  while (line_hidden(pane.folds, e) && e < line_count) ++e;
  if (e >= line_count) return rows.back().line;
  return e;
}

// The same end for a pane that neither wraps nor hides lines, whose rows are the lines from its
// top one: every key asks, and laying the rows out is most of the asking.
std::size_t shown_end(const EditorApp& app, const EditorPane& pane, std::size_t line_count) {
  if (app.wrap || !pane.folds.hidden.empty())
    return end_line(pane, pane_rows_layout(app, pane), line_count);
  const std::size_t wanted = pane.visible_rows + (pane.row_offset > 0 ? 1 : 0);
  if (wanted == 0 || pane.top_line >= line_count) return pane.top_line;
  const std::size_t last = std::min(pane.top_line + wanted, line_count) - 1;
  return last + 1 >= line_count ? last : last + 1;
}

// The merged ranges of one document's views.
std::vector<CharRange> ranges_of(const vessmer_text::TextDocument& text,
                                 std::span<const PaneView> views) {
  const std::size_t last = text.len_lines() - 1;
  const std::size_t len = text.len_chars();
  std::vector<CharRange> ranges;
  for (const PaneView& v : views) {
    const CharOffset start = text.line_range(std::min(v.first, last)).start;
    const CharOffset end = text.line_range(std::min(std::max(v.end, v.first), last)).next_start;
    ranges.push_back({start, end});
    const std::size_t caret = std::min(v.caret.value, len);
    // The caret may be scrolled out of the shown lines, so its character gets a range of its own.
    // At the end of the text that range is empty.
    ranges.push_back({CharOffset{caret}, CharOffset{std::min(caret + 1, len)}});
  }
  std::sort(ranges.begin(), ranges.end(),
            [](const CharRange& a, const CharRange& b) { return a.start < b.start; });
  std::vector<CharRange> merged;
  for (const CharRange& r : ranges) {
    // Touching ranges join as well: 0-40, 12-13 and 40-60 become 0-60, while 80-81 stays apart.
    // Comparing with the last merged range is enough only because the input is sorted by start.
    if (!merged.empty() && r.start <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, r.end);
    } else {
      merged.push_back(r);
    }
  }
  return merged;
}

// The requests; with `made`, the ranges of a document whose text and views are those of the
// request before are taken from it, and `made` then holds this request's.
std::vector<SyntaxRequest> requests_of(const EditorApp& app, std::vector<SyntaxRangesMade>* made) {
  std::vector<SyntaxRequest> out;
  if (app.tabs.active >= app.tabs.tabs.size()) return out;
  const PaneTree* tree = app.tabs.active_tab().content.tree();
  // The early returns leave `made` as it was, so remembered ranges outlast a tab without panes.
  if (tree == nullptr) return out;
  std::vector<PaneId> ids;
  panel::collect_leaf_ids(*tree, ids);

  std::vector<PaneView> views;
  for (PaneId id : ids) {
    const EditorPane* pane = panel::find_leaf(*tree, id);
    if (pane == nullptr) continue;
    const auto found = app.documents.find(pane->document);
    // The grouping loop relies on this check when it looks up the document and dereferences its
    // text.
    if (found == app.documents.end() || found->second.text() == nullptr) continue;
    views.push_back(PaneView{pane->document, pane->top_line,
                             shown_end(app, *pane, found->second.text()->len_lines()),
                             pane->caret()});
  }
  // Stable, so the views of one document keep their pane order.
  std::stable_sort(views.begin(), views.end(),
                   [](const PaneView& a, const PaneView& b) { return a.document < b.document; });

  std::vector<SyntaxRangesMade> now;
  for (std::size_t i = 0; i < views.size();) {
    const DocumentId id = views[i].document;
    const auto& text = *app.documents.at(id).text();
    std::size_t next = i;
    while (next < views.size() && views[next].document == id) ++next;
    const std::span<const PaneView> these(views.data() + i, next - i);
    i = next;
    if (made == nullptr) {
      out.push_back(SyntaxRequest{id, ranges_of(text, these)});
      continue;
    }
    SyntaxRangesMade entry{id, text.rope(), {}, {}};
    for (const PaneView& v : these)
      entry.views.insert(entry.views.end(), {v.first, v.end, v.caret.value});
    const auto before = std::ranges::find(*made, id, &SyntaxRangesMade::document);
    // A shared rope root stands for unchanged text, so no characters are compared.
    if (before != made->end() && before->text.shares_root(entry.text) &&
        before->views == entry.views) {
      // Moving out of the old entry is fine: each document comes up once per pass, and the old
      // list is replaced at the end.
      entry.ranges = std::move(before->ranges);
    } else {
      entry.ranges = ranges_of(text, these);
    }
    out.push_back(SyntaxRequest{id, entry.ranges});
    now.push_back(std::move(entry));
  }
  if (made != nullptr) *made = std::move(now);
  return out;
}

}  // namespace

std::vector<SyntaxRequest> syntax_requests(const EditorApp& app) {
  return requests_of(app, nullptr);
}

bool request_syntax(EditorApp& app) {
  bool installed = false;
  for (auto& request : requests_of(app, &app.syntax_ranges_made)) {
    auto& document = app.documents.at(request.document);
    auto* text = document.text();
    text->set_language(effective_language(document));
    if (!app.syntax) continue;
    app.syntax->request(*text, request.ranges);
    // `collect` stands on the left so that it runs for each document; the other way round, the
    // first success would skip the rest.
    installed = app.syntax->collect(*text) || installed;
  }
  return installed;
}

}  // namespace editor_app
