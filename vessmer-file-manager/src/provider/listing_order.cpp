/*
 * Sorts a listing by pairing each entry with its lower-cased name, stable-sorting the pairs and
 * moving the entries back, so a name is lower-cased once rather than in every comparison.
 */
#include "vessmer-file-manager/src/provider/listing_order.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "zqm-core/src/unicode.hpp"

namespace provider {

void sort_listing(std::vector<ProviderEntry>& entries) {
  std::vector<std::pair<std::string, ProviderEntry>> keyed;
  keyed.reserve(entries.size());
  for (ProviderEntry& entry : entries) {
    // The key is complete before the entry is moved from, since std::move alone moves nothing.
    keyed.emplace_back(zqm::unicode::lower_case(entry.name), std::move(entry));
  }
  // std::string compares its bytes as unsigned values, a proper prefix first.
  std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) {
    const bool a_folder = a.second.kind == EntryKind::Directory;
    const bool b_folder = b.second.kind == EntryKind::Directory;
    // A folder "Zoo" comes before a file "apple".
    if (a_folder != b_folder) return a_folder;
    return a.first < b.first;
  });
  entries.clear();
  for (auto& [key, entry] : keyed) entries.push_back(std::move(entry));
}

}  // namespace provider
