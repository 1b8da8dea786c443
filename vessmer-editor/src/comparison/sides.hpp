// The two sides of a changed path (the baseline from git's object store, the current one
// from the open document or the working tree), how they are told apart, and the entries
// the scan builds from them.
#pragma once

#include "vessmer-editor/src/comparison/cat_file.hpp"
#include "vessmer-editor/src/comparison/error.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace comparison {

struct FileBody {
  struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Binary {
    std::uint64_t size = 0;
    friend bool operator==(const Binary&, const Binary&) = default;
  };
  std::variant<Text, Binary> value;
  friend bool operator==(const FileBody&, const FileBody&) = default;
};

enum class SpecialKind : std::uint8_t { Fifo = 0, Socket = 1, Device = 2, Unknown = 3 };

struct SideContent {
  struct Absent {
    friend bool operator==(const Absent&, const Absent&) = default;
  };
  struct File {
    bool executable = false;
    FileBody body;
    friend bool operator==(const File&, const File&) = default;
  };
  struct Symlink {
    std::string target;
    friend bool operator==(const Symlink&, const Symlink&) = default;
  };
  struct Submodule {
    CommitId commit;
    friend bool operator==(const Submodule&, const Submodule&) = default;
  };
  struct Directory {
    friend bool operator==(const Directory&, const Directory&) = default;
  };
  struct Special {
    SpecialKind kind = SpecialKind::Unknown;
    friend bool operator==(const Special&, const Special&) = default;
  };
  struct Unreadable {
    UnreadableReason reason;
    friend bool operator==(const Unreadable&, const Unreadable&) = default;
  };
  std::variant<Absent, File, Symlink, Submodule, Directory, Special, Unreadable> value;

  // What the editor shows instead of a text; nothing for absent sides and text files.
  [[nodiscard]] std::optional<std::string> description() const;
  friend bool operator==(const SideContent&, const SideContent&) = default;
};

enum class ChangeKind : std::uint8_t {
  Added = 0,
  Deleted = 1,
  Modified = 2,
  Renamed = 3,
  ModeChanged = 4,
  EncodingOnly = 5,
  TypeChanged = 6,
  Unreadable = 7,
};
[[nodiscard]] const char* change_label(ChangeKind kind);

enum class CurrentSource : std::uint8_t { NotPresent = 0, Disk = 1, Document = 2 };

enum class ModeKind : std::uint8_t {
  RegularFile,
  ExecutableFile,
  NoEntry,
  SymbolicLink,
  Gitlink,
  Tree,
  Unsupported,
};

struct OpenDocument {
  std::string path;
  std::uint64_t document_id = 0;
  std::uint64_t revision = 0;
  std::string text;
  friend bool operator==(const OpenDocument&, const OpenDocument&) = default;
};

struct ComparedDocument {
  std::string path;
  std::uint64_t document_id = 0;
  std::uint64_t revision = 0;
  friend bool operator==(const ComparedDocument&, const ComparedDocument&) = default;
};

struct ComparisonNote {
  std::optional<std::string> path;
  std::string message;
  // The path first, when there is one.
  [[nodiscard]] std::string display() const;
  friend bool operator==(const ComparisonNote&, const ComparisonNote&) = default;
};

struct ChangedFile {
  std::string path;
  std::string absolute_path;
  std::optional<std::string> renamed_from;
  ChangeKind kind = ChangeKind::Modified;
  SideContent baseline;
  SideContent current;
  CurrentSource current_source = CurrentSource::NotPresent;
  bool unsaved_only = false;
  std::optional<ComparedDocument> document;
  std::optional<std::uint16_t> similarity;
  // "old → new" for a rename, else the path.
  [[nodiscard]] std::string shown_path() const;
  friend bool operator==(const ChangedFile&, const ChangedFile&) = default;
};

// A side while it is read and compared: the raw bytes are kept for comparing binary files,
// telling EncodingOnly from no change, and rename detection. Absent for a document's text.
struct ReadSide {
  SideContent content;
  std::optional<std::string> raw;
};

// An entry while the scan works on it: the result plus the fields that never leave the scan.
struct ScanEntry {
  ChangedFile file;
  std::string lookup_path;
  std::optional<std::string> detection_bytes;
  bool consumed = false;
};

struct Classification {
  ChangeKind kind;
  std::optional<std::string> detection_bytes;
};

struct TreeEntry {
  std::string mode;
  std::string object_id;
  friend bool operator==(const TreeEntry&, const TreeEntry&) = default;
};

[[nodiscard]] ModeKind parse_file_mode(std::string_view mode);
[[nodiscard]] ReadSide decode_content(std::string bytes, bool executable);
[[nodiscard]] Outcome<ReadSide> read_baseline_side(const std::optional<TreeEntry>& entry,
                                                   ObjectReader* reader);
struct CurrentRead {
  ReadSide side;
  CurrentSource source = CurrentSource::NotPresent;
};
[[nodiscard]] CurrentRead read_current_side(const std::string& absolute_path,
                                            const OpenDocument* document,
                                            const std::optional<std::string>& current_mode,
                                            const SideContent& baseline);
// Nothing when the sides are equal.
[[nodiscard]] std::optional<Classification> classify_change(std::optional<char> status,
                                                            const ReadSide& baseline,
                                                            const ReadSide& current);

[[nodiscard]] std::optional<std::size_t> find_entry_by_path(const std::vector<ScanEntry>& entries,
                                                            std::string_view path, ChangeKind kind);
void pair_rename(std::vector<ScanEntry>& entries, std::size_t old_index, std::size_t new_index,
                 std::optional<std::uint16_t> similarity);

}  // namespace comparison
