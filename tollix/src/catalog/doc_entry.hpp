// One document of the Docs catalogue with the index of its headed sections, and the shared,
// read-only catalogue that the Docs tab and the workbench hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docs {

// One headed section of a document body.
struct DocSection {
  std::string title;     // the heading's text as written
  std::string text;      // the section's lines, heading first, lower-cased and joined with "\n"
  std::size_t line = 0;  // the heading's 1-based line within the body
  friend bool operator==(const DocSection&, const DocSection&) = default;
};

struct DocEntry {
  std::string group;  // the Docs-tree folder it is listed under
  std::string title;
  std::string body;  // Markdown
  // group, "\n", title, "\n", body, lower-cased: what the search looks into first.
  std::string search_text;
  std::vector<DocSection> sections;  // in body order

  // Copies the texts, indexes the body's sections and lower-cases the search text.
  [[nodiscard]] static DocEntry make(std::string group, std::string title, std::string body);
  friend bool operator==(const DocEntry&, const DocEntry&) = default;
};

// Readers share one list and none may change it; a new catalogue replaces the handle.
using Catalogue = std::shared_ptr<const std::vector<DocEntry>>;

[[nodiscard]] Catalogue share(std::vector<DocEntry> documents);

// The title of a section heading: two or more "#", a space, then the title with white space
// trimmed (possibly empty). Nothing for any other line.
[[nodiscard]] std::optional<std::string> markdown_heading(std::string_view line);

// The lines of a text split at "\n", each without a trailing "\r"; a final line feed starts no
// extra empty line.
[[nodiscard]] std::vector<std::string_view> body_lines(std::string_view body);

}  // namespace docs

namespace autodocs {

// The headed sections of a body in body order; lines before the first heading belong to none.
// Fenced code is not recognised: a heading-shaped line inside it starts a section too.
[[nodiscard]] std::vector<docs::DocSection> index_document(std::string_view body);

}  // namespace autodocs
