// The rows that list a comparison's changed files, one per entry in the comparison's order:
// the CHANGES section of the sidebar and the host's source-control panel show the same rows.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-editor/src/fs_agent/records.hpp"

namespace comparison {

struct ChangeRow {
  std::string path;  // the entry's path as the editor names it (native bytes)
  // The path for display (U+FFFD for what is not Unicode); "old → new" for a rename.
  std::string text;
  std::string_view kind_label;  // a constant text
  bool unsaved = false;
  bool unreadable = false;
  friend bool operator==(const ChangeRow&, const ChangeRow&) = default;
};

// "added", "deleted", "modified", "renamed", "mode changed", "encoding only", "type changed"
// or "unreadable".
std::string_view kind_label(fs_agent::ChangeStatus kind);

std::vector<ChangeRow> change_rows(std::span<const fs_agent::ChangedFile> changes);

}  // namespace comparison
