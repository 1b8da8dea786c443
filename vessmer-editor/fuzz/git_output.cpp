// What git prints for the comparison, read by the parsers the comparison reads it with. The
// first line names the command, the rest is its output:
//   diff --raw        the scan's changes against the baseline
//   ls-files          untracked files
//   ls-tree           tree entries, for the paths the listing names
//   for-each-ref      branches and remote branches
//   diff --no-index   rename pairs between the old and new scratch trees
// Every path a parser takes into its table is UTF-8 and relative, inside the repository.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fuzz/check.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-editor/src/comparison/rename.hpp"
#include "vessmer-editor/src/comparison/repo.hpp"
#include "vessmer-editor/src/comparison/scan.hpp"
#include "vessmer-editor/src/comparison/text.hpp"

namespace {

using namespace comparison;

void check_inside(std::string_view path) {
  fuzz::expect(platform::utf8::valid(path) && text::is_plain_relative(path),
               "a path taken in is UTF-8 and relative, inside the repository");
}

void check_facts(const FactsTable& facts, const std::vector<GitRename>& renames) {
  for (const auto& [path, f] : facts) check_inside(path);
  for (const GitRename& r : renames) {
    check_inside(r.from);
    check_inside(r.to);
  }
}

// NUL-separated fields, as git writes them with -z.
std::vector<std::string_view> fields_of(std::string_view bytes) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t nul = std::min(bytes.find('\0', at), bytes.size());
    out.push_back(bytes.substr(at, nul - at));
    at = nul + 1;
  }
  return out;
}

void tree_entries(std::string_view output) {
  // The scan lists the tree for the paths it already knows: here, those the listing names.
  FactsTable facts;
  for (std::string_view field : fields_of(output)) {
    const std::size_t tab = field.find('\t');
    if (tab != std::string_view::npos) facts[std::string(field.substr(tab + 1))];
  }
  (void)parse_tree_entries(output, facts);
}

void references(std::string_view output) {
  auto read = repo::parse_references(output);
  if (!read) return;
  for (const Reference& r : *read) {
    fuzz::expect(r.full_name.starts_with(r.is_remote ? "refs/remotes/" : "refs/heads/"),
                 "a reference is a branch or a remote branch");
  }
}

void rename_pairs(std::string_view output) {
  // The scratch trees hold the files the listing names under old/ and new/.
  renames::SideMap deletions, additions;
  for (std::string_view field : fields_of(output)) {
    for (auto* side : {&deletions, &additions}) {
      const std::string_view prefix = side == &deletions ? "old/" : "new/";
      if (field.starts_with(prefix)) {
        side->emplace(std::string(field.substr(prefix.size())), side->size());
      }
    }
  }
  auto pairs = renames::parse_pairs(output, deletions, additions);
  if (!pairs) return;
  for (const renames::RenamePair& p : *pairs) {
    fuzz::expect(p.old_index < deletions.size() && p.new_index < additions.size(),
                 "a pair names files of the scratch trees");
  }
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  const std::string_view command = input.substr(0, newline);
  const std::string_view output = input.substr(newline + 1);
  FactsTable facts;
  std::vector<GitRename> renames;
  std::vector<ComparisonNote> notes;
  if (command == "diff --raw") {
    if (parse_raw_diff(output, facts, renames, notes)) check_facts(facts, renames);
  } else if (command == "ls-files") {
    if (parse_untracked(output, facts, notes)) check_facts(facts, renames);
  } else if (command == "ls-tree") {
    tree_entries(output);
  } else if (command == "for-each-ref") {
    references(output);
  } else if (command == "diff --no-index") {
    rename_pairs(output);
  }
  return 0;
}
