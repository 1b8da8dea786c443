// A bound workspace with a clock the test moves, and listings made the way the filesystem
// helper reports them.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "vessmer-editor/src/explorer/explorer.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"

namespace explorer_test {

using namespace std::chrono_literals;
using explorer::Path;

struct Entry {
  std::string name;
  char kind = 'f';  // f file, d folder, l link to a folder, b broken link
};

inline fs_agent::HelperPayload::List listing_of(const Path& folder,
                                                const std::vector<Entry>& entries) {
  fs_agent::HelperPayload::List list;
  for (const Entry& e : entries) {
    fs_agent::FsEntryKind kind{fs_agent::FsEntryKind::File{}};
    if (e.kind == 'd') kind = {fs_agent::FsEntryKind::Folder{}};
    if (e.kind == 'l') kind = {fs_agent::FsEntryKind::LinkTo{fs_agent::LinkTarget::Folder}};
    if (e.kind == 'b') kind = {fs_agent::FsEntryKind::Link{}};
    list.entries.push_back(
        {wire_path::from_path((folder / e.name).native()), wire_path::from_path(e.name), kind});
  }
  return list;
}

struct Bound {
  std::shared_ptr<explorer::Instant> now =
      std::make_shared<explorer::Instant>(std::chrono::steady_clock::time_point{} + 1h);
  explorer::Workspace ws;

  explicit Bound(std::vector<explorer::WorkspaceRoot> roots, std::uint64_t id = 5) {
    ws.id = id;
    ws.roots = std::move(roots);
    ws.shared->now = [clock = now] { return *clock; };
    explorer::rebuild(ws);
  }
  void advance(std::chrono::milliseconds by) { *now += by; }

  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const auto& row : ws.tree.rows) out.push_back(std::string(row.depth * 2, ' ') + row.label);
    return out;
  }
  std::vector<Path> requested() {
    std::vector<Path> out;
    for (const auto& r : ws.requests) out.push_back(r.folder);
    ws.requests.clear();
    return out;
  }
  std::string key(const Path& path) { return explorer::tree_key(*ws.shared, path); }
  // Selects the row of the path and opens it as Enter would.
  void open(const Path& path) {
    ASSERT_EQ(explorer::select_key(ws, key(path)), std::nullopt) << path;
  }
  std::size_t state_of(const Path& folder) const {
    const auto found = ws.shared->listings.find(folder);
    return found == ws.shared->listings.end() ? 0 : found->second.index();
  }
};

}  // namespace explorer_test
