// The walk of Search in Files: every root in order, a folder's files before its sub-folders,
// each file once per run however many roots or links reach it.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "platform/src/utf8.hpp"
#include "tollix/src/search/search.hpp"
#include "vessmer-editor/src/io/load.hpp"
#include "vessmer-editor/src/search/query.hpp"
#include "vessmer-text/src/codec.hpp"
#include "zqm-core/src/unicode.hpp"

namespace search {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kLargestFile = 4 * 1024 * 1024;

bool skipped_folder_name(const std::string& name) {
  return name == "node_modules" || name == "target" || name == "build";
}

struct Walk {
  const std::vector<SearchRoot>& roots;
  const editor_search::CompiledQuery& matcher;
  const std::function<bool()>& wanted;
  SearchOutcome outcome;
  std::unordered_set<std::string> searched;  // canonical paths of the files read
  std::unordered_set<std::string> walked;    // canonical paths of the folders listed
  bool stopped = false;
  std::string bytes;  // one buffer for every file read

  // The current file while its lines are matched.
  const fs::path* path = nullptr;
  std::uint64_t root = 0;
  std::string_view text;
  std::size_t counted_to = 0;  // the line number below is that of the line holding this byte
  std::uint64_t line = 1;
  std::size_t shared_line_start = std::string_view::npos;
  std::shared_ptr<const std::string> shared_text;

  static bool report(void* self, std::size_t line_start, std::size_t line_end, std::size_t start,
                     std::size_t) {
    return static_cast<Walk*>(self)->hit(line_start, line_end, start);
  }

  bool hit(std::size_t line_start, std::size_t line_end, std::size_t start) {
    if (outcome.hits.size() >= kHitLimit) {
      outcome.truncated = true;
      stopped = true;
      return false;
    }
    line += static_cast<std::uint64_t>(
        std::count(text.data() + counted_to, text.data() + line_start, '\n'));
    counted_to = line_start;
    if (shared_line_start != line_start) {
      shared_line_start = line_start;
      shared_text = std::make_shared<const std::string>(
          zqm::unicode::trim(text.substr(line_start, line_end - line_start)));
    }
    std::uint64_t column = 1;
    for (std::size_t i = line_start; i < start; ++i)
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
    outcome.hits.push_back(SearchHit{*path, shared_text, root, line, column});
    return true;
  }

  bool read_whole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.clear();
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
      bytes.append(block, static_cast<std::size_t>(in.gcount()));
      if (bytes.size() > kLargestFile) return false;  // grew since its size was read
    }
    return !in.bad();
  }

  void search_file(const fs::path& file, std::uint64_t root_index) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(file, ec);
    if (ec || !searched.insert(canonical.native()).second) return;
    const std::uintmax_t size = fs::file_size(canonical, ec);
    if (ec || size > kLargestFile) return;
    if (!read_whole(canonical) || editor_io::looks_binary(bytes)) return;
    const vessmer_text::DecodedText decoded =
        vessmer_text::codec::decode_owned_text(std::exchange(bytes, std::string()));
    ++outcome.files_searched;
    path = &file;
    root = root_index;
    text = decoded.text;
    counted_to = 0;
    line = 1;
    shared_line_start = std::string_view::npos;
    shared_text.reset();
    // A pattern too slow for this file's text leaves the rest of the file unsearched.
    (void)matcher.each_line_match(text, &Walk::report, this);
    text = {};
    path = nullptr;
  }

  void walk_root(const fs::path& folder, std::uint64_t root_index) {
    std::vector<fs::path> stack{folder};
    while (!stack.empty() && !stopped) {
      const fs::path current = std::move(stack.back());
      stack.pop_back();
      std::error_code ec;
      // A folder reached again through a link (to itself or to one already walked) is
      // listed once, so a link loop ends.
      const fs::path canonical = fs::canonical(current, ec);
      if (ec || !walked.insert(canonical.native()).second) continue;
      struct Entry {
        std::string name;
        fs::path path;
        bool folder = false;
      };
      std::vector<Entry> kept;
      fs::directory_iterator it(current, ec);
      for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& entry = it->path();
        std::string name = entry.filename().native();
        if (name.empty() || name.front() == '.' || !platform::utf8::valid(name)) continue;
        std::error_code kind_error;
        const bool is_folder = it->is_directory(kind_error);  // links followed
        if (kind_error) continue;
        if (is_folder && skipped_folder_name(name)) continue;
        kept.push_back(Entry{std::move(name), entry, is_folder});
      }
      std::sort(kept.begin(), kept.end(),
                [](const Entry& a, const Entry& b) { return a.name < b.name; });
      for (Entry& entry : kept) {
        if (entry.folder) {
          stack.push_back(std::move(entry.path));
          continue;
        }
        if (wanted && !wanted()) {
          stopped = true;
          return;
        }
        search_file(entry.path, root_index);
        if (stopped) return;
      }
    }
  }
};

}  // namespace

SearchAnswer run_search(const std::vector<SearchRoot>& roots, std::string_view pattern,
                        std::uint32_t options, const std::function<bool()>& wanted) {
  SearchOutcome empty{roots, {}, 0, false};
  if (pattern.empty()) return empty;
  auto matcher = editor_search::compile_query(
      pattern, editor_search::FindOptions{.case_sensitive = (options & kMatchCaseBit) != 0,
                                          .whole_word = (options & kWholeWordBit) != 0,
                                          .regex = (options & kRegexBit) != 0});
  if (!matcher) return std::unexpected(std::move(matcher.error()));
  Walk walk{roots, *matcher, wanted, std::move(empty)};
  for (std::uint64_t i = 0; i < roots.size() && !walk.stopped; ++i)
    walk.walk_root(roots[i].path, i);
  return std::move(walk.outcome);
}

}  // namespace search
