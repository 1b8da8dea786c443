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

bool link_stays_inside(std::string_view member, std::string_view target) {
  if (target.empty() || target.front() == '/') return false;
  // The link's own folder is where its target starts from.
  std::vector<std::string_view> folder = components(member);
  folder.pop_back();
  std::size_t depth = 0;
  for (const std::string_view part : folder) {
    if (!part.empty() && part != ".") ++depth;
  }
  for (const std::string_view part : components(target)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (depth == 0) return false;
      --depth;
    } else {
      ++depth;
    }
  }
  return true;
}

}  // namespace tool_install
