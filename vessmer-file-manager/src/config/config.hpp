// The File Manager's settings record, as far as the places rules keep it: a place is a
// provider id and a location's path as texts, stored with the keys "provider" and "path", and
// equal when both texts are equal byte for byte (no case folding, no path normalisation). The
// workbench stores the File Manager's places of a project in the same form.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace config {

struct Place {
  std::string provider;
  std::string path;
  friend bool operator==(const Place&, const Place&) = default;
};

struct Config {
  std::vector<Place> bookmarks;  // oldest first
  std::vector<Place> recents;    // newest first, no duplicates, at most 20
  std::optional<Place> last_left;
  std::optional<Place> last_right;
  friend bool operator==(const Config&, const Config&) = default;
};

}  // namespace config
