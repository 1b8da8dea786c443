/*
 * Assembles the documentation list for one target as a vector of DocEntry values. Constant tables
 * tie a machine or toolchain id to embedded page bytes; builtin_documents filters them through
 * add_pages, adds the pages of the machine's profile, then appends three documents that do not
 * depend on the target. The order of those calls is the order of the result. The licence notices
 * take their own path through licence_entry, which builds a reduced search text instead of using
 * DocEntry::make.
 */
#include "tollix/src/docs/docs.hpp"

#include <array>
#include <span>
#include <string>
#include <utility>

#include "platform/src/ascii_case.hpp"
#include "tollix/docs_pages.hpp"
#include "tollix/src/manual/manual.hpp"
#include "vessmer-editor/src/render/legal.hpp"
#include "vessmer-text/src/machine/machine.hpp"
#include "zqm-core/src/unicode.hpp"

namespace docs {
namespace {

struct Page {
  std::string_view key;  // the machine or toolchain id that brings it
  std::string_view group;
  std::string_view title;
  // Held as a function, so that add_pages fetches the text of a page only when its key matches.
  std::span<const unsigned char> (*text)();
};

constexpr std::array<Page, 4> kQuickReferences{{
    {"c64", "C64", "C64 Quick Reference", pages::c64_quick_reference},
    {"c64", "C64", "Screen & Colour Memory", pages::c64_screen_memory},
    {"amiga", "Amiga", "Amiga Exec Library", pages::amiga_exec},
    {"amiga", "Amiga", "Amiga Intuition Library", pages::amiga_intuition},
}};

constexpr std::array<Page, 10> kToolchainPages{{
    {"kickassembler", "Kick Assembler", "Kick Assembler Reference", pages::kickassembler_reference},
    {"kickassembler", "Kick Assembler", "Kick Assembler Command Line",
     pages::kickassembler_command_line},
    {"petcat", "petcat", "petcat Reference", pages::petcat_reference},
    {"petcat", "petcat", "petcat Command Line", pages::petcat_command_line},
    {"vasm", "vasm", "vasm Reference", pages::vasm_reference},
    {"vasm", "vasm", "vasm Command Line", pages::vasm_command_line},
    {"acme", "ACME", "ACME Reference", pages::acme_reference},
    {"acme", "ACME", "ACME Command Line", pages::acme_command_line},
    {"vbcc", "vbcc", "vbcc Reference", pages::vbcc_reference},
    {"vbcc", "vbcc", "vbcc Command Line", pages::vbcc_command_line},
}};

// Keyed by toolchain alone. The machine condition sits in builtin_documents, so a vbcc target on
// another machine gets the two vbcc rows of kToolchainPages but none of these.
constexpr std::array<Page, 3> kCLibraryPages{{
    {"vbcc", "C Library", "stdio.h \u2014 Input and Output", pages::c_stdio},
    {"vbcc", "C Library", "stdlib.h \u2014 Utilities and Memory", pages::c_stdlib},
    {"vbcc", "C Library", "string.h \u2014 Bytes and Strings", pages::c_string},
}};

std::string text_of(std::span<const unsigned char> bytes) {
  // The length is passed along, so the bytes need no terminating zero. The result is a copy.
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Scans the whole table, since one key may own several rows: "c64" in kQuickReferences adds two
// entries, in table order. A key that matches no row adds nothing.
void add_pages(std::vector<DocEntry>& out, std::span<const Page> table, std::string_view key) {
  for (const Page& page : table)
    if (page.key == key)
      out.push_back(
          DocEntry::make(std::string(page.group), std::string(page.title), text_of(page.text())));
}

// The names for "c64" and "amiga" must stay spelled as in kQuickReferences, so that a machine's
// profile pages carry the same group as its quick references.
std::string_view machine_group(std::string_view machine) {
  if (machine == "mega65") return "MEGA65";
  if (machine == "amiga") return "Amiga";
  if (machine == "c64") return "C64";
  return "Machine";
}

// Language references are listed under their kind; the machine's own pages under the machine.
std::string_view language_page_group(std::string_view title, std::string_view machine) {
  // Tested before BASIC, so a title holding both phrases goes to Assembly. Both searches are
  // case-sensitive.
  if (title.find("Instruction Set") != std::string_view::npos) return "Assembly";
  if (title.find("BASIC") != std::string_view::npos) return "BASIC";
  return machine_group(machine);
}

void add_machine_pages(std::vector<DocEntry>& out, std::string_view machine) {
  const vessmer_text::MachineProfile* profile = vessmer_text::machine::by_id(machine);
  if (profile == nullptr) return;
  for (const vessmer_text::Language* language : profile->languages())
    for (const auto& page : language->reference_pages)
      out.push_back(DocEntry::make(std::string(language_page_group(page.title, machine)),
                                   std::string(page.title), page.text()));
  for (const auto& page : profile->reference_pages)
    out.push_back(
        DocEntry::make(std::string(machine_group(machine)), std::string(page.title), page.text()));
}

// Whether the line, lower-cased, begins with "#" or "used by:". Only ASCII letters lower-case
// to those letters, so the test needs no lower-cased copy.
bool is_indexed_licence_line(std::string_view line) {
  constexpr std::string_view kUsedBy = "used by:";
  if (line.starts_with('#')) return true;
  // Also keeps line[i] in range below, where the loop reads up to eight characters.
  if (line.size() < kUsedBy.size()) return false;
  for (std::size_t i = 0; i < kUsedBy.size(); ++i) {
    const char c = line[i];
    if (platform::ascii_lower(c) != kUsedBy[i]) return false;
  }
  return true;
}

}  // namespace

DocEntry licence_entry(std::string body) {
  // The sections a document's index has, each reduced to its headings and "used by:" lines:
  // only those lines are lower-cased, not the whole page (by far the longest document), and
  // the page is not lower-cased whole for a search text the reduced one replaces.
  DocEntry entry;
  entry.group = "Tollix";
  entry.title = std::string(kLicencesTitle);
  // Starts as the lower-cased group and title, so the page can still be found by its own name
  // although its prose is not indexed.
  entry.search_text = zqm::unicode::lower_case(entry.group + "\n" + entry.title);
  // These are views into body, so body must stay unchanged until it is moved into the entry at the
  // end.
  const std::vector<std::string_view> lines = body_lines(body);
  std::vector<std::size_t> headings;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (auto title = markdown_heading(lines[i])) {
      headings.push_back(i);
      // The section's line number counts from 1, while headings keeps the index from 0. The text
      // stays empty until the second pass, when the next heading is known.
      entry.sections.push_back(DocSection{std::move(*title), {}, i + 1});
    }
  }
  for (std::size_t h = 0; h < headings.size(); ++h) {
    // With headings at 0 and 5 in a body of 9 lines, the sections cover indexes 0 to 4 and 5 to 8.
    // Lines before the first heading belong to no section and stay out of the search text.
    const std::size_t end = h + 1 < headings.size() ? headings[h + 1] : lines.size();
    std::string& reduced = entry.sections[h].text;
    for (std::size_t i = headings[h]; i < end; ++i) {
      // For "# Fonts", a paragraph and "Used by: editor", the reduced text becomes "# fonts" and
      // "used by: editor" on two lines.
      if (!is_indexed_licence_line(lines[i])) continue;
      if (!reduced.empty()) reduced.push_back('\n');
      reduced.append(zqm::unicode::lower_case(lines[i]));
    }
    entry.search_text.append("\n").append(reduced);
  }
  entry.body = std::move(body);
  return entry;
}

std::vector<DocEntry> builtin_documents(std::string_view machine, std::string_view toolchain) {
  std::vector<DocEntry> out;
  add_pages(out, kQuickReferences, machine);
  add_machine_pages(out, machine);
  add_pages(out, kToolchainPages, toolchain);
  if (machine == "amiga") add_pages(out, kCLibraryPages, toolchain);
  // Assembled once per process; every catalogue copies the same text.
  out.push_back(DocEntry::make("Tollix", "User's Manual", manual::manual_text()));
  out.push_back(DocEntry::make("Tollix", "Writing Your Own Theme", text_of(pages::theme_guide())));
  out.push_back(licence_entry(std::string(editor_render::licence_document())));
  return out;
}

Catalogue editor_pages_for_target(const Catalogue& catalogue, std::string_view machine,
                                  std::string_view toolchain) {
  return catalogue ? catalogue : share(builtin_documents(machine, toolchain));
}

}  // namespace docs
