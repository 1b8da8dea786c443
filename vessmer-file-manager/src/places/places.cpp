/*
 * Keeps the bookmark and recents lists free of repeats by comparing whole places, provider and
 * path together, and builds the picker's rows by running both lists through one substring filter.
 * The filter is normalised once per search, while paths and provider ids are lower-cased as they
 * are tested.
 */
#include "vessmer-file-manager/src/places/places.hpp"

#include <algorithm>

#include "platform/src/utf8.hpp"
#include "zqm-core/src/unicode.hpp"

namespace places {

std::optional<config::Place> place_of_location(const provider::LocationId& location) {
  if (!platform::utf8::valid(location.opaque)) return std::nullopt;
  return config::Place{location.provider.text, location.opaque};
}

void record_recent(config::Config& settings, const config::Place& place) {
  // Erasing first turns a repeat visit into a move to the front: recents A, B, C with C recorded
  // become C, A, B. The place must not refer into this list, as the erase shifts its elements
  // before the insert reads it.
  std::erase(settings.recents, place);
  settings.recents.insert(settings.recents.begin(), place);
  if (settings.recents.size() > kMostRecents) settings.recents.resize(kMostRecents);
}

bool toggle_bookmark(std::vector<config::Place>& bookmarks, const config::Place& place) {
  if (auto found = std::ranges::find(bookmarks, place); found != bookmarks.end()) {
    bookmarks.erase(found);
    return true;
  }
  bookmarks.push_back(place);
  return false;
}

bool place_matches(const config::Place& place, std::string_view filter) {
  if (filter.empty()) return true;
  return zqm::unicode::lower_case(place.path).find(filter) != std::string::npos ||
         zqm::unicode::lower_case(place.provider).find(filter) != std::string::npos;
}

std::vector<PickerItem> picker_matches(const config::Config& settings, std::string_view filter) {
  const std::string key = zqm::unicode::lower_case(zqm::unicode::trim(filter));
  std::vector<PickerItem> items;
  for (const config::Place& place : settings.bookmarks) {
    if (place_matches(place, key)) items.push_back({place.provider, place.path, true});
  }
  for (const config::Place& place : settings.recents) {
    // A place in both lists appears once, as the bookmark.
    if (std::ranges::find(settings.bookmarks, place) != settings.bookmarks.end()) continue;
    if (place_matches(place, key)) items.push_back({place.provider, place.path, false});
  }
  return items;
}

}  // namespace places
