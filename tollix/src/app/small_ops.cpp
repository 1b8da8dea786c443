#include "tollix/src/app/small_ops.hpp"

#include <algorithm>

#include "tollix/src/app/host_keys.hpp"

namespace editor_pages {

std::optional<std::string> page_body(std::span<const docs::DocEntry> pages,
                                     std::string_view title) {
  const auto page = std::ranges::find(pages, title, &docs::DocEntry::title);
  if (page == pages.end()) return std::nullopt;
  return page->body;
}

// The bridge's own constant lives beside the editor's state; reaching it from here would
// tie this small file to that whole header, so the key is written out and a test holds the
// two equal.
bool is_host_tab_key(std::string_view key) {
  return key == tollix_app::kFileManagerKey;
}

}  // namespace editor_pages

namespace diagnostics {

std::vector<std::size_t> visitable_positions(std::span<const build::Diagnostic> diagnostics,
                                             std::size_t first) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    if (diagnostics[i].file) positions.push_back(first + i);
  }
  return positions;
}

}  // namespace diagnostics
