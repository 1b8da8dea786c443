// The values that cross the helper pipes: requests, answers and everything nested in them.
// Plain owned values; the wire order of their fields is the order they are declared in.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace fs_agent {

// A path as UTF-16 code units, never with a terminating zero (see wire_path.hpp).
struct WirePath {
  // Equality compares code units one by one, so two spellings of the same file are different
  // paths.
  std::vector<std::uint16_t> path;
  friend bool operator==(const WirePath&, const WirePath&) = default;
};

// The numbers match the order of the alternatives in HelperPayload::value, where Read is 1 in
// both. A new kind needs the same place in each, and a case in serve_request.
enum class HelperRequestKind : std::uint8_t {
  List = 0,
  Read = 1,
  Metadata = 2,
  Canonicalize = 3,
  RepoRoot = 4,
  Compare = 5,
};
// Has to stay equal to the last enumerator, now Compare. Nothing ties the two together, so adding
// a kind means changing both.
inline constexpr std::uint32_t kLastRequestKind = 5;
[[nodiscard]] const char* kind_name(HelperRequestKind kind);

// Two words chosen by the caller; reads are counted and served fairly per key.
struct OwnerKey {
  // Keys that differ in either word are separate owners: each has its own waiting line in
  // HelperQueue and its own limit of two requests in service.
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  friend bool operator==(const OwnerKey&, const OwnerKey&) = default;
};
struct OwnerKeyHash {
  std::size_t operator()(const OwnerKey& key) const noexcept {
    // Multiplying one word keeps the order of the two significant: a plain XOR would give {1, 2}
    // and {2, 1} the same hash, 3, and every key with two equal words the hash 0.
    return static_cast<std::size_t>(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
  }
};

// The nanoseconds count forward from the floored second: half a second before 1970 is seconds -1
// with nanoseconds 500000000, not 0 with a negative part.
struct Timestamp {
  std::int64_t seconds = 0;  // floored, so earlier than 1970 is negative
  std::uint32_t nanoseconds = 0;
  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

// TargetUnreadable covers a dangling link as well as one whose target may not be looked at, since
// target_kind only sees that stat failed.
enum class LinkTarget : std::uint8_t { File = 0, Folder = 1, Link = 2, TargetUnreadable = 3 };

struct FsEntryKind {
  struct File {
    friend bool operator==(const File&, const File&) = default;
  };
  struct Folder {
    friend bool operator==(const Folder&, const Folder&) = default;
  };
  struct LinkTo {
    LinkTarget target;
    friend bool operator==(const LinkTo&, const LinkTo&) = default;
  };
  struct Link {
    friend bool operator==(const Link&, const Link&) = default;
  };
  // A default-made value is a File, the first alternative, so code that builds an entry has to set
  // the kind for anything else.
  std::variant<File, Folder, LinkTo, Link> value;
  friend bool operator==(const FsEntryKind&, const FsEntryKind&) = default;
};

struct FileMetadata {
  FsEntryKind kind;
  // The size as the system reports it. For the link itself, as lstat describes it, that is the
  // length of the path stored in the link, not the size of its target.
  std::uint64_t size = 0;
  std::optional<Timestamp> modified;
  // Taken from the mode bits alone: true when owner, group and others all lack write permission.
  // False does not promise that this user may write the file.
  bool read_only = false;
  friend bool operator==(const FileMetadata&, const FileMetadata&) = default;
};

// Some kinds are found by the helper itself and not by the system. serve_read, for instance, sets
// IsADirectory after an open that succeeded, so a kind does not tell whether os_code is filled.
enum class FsErrorKind : std::uint8_t {
  NotFound = 0,
  PermissionDenied = 1,
  NotADirectory = 2,
  IsADirectory = 3,
  NotConnected = 4,
  ConnectionAborted = 5,
  ConnectionReset = 6,
  HostUnreachable = 7,
  NetworkDown = 8,
  TimedOut = 9,
  StaleNetworkFileHandle = 10,
  ReadOnlyFilesystem = 11,
  InvalidData = 12,
  Other = 13,
  NoLongerWanted = 14,
  HelperStopped = 15,
  HelperUnavailable = 16,
  // Sent by send_answer in place of an answer that could not be encoded, so the request still gets
  // a reply.
  AnswerNotSent = 17,
  // Given by accept_request when 256 requests are already waiting, and also when there is no
  // memory to queue one more.
  HelperBusy = 18,
  // Also used for a file that passed the first size check and then grew beyond the limit while it
  // was read.
  FileTooLarge = 19,
  // What worker_loop answers when serving or answering a request throws. The worker itself goes on
  // with the next request.
  HelperInternal = 20,
};
// Has to move along with the last enumerator, now HelperInternal.
inline constexpr std::uint32_t kLastFsErrorKind = 20;

struct FsError {
  HelperRequestKind operation = HelperRequestKind::List;
  std::optional<WirePath> path;
  FsErrorKind kind = FsErrorKind::Other;
  // Filled when a system call failed and empty when the helper refused by its own rule, as for a
  // file that is too large.
  std::optional<std::int32_t> os_code;
  std::string message;
  friend bool operator==(const FsError&, const FsError&) = default;
};

// Listing /src gives an entry with path /src/a.txt and name a.txt. The path is the requested
// folder joined with the name; links in it are not resolved.
struct ListEntry {
  WirePath path;
  WirePath name;
  FsEntryKind kind;
  friend bool operator==(const ListEntry&, const ListEntry&) = default;
};

// Travels beside the entries of a listing that otherwise succeeded, so a List answer can hold
// both. serve_list puts the listed folder in path and leaves entry empty.
struct ListProblem {
  std::optional<WirePath> entry;
  std::optional<WirePath> path;
  FsErrorKind kind = FsErrorKind::Other;
  std::optional<std::int32_t> os_code;
  std::string message;
  friend bool operator==(const ListProblem&, const ListProblem&) = default;
};

// ---- Records of the git comparison ----

struct DiscoverItem {
  // DiscoverProblem repeats both the path and the tag, so a problem can be matched to the item it
  // came from.
  WirePath path;
  std::optional<std::string> tag;
  friend bool operator==(const DiscoverItem&, const DiscoverItem&) = default;
};

enum class RepositoryKind : std::uint8_t { Primary = 0, Worktree = 1, Submodule = 2 };

struct HeadState {
  struct OnBranch {
    std::string branch;
    std::string commit;
    friend bool operator==(const OnBranch&, const OnBranch&) = default;
  };
  struct Detached {
    std::string commit;
    friend bool operator==(const Detached&, const Detached&) = default;
  };
  struct Unborn {
    friend bool operator==(const Unborn&, const Unborn&) = default;
  };
  // A default-made value is OnBranch with an empty branch and commit, which looks like a real
  // state; the field has to be set before the record is used. Unborn carries no commit because
  // none exists yet.
  std::variant<OnBranch, Detached, Unborn> value;
  friend bool operator==(const HeadState&, const HeadState&) = default;
};

struct DiscoveredRepository {
  WirePath work_tree;
  WirePath git_dir;
  WirePath common_dir;
  RepositoryKind kind = RepositoryKind::Primary;
  HeadState head;
  // One repository can hold several paths, so it is described once with a list instead of once per
  // path.
  std::vector<WirePath> paths;
  friend bool operator==(const DiscoveredRepository&, const DiscoveredRepository&) = default;
};

struct RepositoryProblem {
  struct NotInRepository {
    friend bool operator==(const NotInRepository&, const NotInRepository&) = default;
  };
  struct BareRepository {
    friend bool operator==(const BareRepository&, const BareRepository&) = default;
  };
  struct GitRefused {
    std::string text;
    friend bool operator==(const GitRefused&, const GitRefused&) = default;
  };
  struct DiscoveryFailed {
    std::string text;
    friend bool operator==(const DiscoveryFailed&, const DiscoveryFailed&) = default;
  };
  // The first two say everything by their type; the other two need their text to explain what
  // happened. The default is NotInRepository.
  std::variant<NotInRepository, BareRepository, GitRefused, DiscoveryFailed> value;
  friend bool operator==(const RepositoryProblem&, const RepositoryProblem&) = default;
};
[[nodiscard]] std::string problem_text(const RepositoryProblem& problem);

struct DiscoverProblem {
  WirePath path;
  std::optional<std::string> tag;
  RepositoryProblem problem;
  friend bool operator==(const DiscoverProblem&, const DiscoverProblem&) = default;
};

enum class RefKind : std::uint8_t { Branch = 0, RemoteBranch = 1 };

struct GitReference {
  std::string name;
  std::string full_name;
  RefKind kind = RefKind::Branch;
  std::string commit;
  bool head = false;
  // Empty is different from an empty string here: it says there is no such value.
  std::optional<std::string> upstream;
  friend bool operator==(const GitReference&, const GitReference&) = default;
};

enum class BaselineMode : std::uint8_t { Direct = 0, SinceCommonAncestor = 1 };

// Makes a round trip: ResolveBaseline answers with it, a Scan request carries it back in, and
// ScanResult holds it again. That is why compare_bridge converts it in both directions.
struct Baseline {
  WirePath repository;
  std::string revision;
  std::optional<std::string> reference;
  std::string selected;
  std::optional<std::string> head;
  std::string commit;
  BaselineMode mode = BaselineMode::Direct;
  friend bool operator==(const Baseline&, const Baseline&) = default;
};

// Carries the whole text of an open document into a scan. Its path is among those checked for a
// NUL before git is run.
struct BufferText {
  WirePath path;
  std::uint64_t document = 0;
  std::uint64_t revision = 0;
  std::string text;
  friend bool operator==(const BufferText&, const BufferText&) = default;
};

// BufferText without the text: an answer names the document and its revision without sending the
// content back to the window that supplied it.
struct BufferRef {
  WirePath path;
  std::uint64_t document = 0;
  std::uint64_t revision = 0;
  friend bool operator==(const BufferRef&, const BufferRef&) = default;
};

enum class ChangeStatus : std::uint8_t {
  Added = 0,
  Deleted = 1,
  Modified = 2,
  Renamed = 3,
  ModeChanged = 4,
  EncodingOnly = 5,
  TypeChanged = 6,
  Unreadable = 7,
};

enum class FileMode : std::uint8_t { Regular = 0, Executable = 1 };

struct ContentData {
  struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Binary {
    // Only the length crosses the pipe for binary data, never the bytes.
    std::uint64_t length;
    friend bool operator==(const Binary&, const Binary&) = default;
  };
  std::variant<Text, Binary> value;
  friend bool operator==(const ContentData&, const ContentData&) = default;
};

// Belongs to one side of one file, inside ChangeSide::Unavailable. The other side and the other
// files can still be reported, where a ComparisonError replaces the whole answer.
struct SideProblem {
  struct TooLargeToLoad {
    std::uint64_t size;
    std::uint64_t limit;
    friend bool operator==(const TooLargeToLoad&, const TooLargeToLoad&) = default;
  };
  struct ReadFailed {
    std::string text;
    friend bool operator==(const ReadFailed&, const ReadFailed&) = default;
  };
  struct UnsupportedEntry {
    std::string reason;
    friend bool operator==(const UnsupportedEntry&, const UnsupportedEntry&) = default;
  };
  // Value 3: its meaning belongs to the comparison scan.
  struct Remark {
    std::string text;
    friend bool operator==(const Remark&, const Remark&) = default;
  };
  std::variant<TooLargeToLoad, ReadFailed, UnsupportedEntry, Remark> value;
  friend bool operator==(const SideProblem&, const SideProblem&) = default;
};

struct ChangeSide {
  struct Absent {
    friend bool operator==(const Absent&, const Absent&) = default;
  };
  struct Content {
    FileMode mode;
    ContentData data;
    friend bool operator==(const Content&, const Content&) = default;
  };
  struct Symlink {
    WirePath target;
    friend bool operator==(const Symlink&, const Symlink&) = default;
  };
  struct Submodule {
    std::string commit;
    friend bool operator==(const Submodule&, const Submodule&) = default;
  };
  struct Folder {
    friend bool operator==(const Folder&, const Folder&) = default;
  };
  // Variant 5: a unit value 0 to 3 whose meaning belongs to the comparison scan.
  struct Marker {
    // The type would hold up to 255; staying within 0 to 3 is up to the code that sets it.
    std::uint8_t value;
    friend bool operator==(const Marker&, const Marker&) = default;
  };
  struct Unavailable {
    SideProblem problem;
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
  };
  // Absent comes first, so a side that nobody filled in reads as absent and not as an empty file.
  std::variant<Absent, Content, Symlink, Submodule, Folder, Marker, Unavailable> value;
  friend bool operator==(const ChangeSide&, const ChangeSide&) = default;
};

enum class OnDisk : std::uint8_t { Missing = 0, Present = 1, FromBuffer = 2 };

// Each file carries both of its sides in full, so a large text changed in one line is sent twice
// within one answer.
struct ChangedFile {
  WirePath path;
  WirePath full_path;
  // Optional, not an empty path, when there is no earlier path to name.
  std::optional<WirePath> renamed_from;
  ChangeStatus status = ChangeStatus::Modified;
  ChangeSide baseline;
  ChangeSide current;
  OnDisk on_disk = OnDisk::Present;
  bool flag = false;
  std::optional<BufferRef> buffer;
  std::optional<std::uint16_t> similarity;
  friend bool operator==(const ChangedFile&, const ChangedFile&) = default;
};

struct ScanNote {
  struct General {
    std::string text;
    friend bool operator==(const General&, const General&) = default;
  };
  struct ForPath {
    WirePath path;
    std::string text;
    friend bool operator==(const ForPath&, const ForPath&) = default;
  };
  // ForPath is for a remark about one path; General has no path to give.
  std::variant<General, ForPath> value;
  friend bool operator==(const ScanNote&, const ScanNote&) = default;
};

struct ScanResult {
  Baseline baseline;
  std::vector<ChangedFile> changes;
  std::vector<BufferRef> buffers;
  std::vector<ScanNote> notes;
  friend bool operator==(const ScanResult&, const ScanResult&) = default;
};

// The alternatives stand in the same order as those of CompareAnswer. A path added to one of them
// also has to be checked in names_a_path_with_nul, or it reaches git without the NUL test.
struct CompareRequest {
  struct Discover {
    std::vector<DiscoverItem> items;
    friend bool operator==(const Discover&, const Discover&) = default;
  };
  struct References {
    WirePath repository;
    friend bool operator==(const References&, const References&) = default;
  };
  struct ResolveBaseline {
    WirePath repository;
    std::string revision;
    BaselineMode mode;
    friend bool operator==(const ResolveBaseline&, const ResolveBaseline&) = default;
  };
  struct Scan {
    // The scan takes the baseline as a complete record, not as a name to look up again. A commit
    // in it may no longer exist by then, which BaselineCommitGone can report.
    Baseline baseline;
    std::vector<BufferText> buffers;
    friend bool operator==(const Scan&, const Scan&) = default;
  };
  std::variant<Discover, References, ResolveBaseline, Scan> value;
  friend bool operator==(const CompareRequest&, const CompareRequest&) = default;
};

struct CompareAnswer {
  struct Discover {
    std::vector<DiscoveredRepository> repositories;
    // Paths that failed are listed beside the repositories that were found, so one bad path need
    // not fail the whole request.
    std::vector<DiscoverProblem> problems;
    friend bool operator==(const Discover&, const Discover&) = default;
  };
  struct References {
    WirePath repository;
    HeadState head;
    std::vector<GitReference> references;
    std::optional<std::string> main_branch;
    friend bool operator==(const References&, const References&) = default;
  };
  struct ResolveBaseline {
    Baseline baseline;
    friend bool operator==(const ResolveBaseline&, const ResolveBaseline&) = default;
  };
  struct Scan {
    ScanResult result;
    friend bool operator==(const Scan&, const Scan&) = default;
  };
  std::variant<Discover, References, ResolveBaseline, Scan> value;
  friend bool operator==(const CompareAnswer&, const CompareAnswer&) = default;
};

struct ComparisonError {
  // Also the answer to requests refused before git is involved: serve_request uses it for a path
  // with a NUL and for a kind that does not match its subject. The message, not the type, tells
  // these apart.
  struct GitUnavailable {
    std::string message;
    friend bool operator==(const GitUnavailable&, const GitUnavailable&) = default;
  };
  struct GitFailed {
    std::string operation;
    // Optional, so that a failure without an exit status is not mistaken for status 0.
    std::optional<std::int32_t> status;
    std::string message;
    friend bool operator==(const GitFailed&, const GitFailed&) = default;
  };
  struct GitOutputUnreadable {
    std::string operation;
    std::string detail;
    friend bool operator==(const GitOutputUnreadable&, const GitOutputUnreadable&) = default;
  };
  struct PathNotRepresentable {
    std::string operation;
    // Kept as bytes because a path that cannot be represented has no WirePath form. Code that
    // shows it must not assume valid text.
    std::string bytes;  // raw, not UTF-8 checked
    friend bool operator==(const PathNotRepresentable&, const PathNotRepresentable&) = default;
  };
  struct NotARepository {
    WirePath path;
    friend bool operator==(const NotARepository&, const NotARepository&) = default;
  };
  struct BareRepository {
    WirePath path;
    friend bool operator==(const BareRepository&, const BareRepository&) = default;
  };
  struct ReferenceRejected {
    std::string reference;
    std::string reason;
    friend bool operator==(const ReferenceRejected&, const ReferenceRejected&) = default;
  };
  struct ReferenceUnknown {
    std::string reference;
    friend bool operator==(const ReferenceUnknown&, const ReferenceUnknown&) = default;
  };
  struct ReferenceAmbiguous {
    std::string reference;
    std::vector<std::string> matches;
    friend bool operator==(const ReferenceAmbiguous&, const ReferenceAmbiguous&) = default;
  };
  struct ReferenceNotACommit {
    std::string reference;
    std::string object_type;
    friend bool operator==(const ReferenceNotACommit&, const ReferenceNotACommit&) = default;
  };
  struct HeadUnborn {
    WirePath path;
    friend bool operator==(const HeadUnborn&, const HeadUnborn&) = default;
  };
  struct NoMergeBase {
    std::string selected;
    std::string head;
    friend bool operator==(const NoMergeBase&, const NoMergeBase&) = default;
  };
  struct MultipleMergeBases {
    std::string selected;
    std::string head;
    std::vector<std::string> bases;
    friend bool operator==(const MultipleMergeBases&, const MultipleMergeBases&) = default;
  };
  struct BaselineCommitGone {
    std::string commit;
    friend bool operator==(const BaselineCommitGone&, const BaselineCommitGone&) = default;
  };
  struct Io {
    std::string operation;
    std::optional<WirePath> path;
    std::string message;
    friend bool operator==(const Io&, const Io&) = default;
  };
  // The alternative identifies the error, so callers can tell cases apart without reading
  // messages. A default-made error is GitUnavailable with an empty message.
  std::variant<GitUnavailable, GitFailed, GitOutputUnreadable, PathNotRepresentable, NotARepository,
               BareRepository, ReferenceRejected, ReferenceUnknown, ReferenceAmbiguous,
               ReferenceNotACommit, HeadUnborn, NoMergeBase, MultipleMergeBases, BaselineCommitGone,
               Io>
      value;
  friend bool operator==(const ComparisonError&, const ComparisonError&) = default;
};

// ---- Top-level messages ----

// What a request asks: a kind with its path, or a comparison step.
struct RequestBody {
  HelperRequestKind kind = HelperRequestKind::List;
  // Nothing in the type keeps this in step with kind; serve_request tests both and answers a
  // mismatch with an error.
  std::variant<WirePath, CompareRequest> subject;

  // The kind is not checked: passing Compare here builds a request that serve_request answers with
  // kMismatchedRequest.
  [[nodiscard]] static RequestBody for_path(HelperRequestKind kind, WirePath path) {
    return RequestBody{kind, std::move(path)};
  }
  [[nodiscard]] static RequestBody compare(CompareRequest request) {
    return RequestBody{HelperRequestKind::Compare, std::move(request)};
  }
  // The request's path for the five file kinds; nothing for Compare.
  [[nodiscard]] const WirePath* path() const { return std::get_if<WirePath>(&subject); }
  friend bool operator==(const RequestBody&, const RequestBody&) = default;
};

// Four workers serve requests side by side, so answers can come back in another order than the
// requests went out. The id, generation and owner are copied unchanged into the answer to identify
// its request.
struct HelperRequest {
  std::uint64_t id = 0;
  std::uint64_t generation = 0;
  OwnerKey owner;
  RequestBody body;
  friend bool operator==(const HelperRequest&, const HelperRequest&) = default;
};

struct HelperPayload {
  struct List {
    std::vector<ListEntry> entries;
    std::vector<ListProblem> problems;
    friend bool operator==(const List&, const List&) = default;
  };
  struct Read {
    WirePath path;
    FileMetadata metadata;
    // Empty does not have to mean an empty file: when the writer sends the bytes from the open
    // file, this stays empty and metadata.size tells how many there are.
    std::string content;  // raw bytes
    friend bool operator==(const Read&, const Read&) = default;
  };
  struct Metadata {
    FileMetadata own;
    // Filled only for a link whose target could be looked up. An ordinary file or folder leaves it
    // empty, and so does a dangling link.
    std::optional<FileMetadata> target;
    friend bool operator==(const Metadata&, const Metadata&) = default;
  };
  struct Canonicalize {
    WirePath path;
    friend bool operator==(const Canonicalize&, const Canonicalize&) = default;
  };
  struct RepoRoot {
    // Empty when no folder at or above the path holds a .git entry, which counts as success.
    std::optional<WirePath> root;
    friend bool operator==(const RepoRoot&, const RepoRoot&) = default;
  };
  struct Compare {
    CompareAnswer answer;
    friend bool operator==(const Compare&, const Compare&) = default;
  };
  // The index is the kind that was served.
  std::variant<List, Read, Metadata, Canonicalize, RepoRoot, Compare> value;
  friend bool operator==(const HelperPayload&, const HelperPayload&) = default;
};

using HelperFailure = std::variant<FsError, ComparisonError>;
using HelperOutcome = std::expected<HelperPayload, HelperFailure>;

struct HelperAnswer {
  std::uint64_t id = 0;
  std::uint64_t generation = 0;
  OwnerKey owner;
  // Repeated from the request because a failed outcome has no payload whose index would show the
  // kind.
  HelperRequestKind kind = HelperRequestKind::List;
  // The request's path for the five file kinds; nothing for Compare.
  std::optional<WirePath> subject;
  // The default is a success with an empty listing, whatever kind says, so an answer must be given
  // its real outcome before it is sent.
  HelperOutcome outcome = HelperPayload{};
  friend bool operator==(const HelperAnswer&, const HelperAnswer&) = default;
};

// A failure answer with the identifying words, kind and subject of the request it answers.
[[nodiscard]] HelperAnswer failure_answer(std::uint64_t id, std::uint64_t generation,
                                          OwnerKey owner, HelperRequestKind kind,
                                          std::optional<WirePath> subject, FsErrorKind error,
                                          std::string message);

}  // namespace fs_agent
