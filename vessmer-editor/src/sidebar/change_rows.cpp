/*
 * Turns a comparison's changed files into rows ready to draw: change_rows fills each row from its
 * own entry and takes the status word from kind_label.
 */
#include "vessmer-editor/src/sidebar/change_rows.hpp"

#include "vessmer-editor/src/fs_agent/wire_path.hpp"

namespace comparison {

std::string_view kind_label(fs_agent::ChangeStatus kind) {
  using K = fs_agent::ChangeStatus;
  switch (kind) {
    case K::Added:
      return "added";
    case K::Deleted:
      return "deleted";
    case K::Modified:
      return "modified";
    case K::Renamed:
      return "renamed";
    case K::ModeChanged:
      return "mode changed";
    case K::EncodingOnly:
      return "encoding only";
    case K::TypeChanged:
      return "type changed";
    case K::Unreadable:
      return "unreadable";
  }
  // No default above, so a compiler can warn about an enumerator without a word; a value outside
  // the enum gets an empty label.
  return "";
}

std::vector<ChangeRow> change_rows(std::span<const fs_agent::ChangedFile> changes) {
  std::vector<ChangeRow> rows;
  rows.reserve(changes.size());
  for (const fs_agent::ChangedFile& change : changes) {
    ChangeRow row;
    row.path = wire_path::into_path(change.path);
    row.text = wire_path::display(change.path);
    // text already holds the new path, so a.txt renamed to b.txt reads "a.txt → b.txt".
    if (change.renamed_from) row.text = wire_path::display(*change.renamed_from) + " → " + row.text;
    row.kind_label = kind_label(change.status);
    row.unsaved = change.flag;
    row.unreadable = change.status == fs_agent::ChangeStatus::Unreadable;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace comparison
