// The rows of the Explorer tree: every root, and under each expanded folder either its
// entries or one status row saying why they are not shown.
#include <utility>

#include "vessmer-editor/src/explorer/explorer.hpp"
#include "zqm-core/src/os.hpp"

namespace explorer {
namespace {

using tree_list::TreeRow;

class ExplorerProvider final : public tree_list::TreeProvider {
 public:
  explicit ExplorerProvider(std::shared_ptr<ExplorerShared> shared) : shared_(std::move(shared)) {}

  std::vector<TreeRow> list_rows(const tree_list::ExpandedSet& expanded) override {
    std::vector<TreeRow> rows;
    const Instant now = shared_->now();
    // A copy: listing a root may not see the roots change under it.
    const std::vector<WorkspaceRoot> roots = shared_->roots;
    for (const WorkspaceRoot& root : roots) {
      const Path name = root.path.filename();
      add_folder(rows, root.path, os::path_text(name.empty() ? root.path : name), 0, expanded, now);
    }
    return rows;
  }

  // The Explorer resolves rows itself; activation never comes through here.
  std::optional<tree_list::TreeActivation> activate(const std::string&) override {
    return std::nullopt;
  }

 private:
  void add_folder(std::vector<TreeRow>& rows, const Path& path, std::string label,
                  std::size_t depth, const tree_list::ExpandedSet& expanded, Instant now) {
    std::string key = tree_key(*shared_, path);
    const bool open = expanded.contains(key);
    rows.push_back(TreeRow{key, std::move(label), depth, true, open});
    if (open) add_contents(rows, path, key, depth + 1, expanded, now);
  }

  void add_status(std::vector<TreeRow>& rows, StatusKind kind, const std::string& folder_key,
                  std::string label, std::size_t depth) {
    rows.push_back(
        TreeRow{status_row_key(kind, folder_key), std::move(label), depth, false, false});
  }

  void add_contents(std::vector<TreeRow>& rows, const Path& folder, const std::string& key,
                    std::size_t depth, const tree_list::ExpandedSet& expanded, Instant now) {
    const auto found = shared_->listings.find(folder);
    if (found == shared_->listings.end()) return;
    const ListingState& state = found->second;
    if (const auto* loading = std::get_if<listing::Loading>(&state)) {
      const auto elapsed = now > loading->asked_at ? now - loading->asked_at
                                                   : std::chrono::steady_clock::duration::zero();
      // A quick listing never flashes a status row.
      if (elapsed >= kSlowAfter) {
        add_status(rows, StatusKind::Slow, key, "Still loading\u2026", depth);
      } else if (elapsed >= kLoadingAfter) {
        add_status(rows, StatusKind::Loading, key, "Loading\u2026", depth);
      }
    } else if (const auto* listed = std::get_if<listing::Listed>(&state)) {
      if (listed->entries.empty()) {
        add_status(rows, StatusKind::Empty, key, "Empty folder", depth);
        return;
      }
      // Listing the rows only adds keys; the listings they are read from stay as they are.
      for (const ExplorerEntry& entry : listed->entries) {
        if (entry.is_folder) {
          add_folder(rows, entry.path, entry.name, depth, expanded, now);
        } else {
          rows.push_back(TreeRow{tree_key(*shared_, entry.path), entry.name, depth, false, false});
        }
      }
    } else if (const auto* failed = std::get_if<listing::Failed>(&state)) {
      add_status(rows, StatusKind::Error, key, failed->message, depth);
    } else if (std::holds_alternative<listing::Stopped>(state)) {
      add_status(rows, StatusKind::Stopped, key, "Stopped \u2014 Refresh to try again", depth);
    } else if (const auto* refused = std::get_if<listing::Refused>(&state)) {
      add_status(rows, StatusKind::Refused, key, refused->message, depth);
    }
  }

  std::shared_ptr<ExplorerShared> shared_;
};

}  // namespace

tree_list::TreeList new_tree(std::shared_ptr<ExplorerShared> shared) {
  tree_list::TreeList tree;
  tree.provider = std::make_unique<ExplorerProvider>(std::move(shared));
  return tree;
}

}  // namespace explorer
