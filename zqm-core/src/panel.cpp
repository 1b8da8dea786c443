/*
 * Compares paths by splitting them into components, so that "/a/bc" does not count as below
 * "/a/b".
 */
#include "zqm-core/src/panel.hpp"

#include <string>

namespace panel {

// The views may point into the caller's text, which must outlive them; "./a//b/" gives ".", "a",
// "b".
std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  if (path.starts_with('/')) {
    out.push_back("/");
  } else if (path == "." || path.starts_with("./")) {
    out.push_back(".");
    at = 1;
  }
  while (at < path.size()) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view name = path.substr(at, end - at);
    if (!name.empty() && name != ".") out.push_back(name);
    at = end + 1;
  }
  return out;
}

bool path_at_or_under(std::string_view path, std::string_view base) {
  const auto p = path_components(path);
  const auto b = path_components(base);
  // An empty base has no components and so holds every path.
  if (b.size() > p.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (p[i] != b[i]) return false;
  }
  return true;
}

}  // namespace panel
