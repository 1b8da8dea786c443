/*
 * Turns a query over the documentation catalogue into tree rows, and a chosen row back into a
 * document and line. search computes the hits once and stores them with the catalogue in a
 * provider, which answers the tree's requests through the free functions here. An unset hit list
 * means browsing by group, while a set but empty one means a query that found nothing. Row paths
 * carry numbers that index the catalogue or the hit list, so they hold only against the same pair
 * that produced them.
 */
#include "tollix/src/catalog/docs_search.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/src/ascii_case.hpp"
#include "platform/src/decimal.hpp"
#include "zqm-core/src/unicode.hpp"

namespace docs {
namespace {

using tree_list::TreeRow;

// open_row has no branch for group paths, so activating a folder row yields nothing; its path
// serves as the key in the expanded set.
constexpr std::string_view kGroupPrefix = "group:";
constexpr std::string_view kPagePrefix = "page:";
constexpr std::string_view kHitPrefix = "hit:";

// The static empty vector gives a null catalogue something to refer to, so callers loop and check
// bounds without a null test of their own.
const std::vector<DocEntry>& documents_of(const Catalogue& catalogue) {
  static const std::vector<DocEntry> none;
  return catalogue ? *catalogue : none;
}

// memmem is a two-way search: a keystroke scans megabytes of prepared text.
bool contains(std::string_view haystack, std::string_view needle) {
  // Answered before memmem is called, because an empty view may carry a null pointer.
  if (needle.empty()) return true;
  return ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

// Same bytes once only A to Z are folded: a title with other capitals never matches exactly.
bool equals_folding_ascii(std::string_view title, std::string_view lowered) {
  // Sizes are in bytes, and this check also keeps lowered[i] in range below.
  if (title.size() != lowered.size()) return false;
  for (std::size_t i = 0; i < title.size(); ++i) {
    char c = title[i];
    c = platform::ascii_lower(c);
    if (c != lowered[i]) return false;
  }
  return true;
}

// Hits beyond the limit are dropped, so the earliest in catalogue order win.
void keep(std::vector<DocHit>& list, DocHit hit) {
  if (list.size() < kHitLimit) list.push_back(hit);
}

// Owns its catalogue handle and hits, so the positions in "hit:N" paths keep their meaning for as
// long as the tree uses this provider.
class DocsProvider final : public tree_list::TreeProvider {
 public:
  DocsProvider(Catalogue catalogue, std::optional<std::vector<DocHit>> hits)
      : catalogue_(std::move(catalogue)), hits_(std::move(hits)) {}

  std::vector<TreeRow> list_rows(const tree_list::ExpandedSet& expanded) override {
    return tree_rows(catalogue_, hits_, expanded);
  }
  std::optional<tree_list::TreeActivation> activate(const std::string& path) override {
    return open_row(catalogue_, hits_, path);
  }

 private:
  Catalogue catalogue_;
  std::optional<std::vector<DocHit>> hits_;
};

tree_list::activation::OpenDoc open_at(const DocEntry& entry, std::size_t line) {
  return tree_list::activation::OpenDoc{entry.title, entry.body, line};
}

}  // namespace

std::optional<std::vector<DocHit>> find_hits(const Catalogue& catalogue, std::string_view query) {
  // Trimming comes before the empty test, so a query of spaces counts as blank.
  const std::string q = zqm::unicode::lower_case(zqm::unicode::trim(query));
  if (q.empty()) return std::nullopt;
  std::vector<DocHit> best;
  std::vector<DocHit> rest;
  const std::vector<DocEntry>& entries = documents_of(catalogue);
  for (std::size_t d = 0; d < entries.size(); ++d) {
    // Once the exact matches fill the list, nothing else can be listed.
    if (best.size() == kHitLimit) break;
    const DocEntry& entry = entries[d];
    // A group or title match lists the document once and skips its sections, so a section title
    // equal to the query does not reach `best` from here. In DocHit the section comes before the
    // document.
    if (contains(zqm::unicode::lower_case(entry.group), q) ||
        contains(zqm::unicode::lower_case(entry.title), q)) {
      keep(rest, DocHit{DocHit::Kind::Document, 0, d});
      continue;
    }
    // Gates the section scan: a section is found only if search_text contains the query too.
    // Neither text is lowered here, so capitals in them would not match the lowered query.
    if (!contains(entry.search_text, q)) continue;
    bool in_a_section = false;
    for (std::size_t s = 0; s < entry.sections.size(); ++s) {
      const DocSection& section = entry.sections[s];
      if (!contains(section.text, q)) continue;
      in_a_section = true;
      const DocHit hit{DocHit::Kind::Section, s, d};
      keep(equals_folding_ascii(section.title, q) ? best : rest, hit);
    }
    // The query may occur in search_text but in no single section; the document itself is then the
    // hit.
    if (!in_a_section) keep(rest, DocHit{DocHit::Kind::Document, 0, d});
  }
  // `best` never exceeds the limit, so this cannot wrap. With 3 exact matches and 500 others, room
  // is 497 and the result holds 500.
  const std::size_t room = kHitLimit - best.size();
  best.insert(best.end(), rest.begin(),
              rest.begin() + static_cast<std::ptrdiff_t>(std::min(room, rest.size())));
  return best;
}

tree_list::TreeList search(const Catalogue& catalogue, std::string_view query) {
  std::optional<std::vector<DocHit>> hits = find_hits(catalogue, query);
  // Read before the hits are moved into the provider.
  const bool blank = !hits;
  tree_list::TreeList list;
  list.provider = std::make_unique<DocsProvider>(catalogue, std::move(hits));
  tree_list::rebuild(list);
  if (!blank) return list;
  // Every group open but the autodocs, which are long.
  bool added = false;
  for (const DocEntry& entry : documents_of(catalogue)) {
    if (entry.group == kAutodocsGroup) continue;
    // True only for a newly inserted path, so `added` stays false for an empty catalogue and the
    // second rebuild is skipped.
    added |= list.expanded.insert(std::string(kGroupPrefix) + entry.group).second;
  }
  if (added) tree_list::rebuild(list);
  return list;
}

std::vector<TreeRow> tree_rows(const Catalogue& catalogue,
                               const std::optional<std::vector<DocHit>>& hits,
                               const tree_list::ExpandedSet& expanded) {
  if (hits) return hit_rows(catalogue, *hits);
  std::vector<TreeRow> rows;
  std::vector<std::string_view> groups;
  for (const DocEntry& entry : documents_of(catalogue)) {
    // Groups appear in order of first occurrence, and their documents need not be adjacent in the
    // catalogue.
    if (std::find(groups.begin(), groups.end(), entry.group) != groups.end()) continue;
    groups.push_back(entry.group);
    std::string path = std::string(kGroupPrefix) + entry.group;
    // Looked up before the path is moved into the row.
    const bool open = expanded.contains(path);
    rows.push_back(TreeRow{std::move(path), entry.group, 0, true, open});
    if (!open) continue;
    std::vector<TreeRow> pages = document_rows(catalogue, entry.group);
    rows.insert(rows.end(), std::make_move_iterator(pages.begin()),
                std::make_move_iterator(pages.end()));
  }
  return rows;
}

std::vector<TreeRow> document_rows(const Catalogue& catalogue, std::string_view group) {
  std::vector<TreeRow> rows;
  const std::vector<DocEntry>& entries = documents_of(catalogue);
  // The path holds the catalogue index, not the place within the group: documents 0 and 4 of one
  // group become "page:0" and "page:4".
  for (std::size_t d = 0; d < entries.size(); ++d) {
    if (entries[d].group != group) continue;
    rows.push_back(
        TreeRow{std::string(kPagePrefix) + std::to_string(d), entries[d].title, 1, false, false});
  }
  return rows;
}

std::vector<TreeRow> hit_rows(const Catalogue& catalogue, const std::vector<DocHit>& hits) {
  std::vector<TreeRow> rows;
  rows.reserve(hits.size());
  // The position counts skipped hits as well. If hit 1 has no row, the rows are "hit:0" and
  // "hit:2", which still index the hit list correctly.
  for (std::size_t i = 0; i < hits.size(); ++i)
    if (auto row = hit_label(catalogue, hits[i], i)) rows.push_back(std::move(*row));
  return rows;
}

std::optional<TreeRow> hit_label(const Catalogue& catalogue, const DocHit& hit,
                                 std::size_t position) {
  const std::vector<DocEntry>& entries = documents_of(catalogue);
  if (hit.document >= entries.size()) return std::nullopt;
  const DocEntry& entry = entries[hit.document];
  std::string label;
  if (hit.kind == DocHit::Kind::Section && hit.section < entry.sections.size())
    label = entry.sections[hit.section].title + " \u2014 ";
  label += entry.title + " \u00b7 " + entry.group;
  return TreeRow{std::string(kHitPrefix) + std::to_string(position), std::move(label), 0, false,
                 false};
}

std::optional<tree_list::TreeActivation> open_row(const Catalogue& catalogue,
                                                  const std::optional<std::vector<DocHit>>& hits,
                                                  std::string_view path) {
  const std::vector<DocEntry>& entries = documents_of(catalogue);
  if (path.starts_with(kPagePrefix)) {
    const auto index = platform::parse_decimal(path.substr(kPagePrefix.size()));
    if (!index || *index >= entries.size()) return std::nullopt;
    return open_at(entries[*index], 1);
  }
  if (path.starts_with(kHitPrefix)) {
    const auto position = platform::parse_decimal(path.substr(kHitPrefix.size()));
    // Without a hit list, as when browsing, a "hit:" path opens nothing.
    if (!hits || !position || *position >= hits->size()) return std::nullopt;
    const DocHit& hit = (*hits)[*position];
    if (hit.document >= entries.size()) return std::nullopt;
    const DocEntry& entry = entries[hit.document];
    const bool in_section =
        hit.kind == DocHit::Kind::Section && hit.section < entry.sections.size();
    return open_at(entry, in_section ? entry.sections[hit.section].line : 1);
  }
  return std::nullopt;
}

}  // namespace docs
