#include "vessmer-editor/src/app/files/host_info.hpp"

#include <algorithm>

#include "platform/src/ascii_case.hpp"
#include "platform/src/invariant.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-text/src/lang/registry.hpp"

namespace editor_app {
namespace {

using vessmer_text::outline::markdown_outline;
using vessmer_text::outline::outline_for;

DocumentOutline unavailable(std::string_view reason) {
  return DocumentOutline{DocumentOutline::Unavailable{reason}};
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return platform::ascii_lower(c); };
           return lower(x) == lower(y);
         });
}

bool markdown_file(const std::optional<Path>& path) {
  if (!path || !path->has_extension()) return false;
  const std::string extension = path->extension().string().substr(1);  // without the dot
  return equals_ignoring_case(extension, "md") || equals_ignoring_case(extension, "markdown");
}

// Borrows the window's cache for one call.
class CacheBorrow {
 public:
  explicit CacheBorrow(const EditorApp& app) {
    if (!app.outline_cache) app.outline_cache = std::make_shared<OutlineCache>();
    cache_ = app.outline_cache.get();
    ZQM_INVARIANT(!cache_->borrowed, "the outline cache is borrowed once at a time");
    cache_->borrowed = true;
  }
  ~CacheBorrow() { cache_->borrowed = false; }
  CacheBorrow(const CacheBorrow&) = delete;
  CacheBorrow& operator=(const CacheBorrow&) = delete;
  OutlineCache& operator*() const { return *cache_; }

 private:
  OutlineCache* cache_;
};

}  // namespace

DocumentOutline focused_document_info(const EditorApp& app) {
  if (active_host_tab(app)) return unavailable("this tab");
  const EditorPane& pane = focused_leaf(app);
  const EditorDocument& document = focused_document(app);
  const auto* text = document.text();
  if (text == nullptr) return unavailable("binary files");
  const bool as_markdown = app.rendered_panes.contains(pane.id) || markdown_file(document.path);
  const vessmer_text::Language* language = as_markdown ? nullptr : effective_language(document);
  if (!as_markdown && language == nullptr) return unavailable("plain text");

  const vessmer_text::Rope& snapshot = text->rope();
  CacheBorrow borrow(app);
  OutlineCache& cache = *borrow;
  const bool same_language =
      (cache.language == nullptr && language == nullptr) ||
      (cache.language != nullptr && language != nullptr && cache.language->id == language->id);
  if (cache.result && same_language && cache.text && *cache.text == snapshot) {
    return *cache.result;
  }
  cache.result = as_markdown ? markdown_outline(*text) : outline_for(*language, *text);
  cache.text = snapshot;
  cache.language = language;
  return *cache.result;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> unsaved_changes(const EditorApp& app) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
  for (const auto& [id, document] : app.documents) {
    if (!document.is_dirty()) continue;
    const bool saving = std::any_of(app.pending_saves.begin(), app.pending_saves.end(),
                                    [&](const auto& s) { return s.second.document == id; });
    if (!saving && !any_tab_shows(app, id)) continue;
    pairs.emplace_back(id, document.text()->revision().value);
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

void set_theme(EditorApp& app, theme::ResolvedTheme theme) {
  app.theme = std::move(theme);
}

}  // namespace editor_app
