// The storage model every place of the File Manager is reached through: the identities a
// provider issues and takes back, its error, the records of its locations and entries, what a
// location allows, and the operations of a provider, of an upload and of a reader. No
// behaviour of any single provider lives here.
#pragma once

#include <atomic>
#include <chrono>
#include <compare>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/src/error.hpp"
#include "platform/src/os_error.hpp"

namespace provider {

// One provider's identity: "local", "cbm-image", "router", "apollo:" and a host, … Equal and
// ordered by their bytes.
struct ProviderId {
  std::string text;
  friend bool operator==(const ProviderId&, const ProviderId&) = default;
  friend std::strong_ordering operator<=>(const ProviderId&, const ProviderId&) = default;
};

// A location as its provider issued it; nobody else reads `opaque` (for a host folder, the
// bytes of its absolute path).
struct LocationId {
  ProviderId provider;
  std::string opaque;
  friend bool operator==(const LocationId&, const LocationId&) = default;
};

// An entry: the location it was listed in and the provider's own bytes for it there.
struct EntryId {
  LocationId location;
  std::string opaque;
  friend bool operator==(const EntryId&, const EntryId&) = default;
};

// Why an operation failed; callers decide on the kind alone and show the message unchanged.
enum class ProviderErrorKind : std::uint8_t {
  Unavailable = 0,
  NotFound = 1,
  PermissionDenied = 2,
  Unsupported = 3,
  InvalidInput = 4,
  Conflict = 5,
  CrossDevice = 6,
  Interrupted = 7,
  Other = 8,
};

using ProviderError = platform::Error<ProviderErrorKind>;
template <class T>
using ProviderResult = std::expected<T, ProviderError>;

// `return refuse(ProviderErrorKind::Conflict, "…");`
[[nodiscard]] inline std::unexpected<ProviderError> refuse(ProviderErrorKind kind,
                                                           std::string message) {
  return platform::fail(kind, std::move(message));
}

// Bytes as people see them: UTF-8 kept, each broken sequence, control character (NUL, line
// breaks, ESC, the C1 controls) and line separator one U+FFFD, so that a name shows whole and
// a message naming it stays one line and never steers a terminal.
[[nodiscard]] std::string display_text(std::string_view bytes);

// A host I/O error as a provider error: the host's own text (as display_text shows it), the
// kind by its category.
[[nodiscard]] ProviderError error_from_io(const platform::OsError& error);

enum class LocationKind : std::uint8_t { Local = 0, Remote = 1, Image = 2, Retro = 3 };

enum class LocationCapability : std::uint8_t {
  Browse = 0,
  NewFolder = 1,
  NewEmptyFile = 2,
  Read = 3,
  Write = 4,
  Rename = 5,
  CopyInto = 6,
  MoveInto = 7,
  Trash = 8,
  DeletePermanently = 9,
};

// What a location allows: a set of capability codes.
class Capabilities {
 public:
  Capabilities() = default;
  Capabilities(std::initializer_list<LocationCapability> codes) {
    for (LocationCapability code : codes) insert(code);
  }
  [[nodiscard]] bool contains(LocationCapability code) const { return (bits_ & bit(code)) != 0; }
  void insert(LocationCapability code) { bits_ |= bit(code); }
  void erase(LocationCapability code) { bits_ &= static_cast<std::uint16_t>(~bit(code)); }
  [[nodiscard]] bool empty() const { return bits_ == 0; }
  friend bool operator==(const Capabilities&, const Capabilities&) = default;

 private:
  static std::uint16_t bit(LocationCapability code) {
    return static_cast<std::uint16_t>(1u << static_cast<unsigned>(code));
  }
  std::uint16_t bits_ = 0;
};

// "browse", "new folder", … "delete permanently".
[[nodiscard]] std::string_view capability_label(LocationCapability code);
// The labels of the set in label order: browse, read, write, new folder, new empty file,
// rename, copy into, move into, trash, delete permanently.
[[nodiscard]] std::vector<std::string_view> capability_labels(Capabilities capabilities);

// One location as its provider describes it now.
struct ProviderLocation {
  LocationId id;
  std::string name;     // the short name: a folder's last component
  std::string display;  // the full text for the pane header and messages
  Capabilities capabilities;
  LocationKind kind = LocationKind::Local;
  friend bool operator==(const ProviderLocation&, const ProviderLocation&) = default;
};

enum class EntryKind : std::uint8_t {
  File = 0,
  DiskImage = 1,
  Directory = 2,
  Symlink = 3,
  Other = 4,
};

using Clock = std::chrono::system_clock;

// One listed entry.
struct ProviderEntry {
  std::optional<std::uint64_t> size;  // bytes; files only
  EntryId id;
  std::string display_name;  // for people: the name with what cannot be shown replaced
  std::string name;          // the provider's own bytes, handed back to recreate the entry
  std::optional<std::string> type_label;
  std::optional<std::uint32_t> permissions;  // Unix permission bits
  std::optional<Clock::time_point> modified;
  bool hidden = false;
  EntryKind kind = EntryKind::File;
  friend bool operator==(const ProviderEntry&, const ProviderEntry&) = default;
};

// Readers and uploads fail with host I/O errors, not provider errors.
template <class T>
using IoResult = platform::OsResult<T>;

// What open_read hands out: an owned source of bytes that may move to another thread.
class Reader {
 public:
  virtual ~Reader() = default;
  // Up to buffer.size() bytes; 0 at the end of the data.
  [[nodiscard]] virtual IoResult<std::size_t> read(std::span<char> buffer) = 0;
  // The open host file the bytes come from, read from its position on, so that an upload into
  // a host file can have the kernel move them (Upload::write_from); -1 when there is none.
  [[nodiscard]] virtual int host_descriptor() const { return -1; }
  // The job's cancel flag, for a reader whose next bytes can be long in coming: once the flag
  // is set, a read that waits gives up within a moment, with an error, instead of at its
  // time-out. Readers that never wait long ignore it.
  virtual void watch_cancel(std::shared_ptr<const std::atomic<bool>> cancel) {
    static_cast<void>(cancel);
  }

  // Into the first buffer that is not empty.
  [[nodiscard]] IoResult<std::size_t> read_vectored(std::span<const std::span<char>> buffers);
  // Appends everything to the end of the data; answers how many bytes came.
  [[nodiscard]] IoResult<std::size_t> read_to_end(std::string& out);
  // As read_to_end, refusing (InvalidInput, nothing appended) what is not UTF-8.
  [[nodiscard]] IoResult<std::size_t> read_to_string(std::string& out);
  // Fills the buffer, or fails with UnexpectedEnd when the data ends first.
  [[nodiscard]] IoResult<void> read_exact(std::span<char> buffer);
};

// What open_write hands out: the destination exists from open_write on. After the last write
// and a flush the caller calls finish once; when anything fails or the job is cancelled it
// calls abort instead (also after a failed finish). Nothing is written after either.
class Upload {
 public:
  virtual ~Upload() = default;
  // Some of the bytes; answers how many were taken.
  [[nodiscard]] virtual IoResult<std::size_t> write(std::string_view bytes) = 0;
  [[nodiscard]] virtual IoResult<std::size_t> write_vectored(
      std::span<const std::string_view> buffers) = 0;
  [[nodiscard]] virtual bool is_write_vectored() const = 0;
  [[nodiscard]] virtual IoResult<void> flush() = 0;
  // Up to `limit` bytes of the open host file `from`, from its position on, moved inside the
  // kernel; 0 at the end of that file. None when this upload cannot take bytes so: nothing was
  // moved, and the caller writes what follows instead.
  [[nodiscard]] virtual std::optional<IoResult<std::size_t>> write_from(int from,
                                                                        std::size_t limit) {
    static_cast<void>(from);
    static_cast<void>(limit);
    return std::nullopt;
  }
  // Until every byte is taken; an interrupted write is retried, one that takes nothing fails.
  [[nodiscard]] IoResult<void> write_all(std::string_view bytes);
  [[nodiscard]] IoResult<void> write_all_vectored(std::span<const std::string_view> buffers);
  // Formatted text, already formatted by the caller, through write_all.
  [[nodiscard]] IoResult<void> write_fmt(std::string_view text) { return write_all(text); }
  // The job's cancel flag, for an upload whose destination can stop taking bytes: once the flag
  // is set, a write that waits gives up within a moment, with an error, instead of at its
  // time-out. Uploads that never wait long ignore it.
  virtual void watch_cancel(std::shared_ptr<const std::atomic<bool>> cancel) {
    static_cast<void>(cancel);
  }

  // Makes the written bytes the destination file.
  [[nodiscard]] virtual ProviderResult<void> finish() = 0;
  // Says what is left at the destination: the partial file's id, or nothing when nothing of
  // this upload remains there. The upload is spent afterwards; the caller only releases it.
  [[nodiscard]] virtual ProviderResult<std::optional<EntryId>> abort() = 0;
};

struct OpenedUpload {
  EntryId id;  // the id the entry has once the upload is finished
  std::unique_ptr<Upload> upload;
};

// The operations of every provider, in their fixed order. Held shared and called from several
// threads at once; every operation blocks until it is done. Names are the provider's bytes.
// Contracts: another provider's ids are refused (InvalidInput); create_folder, create_file,
// open_write, rename and move_within never replace an existing entry (Conflict); delete with
// permanent false asks for the trash and never deletes for good instead; a folder is deleted
// only with recursive confirmed.
class Provider {
 public:
  virtual ~Provider() = default;
  [[nodiscard]] virtual const ProviderId& id() const = 0;
  [[nodiscard]] virtual ProviderResult<std::vector<ProviderLocation>> roots() = 0;
  [[nodiscard]] virtual ProviderResult<ProviderLocation> location(const LocationId& location) = 0;
  [[nodiscard]] virtual ProviderResult<std::vector<ProviderEntry>> list(
      const LocationId& location) = 0;
  [[nodiscard]] virtual ProviderResult<ProviderLocation> open_folder(const EntryId& entry) = 0;
  // Enters an entry as a location; besides folders a provider may enter container files.
  [[nodiscard]] virtual ProviderResult<ProviderLocation> open(const EntryId& entry) {
    return open_folder(entry);
  }
  // Nothing at the top.
  [[nodiscard]] virtual ProviderResult<std::optional<ProviderLocation>> parent(
      const LocationId& location) = 0;
  [[nodiscard]] virtual ProviderResult<ProviderEntry> create_folder(const LocationId& location,
                                                                    std::string_view name) = 0;
  [[nodiscard]] virtual ProviderResult<ProviderEntry> create_file(const LocationId& location,
                                                                  std::string_view name) = 0;
  [[nodiscard]] virtual ProviderResult<ProviderEntry> rename(const EntryId& entry,
                                                             std::string_view new_name) = 0;
  // True when the entry is gone for good, false when it went to the trash.
  // (The interface's delete.)
  [[nodiscard]] virtual ProviderResult<bool> delete_entry(const EntryId& entry, bool permanent,
                                                          bool recursive_confirmed) = 0;
  [[nodiscard]] virtual ProviderResult<std::unique_ptr<Reader>> open_read(const EntryId& entry) = 0;
  [[nodiscard]] virtual ProviderResult<OpenedUpload> open_write(const LocationId& location,
                                                                std::string_view name) = 0;
  // CrossDevice when this provider cannot move the entry there.
  [[nodiscard]] virtual ProviderResult<ProviderEntry> move_within(const EntryId& entry,
                                                                  const LocationId& destination,
                                                                  std::string_view name) = 0;
  // The host file behind the entry, where there is one.
  [[nodiscard]] virtual std::optional<std::filesystem::path> host_path(const EntryId&) {
    return std::nullopt;
  }
};

// The roots of a provider whose locations are only reached by opening a file another provider
// lists (a disk image): none, and nothing is read.
[[nodiscard]] ProviderResult<std::vector<ProviderLocation>> no_roots();

// The refusals of another provider's ids.
inline constexpr std::string_view kForeignLocation = "Location belongs to a different provider";
inline constexpr std::string_view kForeignEntry = "Entry belongs to a different provider";

// Debug forms for logs and assertion texts: the type name and its fields by name, byte
// strings as bracketed lists of decimal byte values.
[[nodiscard]] std::string debug_form(const ProviderId& id);
[[nodiscard]] std::string debug_form(const LocationId& id);
[[nodiscard]] std::string debug_form(const EntryId& id);
[[nodiscard]] std::string debug_form(ProviderErrorKind kind);
[[nodiscard]] std::string debug_form(const ProviderError& error);
[[nodiscard]] std::string debug_form(const ProviderLocation& location);
[[nodiscard]] std::string debug_form(const ProviderEntry& entry);
// "[255, 65]".
[[nodiscard]] std::string byte_list(std::string_view bytes);

}  // namespace provider
