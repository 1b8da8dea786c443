// Whether a name an archive gives a member may become a path under the destination. Archives
// come from outside: a name must not climb out of the destination or name a root, a drive or a
// share, and a link must not point out of it.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tool_install {

// The member's path relative to the destination, backslashes read as separators and "."
// components dropped; nothing when the name is empty, begins with a separator, holds a ".."
// component or a drive prefix, or names no file at all.
[[nodiscard]] std::optional<std::string> safe_member_path(std::string_view name);

// The symbolic links one archive makes, judged together. A target is walked from the link's
// folder as the system walks it: a link it leads through is followed, so "a/.." is where the
// link "a" points, not the folder "a" is in. A link is admitted when its walk never climbs
// above the destination, and when it is not placed where an admitted link's walk led through,
// which would change where that one lands; the walk of its last place is not followed, since
// a link there is judged from its own place.
class LinkSet {
 public:
  // Whether a symbolic link at `member` (a safe relative path) to `target` may be made; it is
  // admitted when it may.
  [[nodiscard]] bool admit(std::string_view member, std::string_view target);
  // The target of the admitted link at `member`, if there is one: a hard link to it is a
  // second link with the same target, to be judged from its own place.
  [[nodiscard]] const std::string* target_of(std::string_view member) const;

 private:
  // Walks `target` on from the folder `at` ("" for the destination), which it leaves where the
  // walk ends; false when the walk climbs above the destination or follows too many links.
  // Each place it goes on from is noted in `through`.
  bool walk(std::string& at, std::string_view target, bool follow_last, int& hops,
            std::vector<std::string>& through) const;

  std::map<std::string, std::string, std::less<>> links_;
  std::set<std::string, std::less<>> passed_;  // places admitted links' walks led through
};

}  // namespace tool_install
