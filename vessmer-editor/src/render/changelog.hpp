// The start page's summary of the newest section of the editor's own changelog, which is
// compiled into the program: the section's title, its first few entries and how many more
// there are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace changelog {

struct LatestChanges {
  std::string title;
  std::string body;
  friend bool operator==(const LatestChanges&, const LatestChanges&) = default;
};

// The summary of the embedded changelog, with at most `limit` entries.
LatestChanges latest_changes(std::size_t limit);
// The same over any changelog text (lines ended by "\r\n" or "\n").
LatestChanges latest_changes_of(std::string_view text, std::size_t limit);

}  // namespace changelog
