/*
 * Builds the trees of the Explorer and the Outline and the texts shown when a tree has no rows. A
 * model function puts a provider into a TreeList and then rebuilds it; the provider lists the rows
 * and later turns an activated row's path into a file to open or a line to go to. Both providers
 * derive from MeasuredProvider, which records the label lengths of its latest listing, and
 * tree_extents reuses that record while the row counts agree. The Explorer's rows are read from
 * the disk at each listing, whereas the Outline's come from items handed over once.
 */
#include "tollix/src/sidebar/sidebar_models.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/src/decimal.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/unicode.hpp"

namespace sidebar {
namespace {

using tree_list::TreeRow;

TreeRow from_disk(os::TreeRow row) {
  return TreeRow{std::move(row.path), std::move(row.name), row.depth, row.is_folder, row.expanded};
}

// The overload with an error code does not throw on a failed lookup, so a folder that cannot be
// examined counts as missing.
bool existing_folder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// Keeps only the roots, so folders that appear or vanish are noticed at the next listing or
// activation.
class FileTree final : public MeasuredProvider {
 public:
  explicit FileTree(std::vector<FileTreeRoot> roots) : roots_(std::move(roots)) {}

  std::vector<TreeRow> list(const tree_list::ExpandedSet& expanded) override {
    return expand_paths(roots_, expanded);
  }

  // Tries the roots in order and takes the first that yields a file for the path; with nested
  // roots the earlier one wins. Roots that are not folders at this moment are skipped.
  std::optional<tree_list::TreeActivation> activate(const std::string& path) override {
    for (const FileTreeRoot& root : roots_) {
      if (!existing_folder(root.path)) continue;
      if (auto file = os::existing_file_under(root.path, path))
        return tree_list::activation::OpenFile{std::move(*file)};
    }
    return std::nullopt;
  }

 private:
  std::vector<FileTreeRoot> roots_;
};

class OutlineRows final : public MeasuredProvider {
 public:
  explicit OutlineRows(std::vector<OutlineItem> items) : items_(std::move(items)) {}

  std::vector<TreeRow> list(const tree_list::ExpandedSet&) override {
    std::vector<TreeRow> rows;
    rows.reserve(items_.size());
    for (const OutlineItem& item : items_)
      rows.push_back(TreeRow{std::to_string(item.line), item.label, item.depth, false, false});
    return rows;
  }

  std::optional<tree_list::TreeActivation> activate(const std::string& path) override {
    // A path that is not a decimal number activates nothing.
    const auto line = platform::parse_decimal(path);
    if (!line) return std::nullopt;
    return tree_list::activation::GoToLine{*line};
  }

 private:
  std::vector<OutlineItem> items_;
};

}  // namespace

// Rows "src" at depth 0 and "main.c" and "a" at depth 1 give the lengths 3 and 6 with a row count
// of 3.
LabelExtents label_extents(std::span<const TreeRow> rows) {
  LabelExtents out;
  out.rows = rows.size();
  for (const TreeRow& row : rows) {
    // Growing to depth + 1 leaves any skipped depth without a value, which is how a depth with no
    // row differs from one whose labels are empty and measure 0.
    if (row.depth >= out.longest_at_depth.size()) out.longest_at_depth.resize(row.depth + 1);
    std::optional<std::size_t>& longest = out.longest_at_depth[row.depth];
    longest = std::max(longest.value_or(0), zqm::unicode::count_chars(row.label));
  }
  return out;
}

// Final, so a derived provider supplies list and cannot hand out rows without measuring them.
std::vector<TreeRow> MeasuredProvider::list_rows(const tree_list::ExpandedSet& expanded) {
  std::vector<TreeRow> rows = list(expanded);
  extents_ = label_extents(rows);
  return rows;
}

LabelExtents tree_extents(const tree_list::TreeList& tree) {
  // The cast gives null for a tree without a provider as well as for one of another kind; both are
  // measured below.
  const auto* measured = dynamic_cast<const MeasuredProvider*>(tree.provider.get());
  if (measured != nullptr && measured->extents().rows == tree.rows.size())
    return measured->extents();
  return label_extents(tree.rows);
}

std::vector<TreeRow> expand_paths(std::span<const FileTreeRoot> roots,
                                  const tree_list::ExpandedSet& expanded) {
  std::vector<TreeRow> rows;
  for (const FileTreeRoot& root : roots) {
    if (existing_folder(root.path)) {
      // The listing includes the root's own row, so the rows of several roots can simply be
      // appended one after another.
      std::vector<os::TreeRow> listed = os::tree_rows(root.path, root.hide_dot_files, expanded);
      rows.reserve(rows.size() + listed.size());
      for (os::TreeRow& row : listed) rows.push_back(from_disk(std::move(row)));
      continue;
    }
    // The root's own row alone carries its label; a missing folder has nothing to expand.
    TreeRow row = from_disk(os::tree_rows(root.path, root.hide_dot_files, {}).front());
    // Only the label changes, so the path still names the root. The suffix is added before the
    // listing is measured and its 14 characters count towards the width.
    row.label += " (unavailable)";
    row.is_folder = false;
    row.is_expanded = false;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::unique_ptr<tree_list::TreeProvider> file_tree(std::vector<std::filesystem::path> roots) {
  std::vector<FileTreeRoot> listed;
  listed.reserve(roots.size());
  for (std::filesystem::path& root : roots) listed.push_back(FileTreeRoot{std::move(root), false});
  return std::make_unique<FileTree>(std::move(listed));
}

// The first root's text is taken before the roots are moved into the provider. The rebuild comes
// before the expansion so that the root's row exists by then; without roots the tree stays empty
// and nothing is expanded.
tree_list::TreeList files_model(std::vector<std::filesystem::path> roots) {
  std::optional<std::string> first;
  if (!roots.empty()) first = os::path_text(roots.front());
  tree_list::TreeList list;
  list.provider = file_tree(std::move(roots));
  tree_list::rebuild(list);
  if (first) tree_list::expand_path(list, *first);
  return list;
}

tree_list::TreeList outline_model(std::vector<OutlineItem> items) {
  tree_list::TreeList list;
  list.provider = std::make_unique<OutlineRows>(std::move(items));
  tree_list::rebuild(list);
  return list;
}

// Never yields NoneYet, which therefore keeps meaning that no outline has been built.
OutlineState outline_state_of(const DocumentOutline& outline) {
  if (const auto* none = std::get_if<DocumentOutline::Unavailable>(&outline.value))
    return outline_state::Unsupported{std::string(none->language)};
  const auto& listed = std::get<DocumentOutline::Items>(outline.value);
  return outline_state::Items{listed.items, listed.kind};
}

std::vector<OutlineItem> outline_items(const OutlineState& state) {
  if (const auto* listed = std::get_if<outline_state::Items>(&state)) return listed->items;
  return {};
}

// Chooses by state and kind alone and does not look at whether items exist, so the caller decides
// when the text applies. NoneYet gives an empty text.
std::string outline_empty_text(const OutlineState& state) {
  if (const auto* unsupported = std::get_if<outline_state::Unsupported>(&state))
    return "Not supported for " + unsupported->label + ".";
  const auto* listed = std::get_if<outline_state::Items>(&state);
  if (listed == nullptr) return "";
  switch (listed->kind) {
    case OutlineKind::Markdown:
      return "No headings yet.";
    case OutlineKind::Assembly:
      return "No labels yet.";
    case OutlineKind::Basic:
      return "No REM lines yet.";
    case OutlineKind::C:
      return "No functions yet.";
  }
  return "";
}

// A query of blanks alone counts as no query and gets the text about the target.
std::string docs_empty_text(std::string_view docs_query) {
  if (!zqm::unicode::trim(docs_query).empty()) return "No documentation matches.";
  return "No reference docs for this target.";
}

}  // namespace sidebar
