/*
 * Cuts the first "## " section out of a changelog and shortens it to a title and a limited number
 * of entries. The text is split into line views, the section's body is gathered and split again,
 * and its lines are then grouped into entries. The views point into the text they were cut from,
 * which must outlive them.
 */
#include "vessmer-editor/src/render/changelog.hpp"

#include <algorithm>
#include <vector>

#include "vessmer-editor/embedded_changelog.hpp"
#include "zqm-core/src/unicode.hpp"

namespace changelog {
namespace {

// Lines without their line feed and a carriage return right before it; no empty line after
// a final line feed.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool opens_section(std::string_view line) {
  return line.size() > 2 && line.starts_with("## ");
}

}  // namespace

LatestChanges latest_changes_of(std::string_view text, std::size_t limit) {
  const std::vector<std::string_view> lines = split_lines(text);
  std::size_t at = 0;
  while (at < lines.size() && !opens_section(lines[at])) ++at;
  // Without a section heading both title and body come back empty.
  if (at == lines.size()) return {};
  LatestChanges out;
  out.title = std::string(zqm::unicode::trim(lines[at].substr(3)));

  std::string section;
  for (++at; at < lines.size(); ++at) {
    const std::string_view line = lines[at];
    // A deeper heading such as "### Fixed" matches neither prefix and stays in the section.
    if (line.starts_with("# ") || line.starts_with("## ")) break;
    section.append(line);
    section.push_back('\n');
  }

  std::vector<std::string> entries;
  for (const std::string_view line : split_lines(zqm::unicode::trim(section))) {
    // The first line opens an entry whatever it starts with, so back() below has something to
    // extend. Later lines without "- " join the entry above.
    if (entries.empty() || (line.size() > 1 && line.starts_with("- "))) {
      entries.emplace_back(line);
    } else {
      entries.back().push_back('\n');
      entries.back().append(line);
    }
  }

  const std::size_t kept = std::min(entries.size(), limit);
  for (std::size_t i = 0; i < kept; ++i) {
    if (i > 0) out.body.push_back('\n');
    out.body += entries[i];
  }
  // Seven entries with a limit of 3 give three entries and "… and 4 more".
  if (const std::size_t more = entries.size() - kept; more > 0) {
    out.body += "\n\u2026 and " + std::to_string(more) + " more in the editor's CHANGELOG.md";
  }
  return out;
}

LatestChanges latest_changes(std::size_t limit) {
  const auto bytes = vessmer_editor::embedded::changelog();
  return latest_changes_of(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), limit);
}

}  // namespace changelog
