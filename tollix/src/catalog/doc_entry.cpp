/*
 * Prepares documents for searching. DocEntry::make has index_document cut the body into one
 * section per heading, then lower-cases group, title and body into a single search text. Headings
 * are found in the lines that body_lines returns, so section line numbers count those same lines.
 * The lines are views into the body, which must stay alive and unchanged while the index is built.
 */
#include "tollix/src/catalog/doc_entry.hpp"

#include <cstdint>
#include <utility>

#include "zqm-core/src/unicode.hpp"

namespace docs {

DocEntry DocEntry::make(std::string group, std::string title, std::string body) {
  DocEntry entry;
  // The index and the joined text are made before the moves below, which leave the three
  // parameters without usable content.
  entry.sections = autodocs::index_document(body);
  std::string joined;
  joined.reserve(group.size() + title.size() + body.size() + 2);
  joined.append(group).append("\n").append(title).append("\n").append(body);
  entry.search_text = zqm::unicode::lower_case(joined);
  entry.group = std::move(group);
  entry.title = std::move(title);
  entry.body = std::move(body);
  return entry;
}

Catalogue share(std::vector<DocEntry> documents) {
  return std::make_shared<const std::vector<DocEntry>>(std::move(documents));
}

std::optional<std::string> markdown_heading(std::string_view line) {
  const std::size_t hashes = line.find_first_not_of('#');
  // A single "#" is a document's title line, and "#" characters alone are no heading.
  if (hashes == std::string_view::npos || hashes < 2 || line[hashes] != ' ') return std::nullopt;
  // For "## Usage " the count is 2 and the result is "Usage"; "##Usage" was refused above for lack
  // of a space.
  return std::string(zqm::unicode::trim(line.substr(hashes + 1)));
}

}  // namespace docs

namespace docs {

std::vector<std::string_view> body_lines(std::string_view body) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // For a last line without a line feed this steps past the end and stops the loop. "a\r\n\nb"
    // gives "a", "" and "b".
    start = end + 1;
  }
  return lines;
}

}  // namespace docs

namespace autodocs {

std::vector<docs::DocSection> index_document(std::string_view body) {
  const std::vector<std::string_view> lines = docs::body_lines(body);
  struct Heading {
    std::size_t index;
    std::string title;
  };
  std::vector<Heading> headings;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (auto title = docs::markdown_heading(lines[i])) headings.push_back({i, std::move(*title)});

  std::vector<docs::DocSection> sections;
  sections.reserve(headings.size());
  for (std::size_t h = 0; h < headings.size(); ++h) {
    const std::size_t first = headings[h].index;
    const std::size_t end = h + 1 < headings.size() ? headings[h + 1].index : lines.size();
    std::string text;
    for (std::size_t i = first; i < end; ++i) {
      if (i > first) text.push_back('\n');
      text.append(lines[i]);
    }
    sections.push_back(
        docs::DocSection{std::move(headings[h].title), zqm::unicode::lower_case(text), first + 1});
  }
  return sections;
}

}  // namespace autodocs
