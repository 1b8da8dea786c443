/*
 * Turns the NUL-separated text of a git status into a GitStatus, then sorts its entries into
 * staged and unstaged lists. parse_status first cuts the text into records, then walks them in
 * order: a "## " record goes to read_header, which fills the branch fields, and other usable
 * records become entries. The list functions share is_staged and is_unstaged, so index lists and
 * path lists agree on where an entry belongs. No state is kept between calls.
 */
#include "tollix/src/source_control/git_status.hpp"

#include <charconv>

#include "zqm-core/src/unicode.hpp"

namespace source_control {
namespace {

// A decimal count that fits 64 bits, else 0.
std::uint64_t count_of(std::string_view text) {
  text = zqm::unicode::trim(text);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check rejects trailing text, so "12x" gives 0 rather than 12; empty text fails in
  // from_chars.
  if (error != std::errc{} || end != text.data() + text.size()) return 0;
  return value;
}

// The rest of a "## " record: "[No commits yet on ]branch[...upstream][ [ahead N, behind M]]".
void read_header(std::string_view rest, GitStatus& status) {
  constexpr std::string_view kUnborn = "No commits yet on ";
  if (rest.starts_with(kUnborn)) {
    status.unborn = true;
    rest.remove_prefix(kUnborn.size());
  }
  std::string_view head = rest;
  std::string_view tracking;
  // Git allows neither a space, "[" nor ".." in a branch name, so these separators cannot match
  // inside one.
  if (const auto open = rest.find(" ["); open != std::string_view::npos) {
    head = rest.substr(0, open);
    tracking = rest.substr(open + 2);
    while (tracking.ends_with(']')) tracking.remove_suffix(1);
  }
  if (const auto dots = head.find("..."); dots != std::string_view::npos) {
    status.branch = std::string(head.substr(0, dots));
    status.upstream = std::string(head.substr(dots + 3));
  } else {
    status.branch = std::string(head);
    status.upstream.reset();
  }
  // "ahead 2, behind 1" is read as "ahead 2", then "behind 1". Other words, such as "gone", leave
  // both counts alone.
  while (!tracking.empty()) {
    const auto comma = tracking.find(", ");
    const std::string_view piece = tracking.substr(0, comma);
    if (piece.starts_with("ahead ")) status.ahead = count_of(piece.substr(6));
    if (piece.starts_with("behind ")) status.behind = count_of(piece.substr(7));
    // Without this break, npos + 2 would wrap to 1 and the loop would go on, one character shorter
    // each time.
    if (comma == std::string_view::npos) break;
    tracking.remove_prefix(comma + 2);
  }
}

// Whether the byte continues a multi-byte UTF-8 character.
bool continues_character(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

bool is_staged(const StatusEntry& entry) {
  return entry.index_letter != '?' && entry.index_letter != ' ';
}

bool is_unstaged(const StatusEntry& entry) {
  return entry.index_letter == '?' || entry.worktree_letter != ' ';
}

ChangeLists change_lists_of(const std::vector<StatusEntry>& entries) {
  // Holds a bare pointer into the caller's vector, so it dangles once that vector reallocates or
  // is destroyed.
  ChangeLists lists{entries.data(), entries.size(), {}, {}};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (is_staged(entries[i])) lists.staged.push_back(static_cast<std::uint32_t>(i));
    if (is_unstaged(entries[i])) lists.unstaged.push_back(static_cast<std::uint32_t>(i));
  }
  return lists;
}

std::vector<std::string> staged_entries(const std::vector<StatusEntry>& entries) {
  std::vector<std::string> paths;
  for (const StatusEntry& entry : entries)
    if (is_staged(entry)) paths.push_back(entry.path);
  return paths;
}

std::vector<std::string> unstaged_entries(const std::vector<StatusEntry>& entries) {
  std::vector<std::string> paths;
  for (const StatusEntry& entry : entries)
    if (is_unstaged(entry)) paths.push_back(entry.path);
  return paths;
}

GitStatus parse_status(std::string_view output) {
  GitStatus status;
  std::vector<std::string_view> records;
  // The <= gives a last, possibly empty record after the final NUL; the loop below skips empty
  // ones.
  for (std::size_t at = 0; at <= output.size();) {
    std::size_t end = output.find('\0', at);
    if (end == std::string_view::npos) end = output.size();
    records.push_back(output.substr(at, end - at));
    at = end + 1;
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string_view record = records[i];
    if (record.empty()) continue;
    if (record.starts_with("## ")) {
      read_header(record.substr(3), status);
      continue;
    }
    if (record.size() < 3) continue;
    // A path starting in mid-character means the record lacks the two letters and space expected
    // before it.
    if (record.size() > 3 && continues_character(record[3])) continue;
    StatusEntry entry;
    entry.index_letter = record[0];
    entry.worktree_letter = record[1];
    entry.path = std::string(record.substr(3));
    const bool moved = entry.index_letter == 'R' || entry.index_letter == 'C' ||
                       entry.worktree_letter == 'R' || entry.worktree_letter == 'C';
    // With -z the old path follows as its own record; ++i consumes it so that it isn't parsed as
    // another entry.
    if (moved && i + 1 < records.size() && !records[i + 1].empty())
      entry.from_path = std::string(records[++i]);
    status.entries.push_back(std::move(entry));
  }
  return status;
}

}  // namespace source_control
