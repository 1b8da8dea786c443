// The walk of Search in Files: every root in order, a folder's files before its sub-folders,
// each file once per run however many roots or links reach it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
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

// A file or folder as the file system knows it: every path and link to it gives the same.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};
struct FileIdHash {
  std::size_t operator()(const FileId& id) const {
    return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.inode) * 31 +
                                      static_cast<std::uint64_t>(id.device));
  }
};

// Closes the descriptor or the listing on every way out.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};
struct OpenFolder {
  DIR* dir = nullptr;
  ~OpenFolder() {
    if (dir != nullptr) ::closedir(dir);
  }
};

struct Walk {
  const editor_search::CompiledQuery& matcher;
  const std::function<bool()>& wanted;
  SearchOutcome outcome;
  std::unordered_set<FileId, FileIdHash> searched;  // the files read
  std::unordered_set<FileId, FileIdHash> walked;    // the folders listed
  bool stopped = false;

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

  // The whole file, unless it is over the size limit, already read or unreadable.
  std::optional<std::string> read_new(int folder_fd, const char* name) {
    OpenFile file{::openat(folder_fd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (!searched.insert(FileId{st.st_dev, st.st_ino}).second) return std::nullopt;
    if (static_cast<std::uintmax_t>(st.st_size) > kLargestFile) return std::nullopt;
    // The size it had when it was opened: what a writer appends meanwhile is not read.
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  }

  void search_file(int folder_fd, const char* name, const fs::path& file, std::uint64_t index) {
    std::optional<std::string> bytes = read_new(folder_fd, name);
    if (!bytes || editor_io::looks_binary(*bytes)) return;
    const vessmer_text::DecodedText decoded =
        vessmer_text::codec::decode_owned_text(std::move(*bytes));
    ++outcome.files_searched;
    path = &file;
    root = index;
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

  void walk_root(const fs::path& folder, std::uint64_t index) {
    std::vector<fs::path> stack{folder};
    struct Entry {
      std::string name;
      bool folder = false;
    };
    std::vector<Entry> kept;
    while (!stack.empty() && !stopped) {
      const fs::path current = std::move(stack.back());
      stack.pop_back();
      OpenFolder listing{::opendir(current.c_str())};
      if (listing.dir == nullptr) continue;
      const int fd = ::dirfd(listing.dir);
      struct stat st {};
      // A folder reached again through a link (to itself or to one already walked) is
      // listed once, so a link loop ends.
      if (::fstat(fd, &st) != 0 || !walked.insert(FileId{st.st_dev, st.st_ino}).second) continue;
      kept.clear();
      while (const dirent* entry = ::readdir(listing.dir)) {
        std::string name = entry->d_name;
        if (name.empty() || name.front() == '.' || !platform::utf8::valid(name)) continue;
        bool is_folder = entry->d_type == DT_DIR;
        bool is_file = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
          struct stat target {};
          if (::fstatat(fd, entry->d_name, &target, 0) != 0) continue;  // links followed
          is_folder = S_ISDIR(target.st_mode);
          is_file = S_ISREG(target.st_mode);
        }
        // Pipes, sockets and devices are not text files, and reading one could wait forever.
        if (!is_folder && !is_file) continue;
        if (is_folder && skipped_folder_name(name)) continue;
        kept.push_back(Entry{std::move(name), is_folder});
      }
      std::sort(kept.begin(), kept.end(),
                [](const Entry& a, const Entry& b) { return a.name < b.name; });
      for (const Entry& entry : kept) {
        fs::path below = current / entry.name;
        if (entry.folder) {
          stack.push_back(std::move(below));
          continue;
        }
        if (wanted && !wanted()) {
          stopped = true;
          return;
        }
        search_file(fd, entry.name.c_str(), below, index);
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
  Walk walk{*matcher, wanted, std::move(empty)};
  for (std::uint64_t i = 0; i < roots.size() && !walk.stopped; ++i)
    walk.walk_root(roots[i].path, i);
  return std::move(walk.outcome);
}

}  // namespace search
