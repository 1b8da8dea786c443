// The workspace's roots, what is known about each folder's contents, the listing requests
// waiting for the filesystem helper, and the state the Explorer shares with its tree provider.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace explorer {

using Instant = std::chrono::steady_clock::time_point;
// The Explorer reads the time through this, so tests can set it.
using Clock = std::function<Instant()>;

struct WorkspaceRoot {
  std::uint64_t id = 0;  // what bookmarks name the root by
  std::filesystem::path path;
  friend bool operator==(const WorkspaceRoot&, const WorkspaceRoot&) = default;
};

struct ExplorerEntry {
  std::filesystem::path path;
  std::string name;  // the file name as text, U+FFFD for what is not UTF-8
  bool is_folder = false;
  friend bool operator==(const ExplorerEntry&, const ExplorerEntry&) = default;
};

// What is known about a folder's contents; the alternatives stand in their number order.
namespace listing {
struct NotListed {};
struct Loading {
  Instant asked_at;
};
struct Listed {
  std::vector<ExplorerEntry> entries;
};
struct Failed {
  std::string message;
};
struct Stopped {};
// The editor did not send the request.
struct Refused {
  std::string message;
};
}  // namespace listing
using ListingState = std::variant<listing::NotListed, listing::Loading, listing::Listed,
                                  listing::Failed, listing::Stopped, listing::Refused>;

struct ListingRequest {
  std::filesystem::path folder;
  std::uint64_t workspace = 0;        // the workspace's id when it was asked
  std::optional<std::uint64_t> root;  // the deepest root holding the folder
  friend bool operator==(const ListingRequest&, const ListingRequest&) = default;
};

struct Notice {
  std::string text;
  std::uint8_t tone = 0;  // 0 neutral, 1 warning, 2 failure
  friend bool operator==(const Notice&, const Notice&) = default;
};

// Path keys compare as paths, component by component.
struct PathHash {
  std::size_t operator()(const std::filesystem::path& p) const {
    return std::filesystem::hash_value(p);
  }
};

// What the Explorer's operations and its tree provider share. Every path the tree shows has
// one key text, recorded in both maps for the life of the workspace.
struct ExplorerShared {
  std::vector<WorkspaceRoot> roots;
  Instant changed_at{};
  std::unordered_map<std::filesystem::path, ListingState, PathHash> listings;
  std::unordered_map<std::string, std::filesystem::path> key_to_path;
  std::unordered_map<std::filesystem::path, std::string, PathHash> path_to_key;
  Clock now = [] { return std::chrono::steady_clock::now(); };
};

}  // namespace explorer
