// The transfer engine: one copy or move of an entry (a file, a disk image or a folder with
// everything inside it) into one destination folder, between any two providers, all through
// one provider (the router). It refuses what cannot work before touching anything, streams
// files through one buffer per job, asks the host before each step on host files, reports what
// it changed there, and ends in a job state that names the finished entries and the partial
// file a failure left.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "vessmer-file-manager/src/approval/approval.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"
#include "vessmer-file-manager/src/queue/job_state.hpp"

namespace transfer {

enum class TransferKind : std::uint8_t { Copy = 0, Move = 1 };

// "Copy", "Move".
[[nodiscard]] std::string_view display_name(TransferKind kind);
// "copy", "move": the word the engine's messages use.
[[nodiscard]] std::string_view verb(TransferKind kind);

inline constexpr std::size_t kCopyBufferSize = 1 << 20;

// Called with the job's byte count after each chunk written; false asks to cancel.
using Progress = std::function<bool(std::uint64_t)>;

// The kinds of the locations a job has looked at: every file of a folder asks about the same
// two, and a host folder's record costs a look at the mount table. Those two are answered from
// the last ones found, without copying or comparing their texts against every folder known.
class LocationKinds {
 public:
  // None when the location cannot be described.
  [[nodiscard]] std::optional<provider::LocationKind> kind(provider::Provider& provider,
                                                           const provider::LocationId& location);

 private:
  struct Known {
    provider::LocationId location;
    std::optional<provider::LocationKind> kind;
  };
  struct Order {
    bool operator()(const provider::LocationId& a, const provider::LocationId& b) const {
      return std::tie(a.provider.text, a.opaque) < std::tie(b.provider.text, b.opaque);
    }
  };
  std::map<provider::LocationId, std::optional<provider::LocationKind>, Order> known_;
  Known recent_[2];
  std::size_t next_recent_ = 0;
};

// A source entry a move has copied, kept so that only what was copied is removed.
struct CopiedSource {
  provider::ProviderEntry entry;
};

// A move over an entry of a host folder that it replaces, where the caller names the moved
// entry by a staged name beside it. Within one file system the source takes the place of
// `name` in one step; otherwise the copy is made under the staged name and `publish`, the
// move's last step before its sources go, once every copy is complete and synced, puts it in
// its place, so that a failure leaves the sources where they are.
struct Replacing {
  std::string name;
  std::function<provider::ProviderResult<void>()> publish;
};

// The state all steps of one job share.
struct TransferContext {
  // The copy buffer of kCopyBufferSize bytes, made at the first copy through it and reused for
  // every file of the job; left unfilled, so a small file touches only the pages it needs.
  std::unique_ptr<char[]> buffer;
  std::shared_ptr<provider::Provider> provider;
  Progress progress;
  // Where the last failed file's leftover is written; none keeps it nowhere.
  std::optional<provider::EntryId>* partial = nullptr;
  std::shared_ptr<approval::HostChannel> host;
  // With a host: the requests asked ahead and the reports of finished files, sent several at
  // a time.
  std::unique_ptr<queue::HostOutbox> outbox;
  std::uint64_t total_bytes = 0;
  std::shared_ptr<const std::atomic<bool>> cancel;
  std::optional<provider::EntryId> report_exempt;  // its caller reports this file itself
  TransferKind mode = TransferKind::Copy;
  LocationKinds kinds;
  // What a move's copy finished, children before their folder.
  std::vector<CopiedSource> copied;
  // Whether a file or folder was written into a host folder: it must reach stable storage
  // before a move removes its first source.
  bool wrote_host_files = false;
  // A move that replaces an entry of a host folder, the caller naming the moved entry by a
  // staged name.
  std::optional<Replacing> replacing;
};

// Why `destination` takes no transfer of `kind` at all, in the words a job's refusal uses; none
// when it takes one.
[[nodiscard]] std::optional<std::string> destination_refusal(
    const provider::ProviderLocation& destination, TransferKind kind);

// Runs one job. The destination entry takes the source's `name` (its messages the
// `display_name`); a caller that wants another name passes the entry with both replaced.
[[nodiscard]] queue::JobState plan(std::shared_ptr<provider::Provider> provider, TransferKind kind,
                                   const provider::ProviderEntry& source,
                                   const provider::ProviderLocation& destination, Progress progress,
                                   std::shared_ptr<approval::HostChannel> host,
                                   std::shared_ptr<const std::atomic<bool>> cancel,
                                   std::optional<provider::EntryId> report_exempt = std::nullopt,
                                   std::optional<Replacing> replacing = std::nullopt);

// Transfers one entry, folders with everything inside them, appending each finished
// destination entry (a folder after its contents).
[[nodiscard]] provider::ProviderResult<void> run(TransferContext& context,
                                                 const provider::ProviderEntry& source,
                                                 const provider::ProviderLocation& destination,
                                                 std::vector<provider::EntryId>& completed);

// Moves the reader's bytes into the upload until the reader ends, one step of at most the copy
// buffer's size at a time, each step counted into the job's total and followed by the progress
// call (false cancels). From an open host file into an upload that takes bytes from one, the
// kernel moves them. The error names the entry.
[[nodiscard]] provider::ProviderResult<void> pour(TransferContext& context,
                                                  const provider::ProviderEntry& entry,
                                                  provider::Reader& reader,
                                                  provider::Upload& upload);

// "Could not copy '{}': {}" with the entry's display name and the reason.
[[nodiscard]] std::string could_not_copy(const provider::ProviderEntry& entry,
                                         std::string_view reason);

// A Conflict becomes "'{}' already exists at the destination."; anything else is unchanged.
[[nodiscard]] provider::ProviderError conflict_error(provider::ProviderError error,
                                                     const provider::ProviderEntry& source);

// The host path of an entry in a host folder; none elsewhere.
[[nodiscard]] std::optional<std::string> source_host_path(provider::Provider& provider,
                                                          const provider::ProviderEntry& entry);
// The host path a new entry named `name` gets in a host folder; none elsewhere, or when the
// folder or the name is not UTF-8.
[[nodiscard]] std::optional<std::string> destination_host_path(
    provider::Provider& provider, const provider::LocationId& destination, std::string_view name);

// Where the destination is a host folder, `name` must be one path component before any host
// path is formed of it (names from devices and images may hold anything).
[[nodiscard]] provider::ProviderResult<void> check_incoming_name(
    provider::Provider& provider, const provider::LocationId& destination, std::string_view name);

// The name a file gets in a disk image: one that carries a Commodore file type stays, else the
// default type's suffix (",P" 0, ",S" 1, ",U" 2) is appended when there is one. Folders, and
// destinations that are not images, keep the name.
[[nodiscard]] std::string disk_image_name(const provider::ProviderEntry& source,
                                          const provider::ProviderLocation& destination,
                                          std::optional<std::uint8_t> default_type);

inline constexpr std::string_view kCancelledText = "transfer cancelled";

}  // namespace transfer
