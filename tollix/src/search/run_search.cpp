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
#include <utility>

#include "platform/src/invariant.hpp"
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
// Files smaller than this are matched together, this many bytes at most at a time.
constexpr std::size_t kGathered = 64 * 1024;

bool skipped_folder_name(const std::string& name) {
  return name == "node_modules" || name == "target" || name == "build";
}

// A file or folder as the file system knows it: every path and link to it gives the same.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// The files or folders met so far. A file system numbers the files it makes close together,
// so the set keeps one bit per inode in blocks of 64 neighbours, the blocks in one open
// addressing array: a walk over tens of thousands of small files allocates nothing per file
// and its lookups stay within a small, warm array.
class FileIdSet {
 public:
  // Whether the id was new (and is now in the set).
  bool insert(FileId id) {
    if ((used_ + 1) * 2 > blocks_.size()) grow();
    const auto inode = static_cast<std::uint64_t>(id.inode);
    const std::uint64_t bit = std::uint64_t{1} << (inode & 63);
    Block& block = find(blocks_, id.device, inode >> 6);
    if ((block.bits & bit) != 0) return false;
    if (block.bits == 0) {
      block.device = id.device;
      block.high = inode >> 6;
      ++used_;
    }
    block.bits |= bit;
    return true;
  }

 private:
  struct Block {
    dev_t device = 0;
    std::uint64_t high = 0;  // the inode number without its low six bits
    std::uint64_t bits = 0;  // the inodes met, by their low six bits; none: an empty slot
  };
  // The block for these inodes, else the empty slot where it goes.
  static Block& find(std::vector<Block>& blocks, dev_t device, std::uint64_t high) {
    std::uint64_t h =
        high * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(device) * 0xC2B2AE3D27D4EB4FULL;
    h ^= h >> 29;
    const std::size_t mask = blocks.size() - 1;
    for (auto i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
      Block& block = blocks[i];
      if (block.bits == 0 || (block.high == high && block.device == device)) return block;
    }
  }
  void grow() {
    std::vector<Block> bigger(blocks_.empty() ? 256 : blocks_.size() * 2);
    for (const Block& block : blocks_)
      if (block.bits != 0) find(bigger, block.device, block.high) = block;
    blocks_ = std::move(bigger);
  }

  std::vector<Block> blocks_;  // a power of two long, at most half used
  std::size_t used_ = 0;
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
  Walk(const editor_search::CompiledQuery& query, const std::function<bool()>& asked,
       SearchOutcome empty, bool literal)
      : matcher(query), wanted(asked), outcome(std::move(empty)), gathers(literal) {}

  const editor_search::CompiledQuery& matcher;
  const std::function<bool()>& wanted;
  SearchOutcome outcome;
  FileIdSet searched;  // the files read
  FileIdSet walked;    // the folders listed
  bool stopped = false;
  // The bytes of the file being searched; kept from file to file so that its storage is
  // reused.
  std::string buffer;

  // Small files read and waiting to be matched in one pass: a pass costs the matcher a setup
  // of its own, which over many small files would cost more than their lines. Each file's
  // text starts a line of `batch`. Only literals are gathered: a regular expression can use
  // up its time budget, and that must cost no more than the rest of one file.
  struct Pending {
    std::size_t start = 0;  // where the file's text begins and ends in the matched text
    std::size_t end = 0;
    std::string_view name;
    std::uint64_t searched = 0;  // `files_searched` once this file was read
    bool partly = false;         // the matcher gave up part of it
  };
  const bool gathers;
  std::string batch;
  std::vector<Pending> pending;
  const fs::path* folder = nullptr;  // the pending files' folder, and their root
  std::uint64_t root = 0;

  // The text being matched and the file of its last hit; the file's path is made at its
  // first hit.
  std::string_view text;
  std::size_t in_file = 0;
  std::optional<fs::path> path;
  std::size_t counted_to = 0;  // the line number below is that of the line holding this byte
  std::uint64_t line = 1;
  std::size_t shared_line_start = std::string_view::npos;
  std::shared_ptr<const std::string> shared_text;
  // The column of the byte `column_from` of the line of the last hit: a line's next hit counts
  // on from there, so a long line with many hits is read once.
  std::size_t column_from = 0;
  std::uint64_t column = 1;
  // Where in `text` the matcher's text begins, when it was handed only the rest of it.
  std::size_t base = 0;

  static bool report(void* self, std::size_t line_start, std::size_t line_end, std::size_t start,
                     std::size_t) {
    Walk& walk = *static_cast<Walk*>(self);
    return walk.hit(walk.base + line_start, walk.base + line_end, walk.base + start);
  }

  bool hit(std::size_t line_start, std::size_t line_end, std::size_t start) {
    while (line_start >= pending[in_file].end) enter(in_file + 1);
    if (outcome.hits.size() >= kHitLimit) {
      outcome.truncated = true;
      stopped = true;
      // The files gathered after this one count as never read.
      outcome.files_searched = pending[in_file].searched;
      return false;
    }
    line += static_cast<std::uint64_t>(
        std::count(text.data() + counted_to, text.data() + line_start, '\n'));
    counted_to = line_start;
    if (shared_line_start != line_start) {
      shared_line_start = line_start;
      shared_text = std::make_shared<const std::string>(
          zqm::unicode::trim(text.substr(line_start, line_end - line_start)));
      column_from = line_start;
      column = 1;
    }
    for (std::size_t i = column_from; i < start; ++i)
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
    column_from = start;
    if (!path) path = *folder / pending[in_file].name;
    outcome.hits.push_back(SearchHit{*path, shared_text, root, line, column});
    return true;
  }

  // The whole file into `buffer`, unless it is over the size limit, already read or unreadable.
  bool read_new(int folder_fd, const char* file_name) {
    OpenFile file{::openat(folder_fd, file_name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0) return false;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!searched.insert(FileId{st.st_dev, st.st_ino})) return false;
    if (static_cast<std::uintmax_t>(st.st_size) > kLargestFile) return false;
    // The size it had when it was opened: what a writer appends meanwhile is not read. The
    // bytes go straight into the buffer, which is not filled with zeros first.
    bool failed = false;
    buffer.clear();
    buffer.resize_and_overwrite(static_cast<std::size_t>(st.st_size),
                                [&](char* bytes, std::size_t size) {
                                  std::size_t got = 0;
                                  while (got < size) {
                                    const ssize_t n = ::read(file.fd, bytes + got, size - got);
                                    if (n < 0 && errno == EINTR) continue;
                                    if (n <= 0) {
                                      failed = n < 0;
                                      break;
                                    }
                                    got += static_cast<std::size_t>(n);
                                  }
                                  return got;
                                });
    return !failed;
  }

  void enter(std::size_t next) {
    ZQM_INVARIANT(next < pending.size(), "a hit lies in a matched file");
    in_file = next;
    path.reset();
    counted_to = pending[next].start;
    line = 1;
    shared_line_start = std::string_view::npos;
    shared_text.reset();
  }

  // The pending file that holds the byte.
  std::size_t file_at(std::size_t at) const {
    const auto after =
        std::upper_bound(pending.begin(), pending.end(), at,
                         [](std::size_t a, const Pending& p) { return a < p.start; });
    return static_cast<std::size_t>(after - pending.begin()) - 1;
  }

  // Matches the pending files' text, then forgets them. What the matcher gives up is noted
  // against its file; where the time budget ran out, the next file goes on with a budget of
  // its own.
  void match(std::string_view over) {
    if (!pending.empty() && !stopped) {
      text = over;
      enter(0);
      for (std::size_t next = 0; next < pending.size() && !stopped;) {
        base = pending[next].start;
        const auto unfinished = matcher.each_line_match(text.substr(base), &Walk::report, this);
        if (!unfinished) {
          pending[next].partly = true;  // it could not start: the file counts as given up
          ++next;
          continue;
        }
        for (const std::size_t line : unfinished->given_up)
          pending[file_at(base + line)].partly = true;
        if (unfinished->out_of_time == std::string_view::npos) break;
        const std::size_t spent = file_at(base + unfinished->out_of_time);
        pending[spent].partly = true;
        next = spent + 1;
      }
      // A run stopped by the hit limit counts only the files up to the one it stopped in.
      const std::size_t counted = stopped ? in_file + 1 : pending.size();
      for (std::size_t i = 0; i < counted; ++i)
        if (pending[i].partly) ++outcome.files_partly_searched;
      text = {};
      base = 0;
      shared_text.reset();
    }
    pending.clear();
    batch.clear();
  }

  void search_file(int folder_fd, const fs::path& in, const std::string& name,
                   std::uint64_t index) {
    if (!read_new(folder_fd, name.c_str()) || editor_io::looks_binary(buffer)) return;
    vessmer_text::DecodedText decoded = vessmer_text::codec::decode_owned_text(std::move(buffer));
    ++outcome.files_searched;
    const std::string_view got = decoded.text;
    folder = &in;
    root = index;
    if (gathers && got.size() < kGathered) {
      if (batch.size() + got.size() >= kGathered) match(batch);
      if (!got.empty()) {
        pending.push_back(
            Pending{batch.size(), batch.size() + got.size(), name, outcome.files_searched});
        batch += got;
        if (got.back() != '\n') batch += '\n';
      }
    } else {
      match(batch);  // the files read before it keep their place in the hits
      pending.push_back(Pending{0, got.size(), name, outcome.files_searched});
      match(got);
    }
    // The usual file's bytes became its text as they were: their storage serves the next.
    buffer = std::move(decoded.text);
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
      if (::fstat(fd, &st) != 0 || !walked.insert(FileId{st.st_dev, st.st_ino})) continue;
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
        if (entry.folder) {
          stack.push_back(current / entry.name);
          continue;
        }
        if (wanted && !wanted()) {
          stopped = true;
          return;
        }
        search_file(fd, current, entry.name, index);
        if (stopped) return;
      }
      match(batch);  // before the folder's path and names are gone
      if (stopped) return;
    }
  }
};

}  // namespace

SearchAnswer run_search(const std::vector<SearchRoot>& roots, std::string_view pattern,
                        std::uint32_t options, const std::function<bool()>& wanted) {
  SearchOutcome empty;
  empty.roots = roots;
  if (pattern.empty()) return empty;
  auto matcher = editor_search::compile_query(
      pattern, editor_search::FindOptions{.case_sensitive = (options & kMatchCaseBit) != 0,
                                          .whole_word = (options & kWholeWordBit) != 0,
                                          .regex = (options & kRegexBit) != 0});
  if (!matcher) return std::unexpected(std::move(matcher.error()));
  Walk walk(*matcher, wanted, std::move(empty), (options & kRegexBit) == 0);
  for (std::uint64_t i = 0; i < roots.size() && !walk.stopped; ++i)
    walk.walk_root(roots[i].path, i);
  return std::move(walk.outcome);
}

}  // namespace search
