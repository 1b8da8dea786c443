// The walk of Search in Files: every root in order, a folder's files before its sub-folders,
// each file once per run however many roots or links reach it, read and matched on the
// machine's cores.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/src/invariant.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/search/search.hpp"
#include "vessmer-editor/src/io/content.hpp"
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

// The files the threads have opened, each with the earliest place in the walk's order that
// reached it: a file reached again at a later place is not read again. Which place keeps the
// file is the merge's to say; this only spares the reads. Shards of open addressing, so that
// threads seldom wait for each other and a claim allocates nothing; the files of a block of 64
// neighbouring inodes share a shard and sit side by side in it, as the files of a folder,
// made together, mostly do.
class Claims {
 public:
  // Whether the place may read the file: no earlier place has claimed it.
  bool claim(FileId id, std::uint64_t place) {
    const std::uint64_t h = mixed(id);
    Shard& shard = shards_[h % kShards];
    const std::scoped_lock lock(shard.mutex);
    if ((shard.used + 1) * 2 > shard.slots.size()) grow(shard);
    Slot& slot = find(shard.slots, id);
    if (slot.place == 0) {
      slot = Slot{id, place + 1};
      ++shard.used;
      return true;
    }
    if (slot.place - 1 < place) return false;
    slot.place = place + 1;
    return true;
  }

 private:
  struct Slot {
    FileId id;
    std::uint64_t place = 0;  // one more than the claiming place; none: an empty slot
  };
  struct Shard {
    std::mutex mutex;
    std::vector<Slot> slots;  // a power of two long, at most half used
    std::size_t used = 0;
  };
  // Spreads the blocks of 64 inodes.
  static std::uint64_t mixed(FileId id) {
    const std::uint64_t h = (static_cast<std::uint64_t>(id.inode) >> 6) * 0x9E3779B97F4A7C15ULL ^
                            static_cast<std::uint64_t>(id.device) * 0xC2B2AE3D27D4EB4FULL;
    return h ^ (h >> 29);
  }
  // The file's slot in its shard, else the empty slot where it goes.
  static Slot& find(std::vector<Slot>& slots, FileId id) {
    const std::size_t mask = slots.size() - 1;
    const std::uint64_t start =
        (mixed(id) / kShards) << 6 | (static_cast<std::uint64_t>(id.inode) & 63);
    for (auto i = static_cast<std::size_t>(start) & mask;; i = (i + 1) & mask)
      if (slots[i].place == 0 || slots[i].id == id) return slots[i];
  }
  static void grow(Shard& shard) {
    std::vector<Slot> bigger(shard.slots.empty() ? 64 : shard.slots.size() * 2);
    for (const Slot& slot : shard.slots)
      if (slot.place != 0) find(bigger, slot.id) = slot;
    shard.slots = std::move(bigger);
  }

  static constexpr std::size_t kShards = 32;
  std::array<Shard, kShards> shards_;
};

// Closes the descriptor on every way out.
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

// A listed folder whose files wait to be searched: it stays open until its last file is read,
// so that each is opened by name within it.
struct Folder {
  Folder(OpenFolder&& listed, fs::path where, std::uint64_t root_index,
         std::atomic<std::size_t>& open_count)
      : path(std::move(where)), root(root_index), open(open_count) {
    dir = std::exchange(listed.dir, nullptr);
    open.fetch_add(1);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    ::closedir(dir);
    open.fetch_sub(1);
  }
  [[nodiscard]] int fd() const { return ::dirfd(dir); }

  fs::path path;
  std::uint64_t root = 0;
  // Its files, in the walk's order.
  std::vector<std::string> names;
  DIR* dir = nullptr;
  std::atomic<std::size_t>& open;
};

// A few consecutive files of one folder, searched by one thread.
struct Run {
  std::shared_ptr<const Folder> folder;
  std::size_t begin = 0;  // its files' indices among the folder's names
  std::size_t end = 0;
  std::uint64_t index = 0;  // the run's place in the walk's order
};

// What became of one file of a run.
enum class Read : std::uint8_t {
  NotReached,  // the run stopped before it: the merge never gets this far
  NotAFile,    // it could not be opened as a regular file
  Again,       // an earlier place in the walk's order reached it first
  Skipped,     // too large, unreadable or binary
  Searched,
};
struct FileFound {
  FileId id;
  Read read = Read::NotReached;
  bool partly = false;  // the matcher gave up part of it
};
// A run's findings: each file's, and the hits of all of them in order.
struct RunFound {
  std::vector<FileFound> files;
  std::vector<SearchHit> hits;
  std::vector<std::uint32_t> hit_files;  // the file of each hit, by its index in the run
};

// Files in a run: enough that handing runs out and merging them costs little beside their
// reads (a run of 32 files of 20 KB took a tenth less over a large tree than one of 8), few
// enough that the last runs of a folder spread over the threads.
constexpr std::size_t kRunFiles = 32;
// A run that holds this many hits is cut there: the merge, whatever it held before, stops
// within them.
constexpr std::size_t kRunHits = kHitLimit + 1;

// Reads and matches runs of files, one thread's: its buffers serve every run it is given.
struct Searcher {
  Searcher(const editor_search::CompiledQuery& query, bool literal, Claims& claimed,
           const std::atomic<bool>& stopping)
      : matcher(query), gathers(literal), claims(claimed), stop(stopping) {}

  const editor_search::CompiledQuery& matcher;
  // Small files read and waiting to be matched in one pass: a pass costs the matcher a setup
  // of its own, which over many small files would cost more than their lines. Each file's
  // text starts a line of `batch`. Only literals are gathered: a regular expression can use
  // up its time budget, which is each file's own.
  const bool gathers;
  Claims& claims;
  const std::atomic<bool>& stop;
  struct Pending {
    std::size_t start = 0;  // where the file's text begins and ends in the matched text
    std::size_t end = 0;
    std::size_t file = 0;  // its index in the run
  };
  std::string batch;
  std::vector<Pending> pending;

  const Run* run = nullptr;
  RunFound* found = nullptr;
  bool full = false;  // the run holds `kRunHits` hits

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

  RunFound search(const Run& given) {
    RunFound out;
    out.files.resize(given.end - given.begin);
    run = &given;
    found = &out;
    full = false;
    for (std::size_t i = 0; i < out.files.size() && !full; ++i) {
      if (stop.load(std::memory_order_relaxed)) break;
      search_file(i);
    }
    match(batch);
    run = nullptr;
    found = nullptr;
    return out;
  }

  static bool report(void* self, std::size_t line_start, std::size_t line_end, std::size_t start,
                     std::size_t) {
    Searcher& searcher = *static_cast<Searcher*>(self);
    return searcher.hit(searcher.base + line_start, searcher.base + line_end,
                        searcher.base + start);
  }

  bool hit(std::size_t line_start, std::size_t line_end, std::size_t start) {
    while (line_start >= pending[in_file].end) enter(in_file + 1);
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
    const std::size_t file = pending[in_file].file;
    if (!path) path = run->folder->path / run->folder->names[run->begin + file];
    found->hits.push_back(SearchHit{*path, shared_text, run->folder->root, line, column});
    found->hit_files.push_back(static_cast<std::uint32_t>(file));
    full = found->hits.size() >= kRunHits;
    return !full;
  }

  // Reads the file's `size` bytes onto the end of `batch`; false on a read error. What a
  // writer appends meanwhile is not read. The bytes go straight in, not filled with zeros
  // first, with room for the line feed a last line may be given.
  bool read_onto_batch(int fd, std::size_t size) {
    bool failed = false;
    const std::size_t start = batch.size();
    batch.resize_and_overwrite(start + size + 1, [&](char* bytes, std::size_t) {
      std::size_t got = 0;
      while (got < size) {
        const ssize_t n = ::read(fd, bytes + start + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          failed = n < 0;
          break;
        }
        got += static_cast<std::size_t>(n);
      }
      return start + got;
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
  std::size_t pending_at(std::size_t at) const {
    const auto after =
        std::upper_bound(pending.begin(), pending.end(), at,
                         [](std::size_t a, const Pending& p) { return a < p.start; });
    return static_cast<std::size_t>(after - pending.begin()) - 1;
  }
  void give_up(std::size_t at) { found->files[pending[pending_at(at)].file].partly = true; }

  // Matches the pending files' text, then forgets them. What the matcher gives up is noted
  // against its file; where the time budget ran out, the next file goes on with a budget of
  // its own.
  void match(std::string_view over) {
    if (!pending.empty() && !full) {
      text = over;
      enter(0);
      for (std::size_t next = 0; next < pending.size() && !full;) {
        base = pending[next].start;
        const auto unfinished = matcher.each_line_match(text.substr(base), &Searcher::report, this);
        if (!unfinished) {
          give_up(base);  // it could not start: the file counts as given up
          ++next;
          continue;
        }
        for (const std::size_t given_up : unfinished->given_up) give_up(base + given_up);
        if (unfinished->out_of_time == std::string_view::npos) break;
        const std::size_t spent = pending_at(base + unfinished->out_of_time);
        give_up(base + unfinished->out_of_time);
        next = spent + 1;
      }
      text = {};
      base = 0;
      shared_text.reset();
      path.reset();
    }
    pending.clear();
    batch.clear();
  }

  // Opens the file, reads it onto the end of `batch` and decodes it there, matching the files
  // before it first when it cannot join them; what became of it is the file's result.
  void search_file(std::size_t file) {
    FileFound& result = found->files[file];
    result.read = Read::NotAFile;
    const std::string& name = run->folder->names[run->begin + file];
    OpenFile opened{
        ::openat(run->folder->fd(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (opened.fd < 0) return;
    struct stat st {};
    if (::fstat(opened.fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    result.id = FileId{st.st_dev, st.st_ino};
    result.read = Read::Again;
    if (!claims.claim(result.id, run->index * kRunFiles + file)) return;
    result.read = Read::Skipped;
    if (static_cast<std::uintmax_t>(st.st_size) > kLargestFile) return;
    const auto size = static_cast<std::size_t>(st.st_size);
    const bool alone = !gathers || size >= kGathered;
    // The files gathered before it keep their place in the hits.
    if (alone || batch.size() + size >= kGathered) match(batch);
    const std::size_t start = batch.size();
    const bool read = read_onto_batch(opened.fd, size);
    const std::string_view bytes = std::string_view(batch).substr(start);
    const editor_io::ContentKind kind =
        read ? editor_io::content_kind(bytes) : editor_io::ContentKind::Binary;
    if (kind == editor_io::ContentKind::Binary) {
      batch.resize(start);
      return;
    }
    if (kind == editor_io::ContentKind::Text) {
      std::string text = vessmer_text::codec::decode_text(bytes).text;
      batch.resize(start);
      batch += text;
    }
    result.read = Read::Searched;
    if (batch.size() == start) return;  // empty: nothing to match
    pending.push_back(Pending{start, batch.size(), file});
    if (batch.back() != '\n') batch += '\n';
    if (alone) match(batch);
  }
};

// The threads a run searches on: every core it may use. The pool's threads run a little
// below the window's priority (the job's own thread keeps it), so that on a machine of two
// cores the search has both and the window still paints at once.
std::size_t search_threads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cores = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  return static_cast<std::size_t>(std::max(1, cores));
}

// Lowers the calling thread's priority (on Linux a thread's nice value is its own); a refusal
// leaves it as it was.
void yield_to_the_window() {
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  if (errno == 0) (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), now + 5);
}

// One run over the roots: the job's thread lists the folders in the walk's order and hands
// their files out in runs; the threads (the job's among them, while it has no folder to list)
// read and match them, and each finished run is merged into the outcome in the walk's order,
// by whichever thread finished the run that was waited for. So the hits, the count of files and
// where the limit of hits or the caller stops the run are those of one thread searching one file
// after the other. The runs handed out ahead of the merge, the folders held open and the hits
// found ahead of the merge are bounded.
class Search {
 public:
  Search(const editor_search::CompiledQuery& query, bool literal,
         const std::function<bool()>& asked, SearchOutcome empty, std::size_t threads)
      : matcher_(query),
        literal_(literal),
        wanted_(asked),
        outcome_(std::move(empty)),
        threads_(threads),
        runs_ahead_(4096) {}

  SearchOutcome run() {
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < threads_; ++i) {
      try {
        pool.emplace_back([this] {
          yield_to_the_window();
          work();
        });
      } catch (const std::system_error&) {
        break;  // fewer threads: the job's own takes their share
      }
    }
    try {
      walk();
    } catch (...) {
      fail(std::current_exception());
    }
    {
      const std::scoped_lock lock(mutex_);
      walked_all_ = true;
    }
    changed_.notify_all();
    work();
    for (std::thread& thread : pool) thread.join();
    if (failure_) std::rethrow_exception(failure_);
    return std::move(outcome_);
  }

 private:
  // A pool thread's whole life, and the job's thread's once the walk is done.
  void work() {
    try {
      Searcher searcher(matcher_, literal_, claims_, stop_);
      std::unique_lock lock(mutex_);
      for (;;) {
        changed_.wait(lock, [&] { return stop_ || takeable() || (walked_all_ && queue_.empty()); });
        if (stop_ || queue_.empty()) return;
        search_next(searcher, lock);
      }
    } catch (...) {
      fail(std::current_exception());
    }
  }

  // Whether the next run may be taken: the one the merge waits for always, another while the
  // hits found ahead of the merge stay few.
  bool takeable() const { return !queue_.empty() && (taken_ == merged_ || held_hits_ < kHeldHits); }

  // Searches the next run with the lock released, then files its findings.
  void search_next(Searcher& searcher, std::unique_lock<std::mutex>& lock) {
    Run run = std::move(queue_.front());
    queue_.pop_front();
    ++taken_;
    lock.unlock();
    RunFound found = searcher.search(run);
    run.folder.reset();  // its folder closes once no run needs it
    lock.lock();
    finish(run.index, std::move(found));
  }

  // Files a run's findings and merges every finished run the merge reaches.
  void finish(std::uint64_t index, RunFound found) {
    held_hits_ += found.hits.size();
    finished_[index - merged_] = std::move(found);
    while (!finished_.empty() && finished_.front() && !stop_) {
      RunFound next = std::move(*finished_.front());
      finished_.pop_front();
      held_hits_ -= next.hits.size();
      ++merged_;
      if (!merge(next)) {
        stop_ = true;
        queue_.clear();
      }
    }
    changed_.notify_all();
  }

  // Takes a run's findings into the outcome; false once the run of the whole search ends.
  bool merge(RunFound& found) {
    std::size_t hit = 0;
    for (std::size_t i = 0; i < found.files.size(); ++i) {
      if (wanted_ && !wanted_()) return false;
      const FileFound& file = found.files[i];
      ZQM_INVARIANT(file.read != Read::NotReached, "the merge stops before a file not searched");
      const std::size_t first = hit;
      while (hit < found.hits.size() && found.hit_files[hit] == i) ++hit;
      if (file.read == Read::NotAFile || file.read == Read::Again) continue;
      if (!searched_.insert(file.id) || file.read == Read::Skipped) continue;
      ++outcome_.files_searched;
      if (file.partly) ++outcome_.files_partly_searched;
      for (std::size_t h = first; h < hit; ++h) {
        if (outcome_.hits.size() >= kHitLimit) {
          outcome_.truncated = true;
          return false;
        }
        outcome_.hits.push_back(std::move(found.hits[h]));
      }
    }
    return true;
  }

  // Hands a run out once there is room for it, searching runs meanwhile; false once the search
  // ended.
  bool hand_out(Run run, Searcher& searcher) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (stop_) return false;
      if (made_ - merged_ < runs_ahead_) break;
      if (takeable()) {
        search_next(searcher, lock);
      } else {
        changed_.wait(lock);
      }
    }
    run.index = made_++;
    finished_.emplace_back();
    queue_.push_back(std::move(run));
    lock.unlock();
    changed_.notify_one();
    return true;
  }

  // Waits, searching runs meanwhile, until another folder may be held open; false once the
  // search ended.
  bool room_for_folder(Searcher& searcher) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (stop_) return false;
      if (open_folders_.load() < kOpenFolders) return true;
      if (takeable()) {
        search_next(searcher, lock);
      } else {
        changed_.wait(lock);
      }
    }
  }

  void walk() {
    Searcher searcher(matcher_, literal_, claims_, stop_);
    FileIdSet walked;  // the folders listed
    struct Entry {
      std::string name;
      bool folder = false;
    };
    std::vector<Entry> kept;
    for (std::uint64_t root = 0; root < outcome_.roots.size(); ++root) {
      std::vector<fs::path> stack{outcome_.roots[root].path};
      while (!stack.empty()) {
        if (!room_for_folder(searcher)) return;
        fs::path current = std::move(stack.back());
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
        auto folder = std::make_shared<Folder>(std::move(listing), current, root, open_folders_);
        for (Entry& entry : kept) {
          if (entry.folder) {
            stack.push_back(current / entry.name);
          } else {
            folder->names.push_back(std::move(entry.name));
          }
        }
        const std::size_t files = folder->names.size();
        std::shared_ptr<const Folder> listed = std::move(folder);
        for (std::size_t begin = 0; begin < files; begin += kRunFiles)
          if (!hand_out(Run{listed, begin, std::min(files, begin + kRunFiles)}, searcher)) return;
      }
    }
  }

  void fail(std::exception_ptr what) {
    {
      const std::scoped_lock lock(mutex_);
      if (!failure_) failure_ = std::move(what);
      stop_ = true;
      queue_.clear();
    }
    changed_.notify_all();
  }

  // Runs handed out ahead of the merge hold at most this many folders open.
  static constexpr std::size_t kOpenFolders = 128;
  // Hits found ahead of the merge, past which only the run it waits for is taken.
  static constexpr std::size_t kHeldHits = 4 * kRunHits;

  const editor_search::CompiledQuery& matcher_;
  const bool literal_;
  const std::function<bool()>& wanted_;
  Claims claims_;
  std::atomic<std::size_t> open_folders_{0};

  std::mutex mutex_;
  std::condition_variable changed_;  // a run handed out or finished, the walk done, a stop
  // The rest under `mutex_`.
  SearchOutcome outcome_;
  FileIdSet searched_;  // the files merged
  std::size_t threads_;
  std::size_t runs_ahead_;
  std::deque<Run> queue_;     // handed out, not yet taken
  std::uint64_t made_ = 0;    // runs handed out
  std::uint64_t taken_ = 0;   // runs taken by a thread
  std::uint64_t merged_ = 0;  // runs merged, all before the first of `finished_`
  std::deque<std::optional<RunFound>> finished_;  // from the first run not merged on
  std::size_t held_hits_ = 0;                     // hits of the runs finished, not merged
  bool walked_all_ = false;
  std::exception_ptr failure_;
  // Set under `mutex_`, read by the searchers between files without it.
  std::atomic<bool> stop_{false};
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
  Search search(*matcher, (options & kRegexBit) == 0, wanted, std::move(empty), search_threads());
  return search.run();
}

}  // namespace search
