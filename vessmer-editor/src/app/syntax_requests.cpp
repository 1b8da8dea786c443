#include "vessmer-editor/src/app/syntax_requests.hpp"

#include <algorithm>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/rows.hpp"

namespace editor_app {
namespace {

using vessmer_text::CharOffset;
using vessmer_text::CharRange;

struct PaneView {
  DocumentId document = 0;
  std::size_t first = 0;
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

}  // namespace

std::vector<SyntaxRequest> syntax_requests(const EditorApp& app) {
  std::vector<SyntaxRequest> out;
  if (app.tabs.active >= app.tabs.tabs.size()) return out;
  const PaneTree* tree = app.tabs.active_tab().content.tree();
  if (tree == nullptr) return out;
  std::vector<PaneId> ids;
  panel::collect_leaf_ids(*tree, ids);

  std::vector<PaneView> views;
  for (PaneId id : ids) {
    const EditorPane* pane = panel::find_leaf(*tree, id);
    if (pane == nullptr) continue;
    const auto found = app.documents.find(pane->document);
    if (found == app.documents.end() || found->second.text() == nullptr) continue;
    const auto rows = pane_rows_layout(app, *pane);
    views.push_back(PaneView{pane->document, pane->top_line,
                             end_line(*pane, rows, found->second.text()->len_lines()),
                             pane->caret()});
  }
  // Stable, so the views of one document keep their pane order.
  std::stable_sort(views.begin(), views.end(),
                   [](const PaneView& a, const PaneView& b) { return a.document < b.document; });

  for (std::size_t i = 0; i < views.size();) {
    const DocumentId id = views[i].document;
    const auto& text = *app.documents.at(id).text();
    const std::size_t last = text.len_lines() - 1;
    const std::size_t len = text.len_chars();
    std::vector<CharRange> ranges;
    for (; i < views.size() && views[i].document == id; ++i) {
      const PaneView& v = views[i];
      const CharOffset start = text.line_range(std::min(v.first, last)).start;
      const CharOffset end = text.line_range(std::min(std::max(v.end, v.first), last)).next_start;
      ranges.push_back({start, end});
      const std::size_t caret = std::min(v.caret.value, len);
      ranges.push_back({CharOffset{caret}, CharOffset{std::min(caret + 1, len)}});
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const CharRange& a, const CharRange& b) { return a.start < b.start; });
    std::vector<CharRange> merged;
    for (const CharRange& r : ranges) {
      if (!merged.empty() && r.start <= merged.back().end) {
        merged.back().end = std::max(merged.back().end, r.end);
      } else {
        merged.push_back(r);
      }
    }
    out.push_back(SyntaxRequest{id, std::move(merged)});
  }
  return out;
}

bool request_syntax(EditorApp& app) {
  bool installed = false;
  for (auto& request : syntax_requests(app)) {
    auto& document = app.documents.at(request.document);
    auto* text = document.text();
    text->set_language(effective_language(document));
    if (!app.syntax) continue;
    app.syntax->request(*text, request.ranges);
    installed = app.syntax->collect(*text) || installed;
  }
  return installed;
}

}  // namespace editor_app
