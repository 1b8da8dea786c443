// An autodoc file as it may lie in an NDK folder: any bytes become one page whose body is
// UTF-8 and ends with a finished part, and whose sections point at their own headings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fuzz/check.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/autodocs/ndk_autodocs.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const autodocs::AutodocPage page = autodocs::convert_file(bytes, "/ndk/Autodocs/fuzz.doc");
  fuzz::expect(platform::utf8::valid(page.body), "the body is UTF-8 whatever the file held");
  fuzz::expect(page.body.starts_with("# " + page.title + "\n\n"), "the body opens with its title");

  const std::vector<std::string_view> lines = docs::body_lines(page.body);
  // Every part ends with a blank line: a heading, the notice, a code block after its closing
  // fence. (The lines inside a block are the file's own, a fence among them included.)
  fuzz::expect(page.body.ends_with("\n\n"), "the body ends with a finished part");

  std::size_t previous = 0;
  for (const docs::DocSection& section : page.sections) {
    fuzz::expect(section.line > previous && section.line <= lines.size(),
                 "sections follow each other inside the body");
    fuzz::expect(lines[section.line - 1] == "## " + section.title,
                 "a section's line is its own heading");
    fuzz::expect(
        autodocs::entry_header(section.text.substr(0, section.text.find('\n'))).has_value(),
        "a section starts at its entry's header");
    previous = section.line;
  }
  const docs::DocEntry entry = autodocs::page_document(page);
  fuzz::expect(entry.sections == page.sections, "the page keeps its own sections");
  return 0;
}
