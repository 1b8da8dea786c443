// A Docs document as it may arrive from a file on disk, and a query typed against it: the
// section index and the search take any bytes, and what they answer stays consistent with
// the body and the list's bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fuzz/check.hpp"
#include "tollix/src/catalog/docs_search.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The query, a NUL, then the body.
  const std::size_t split = input.find('\0');
  const std::string_view query = input.substr(0, split == std::string_view::npos ? 0 : split);
  const std::string_view body = split == std::string_view::npos ? input : input.substr(split + 1);

  const docs::DocEntry entry = docs::DocEntry::make("NDK Autodocs", "fuzz.doc", std::string(body));
  std::size_t lines = 0;
  for (std::size_t at = 0; at < body.size(); ++lines) {
    const std::size_t end = body.find('\n', at);
    at = end == std::string_view::npos ? body.size() : end + 1;
  }
  std::size_t previous = 0;
  for (const docs::DocSection& section : entry.sections) {
    fuzz::expect(section.line > previous, "sections follow each other in body order");
    fuzz::expect(section.line <= lines, "a section's heading is a line of the body");
    previous = section.line;
  }

  std::vector<docs::DocEntry> copies(3, entry);
  const docs::Catalogue catalogue = docs::share(std::move(copies));
  tree_list::TreeList list = docs::search(catalogue, query);
  fuzz::expect(list.rows.size() <= docs::kHitLimit + 3, "the hit list is bounded");
  for (std::size_t i = 0; i < list.rows.size(); ++i) {
    const tree_list::TreeRow& row = list.rows[i];
    if (row.is_folder) continue;
    const auto opened = docs::open_row(catalogue, docs::find_hits(catalogue, query), row.path);
    fuzz::expect(opened.has_value(), "every listed page or hit opens");
    const auto& page = std::get<tree_list::activation::OpenDoc>(*opened);
    fuzz::expect(page.line >= 1 && page.line <= std::max<std::size_t>(lines, 1),
                 "a page opens at one of its lines");
  }
  return 0;
}
