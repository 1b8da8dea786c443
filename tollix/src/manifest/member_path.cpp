/*
 * Cleans the names an archive gives its members and judges its symbolic links by walking their
 * targets on paper, without touching the disk. LinkSet keeps the links admitted so far and the
 * places their walks led through; admit() reads both and adds to them only after a walk succeeds,
 * so the order in which links are offered affects the answers.
 */
#include "tollix/src/manifest/member_path.hpp"

#include <algorithm>
#include <vector>

namespace tool_install {

namespace {

// "C:" and "C:name": a drive prefix, which would name a folder of its own on a drive.
bool drive_prefix(std::string_view part) {
  return part.size() >= 2 && part[1] == ':' &&
         ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

// The parts are views into path, which must outlive them. Empty parts are kept: "a//b/" gives "a",
// "", "b", "".
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

}  // namespace

std::optional<std::string> safe_member_path(std::string_view name) {
  std::string path(name);
  // Done before the checks, so that "..\x" is seen as a ".." component.
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  std::string kept;
  bool first = true;
  for (const std::string_view part : components(path)) {
    if (part == ".." || (first && drive_prefix(part))) return std::nullopt;
    first = false;
    if (part.empty() || part == ".") continue;
    if (!kept.empty()) kept += '/';
    kept += part;
  }
  if (kept.empty()) return std::nullopt;
  return kept;
}

namespace {

// As the system: a walk that follows more links than this fails.
constexpr int kLinkHops = 40;
// The longest target the system makes a link to.
constexpr std::size_t kLinkTargetLimit = 4095;

std::string parent_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
}

}  // namespace

bool LinkSet::walk(std::string& at, std::string_view target, bool follow_last, int& hops,
                   std::vector<std::string>& through) const {
  std::vector<std::string_view> steps = components(target);
  std::erase_if(steps, [](std::string_view step) { return step.empty() || step == "."; });
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i] == "..") {
      if (at.empty()) return false;
      at = parent_of(at);
      continue;
    }
    if (!at.empty()) at += '/';
    at += steps[i];
    // The last place is left before it is noted, so a link may still be admitted there later.
    if (i + 1 == steps.size() && !follow_last) break;
    // Noted even when no link is here yet, since a later one would redirect this walk.
    through.push_back(at);
    const auto link = links_.find(at);
    if (link == links_.end()) continue;
    // The count is shared by the nested walks, so links that lead in a circle end here.
    if (++hops > kLinkHops) return false;
    // A link's target counts from the folder the link is in.
    std::string from = parent_of(at);
    if (!walk(from, link->second, true, hops, through)) return false;
    at = std::move(from);
  }
  return true;
}

bool LinkSet::admit(std::string_view member, std::string_view target) {
  if (target.empty() || target.front() == '/' || target.size() > kLinkTargetLimit) return false;
  if (passed_.contains(member)) return false;
  std::string at = parent_of(member);
  int hops = 0;
  std::vector<std::string> through;
  if (!walk(at, target, false, hops, through)) return false;
  passed_.insert(std::make_move_iterator(through.begin()), std::make_move_iterator(through.end()));
  links_.insert_or_assign(std::string(member), std::string(target));
  return true;
}

const std::string* LinkSet::target_of(std::string_view member) const {
  const auto found = links_.find(member);
  return found == links_.end() ? nullptr : &found->second;
}

}  // namespace tool_install
