/*
 * Answers one helper request by making the file system calls, or running the git comparison, that
 * it asks for. serve_request is the way in: it checks that kind and subject agree and that no path
 * holds a NUL, turns the wire path into a native one and calls the step for the kind. Results go
 * back as a HelperPayload, failures as an FsError or a ComparisonError inside HelperFailure. The
 * functions keep no state of their own between requests. A large Read may leave its open file in
 * from_file, for the writer to send, instead of returning the bytes.
 */
#include "vessmer-editor/src/fs_agent/helper/serve.hpp"

#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"
#include "platform/src/huge_pages.hpp"
#include "vessmer-editor/src/fs_agent/frame.hpp"
#include "vessmer-editor/src/fs_agent/helper/compare_bridge.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace fs_helper {

using namespace fs_agent;

namespace {

// The code comes in by value, so the caller has read errno before the conversions and allocations
// in here can change it.
std::unexpected<HelperFailure> os_failure(HelperRequestKind operation, const std::string& path,
                                          int code) {
  return std::unexpected(HelperFailure(fs_error::from_os_error(operation, &path, code)));
}

std::unexpected<HelperFailure> own_failure(HelperRequestKind operation, const std::string& path,
                                           FsErrorKind kind, std::string message) {
  // No system call failed here, so os_code stays empty and the message is the only explanation the
  // window gets.
  return std::unexpected(HelperFailure(
      FsError{operation, wire_path::from_path(path), kind, std::nullopt, std::move(message)}));
}

Timestamp timestamp_of(const struct stat& st) {
  // tv_sec is already floored: tv_nsec never goes negative.
  return Timestamp{static_cast<std::int64_t>(st.st_mtim.tv_sec),
                   static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
}

// The kind is passed in because one stat result cannot give it: a link's LinkTo also records what
// the link leads to. Mode 0444 gives read_only true and 0644 gives false; the file's owner and a
// read-only mount play no part.
FileMetadata metadata_of(const struct stat& st, FsEntryKind kind) {
  // Read-only as the file's mode says it: nobody may write it.
  return FileMetadata{kind, static_cast<std::uint64_t>(st.st_size), timestamp_of(st),
                      (st.st_mode & 0222) == 0};
}

// What a followed link leads to, as a link's own kind records it.
LinkTarget target_kind(const std::string& path) {
  struct stat st {};
  // stat follows the whole chain of links. A dangling link, a loop of links or a folder that may
  // not be searched ends up here, so the entry is still listed, marked as unreadable.
  if (::stat(path.c_str(), &st) != 0) return LinkTarget::TargetUnreadable;
  if (S_ISDIR(st.st_mode)) return LinkTarget::Folder;
  if (S_ISLNK(st.st_mode)) return LinkTarget::Link;
  return LinkTarget::File;
}

std::expected<std::string, int> canonical_form(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, so it has to be released with
  // free and not with delete.
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
  // errno is read straight after the call, before anything else can overwrite it. A path with a
  // missing component fails here.
  if (!resolved) return std::unexpected(errno);
  return std::string(resolved.get());
}

}  // namespace

// Failing to open the folder fails the whole request. Once it is open, errors become entries in
// list.problems, and whatever was listed up to then is still returned.
HelperOutcome serve_list(const std::string& path) {
  // O_DIRECTORY makes opening anything but a folder fail with ENOTDIR.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return os_failure(HelperRequestKind::List, path, errno);
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    // close may set errno itself, so the code of the failed fdopendir is kept first. The
    // descriptor is closed by hand only on this path; after success it belongs to dir, and
    // closedir closes it.
    int code = errno;
    ::close(fd);
    return os_failure(HelperRequestKind::List, path, code);
  }
  HelperPayload::List list;
  auto problem = [&](int code) {
    list.problems.push_back(ListProblem{std::nullopt, wire_path::from_path(path),
                                        fs_error::kind_of(code), code, frame::os_error_text(code)});
  };
  while (true) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end.
    // Without this reset, an errno left by an earlier call, such as the stat of a dangling link,
    // would be reported as a failed listing.
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      // A failing directory stream does not recover; one problem says so and the listing ends.
      if (errno != 0) problem(errno);
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string full = platform::files::join(path, name);
    unsigned char type = entry->d_type;
    // Some file systems do not fill in d_type; only then does an entry cost a stat of its own.
    if (type == DT_UNKNOWN) {
      struct stat st {};
      // AT_SYMLINK_NOFOLLOW asks about the entry itself. Following links would list a link to a
      // folder as a plain folder. An entry that has been deleted since readdir returned it fails
      // here, and the listing goes on with the next one.
      if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        problem(errno);
        continue;
      }
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    FsEntryKind kind;
    if (type == DT_DIR) {
      kind.value = FsEntryKind::Folder{};
    } else if (type == DT_LNK) {
      // Only links pay for this second lookup, which follows them to learn what they lead to.
      kind.value = FsEntryKind::LinkTo{target_kind(full)};
    } else {
      // FIFOs, sockets and devices are listed as files too; serve_read is what refuses to read
      // them.
      kind.value = FsEntryKind::File{};
    }
    list.entries.push_back(
        ListEntry{wire_path::from_path(full), wire_path::from_path(name), std::move(kind)});
  }
  ::closedir(dir);
  return HelperPayload{std::move(list)};
}

HelperOutcome serve_read(const std::string& path, std::uint64_t limit, frame::FileTail* from_file) {
  auto canonical = canonical_form(path);
  // No canonical path exists yet, so this error carries the path as requested. The later ones
  // carry the canonical path.
  if (!canonical) return os_failure(HelperRequestKind::Read, path, canonical.error());
  const std::string& c = *canonical;
  // Non-blocking, so a FIFO that slipped in after the check cannot hold the worker.
  platform::UniqueFd fd(::open(c.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return os_failure(HelperRequestKind::Read, c, errno);
  struct stat st {};
  // fstat looks at the file that is already open, so the checks and the read concern the same file
  // even if the name is replaced meanwhile.
  if (::fstat(fd.get(), &st) != 0) return os_failure(HelperRequestKind::Read, c, errno);
  // Opening a folder for reading succeeds on Linux, so this case has to be caught here rather than
  // by open.
  if (S_ISDIR(st.st_mode)) {
    return own_failure(HelperRequestKind::Read, c, FsErrorKind::IsADirectory,
                       "this is a folder, not a file");
  }
  if (!S_ISREG(st.st_mode)) {
    // Devices, FIFOs and sockets could block or never end.
    return own_failure(HelperRequestKind::Read, c, FsErrorKind::Other,
                       "this is not a regular file, so it is not read");
  }
  auto too_large = [&](std::uint64_t size) {
    return own_failure(HelperRequestKind::Read, c, FsErrorKind::FileTooLarge,
                       "the file is " + std::to_string(size) +
                           " bytes; this editor opens files up to " + std::to_string(limit) +
                           " bytes");
  };
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // The limit itself is allowed: a file of exactly limit bytes is read, one of limit + 1 is
  // refused.
  if (size > limit) return too_large(size);
  // The lease is refused while anyone has the file open for writing, on file systems without
  // leases and for files of other owners; those are read below.
  if (from_file != nullptr && size >= kSendFromFileAt &&
      ::fcntl(fd.get(), F_SETLEASE, F_RDLCK) == 0) {
    *from_file = frame::FileTail{std::move(fd), size};
    // The descriptor now belongs to the caller's FileTail and stays open, with its lease, after
    // this function returns. The content is empty on purpose, while the metadata still holds the
    // file's size.
    return HelperPayload{
        HelperPayload::Read{wire_path::from_path(c), metadata_of(st, {FsEntryKind::File{}}), {}}};
  }
  std::string content;
  std::size_t filled = 0;
  int read_error = 0;
  bool at_end = false;
  // One byte more than the size the file had, so the read that finds its end needs no larger
  // buffer; a file that grows meanwhile is read on, but never past one byte beyond the limit.
  // The buffer is not zeroed first: every byte kept is one the read wrote.
  std::size_t capacity = static_cast<std::size_t>(std::min<std::uint64_t>(limit + 1, size + 1));
  while (true) {
    // Growing the string keeps the bytes before filled, so the next read continues behind them.
    // For a file of 100 bytes the capacity is 101: one read brings 100 bytes, the next returns 0
    // and sets at_end, all in one round.
    content.resize_and_overwrite(capacity, [&](char* data, std::size_t room) {
      const platform::PopulatedAhead populated(data, room);
      while (filled < room) {
        const ssize_t n = ::read(fd.get(), data + filled, room - filled);
        if (n < 0) {
          if (errno == EINTR) continue;
          read_error = errno;
          break;
        }
        if (n == 0) {
          at_end = true;
          break;
        }
        filled += static_cast<std::size_t>(n);
      }
      // The returned count becomes the string's length, so unwritten room is cut off, also after
      // an error.
      return filled;
    });
    if (read_error != 0 || at_end || filled > limit) break;
    // Reached only when the buffer filled up before the end was seen. A file that reports size 0
    // but has content, as many under /proc do, starts with capacity 1 and goes on with 4096.
    // Doubling keeps the rounds few, and limit + 1 stays the ceiling.
    capacity = static_cast<std::size_t>(
        std::min<std::uint64_t>(limit + 1, std::max<std::uint64_t>(filled * 2, 4096)));
  }
  if (read_error != 0) return os_failure(HelperRequestKind::Read, c, read_error);
  if (filled > limit) {
    struct stat now {};
    // With a limit of 100, a file that grows from 90 to 500 bytes stops at filled 101, and the
    // message then names the present size, 500. When fstat fails or shows no larger size, the
    // count read so far is named.
    return too_large(::fstat(fd.get(), &now) == 0 &&
                             static_cast<std::uint64_t>(now.st_size) > filled
                         ? static_cast<std::uint64_t>(now.st_size)
                         : filled);
  }
  // The metadata comes from the fstat before the read, so its size can differ from the content's
  // length when the file changed in between.
  HelperPayload::Read read{wire_path::from_path(c), metadata_of(st, {FsEntryKind::File{}}),
                           std::move(content)};
  return HelperPayload{std::move(read)};
}

HelperOutcome serve_metadata(const std::string& path) {
  struct stat own {};
  // lstat describes the entry itself, so a link is seen as a link. A dangling link therefore
  // succeeds here; only a missing or unreachable entry fails the request.
  if (::lstat(path.c_str(), &own) != 0) {
    return os_failure(HelperRequestKind::Metadata, path, errno);
  }
  HelperPayload::Metadata metadata;
  if (!S_ISLNK(own.st_mode)) {
    metadata.own = metadata_of(own, S_ISDIR(own.st_mode) ? FsEntryKind{FsEntryKind::Folder{}}
                                                         : FsEntryKind{FsEntryKind::File{}});
    return HelperPayload{std::move(metadata)};
  }
  struct stat target {};
  // An unreadable target is an answer, not a failure: own says TargetUnreadable and target stays
  // empty.
  if (::stat(path.c_str(), &target) != 0) {
    metadata.own = metadata_of(own, {FsEntryKind::LinkTo{LinkTarget::TargetUnreadable}});
    return HelperPayload{std::move(metadata)};
  }
  const bool folder = S_ISDIR(target.st_mode), link = S_ISLNK(target.st_mode);
  metadata.own = metadata_of(own, {FsEntryKind::LinkTo{folder ? LinkTarget::Folder
                                                       : link ? LinkTarget::Link
                                                              : LinkTarget::File}});
  metadata.target = metadata_of(target, folder ? FsEntryKind{FsEntryKind::Folder{}}
                                        : link ? FsEntryKind{FsEntryKind::Link{}}
                                               : FsEntryKind{FsEntryKind::File{}});
  return HelperPayload{std::move(metadata)};
}

HelperOutcome serve_canonicalize(const std::string& path) {
  auto canonical = canonical_form(path);
  if (!canonical) return os_failure(HelperRequestKind::Canonicalize, path, canonical.error());
  return HelperPayload{HelperPayload::Canonicalize{wire_path::from_path(*canonical)}};
}

std::optional<std::string> find_git_root(const std::string& path) {
  // Paths from the editor are absolute; a relative one would lead into the helper's working
  // folder, which says nothing about the editor's files.
  if (!path.starts_with('/')) return std::nullopt;
  struct stat st {};
  std::string folder = platform::files::normalize(path);
  // The search starts at the path itself only if it is a folder. A file, or a path that does not
  // exist yet, starts at its parent.
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (folder == "/") return std::nullopt;
    folder = platform::files::parent_of(folder);
  }
  while (true) {
    struct stat git {};
    // Either a folder or a file named .git counts, since git uses a file in linked worktrees and
    // submodules. For /a/b/c.txt with /a/.git present, /a/b is tried first and then /a is
    // returned. The root folder is tested too before the search gives up.
    if (::stat(platform::files::join(folder, ".git").c_str(), &git) == 0) return folder;
    if (folder == "/") return std::nullopt;
    folder = platform::files::parent_of(folder);
  }
}

HelperOutcome serve_repo_root(const std::string& path) {
  HelperPayload::RepoRoot root;
  if (auto found = find_git_root(path)) {
    auto canonical = canonical_form(*found);
    // No repository is a successful answer with an empty root. If the folder that was found cannot
    // be resolved, it is returned as it was found.
    root.root = wire_path::from_path(canonical ? *canonical : *found);
  }
  return HelperPayload{std::move(root)};
}

HelperOutcome serve_compare(const CompareRequest& request) {
  // Runs here, on the worker serving the request: git's cat-file children are tied to it.
  auto answer = compare_bridge::serve_compare(request);
  if (!answer) return std::unexpected(HelperFailure(std::move(answer.error())));
  return HelperPayload{HelperPayload::Compare{std::move(*answer)}};
}

namespace {

bool holds_nul(const WirePath& path) {
  // System calls take a path as a C string that ends at its first NUL, so such a path would
  // silently name a different, shorter one.
  return wire_path::holds_nul(wire_path::into_path(path));
}

// Every path of a comparison: the folders git runs in and the files of open documents.
bool names_a_path_with_nul(const CompareRequest& request) {
  if (const auto* discover = std::get_if<CompareRequest::Discover>(&request.value)) {
    return std::ranges::any_of(discover->items,
                               [](const DiscoverItem& item) { return holds_nul(item.path); });
  }
  if (const auto* references = std::get_if<CompareRequest::References>(&request.value)) {
    return holds_nul(references->repository);
  }
  if (const auto* baseline = std::get_if<CompareRequest::ResolveBaseline>(&request.value)) {
    return holds_nul(baseline->repository);
  }
  // The three other alternatives have returned above, so this get cannot throw. A new alternative
  // needs its own branch before this line.
  const auto& scan = std::get<CompareRequest::Scan>(request.value);
  return holds_nul(scan.baseline.repository) ||
         std::ranges::any_of(scan.buffers,
                             [](const BufferText& buffer) { return holds_nul(buffer.path); });
}

}  // namespace

HelperOutcome serve_request(const HelperRequest& request, frame::FileTail* from_file) {
  const auto* compare = std::get_if<CompareRequest>(&request.body.subject);
  // Both are tested, so a Compare kind with a path, or a comparison under a file kind, falls
  // through to the mismatch answers below.
  if (compare != nullptr && request.body.kind == HelperRequestKind::Compare) {
    if (names_a_path_with_nul(*compare)) {
      return std::unexpected(
          HelperFailure(ComparisonError{ComparisonError::GitUnavailable{wire_path::kNulInPath}}));
    }
    return serve_compare(*compare);
  }
  const WirePath* wire = request.body.path();
  if (wire == nullptr) {
    return std::unexpected(
        HelperFailure(ComparisonError{ComparisonError::GitUnavailable{kMismatchedRequest}}));
  }
  const std::string path = wire_path::into_path(*wire);
  if (wire_path::holds_nul(path)) {
    // The error returns the wire path as it came, with its NUL, so it still matches the request's
    // subject.
    return std::unexpected(HelperFailure(FsError{request.body.kind, *wire, FsErrorKind::Other,
                                                 std::nullopt, wire_path::kNulInPath}));
  }
  switch (request.body.kind) {
    case HelperRequestKind::List:
      return serve_list(path);
    case HelperRequestKind::Read:
      return serve_read(path, kReadLimit, from_file);
    case HelperRequestKind::Metadata:
      return serve_metadata(path);
    case HelperRequestKind::Canonicalize:
      return serve_canonicalize(path);
    case HelperRequestKind::RepoRoot:
      return serve_repo_root(path);
    case HelperRequestKind::Compare:
      // Reached when the kind says Compare but the subject is a path; the mismatch answer follows
      // the switch.
      break;
  }
  return std::unexpected(
      HelperFailure(ComparisonError{ComparisonError::GitUnavailable{kMismatchedRequest}}));
}

}  // namespace fs_helper
