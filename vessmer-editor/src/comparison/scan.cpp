/*
 * Compares a baseline commit with the working tree and the editor's open documents, and returns
 * the changed files in path order. Facts are first gathered per path from git's diff, its
 * untracked listing and the open documents, and baseline tree entries are then filled in for those
 * paths. Next, both sides of each path are read and classified into entries. Renames are paired
 * last, git's own before those found by content, and entries used up by a pairing are left out of
 * the result. The parsers share one facts table, so each adds to what the earlier ones stored.
 */
#include "vessmer-editor/src/comparison/scan.hpp"

#include "platform/src/decimal.hpp"
#include "platform/src/files.hpp"
#include "vessmer-editor/src/comparison/git.hpp"
#include "vessmer-editor/src/comparison/rename.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace comparison {
namespace {

using E = ComparisonError;
constexpr std::string_view kOutside = "git named a path outside the repository root";

// NUL-separated fields, empty ones skipped.
class Fields {
 public:
  explicit Fields(std::string_view bytes) : rest_(bytes) {}
  std::optional<std::string_view> next() {
    while (!rest_.empty()) {
      const std::size_t nul = rest_.find('\0');
      const std::string_view field = rest_.substr(0, nul);
      // A last field without a terminator takes all that is left. Adding one to npos would wrap to
      // zero, remove nothing and return the same field forever.
      rest_.remove_prefix(nul == std::string_view::npos ? rest_.size() : nul + 1);
      if (!field.empty()) return field;
    }
    return std::nullopt;
  }

 private:
  std::string_view rest_;
};

// Unlike Fields, this keeps empty parts, so a doubled blank raises the count and the callers'
// checks on the number of parts can notice it.
std::vector<std::string_view> split_blanks(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  for (;;) {
    const std::size_t blank = text.find(' ', at);
    parts.push_back(text.substr(at, blank == std::string_view::npos ? blank : blank - at));
    if (blank == std::string_view::npos) return parts;
    at = blank + 1;
  }
}

std::optional<std::string> canonical(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

}  // namespace

std::optional<std::uint16_t> parse_similarity(std::string_view score) {
  return platform::parse_decimal_as<std::uint16_t>(score);
}

// Reads records made of a header field and one or two path fields, such as ":100644 100644 <old
// id> <new id> R087", the old path, then the new path. A malformed record is an error for the
// whole scan, while a path outside the root only adds a note.
Outcome<void> parse_raw_diff(std::string_view bytes, FactsTable& facts,
                             std::vector<GitRename>& renames, std::vector<ComparisonNote>& notes) {
  constexpr std::string_view kOp = "diff --raw";
  Fields fields(bytes);
  while (auto header = fields.next()) {
    if (!header->starts_with(':')) {
      return std::unexpected(
          git::unreadable_text(kOp, "a path arrived where a change record was expected"));
    }
    auto rest = git::output_text(header->substr(1), kOp);
    if (!rest) return std::unexpected(std::move(rest.error()));
    const auto parts = split_blanks(*rest);
    // The five parts are old mode, new mode, old id, new id and status.
    if (parts.size() != 5 || parts[4].empty()) {
      return std::unexpected(git::unreadable(kOp, "unexpected record " + text::quoted(*rest)));
    }
    const char letter = parts[4][0];
    // The score is what follows the status letter: "087" for "R087", and empty text for a plain
    // "M".
    const auto similarity = parse_similarity(parts[4].substr(1));
    auto path_field = fields.next();
    if (!path_field) return std::unexpected(git::unreadable_text(kOp, "record without a path"));
    auto path = git::path_text(*path_field, kOp);
    if (!path) return std::unexpected(std::move(path.error()));
    const bool two_paths = letter == 'R' || letter == 'C';
    std::string destination;
    // The second path has to be taken even if the record is then skipped; otherwise the next round
    // would find a path where it expects a header and fail.
    if (two_paths) {
      auto to_field = fields.next();
      if (!to_field) {
        return std::unexpected(git::unreadable_text(kOp, "rename record without a destination"));
      }
      auto to = git::path_text(*to_field, kOp);
      if (!to) return std::unexpected(std::move(to.error()));
      destination = std::move(*to);
      if (!text::is_plain_relative(*path) || !text::is_plain_relative(destination)) {
        notes.push_back({destination, std::string(kOutside)});
        continue;
      }
    } else if (!text::is_plain_relative(*path)) {
      notes.push_back({*path, std::string(kOutside)});
      continue;
    }
    const std::string_view old_mode = parts[0], new_mode = parts[1], old_id = parts[2];
    if (!two_paths) {
      PathFacts& f = facts[*path];
      f.status = letter;
      // Git writes mode 000000 for a side that does not exist, so an added file gets no tree entry
      // and a deleted one no current mode.
      if (old_mode != "000000")
        f.tree_entry = TreeEntry{std::string(old_mode), std::string(old_id)};
      if (new_mode != "000000") f.current_mode = std::string(new_mode);
      continue;
    }
    // A rename is stored as a deletion and an addition, with the pair kept aside until
    // apply_git_renames joins them. A copy leaves its source alone and records just the addition.
    if (letter == 'R') {
      PathFacts& from = facts[*path];
      from.tree_entry = TreeEntry{std::string(old_mode), std::string(old_id)};
      from.status = 'D';
      renames.push_back(GitRename{*path, destination, similarity});
    }
    PathFacts& to = facts[destination];
    to.current_mode = std::string(new_mode);
    to.status = 'A';
  }
  return {};
}

// Sets only the flag. The status stays as it was, and scan relies on both when it decides whether
// a change exists solely in the editor.
Outcome<void> parse_untracked(std::string_view bytes, FactsTable& facts,
                              std::vector<ComparisonNote>& notes) {
  Fields fields(bytes);
  while (auto field = fields.next()) {
    auto path = git::path_text(*field, "ls-files --others");
    if (!path) return std::unexpected(std::move(path.error()));
    if (!text::is_plain_relative(*path)) {
      notes.push_back({*path, std::string(kOutside)});
      continue;
    }
    facts[*path].untracked = true;
  }
  return {};
}

Outcome<void> parse_tree_entries(std::string_view bytes, FactsTable& facts) {
  constexpr std::string_view kOp = "ls-tree";
  Fields fields(bytes);
  while (auto field = fields.next()) {
    // Each record is "mode type id", a tab, then the path. The first tab is the separator, since a
    // path may hold tabs of its own.
    const std::size_t tab = field->find('\t');
    if (tab == std::string_view::npos) {
      return std::unexpected(git::unreadable_text(kOp, "record without a path"));
    }
    auto info = git::output_text(field->substr(0, tab), kOp);
    if (!info) return std::unexpected(std::move(info.error()));
    auto path = git::path_text(field->substr(tab + 1), kOp);
    if (!path) return std::unexpected(std::move(path.error()));
    const auto parts = split_blanks(*info);
    if (parts.size() < 3) {
      return std::unexpected(git::unreadable(kOp, "unexpected entry " + text::quoted(*info)));
    }
    // Only paths already in the table are filled in. Nothing is inserted, because scan is walking
    // this same table while the listings are parsed.
    auto at = facts.find(*path);
    if (at != facts.end())
      at->second.tree_entry = TreeEntry{std::string(parts[0]), std::string(parts[2])};
  }
  return {};
}

// Links open documents to their paths in the table, adding a path git did not report; that is how
// unsaved edits to an otherwise unchanged file enter the scan. Returns the indices of the
// documents placed.
std::vector<std::size_t> place_documents(const std::string& repository_root,
                                         const std::vector<OpenDocument>& documents,
                                         FactsTable& facts, std::vector<ComparisonNote>& notes) {
  std::vector<std::size_t> placed;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    auto rest = text::strip_root(documents[i].path, repository_root);
    if (!rest) {
      // The path as given may reach the repository through a link, so it is resolved and tried
      // again. A document that is still outside is passed over without a note.
      if (const auto real = canonical(documents[i].path))
        rest = text::strip_root(*real, repository_root);
    }
    if (!rest || rest->empty()) continue;
    if (!text::is_plain_relative(*rest)) {
      notes.push_back({*rest, "the path escapes the repository root"});
      continue;
    }
    placed.push_back(i);
    // If two documents share a path, the later one supplies the content, though both indices are
    // returned.
    facts[*rest].document = i;
  }
  return placed;
}

// Both ends must still be entries of the expected kind. An open document may have changed how one
// was classified, and then the pair is dropped and the entries stay separate.
void apply_git_renames(std::vector<ScanEntry>& entries, const std::vector<GitRename>& renames) {
  for (const auto& rename : renames) {
    const auto from = find_entry_by_path(entries, rename.from, ChangeKind::Deleted);
    if (!from) continue;
    const auto to = find_entry_by_path(entries, rename.to, ChangeKind::Added);
    if (!to) continue;
    pair_rename(entries, *from, *to, rename.similarity);
  }
}

std::vector<ComparedDocument> compared_documents(const std::vector<OpenDocument>& documents,
                                                 const std::vector<std::size_t>& indices) {
  std::vector<ComparedDocument> out;
  out.reserve(indices.size());
  for (const std::size_t i : indices) {
    out.push_back({documents[i].path, documents[i].document_id, documents[i].revision});
  }
  return out;
}

Outcome<ScanResult> scan(const Baseline& baseline, const std::vector<OpenDocument>& documents) {
  const std::string& root = baseline.repository_root;
  const CommitId& base = baseline.base;
  // Checked before anything else, as the later commands and object reads all build on this commit.
  if (auto verified = baseline::verify_commit(root, base); !verified) {
    return std::unexpected(std::move(verified.error()));
  }

  FactsTable facts;
  std::vector<GitRename> renames;
  std::vector<ComparisonNote> notes;

  {
    // Comparing with the working tree hashes files through their filters, and asks each
    // submodule for its own status.
    auto access = git::repository_access(root);
    if (!access) return std::unexpected(std::move(access.error()));
    // "-z" gives unquoted, NUL-ended paths, and "--no-abbrev" gives full object ids, which become
    // the tree entries used to read the baseline.
    std::vector<std::string> arguments = {
        "--raw", "-z", "-M", "--no-abbrev", "--no-ext-diff", "--no-textconv", "--no-color"};
    // With this option git compares only the commit a submodule has checked out and does not look
    // for changes inside its working tree.
    if (!access->trusted) arguments.emplace_back("--ignore-submodules=dirty");
    // A single commit before "--" makes git compare it with the working tree rather than with
    // another commit.
    arguments.insert(arguments.end(), {base.text, "--"});
    auto run = git::run(root, "diff", arguments, *access);
    if (!run) return std::unexpected(std::move(run.error()));
    auto bytes = git::require_success(std::move(*run));
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    if (auto parsed = parse_raw_diff(*bytes, facts, renames, notes); !parsed) {
      return std::unexpected(std::move(parsed.error()));
    }
  }
  {
    auto run = git::output3(root, "ls-files", "-z", "--others", "--exclude-standard");
    if (!run) return std::unexpected(std::move(run.error()));
    auto bytes = git::require_success(std::move(*run));
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    if (auto parsed = parse_untracked(*bytes, facts, notes); !parsed) {
      return std::unexpected(std::move(parsed.error()));
    }
  }
  // Has to run before the tree listing, so that paths known only from open documents get their
  // baseline entries too.
  const auto placed = place_documents(root, documents, facts, notes);

  // Ended on every way out when this goes out of scope.
  std::optional<ObjectReader> reader;
  // With no facts there is nothing to read, so no reader is started and the loops below do
  // nothing.
  if (!facts.empty()) {
    auto started = cat_file::start_reader(root);
    if (!started) return std::unexpected(std::move(started.error()));
    reader = std::move(*started);

    std::vector<std::string> chunk;
    // Lists the collected paths in one command and empties the chunk for the next round. Splitting
    // keeps a command line from growing with the number of changes.
    auto list_chunk = [&]() -> Outcome<void> {
      std::vector<std::string> arguments = {"-z", base.text, "--"};
      arguments.insert(arguments.end(), chunk.begin(), chunk.end());
      chunk.clear();
      auto run = git::run(root, "ls-tree", arguments);
      if (!run) return std::unexpected(std::move(run.error()));
      auto bytes = git::require_success(std::move(*run));
      if (!bytes) return std::unexpected(std::move(bytes.error()));
      return parse_tree_entries(*bytes, facts);
    };
    for (const auto& [key, f] : facts) {
      chunk.push_back(key);
      if (chunk.size() == kTreeListingChunk) {
        if (auto listed = list_chunk(); !listed) return std::unexpected(std::move(listed.error()));
      }
    }
    // Lists the remainder when the number of paths is not a multiple of the chunk size.
    if (!chunk.empty()) {
      if (auto listed = list_chunk(); !listed) return std::unexpected(std::move(listed.error()));
    }
  }

  std::vector<ScanEntry> entries;
  for (const auto& [key, f] : facts) {
    const std::string absolute_path = platform::files::join(root, key);
    auto old_side = read_baseline_side(f.tree_entry, reader ? &*reader : nullptr);
    if (!old_side) return std::unexpected(std::move(old_side.error()));
    const OpenDocument* document = f.document ? &documents[*f.document] : nullptr;
    // Reading the current side and classifying both use the baseline content, so they must come
    // before it is moved into the entry.
    auto now = read_current_side(absolute_path, document, f.current_mode, old_side->content);
    auto kind = classify_change(f.status, *old_side, now.side);
    if (!kind) continue;
    ScanEntry entry;
    entry.file.path = key;
    entry.file.absolute_path = absolute_path;
    entry.file.kind = kind->kind;
    entry.file.baseline = std::move(old_side->content);
    entry.file.current = std::move(now.side.content);
    entry.file.current_source = now.source;
    // True only when neither git listing named the path and the current text came from an open
    // document, so the change is not on disk.
    entry.file.unsaved_only = !f.status && !f.untracked && now.source == CurrentSource::Document;
    if (f.document) {
      const auto& d = documents[*f.document];
      entry.file.document = ComparedDocument{d.path, d.document_id, d.revision};
    }
    entry.lookup_path = key;
    entry.detection_bytes = std::move(kind->detection_bytes);
    entries.push_back(std::move(entry));
  }

  // Git's pairs are settled first. The content step then works on what the entries hold, which can
  // include unsaved text that git's diff did not see.
  apply_git_renames(entries, renames);
  if (auto detected = renames::detect_renames(entries, notes); !detected) {
    return std::unexpected(std::move(detected.error()));
  }

  ScanResult result;
  result.baseline = baseline;
  for (auto& entry : entries) {
    if (!entry.consumed) result.changes.push_back(std::move(entry.file));
  }
  std::stable_sort(result.changes.begin(), result.changes.end(),
                   [](const ChangedFile& a, const ChangedFile& b) {
                     return text::component_less(a.path, b.path);
                   });
  result.documents = compared_documents(documents, placed);
  result.notes = std::move(notes);
  reader.reset();
  return result;
}

}  // namespace comparison
