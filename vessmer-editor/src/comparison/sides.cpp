/*
 * Reads the two sides of a changed path into one content type, decides what kind of change lies
 * between them, and folds a deleted and an added entry into one rename. The baseline side comes
 * from a tree entry's mode and object id, the current side from the open document or else from
 * disk. The baseline must be read first, because reading the current side may borrow its
 * executable flag. Both reads feed classify_change, which takes a failed read as an ordinary kind
 * of content. Raw bytes travel beside the decoded text, so files that look equal as text can still
 * be told apart.
 */
#include "vessmer-editor/src/comparison/sides.hpp"

#include "platform/src/fd.hpp"
#include "platform/src/os_error.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-editor/src/comparison/git.hpp"
#include "vessmer-editor/src/comparison/text.hpp"
#include "vessmer-text/src/codec.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace comparison {
namespace {

using Side = SideContent;

// The failure is carried as the side's content with no raw bytes, not as an Outcome error, so the
// path can still be classified.
ReadSide unreadable(UnreadableReason reason) {
  return {Side{Side::Unreadable{std::move(reason)}}, {}};
}
ReadSide unreadable_git(std::string message) {
  return unreadable(UnreadableReason{UnreadableReason::Git{std::move(message)}});
}
ReadSide unreadable_io(int error) {
  return unreadable(UnreadableReason{UnreadableReason::Io{platform::system_text(error)}});
}
ReadSide too_large(std::uint64_t size) {
  return unreadable(UnreadableReason{UnreadableReason::TooLarge{size, kComparisonLimit}});
}

// One NUL decides at once. Otherwise the bytes are binary when control characters make up at least
// one percent: 2 in 200 bytes gives 200 >= 200, binary, while 1 in 101 gives 100 >= 101, text.
// Tab, line feed and carriage return are not counted, and empty input is text.
bool is_binary(std::string_view bytes) {
  std::uint64_t controls = 0;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0) return true;
    if (c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F) ++controls;
  }
  return !bytes.empty() && controls * 100 >= bytes.size();
}

const Side::File* file_of(const Side& side) {
  return std::get_if<Side::File>(&side.value);
}

// The working tree's file, read without following a link and never opening anything but a
// regular file (a FIFO would block the scan).
ReadSide read_disk_file(const std::string& path, bool executable) {
  // The caller's lstat and this open are separate steps, so the path may change type between them.
  // O_NOFOLLOW then fails on a link in the last component, and O_NONBLOCK lets the open of a FIFO
  // return so that the fstat check can reject it.
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return unreadable_io(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return unreadable_io(errno);
  if (!S_ISREG(st.st_mode)) return unreadable_io(EINVAL);
  std::string bytes;
  // One byte more than the limit tells a file of exactly the limit, which is accepted, from a
  // longer one, without reading the rest of it.
  bytes.resize(static_cast<std::size_t>(kComparisonLimit) + 1);
  std::size_t got = 0;
  // A read may return fewer bytes than asked for, so the loop runs until end of file or a full
  // buffer, and an interrupted call is repeated.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unreadable_io(errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // The size check before the open can be out of date if the file grew. The size reported here is
  // the count read, so it is the limit plus one, not the file's full length.
  if (got > kComparisonLimit) return too_large(got);
  bytes.resize(got);
  return decode_content(std::move(bytes), executable);
}

}  // namespace

std::optional<std::string> SideContent::description() const {
  if (auto* file = std::get_if<File>(&value)) {
    if (auto* binary = std::get_if<FileBody::Binary>(&file->body.value)) {
      return "a binary file of " + std::to_string(binary->size) + " bytes";
    }
    return std::nullopt;
  }
  if (auto* link = std::get_if<Symlink>(&value)) {
    return "a symbolic link to " + platform::utf8::lossy(link->target);
  }
  if (auto* sub = std::get_if<Submodule>(&value)) {
    return "a submodule at " + std::string(sub->commit.short_form());
  }
  if (std::holds_alternative<Directory>(value)) return "a directory";
  if (auto* special = std::get_if<Special>(&value)) {
    switch (special->kind) {
      case SpecialKind::Fifo:
        return "fifo";
      case SpecialKind::Socket:
        return "socket";
      case SpecialKind::Device:
        return "device";
      case SpecialKind::Unknown:
        return "unknown";
    }
  }
  // After this only an absent side is left among the alternatives, and it has no description.
  if (auto* bad = std::get_if<Unreadable>(&value)) return bad->reason.display();
  return std::nullopt;
}

const char* change_label(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::Added:
      return "added";
    case ChangeKind::Deleted:
      return "deleted";
    case ChangeKind::Modified:
      return "modified";
    case ChangeKind::Renamed:
      return "renamed";
    case ChangeKind::ModeChanged:
      return "mode changed";
    case ChangeKind::EncodingOnly:
      return "encoding only";
    case ChangeKind::TypeChanged:
      return "type changed";
    case ChangeKind::Unreadable:
      return "unreadable";
  }
  // Reached only by a value outside the enumerators, since each named one returns above.
  return "unreadable";
}

std::string ComparisonNote::display() const {
  if (path) return platform::utf8::lossy(*path) + ": " + message;
  return message;
}

// Needs both the Renamed kind and an old path; with either missing, the path is shown alone.
std::string ChangedFile::shown_path() const {
  if (kind == ChangeKind::Renamed && renamed_from) {
    return platform::utf8::lossy(*renamed_from) + " → " + platform::utf8::lossy(path);
  }
  return platform::utf8::lossy(path);
}

// Matches the exact octal text, so "100664" is Unsupported, not a regular file. Git writes the
// tree mode with or without the leading zero, depending on where it is printed, and both spellings
// are taken.
ModeKind parse_file_mode(std::string_view mode) {
  if (mode == "100644") return ModeKind::RegularFile;
  if (mode == "100755") return ModeKind::ExecutableFile;
  if (mode == "000000") return ModeKind::NoEntry;
  if (mode == "120000") return ModeKind::SymbolicLink;
  if (mode == "160000") return ModeKind::Gitlink;
  if (mode == "040000" || mode == "40000") return ModeKind::Tree;
  return ModeKind::Unsupported;
}

ReadSide decode_content(std::string bytes, bool executable) {
  if (is_binary(bytes)) {
    // The size is taken before the bytes are moved into the raw field. Binary content keeps only
    // this number, so comparing two binary files depends on the raw bytes.
    const auto size = static_cast<std::uint64_t>(bytes.size());
    return {Side{Side::File{executable, FileBody{FileBody::Binary{size}}}}, std::move(bytes)};
  }
  // Decoding has to come before the move below, which gives the same bytes away as the raw copy.
  auto decoded = vessmer_text::codec::decode_text(bytes);
  return {Side{Side::File{executable, FileBody{FileBody::Text{std::move(decoded.text)}}}},
          std::move(bytes)};
}

// Two levels of failure: a missing reader or an error from read_object fails the whole call, while
// an unsupported mode, a bad id or a reason returned by read_object gives an unreadable side for
// this path alone. The reader may be null for entries that need no object, such as directories and
// submodules.
Outcome<ReadSide> read_baseline_side(const std::optional<TreeEntry>& entry, ObjectReader* reader) {
  if (!entry) return ReadSide{Side{Side::Absent{}}, {}};
  const ModeKind kind = parse_file_mode(entry->mode);
  switch (kind) {
    case ModeKind::NoEntry:
      return ReadSide{Side{Side::Absent{}}, {}};
    case ModeKind::Tree:
      return ReadSide{Side{Side::Directory{}}, {}};
    case ModeKind::Unsupported:
      return unreadable_git("unsupported tree mode " + entry->mode);
    case ModeKind::Gitlink:
      // A gitlink's id names a commit of the submodule's own repository, so the id itself is the
      // content and no object is read.
      if (auto commit = CommitId::parse(entry->object_id)) {
        return ReadSide{Side{Side::Submodule{std::move(*commit)}}, {}};
      }
      return unreadable_git("submodule id " + text::quoted(entry->object_id) +
                            " is not an object id");
    case ModeKind::RegularFile:
    case ModeKind::ExecutableFile:
    case ModeKind::SymbolicLink:
      break;
  }
  if (reader == nullptr) {
    return std::unexpected(git::unreadable_text(
        "cat-file", "a baseline side was needed after the object reader was skipped"));
  }
  auto read = cat_file::read_object(*reader, ObjectQuery{entry->mode, entry->object_id});
  if (!read) return std::unexpected(std::move(read.error()));
  if (auto* reason = std::get_if<UnreadableReason>(&*read)) return unreadable(std::move(*reason));
  auto& bytes = std::get<std::string>(*read);
  // Git stores a link's target as the blob's content, so the bytes become a path here and are not
  // decoded as text.
  if (kind == ModeKind::SymbolicLink) {
    auto target = git::path_text(bytes, "cat-file symlink target");
    if (!target) return unreadable_git(target.error().display());
    return ReadSide{Side{Side::Symlink{std::move(*target)}}, {}};
  }
  return decode_content(std::move(bytes), kind == ModeKind::ExecutableFile);
}

// The executable flag comes from git's current mode when that names a regular file, else from the
// baseline file, else it is false. The permission bits on disk are not consulted, so an open
// document and a disk file get the same flag.
CurrentRead read_current_side(const std::string& absolute_path, const OpenDocument* document,
                              const std::optional<std::string>& current_mode,
                              const SideContent& baseline) {
  bool executable = false;
  const ModeKind mode = current_mode ? parse_file_mode(*current_mode) : ModeKind::Unsupported;
  if (mode == ModeKind::RegularFile || mode == ModeKind::ExecutableFile) {
    executable = mode == ModeKind::ExecutableFile;
  } else if (const auto* file = file_of(baseline)) {
    executable = file->executable;
  }
  // An open document wins before the disk is touched, even if its file no longer exists. It
  // carries no raw bytes, which limits what classify_change can compare.
  if (document != nullptr) {
    return {ReadSide{Side{Side::File{executable, FileBody{FileBody::Text{document->text}}}}, {}},
            CurrentSource::Document};
  }
  struct stat st {};
  ReadSide side;
  if (::lstat(absolute_path.c_str(), &st) != 0) {
    // ENOTDIR means that a parent of the path is no longer a directory, so the path itself is gone
    // too.
    if (errno == ENOENT || errno == ENOTDIR)
      return {ReadSide{Side{Side::Absent{}}, {}}, CurrentSource::NotPresent};
    side = unreadable_io(errno);
  } else if (S_ISLNK(st.st_mode)) {
    std::string target(4096, '\0');
    for (;;) {
      const ssize_t n = ::readlink(absolute_path.c_str(), target.data(), target.size());
      if (n < 0) {
        side = unreadable_io(errno);
        break;
      }
      // readlink cuts a long target without an error, so a completely filled buffer may hold only
      // part of it. The result counts only when it is shorter than the buffer; a 4096-byte answer
      // leads to another try with 8192.
      if (static_cast<std::size_t>(n) < target.size()) {
        target.resize(static_cast<std::size_t>(n));
        side = ReadSide{Side{Side::Symlink{std::move(target)}}, {}};
        break;
      }
      target.resize(target.size() * 2);
    }
  } else if (S_ISDIR(st.st_mode)) {
    side = ReadSide{Side{Side::Directory{}}, {}};
  } else if (S_ISREG(st.st_mode)) {
    // Checked before reading, so that an oversized file is reported with its real size and never
    // opened.
    if (static_cast<std::uint64_t>(st.st_size) > kComparisonLimit) {
      side = too_large(static_cast<std::uint64_t>(st.st_size));
    } else {
      side = read_disk_file(absolute_path, executable);
    }
  } else {
    SpecialKind kind = SpecialKind::Unknown;
    if (S_ISFIFO(st.st_mode)) kind = SpecialKind::Fifo;
    if (S_ISSOCK(st.st_mode)) kind = SpecialKind::Socket;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) kind = SpecialKind::Device;
    side = ReadSide{Side{Side::Special{kind}}, {}};
  }
  return {std::move(side), CurrentSource::Disk};
}

// The order of the tests matters. Absence is settled first, so an unreadable file with no baseline
// is Added, and unreadable sides come next, because their content can't be compared. The later
// branches go by the type of the current side.
std::optional<Classification> classify_change(std::optional<char> status, const ReadSide& baseline,
                                              const ReadSide& current) {
  const Side& old_side = baseline.content;
  const Side& new_side = current.content;
  const bool old_absent = std::holds_alternative<Side::Absent>(old_side.value);
  const bool new_absent = std::holds_alternative<Side::Absent>(new_side.value);
  if (old_absent && new_absent) return std::nullopt;
  // Bytes for rename detection are handed out only for added and deleted files. Raw bytes are
  // preferred, and the text stands in for an open document, which has none.
  auto detection = [](const ReadSide& side) -> std::optional<std::string> {
    const auto* file = file_of(side.content);
    if (file == nullptr) return std::nullopt;
    if (side.raw) return side.raw;
    if (auto* text = std::get_if<FileBody::Text>(&file->body.value)) return text->text;
    return std::nullopt;
  };
  if (old_absent) return Classification{ChangeKind::Added, detection(current)};
  if (new_absent) return Classification{ChangeKind::Deleted, detection(baseline)};
  if (std::holds_alternative<Side::Unreadable>(old_side.value) ||
      std::holds_alternative<Side::Unreadable>(new_side.value)) {
    // With the content unknown, git's status letter decides. A missing status equals neither
    // letter and ends as Unreadable.
    if (status == 'T') return Classification{ChangeKind::TypeChanged, {}};
    if (status == 'M') return Classification{ChangeKind::Modified, {}};
    return Classification{ChangeKind::Unreadable, {}};
  }
  auto changed = [](ChangeKind kind) { return Classification{kind, {}}; };
  if (const auto* now = file_of(new_side)) {
    const auto* then = file_of(old_side);
    if (then == nullptr) return changed(ChangeKind::TypeChanged);
    const auto* now_text = std::get_if<FileBody::Text>(&now->body.value);
    const auto* then_text = std::get_if<FileBody::Text>(&then->body.value);
    if ((now_text == nullptr) != (then_text == nullptr)) return changed(ChangeKind::Modified);
    if (now_text != nullptr) {
      if (now_text->text != then_text->text) return changed(ChangeKind::Modified);
      // Equal text with different bytes is an encoding change, and this needs raw bytes on both
      // sides, so an open document never gives EncodingOnly. It is tested before the executable
      // flag, so a file that changed in both ways is reported as EncodingOnly.
      if (baseline.raw && current.raw && *baseline.raw != *current.raw) {
        return changed(ChangeKind::EncodingOnly);
      }
    } else if (baseline.raw != current.raw) {
      return changed(ChangeKind::Modified);
    }
    if (now->executable != then->executable) return changed(ChangeKind::ModeChanged);
    return std::nullopt;
  }
  if (const auto* now = std::get_if<Side::Symlink>(&new_side.value)) {
    const auto* then = std::get_if<Side::Symlink>(&old_side.value);
    if (then == nullptr) return changed(ChangeKind::TypeChanged);
    // Targets are compared by component, so "lib//x" and "lib/x" count as the same link.
    if (text::same_components(now->target, then->target)) return std::nullopt;
    return changed(ChangeKind::Modified);
  }
  if (const auto* now = std::get_if<Side::Submodule>(&new_side.value)) {
    const auto* then = std::get_if<Side::Submodule>(&old_side.value);
    if (then == nullptr) return changed(ChangeKind::TypeChanged);
    if (now->commit == then->commit) return std::nullopt;
    return changed(ChangeKind::Modified);
  }
  if (std::holds_alternative<Side::Directory>(new_side.value)) {
    if (std::holds_alternative<Side::Directory>(old_side.value)) return std::nullopt;
    return changed(ChangeKind::TypeChanged);
  }
  // The other alternatives have all returned by now, so this get can't throw.
  const auto& now = std::get<Side::Special>(new_side.value);
  const auto* then = std::get_if<Side::Special>(&old_side.value);
  if (then != nullptr && then->kind == now.kind) return std::nullopt;
  return changed(ChangeKind::TypeChanged);
}

// Returns the first match in entry order. Consumed entries are skipped, so one half of a finished
// rename is not paired again.
std::optional<std::size_t> find_entry_by_path(const std::vector<ScanEntry>& entries,
                                              std::string_view path, ChangeKind kind) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    if (!entry.consumed && entry.file.kind == kind &&
        text::same_components(entry.lookup_path, path)) {
      return i;
    }
  }
  return std::nullopt;
}

// Both indices must be in range. The new entry takes over the old one's baseline and path, and the
// old entry stays in the vector, marked as consumed, so that indices held by a caller remain
// valid. What is left of it has an empty path and an absent baseline.
void pair_rename(std::vector<ScanEntry>& entries, std::size_t old_index, std::size_t new_index,
                 std::optional<std::uint16_t> similarity) {
  if (old_index == new_index) return;
  ScanEntry& old_entry = entries[old_index];
  ScanEntry& new_entry = entries[new_index];
  new_entry.file.kind = ChangeKind::Renamed;
  new_entry.file.baseline = std::exchange(old_entry.file.baseline, SideContent{});
  new_entry.file.renamed_from = std::exchange(old_entry.file.path, std::string());
  new_entry.file.similarity = similarity;
  // Neither half needs its bytes once the pair is made, and dropping them frees the memory.
  new_entry.detection_bytes.reset();
  old_entry.detection_bytes.reset();
  old_entry.consumed = true;
}

}  // namespace comparison
