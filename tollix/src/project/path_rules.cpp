/*
 * Answers questions about paths by walking them component by component: whether two match, whether
 * one lies under another, what remains below a base. Everything in `paths` rests on one skipping
 * iterator and one prefix walk, so equality, prefix tests and relative paths agree on which
 * components count. The folder rules add canonical paths from the disk on top of that. The
 * recent-project functions filter a snapshot against the disk and then clamp a stored selection to
 * the rows that remain.
 */
#include "tollix/src/project/path_rules.hpp"

#include <algorithm>

#include "zqm-core/src/os.hpp"

namespace fs = std::filesystem;

namespace paths {
namespace {

// The components of a path that count, walked without copying them.
class Components {
 public:
  // Skips at once, so `current` is valid from the start whenever `done` is false. The iterators
  // refer to the given path, which must outlive the walk.
  explicit Components(const fs::path& path) : at_(path.begin()), end_(path.end()) { skip(); }
  [[nodiscard]] bool done() const { return at_ == end_; }
  [[nodiscard]] const fs::path& current() const { return *at_; }
  void next() {
    ++at_;
    skip();
  }

 private:
  void skip() {
    while (at_ != end_ && (at_->empty() || at_->native() == ".")) ++at_;
  }
  fs::path::iterator at_;
  fs::path::iterator end_;
};

// Walks `base` along the front of `path`; on success `path` stands after the shared front.
bool take_prefix(Components& path, const fs::path& base) {
  // An empty base takes no step and matches any path. ".." is compared as plain text, not
  // resolved.
  for (Components b(base); !b.done(); b.next(), path.next()) {
    if (path.done() || path.current().native() != b.current().native()) return false;
  }
  return true;
}

}  // namespace

bool same_components(const fs::path& a, const fs::path& b) {
  Components rest(a);
  // The prefix alone would also accept a longer first path: /work/game/src against /work/game
  // leaves "src", so `rest` is not done.
  return take_prefix(rest, b) && rest.done();
}

bool starts_with(const fs::path& path, const fs::path& base) {
  Components rest(path);
  return take_prefix(rest, base);
}

std::size_t component_count(const fs::path& path) {
  std::size_t count = 0;
  // The root directory counts too: /work/./game/ gives 3, for "/", "work" and "game".
  for (Components c(path); !c.done(); c.next()) ++count;
  return count;
}

std::optional<fs::path> relative_to(const fs::path& path, const fs::path& base) {
  Components rest(path);
  if (!take_prefix(rest, base)) return std::nullopt;
  fs::path relative;
  for (; !rest.done(); rest.next()) relative /= rest.current();
  return relative;
}

}  // namespace paths

namespace folders {

std::optional<fs::path> path_in_folder(const fs::path& folder, const fs::path& file) {
  const auto canonical = [](const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? path : resolved;
  };
  auto relative = paths::relative_to(canonical(file), canonical(folder));
  // An empty result means the file is the folder itself.
  if (!relative || relative->empty()) return std::nullopt;
  return relative;
}

}  // namespace folders

namespace samples {

std::optional<fs::path> numbered_candidate(const fs::path& parent, std::string_view name,
                                           unsigned number) {
  fs::path candidate = parent / (std::string(name) + "-" + std::to_string(number));
  std::error_code error;
  const fs::file_status status = fs::status(candidate, error);
  // A missing entry may come back as an error or as a not-found status; both give the candidate.
  if (error || !fs::exists(status)) return candidate;
  return std::nullopt;
}

std::string cannot_create_message(const fs::path& path, std::error_code error) {
  return "cannot create " + os::path_text(path) + ": " + error.message();
}

}  // namespace samples

namespace folders {

bool same_path(const fs::path& first, const std::optional<fs::path>& first_canonical,
               const fs::path& second) {
  // Needs no disk access, and also lets two equal paths match when neither exists.
  if (paths::same_components(first, second)) return true;
  if (!first_canonical) return false;
  std::error_code error;
  const fs::path resolved = fs::canonical(second, error);
  return !error && paths::same_components(*first_canonical, resolved);
}

}  // namespace folders

namespace explorer_files {

bool can_trash(const fs::path& entry, const fs::path& root) {
  return os::trash_available(root / entry);
}

bool can_trash(const fs::path& entry, const fs::path& root,
               const platform::trash::TrashContext& context) {
  return os::trash_available(root / entry, context);
}

}  // namespace explorer_files

namespace project {

std::vector<fs::path> recent_project_folders(const RecentSnapshot& snapshot) {
  std::vector<fs::path> listed;
  for (const fs::path& folder : snapshot.entries) {
    if (snapshot.open_project && paths::same_components(folder, *snapshot.open_project)) continue;
    std::error_code error;
    // The overload with an error code does not throw: a folder that is gone or unreadable just
    // drops out of the list.
    if (fs::is_regular_file(folder / "vessmer-project.json", error)) listed.push_back(folder);
  }
  return listed;
}

std::optional<fs::path> recent_project_at(const RecentSnapshot& snapshot, std::uint64_t selection) {
  std::vector<fs::path> listed = recent_project_folders(snapshot);
  if (listed.empty()) return std::nullopt;
  // `listed` is not empty here, so the clamped row is a valid index.
  return std::move(listed[recent::shown_row(listed.size(), selection)]);
}

}  // namespace project

namespace recent {

std::size_t listed_count(project::RecentSnapshot snapshot) {
  return project::recent_project_folders(snapshot).size();
}

std::size_t shown_row(std::size_t listed, std::uint64_t selection) {
  // Without this, `listed - 1` would wrap round to a huge number. With 3 listed, a selection of 5
  // gives row 2.
  if (listed == 0) return 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(selection, listed - 1));
}

}  // namespace recent
