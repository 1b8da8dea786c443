// The rules of the two place lists the File Manager's settings keep, bookmarks and recent
// folders, and of the Go-to picker's filtered list. Nothing here keeps state or fails: the
// operations change only the lists they are handed, and saving the settings afterwards is the
// caller's job.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-file-manager/src/config/config.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace places {

inline constexpr std::size_t kMostRecents = config::kMostRecents;

// One row of the Go-to picker.
struct PickerItem {
  std::string provider;
  std::string path;
  bool is_bookmark = false;
  friend bool operator==(const PickerItem&, const PickerItem&) = default;
};

// The place of a location; nothing when its path is not UTF-8 (such a location is never
// remembered).
[[nodiscard]] std::optional<config::Place> place_of_location(const provider::LocationId& location);

// Puts the place first in the recents, once, keeping the newest kMostRecents.
void record_recent(config::Config& settings, const config::Place& place);

// Removes the first equal bookmark and answers true, or appends the place and answers false.
bool toggle_bookmark(std::vector<config::Place>& bookmarks, const config::Place& place);

// Whether the place passes the picker's filter, which the caller has trimmed and lower-cased:
// an empty filter passes everything, else the lower-cased path or provider id contains it.
[[nodiscard]] bool place_matches(const config::Place& place, std::string_view filter);

// The bookmarks in their order, then the recents that are not bookmarks, newest first, that
// pass the filter text (trimmed of Unicode white space and lower-cased here).
[[nodiscard]] std::vector<PickerItem> picker_matches(const config::Config& settings,
                                                     std::string_view filter);

}  // namespace places
