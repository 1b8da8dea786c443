/*
 * Finds renames among the deleted and added files of a scan by writing their bytes into two
 * scratch folders and having git compare these. detect_renames collects the candidates, lays them
 * out under "old" and "new" and runs git there; parse_pairs turns the raw records back into entry
 * indexes through one map per side. Passed limits and scratch trouble end the search with a note
 * and leave the entries unpaired, while a failed git run or an unreadable record is returned as an
 * error. The detection bytes are moved out of the entries, so one call uses them up.
 */
#include "vessmer-editor/src/comparison/rename.hpp"

#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"
#include "vessmer-editor/src/comparison/git.hpp"
#include "vessmer-editor/src/fs_agent/scratch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace renames {
namespace {

using namespace comparison;
constexpr std::string_view kOp = "diff --no-index";

// Shared by all calls in the process; together with the process id it gives each attempt a folder
// name of its own.
std::atomic<std::uint64_t> folder_counter{0};

// `index` is the place in the scan's entries and comes back through the maps after git has run, so
// the entries must keep their order until then.
struct Candidate {
  std::string path;
  std::string bytes;
  std::size_t index = 0;
};

// Owns one scratch folder and removes it with everything in it, whatever happens.
class ScratchDir {
 public:
  explicit ScratchDir(std::string path) : path_(std::move(path)) {}
  // Not copyable: the first copy to go would remove the folder while the other still uses it.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // The result is dropped, since a destructor has nobody to report it to.
  ~ScratchDir() { (void)platform::files::remove_tree(path_); }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A private folder (mode 0700) with a name of its own; the error text when none can be made.
std::expected<std::string, std::string> make_scratch() {
  const std::string base = fs_helper::scratch_dir_from_env().value_or(std::string());
  std::string last_error;
  for (int attempt = 0; attempt < 9; ++attempt) {
    const std::string prefix =
        "compare-" + std::to_string(::getpid()) + "-" + std::to_string(folder_counter.fetch_add(1));
    auto made = platform::files::make_private_folder(prefix, base);
    if (made) return std::move(*made);
    last_error = made.error().message;
    // Only a name already taken is worth another try, which the next counter value gives. Other
    // errors would meet the next name as well, so the first one ends the loop and its message is
    // returned.
    if (made.error().kind != platform::OsErrorKind::AlreadyExists) break;
  }
  return std::unexpected(last_error);
}

// The candidate's file inside the side folder, with its missing parent folders. Never
// follows a link and never replaces anything.
bool write_candidate(const std::string& side_folder, const Candidate& candidate) {
  std::string at = side_folder;
  // EEXIST is normal here, as an earlier candidate of the same side has usually made the folder.
  if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return false;
  const auto parts = text::components(candidate.path);
  // Every component but the last is a folder: "a/b/c.txt" makes "a" and "a/b", then writes
  // "c.txt". The path must have at least one component for `parts.back()`.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    at = platform::files::join(at, parts[i]);
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  const std::string file = platform::files::join(at, parts.back());
  platform::UniqueFd fd(
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return false;
  return platform::files::write_all(fd.get(), candidate.bytes).has_value();
}

// Takes the scratch folder's name off again to get the key used in the maps: "old/src/a.c" with
// "old" gives "src/a.c". A path with another first part, with nothing after it or with a leading
// slash gives none.
std::optional<std::string> strip_first(std::string_view path, std::string_view first) {
  const auto parts = text::components(path);
  if (parts.size() < 2 || parts.front() != first || path.starts_with('/')) return std::nullopt;
  std::string rest;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (!rest.empty()) rest += '/';
    rest.append(parts[i]);
  }
  return rest;
}

}  // namespace

// A rename arrives as ":100644 100644 <id> <id> R087", then "old/a", then "new/b", each ended by a
// NUL; other records carry one path.
Outcome<std::vector<RenamePair>> parse_pairs(std::string_view bytes, const SideMap& deletions,
                                             const SideMap& additions) {
  std::vector<RenamePair> pairs;
  auto next = [&]() -> std::optional<std::string_view> {
    while (!bytes.empty()) {
      const std::size_t nul = bytes.find('\0');
      const std::string_view field = bytes.substr(0, nul);
      // A last field without its NUL is still returned, and the input is then emptied so that the
      // loop ends.
      bytes.remove_prefix(nul == std::string_view::npos ? bytes.size() : nul + 1);
      if (!field.empty()) return field;
    }
    return std::nullopt;
  };
  while (auto header = next()) {
    if (!header->starts_with(':')) {
      return std::unexpected(
          git::unreadable_text(kOp, "a path arrived where a change record was expected"));
    }
    auto rest = git::output_text(header->substr(1), kOp);
    if (!rest) return std::unexpected(std::move(rest.error()));
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    for (;;) {
      const std::size_t blank = rest->find(' ', at);
      parts.push_back(
          std::string_view(*rest).substr(at, blank == std::string::npos ? blank : blank - at));
      if (blank == std::string::npos) break;
      at = blank + 1;
    }
    // Two modes, two object ids, and the status letter with its score.
    if (parts.size() != 5) {
      return std::unexpected(git::unreadable(kOp, "unexpected record " + *rest));
    }
    const bool is_rename = parts[4].starts_with('R');
    // Read before other records are skipped: a path left in the input would be taken for the next
    // header and fail the whole parse.
    auto source = next();
    if (!source) return std::unexpected(git::unreadable_text(kOp, "record without a path"));
    if (!is_rename) continue;
    auto destination = next();
    if (!destination) {
      return std::unexpected(git::unreadable_text(kOp, "rename record without a destination"));
    }
    auto from = git::path_text(*source, kOp);
    if (!from) return std::unexpected(std::move(from.error()));
    auto to = git::path_text(*destination, kOp);
    if (!to) return std::unexpected(std::move(to.error()));
    const auto old_path = strip_first(*from, "old");
    const auto new_path = strip_first(*to, "new");
    if (!old_path || !new_path) continue;
    const auto old_at = deletions.find(*old_path);
    const auto new_at = additions.find(*new_path);
    // Paths that belong to no written candidate are passed over, not treated as an error.
    if (old_at == deletions.end() || new_at == additions.end()) continue;
    // The digits after the letter; a score such as "087" is 87.
    std::optional<std::uint16_t> similarity;
    const std::string_view score = parts[4].substr(1);
    if (!score.empty()) {
      std::uint32_t value = 0;
      bool ok = true;
      for (const char c : score) {
        // "087" runs through 0, 8 and 87. Checking the bound at each digit keeps the 32-bit value
        // from overflowing and makes the later cast to 16 bits exact. A score that fails leaves
        // the similarity empty but keeps the pair.
        ok = ok && c >= '0' && c <= '9' && (value = value * 10 + (c - '0')) <= 0xFFFF;
        if (!ok) break;
      }
      if (ok) similarity = static_cast<std::uint16_t>(value);
    }
    pairs.push_back(RenamePair{old_at->second, new_at->second, similarity});
  }
  return pairs;
}

Outcome<void> detect_renames(std::vector<ScanEntry>& entries, std::vector<ComparisonNote>& notes) {
  std::vector<Candidate> deletions, additions;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto& entry = entries[i];
    if (entry.consumed || !entry.detection_bytes) continue;
    const ChangeKind kind = entry.file.kind;
    if (kind != ChangeKind::Added && kind != ChangeKind::Deleted) continue;
    Candidate candidate{entry.lookup_path, std::move(*entry.detection_bytes), i};
    // The string was moved from, so the optional is cleared too; otherwise the entry would still
    // seem to hold usable bytes.
    entry.detection_bytes.reset();
    (kind == ChangeKind::Deleted ? deletions : additions).push_back(std::move(candidate));
  }
  if (deletions.empty() || additions.empty()) return {};
  // The limit holds for each side by itself, the byte limit below for both together; a value equal
  // to its limit still passes.
  if (deletions.size() > kPathLimit || additions.size() > kPathLimit) {
    notes.push_back({std::nullopt, std::to_string(deletions.size()) + " deletions and " +
                                       std::to_string(additions.size()) +
                                       " additions is past the " + std::to_string(kPathLimit) +
                                       "-path limit"});
    return {};
  }
  std::uint64_t total = 0;
  for (const auto* side : {&deletions, &additions}) {
    for (const auto& c : *side) total += c.bytes.size();
  }
  if (total > kByteLimit) {
    notes.push_back({std::nullopt, std::to_string(total) + " bytes of candidates is past the " +
                                       std::to_string(kByteLimit) + "-byte limit"});
    return {};
  }
  auto made = make_scratch();
  if (!made) {
    notes.push_back({std::nullopt, "no scratch directory was available: " + made.error()});
    return {};
  }
  // From here on every return removes the folder, early ones included.
  const ScratchDir scratch(std::move(*made));

  SideMap old_map, new_map;
  const std::string old_folder = platform::files::join(scratch.path(), "old");
  const std::string new_folder = platform::files::join(scratch.path(), "new");
  for (const auto& c : deletions) {
    // A candidate that could not be written stays out of the map and is not paired; the others go
    // on.
    if (write_candidate(old_folder, c)) old_map.emplace(c.path, c.index);
  }
  for (const auto& c : additions) {
    if (write_candidate(new_folder, c)) new_map.emplace(c.path, c.index);
  }
  // The bytes are on disk now, so the copies in memory are given up before git runs.
  deletions.clear();
  additions.clear();
  if (old_map.empty() || new_map.empty()) {
    notes.push_back({std::nullopt, "the candidate files could not be written for comparison"});
    return {};
  }

  // --raw with -z gives the records parse_pairs reads, --no-ext-diff and --no-textconv keep
  // configured programs out of the comparison, and the relative names "old" and "new" become the
  // prefixes strip_first removes.
  const std::string arguments[] = {"--no-index", "-M",          "-l400",         "--raw",
                                   "-z",         "--no-abbrev", "--no-ext-diff", "--no-textconv",
                                   "--no-color", "--",          "old",           "new"};
  auto run = git::run(scratch.path(), "diff", arguments);
  if (!run) return std::unexpected(std::move(run.error()));
  std::optional<std::string> skipped;
  // Looked for before the output is moved into require_success. The note is added only after the
  // records have parsed.
  if (run->stderr_text.find("rename detection was skipped") != std::string::npos) {
    skipped = git::diagnostic_line(run->stderr_text);
  }
  // With --no-index git exits with 1 when the folders differ, which is the usual outcome here and
  // no failure.
  auto bytes = git::require_success(std::move(*run), {1});
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto pairs = parse_pairs(*bytes, old_map, new_map);
  if (!pairs) return std::unexpected(std::move(pairs.error()));
  if (skipped) notes.push_back({std::nullopt, std::move(*skipped)});
  for (const auto& pair : *pairs) {
    const auto& old_entry = entries[pair.old_index];
    const auto& new_entry = entries[pair.new_index];
    // Tested for each pair anew, as pair_rename is handed all entries and an earlier pair may have
    // used one of these.
    if (old_entry.consumed || old_entry.file.kind != ChangeKind::Deleted) continue;
    if (new_entry.consumed || new_entry.file.kind != ChangeKind::Added) continue;
    pair_rename(entries, pair.old_index, pair.new_index, pair.similarity);
  }
  return {};
}

}  // namespace renames
