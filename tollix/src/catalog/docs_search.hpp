// The Docs tab's tree: with a blank query the catalogue's groups as folders of their
// documents, with a query a flat list of hits, exact section-title matches first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/catalog/doc_entry.hpp"
#include "vessmer-editor/src/explorer/tree_list.hpp"

namespace docs {

// No more hits than this are listed, however short the query.
inline constexpr std::size_t kHitLimit = 500;

// The group that is left closed when the tree shows the whole catalogue.
inline constexpr std::string_view kAutodocsGroup = "NDK Autodocs";

struct DocHit {
  enum class Kind : std::uint8_t { Document = 0, Section = 1 };
  Kind kind = Kind::Document;
  std::size_t section = 0;   // into the document's sections; only for `Section` hits
  std::size_t document = 0;  // catalogue index
  friend bool operator==(const DocHit&, const DocHit&) = default;
};

// The hits of a query over the catalogue, best first; nothing for a blank query.
[[nodiscard]] std::optional<std::vector<DocHit>> find_hits(const Catalogue& catalogue,
                                                           std::string_view query);

// A filled tree over the catalogue for the query; never fails. A missing catalogue lists
// nothing.
[[nodiscard]] tree_list::TreeList search(const Catalogue& catalogue, std::string_view query);

// The rows for the expanded set: groups and documents without hits, else one row per hit.
[[nodiscard]] std::vector<tree_list::TreeRow> tree_rows(
    const Catalogue& catalogue, const std::optional<std::vector<DocHit>>& hits,
    const tree_list::ExpandedSet& expanded);
// The document rows of one group, in catalogue order.
[[nodiscard]] std::vector<tree_list::TreeRow> document_rows(const Catalogue& catalogue,
                                                            std::string_view group);
[[nodiscard]] std::vector<tree_list::TreeRow> hit_rows(const Catalogue& catalogue,
                                                       const std::vector<DocHit>& hits);
// The hit's row at its position in the hit list; nothing when its document is not in the
// catalogue.
[[nodiscard]] std::optional<tree_list::TreeRow> hit_label(const Catalogue& catalogue,
                                                          const DocHit& hit, std::size_t position);
// "page:N" opens document N at line 1, "hit:N" the hit's document at its section's line.
[[nodiscard]] std::optional<tree_list::TreeActivation> open_row(
    const Catalogue& catalogue, const std::optional<std::vector<DocHit>>& hits,
    std::string_view path);

}  // namespace docs
