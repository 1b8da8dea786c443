#include "vessmer-file-manager/src/transfer/transfer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <utility>

#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"
#include "platform/src/os_error.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-file-manager/src/cbm_image/cbm_image_provider.hpp"
#include "vessmer-file-manager/src/image_reuse/image_reuse.hpp"
#include "vessmer-file-manager/src/local/names.hpp"
#include "vessmer-file-manager/src/local/replacing.hpp"
#include "vessmer-transfer/src/mega65ftp/driver.hpp"

namespace transfer {
namespace {

using provider::EntryId;
using provider::EntryKind;
using provider::LocationCapability;
using provider::LocationId;
using provider::LocationKind;
using provider::Provider;
using provider::ProviderEntry;
using provider::ProviderError;
using provider::ProviderErrorKind;
using provider::ProviderLocation;
using provider::ProviderResult;

std::string in_quotes(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// Whether the entry's id is its host folder's path joined with its name, as a host folder lists
// its entries: that is then the entry's host path, with no NUL to refuse.
bool listed_by_path(const ProviderEntry& entry) {
  const std::string& folder = entry.id.location.opaque;
  const std::string_view id = entry.id.opaque;
  const std::size_t joint = folder.ends_with('/') ? folder.size() : folder.size() + 1;
  return !entry.name.empty() && id.size() == joint + entry.name.size() && id.starts_with(folder) &&
         id[joint - 1] == '/' && id.ends_with(entry.name) &&
         id.find('\0') == std::string_view::npos;
}

// The host path of an entry, when its folder is a host folder. Each file of a folder asks for
// its own, so the common case is read off the entry rather than built through the provider.
std::optional<std::string> host_source(provider::Provider& provider, LocationKinds& kinds,
                                       const ProviderEntry& entry) {
  if (kinds.kind(provider, entry.id.location) != LocationKind::Local) return std::nullopt;
  if (listed_by_path(entry)) return entry.id.opaque;
  auto path = provider.host_path(entry.id);
  if (!path) return std::nullopt;
  return path->string();
}

// The host path of `name` in the host folder at `folder` (valid UTF-8); none when the name is
// not UTF-8.
std::optional<std::string> host_child(const std::string& folder, std::string_view name) {
  if (!platform::utf8::valid(name)) return std::nullopt;
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder;
  if (!path.ends_with('/')) path += '/';
  path += name;
  return path;
}

std::optional<std::string> host_destination(provider::Provider& provider, LocationKinds& kinds,
                                            const LocationId& destination, std::string_view name) {
  if (kinds.kind(provider, destination) != LocationKind::Local) return std::nullopt;
  if (!platform::utf8::valid(destination.opaque)) return std::nullopt;
  return host_child(destination.opaque, name);
}

ProviderResult<void> checked_name(provider::Provider& provider, LocationKinds& kinds,
                                  const LocationId& destination, std::string_view name) {
  if (kinds.kind(provider, destination) != LocationKind::Local) return {};
  return local::check_new_name(name);
}

}  // namespace

std::optional<std::string> destination_refusal(const ProviderLocation& destination,
                                               TransferKind kind) {
  const auto needed =
      kind == TransferKind::Copy ? LocationCapability::CopyInto : LocationCapability::MoveInto;
  if (destination.capabilities.contains(needed)) return std::nullopt;
  return in_quotes(destination.name) + " does not support " + std::string(verb(kind)) + ".";
}

std::string could_not_copy(const ProviderEntry& entry, std::string_view reason) {
  return "Could not copy " + in_quotes(entry.display_name) + ": " + std::string(reason);
}

namespace {

// The host folder a location is, when it is one.
std::optional<std::string> host_folder(Provider& provider, const LocationId& id) {
  auto location = provider.location(id);
  if (!location || location->kind != LocationKind::Local) return std::nullopt;
  if (!id.opaque.starts_with('/')) return std::nullopt;
  return id.opaque;
}

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const Identity&, const Identity&) = default;
};

Identity identity_of(const struct stat& st) {
  return {st.st_dev, st.st_ino};
}

// The folder's device and inode, links followed.
std::optional<Identity> folder_identity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return identity_of(st);
}

// Whether `folder` is the folder at `start` or one of its real ancestors, climbing ".." from
// what `start` resolves to, so that links and second spellings of a path do not hide it.
bool among_real_ancestors(const std::string& start, Identity folder) {
  platform::UniqueFd at(::open(start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  while (at) {
    struct stat here {};
    if (::fstat(at.get(), &here) != 0) return false;
    if (identity_of(here) == folder) return true;
    platform::UniqueFd up(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat above {};
    if (!up || ::fstat(up.get(), &above) != 0) return false;
    if (identity_of(above) == identity_of(here)) return false;  // the root
    at = std::move(up);
  }
  return false;
}

// The host folder a location is, when it is one, its kind as the job has learnt it.
std::optional<std::string> host_folder(Provider& provider, LocationKinds& kinds,
                                       const LocationId& id) {
  if (kinds.kind(provider, id) != LocationKind::Local) return std::nullopt;
  if (!id.opaque.starts_with('/')) return std::nullopt;
  return id.opaque;
}

// Whether the source's folder and the destination are one host folder by identity.
bool same_host_folder(Provider& provider, LocationKinds& kinds, const LocationId& a,
                      const LocationId& b) {
  auto first = host_folder(provider, kinds, a);
  if (!first) return false;
  auto second = host_folder(provider, kinds, b);
  if (!second) return false;
  auto x = folder_identity(*first);
  return x && x == folder_identity(*second);
}

// Whether the destination lies in the source folder or below it: by the locations' ids up the
// provider's parents, and where a host folder comes on that way, by device and inode up its
// real ancestors.
bool into_itself(Provider& provider, const ProviderLocation& folder,
                 const LocationId& destination) {
  std::optional<Identity> source_identity;
  if (auto path = host_folder(provider, folder.id)) source_identity = folder_identity(*path);
  bool real_checked = false;
  std::optional<LocationId> at = destination;
  for (int depth = 0; at && depth < 4096; ++depth) {
    if (*at == folder.id) return true;
    if (source_identity && !real_checked) {
      if (auto path = host_folder(provider, *at)) {
        real_checked = true;
        if (among_real_ancestors(*path, *source_identity)) return true;
      }
    }
    auto parent = provider.parent(*at);
    if (!parent || !*parent) return false;
    at = (*parent)->id;
  }
  return false;
}

provider::ProviderError interrupted_or_other(const ProviderEntry& entry,
                                             const platform::OsError& error) {
  return {error.kind == platform::OsErrorKind::Interrupted ? ProviderErrorKind::Interrupted
                                                           : ProviderErrorKind::Other,
          could_not_copy(entry, error.message)};
}

// Adds the destination path, the step's last use of it, to the step's report as created and
// changed.
void report_written(approval::ApprovalGuard& guard, const TransferContext& context,
                    const ProviderEntry& entry, std::optional<std::string>&& path) {
  // A guard without a host sends nothing: what it would hold is not formed.
  if (!guard.host || !path || (context.report_exempt && *context.report_exempt == entry.id)) return;
  guard.changes.created.push_back(*path);
  guard.changes.changed.push_back(std::move(*path));
}

std::uint8_t step_operation(TransferKind mode) {
  return mode == TransferKind::Copy ? approval::kCopy : approval::kMove;
}

// The length a file's bytes must have, where its listing says so exactly: a device's own
// directory, or an image's structures. A host file is copied as it is when the copy runs,
// which may differ from what the pane listed a while ago.
class ListedLength {
 public:
  ListedLength(TransferContext& context, const ProviderEntry& entry) : entry_(entry) {
    if (!entry.size) return;
    const auto kind = context.kinds.kind(*context.provider, entry.id.location);
    if (kind == LocationKind::Retro || kind == LocationKind::Image) listed_ = entry.size;
  }

  // How much the next step may take: up to one byte past the listed length, which tells a
  // longer stream without reading on.
  [[nodiscard]] std::size_t next_step(std::size_t most) const {
    if (!listed_) return most;
    const std::uint64_t left = *listed_ - poured_;
    return left >= most ? most : static_cast<std::size_t>(left) + 1;
  }
  // Counts a step's bytes; an error when they go past the listed length.
  [[nodiscard]] ProviderResult<void> took(std::size_t count) {
    if (listed_ && count > *listed_ - poured_)
      return provider::refuse(
          ProviderErrorKind::Other,
          could_not_copy(entry_, "the source sent more than the " + std::to_string(*listed_) +
                                     " bytes listed — the copy is incomplete."));
    poured_ += count;
    return {};
  }
  // At the end of the stream: an error when it stopped short of the listed length.
  [[nodiscard]] ProviderResult<void> ended() const {
    if (listed_ && poured_ != *listed_)
      return provider::refuse(ProviderErrorKind::Other,
                              could_not_copy(entry_, mega65_ftp::fmt_error(mega65_ftp::ShortCopy{
                                                         entry_.display_name, poured_, *listed_})));
    return {};
  }

 private:
  const ProviderEntry& entry_;
  std::optional<std::uint64_t> listed_;
  std::uint64_t poured_ = 0;
};

bool cancelled(const TransferContext& context) {
  return context.cancel && context.cancel->load();
}

// Where the reader comes from an open host file and the upload takes bytes from one, the kernel
// moves them in steps of the copy buffer's size, with the same progress calls and cancel point
// as the stream. None when the upload takes nothing that way: the stream goes on from where
// both files stand.
std::optional<ProviderResult<void>> pour_in_kernel(TransferContext& context,
                                                   const ProviderEntry& entry,
                                                   provider::Reader& reader,
                                                   provider::Upload& upload, ListedLength& length) {
  const int from = reader.host_descriptor();
  if (from < 0) return std::nullopt;
  for (;;) {
    auto moved = upload.write_from(from, length.next_step(kCopyBufferSize));
    if (!moved) return std::nullopt;
    if (!*moved) return std::unexpected(interrupted_or_other(entry, moved->error()));
    if (**moved == 0) return length.ended();
    if (auto counted = length.took(**moved); !counted) return counted;
    context.total_bytes += **moved;
    if (context.progress && !context.progress(context.total_bytes))
      return provider::refuse(ProviderErrorKind::Interrupted,
                              could_not_copy(entry, kCancelledText));
  }
}

// Streams the reader into the upload; the error names the entry.
ProviderResult<void> stream(TransferContext& context, const ProviderEntry& entry,
                            provider::Reader& reader, provider::Upload& upload) {
  if (auto poured = pour(context, entry, reader, upload); !poured) return poured;
  if (auto flushed = upload.flush(); !flushed)
    return std::unexpected(interrupted_or_other(entry, flushed.error()));
  if (auto finished = upload.finish(); !finished)
    return provider::refuse(finished.error().kind, could_not_copy(entry, finished.error().message));
  return {};
}

// What the host is asked before the entry is written. Without a host only the destination is
// formed: it tells whether host files were written.
approval::ApprovalRequest step_request(TransferContext& context, const ProviderEntry& entry,
                                       const LocationId& destination) {
  return {context.host ? host_source(*context.provider, context.kinds, entry) : std::nullopt,
          host_destination(*context.provider, context.kinds, destination, entry.name), 0,
          step_operation(context.mode)};
}

// A step asked ahead: the host's ticket, and the destination path it was asked about, which
// the step's report names.
struct AskedStep {
  queue::ApprovalTicket ticket;
  std::optional<std::string> destination;
};

// The host's verdict on the step: on the request asked ahead for it, else asked now.
provider::ProviderResult<approval::ApprovalGuard> approve_step(TransferContext& context,
                                                               approval::ApprovalRequest request,
                                                               std::optional<AskedStep> asked) {
  // Without a host every step is granted at once and its guard reports nothing.
  if (!context.host) return approval::ApprovalGuard{};
  if (asked) return queue::await_approval(std::move(asked->ticket), context.cancel);
  if (context.outbox)
    return queue::await_approval(queue::ask_approval(*context.outbox, std::move(request)),
                                 context.cancel);
  auto ticket = queue::ask_approval(context.host, std::move(request));
  if (!ticket) return std::unexpected(std::move(ticket.error()));
  return queue::await_approval(std::move(*ticket), context.cancel);
}

ProviderResult<void> copy_file(TransferContext& context, const ProviderEntry& entry,
                               const ProviderLocation& destination, std::vector<EntryId>& completed,
                               std::optional<AskedStep> asked) {
  Provider& provider = *context.provider;
  auto reader = provider.open_read(entry.id);
  if (!reader) return std::unexpected(reader.error());
  if (context.cancel) (*reader)->watch_cancel(context.cancel);
  if (auto named = checked_name(provider, context.kinds, destination.id, entry.name); !named)
    return named;
  const bool into_host_folder = context.kinds.kind(provider, destination.id) == LocationKind::Local;
  // The path the host is asked about and told of; without a host nobody reads it.
  auto destination_path =
      asked          ? std::move(asked->destination)
      : context.host ? host_destination(provider, context.kinds, destination.id, entry.name)
                     : std::nullopt;
  // A request asked ahead already holds the paths; only one asked now is formed here.
  approval::ApprovalRequest request;
  if (!asked && context.host)
    request = {host_source(provider, context.kinds, entry), destination_path, 0,
               step_operation(context.mode)};
  auto guard = approve_step(context, std::move(request), std::move(asked));
  if (!guard) return std::unexpected(guard.error());
  // The report goes with the outbox's next send, or at once without one.
  const auto report = [&] {
    if (context.outbox) context.outbox->hold_report(std::move(*guard));
  };
  auto opened = provider.open_write(destination.id, entry.name);
  if (!opened) return std::unexpected(conflict_error(opened.error(), entry));
  if (context.cancel) opened->upload->watch_cancel(context.cancel);
  if (into_host_folder) context.wrote_host_files = true;
  // Nothing stays held while a file of more than one step is copied.
  if (context.outbox && (!entry.size || *entry.size > kCopyBufferSize)) context.outbox->flush();
  auto streamed = stream(context, entry, **reader, *opened->upload);
  if (streamed) {
    reader->reset();
    completed.push_back(std::move(opened->id));
    if (context.mode == TransferKind::Move) context.copied.push_back({entry});
    report_written(*guard, context, entry, std::move(destination_path));
    report();
    return {};
  }
  ProviderError error = std::move(streamed.error());
  auto left = opened->upload->abort();
  if (left) {
    if (context.partial) *context.partial = std::move(*left);
  } else {
    error.message += " Could not determine the remaining partial file: " + left.error().message;
    if (error.kind == ProviderErrorKind::Interrupted) error.kind = ProviderErrorKind::Other;
  }
  report_written(*guard, context, entry, std::move(destination_path));
  report();
  return std::unexpected(std::move(error));
}

bool is_file(const ProviderEntry& entry) {
  return entry.kind == EntryKind::File || entry.kind == EntryKind::DiskImage;
}

bool is_folder(const ProviderEntry& entry) {
  return entry.kind == EntryKind::Directory;
}

ProviderResult<void> copy_folder(TransferContext& context, const ProviderEntry& entry,
                                 const ProviderLocation& destination,
                                 std::vector<EntryId>& completed, std::optional<AskedStep> asked);

// The approvals asked for the next files and sub-folders of one folder, before the one at hand
// is written, so that a host answers them while the job works instead of between its entries.
// Each still takes its own verdict before anything of it is written, and one that is refused is
// not written. The asking stops at an entry that is neither (the job fails there without
// asking) and at a name that is no single host component (that entry fails before it asks);
// tickets left when the folder ends early are withdrawn. A host that has gone fails the entry
// at hand when it waits.
class AskedAhead {
 public:
  static constexpr std::size_t kAhead = 64;  // four batches of the outbox

  void top_up(TransferContext& context, const std::vector<ProviderEntry>& children, std::size_t at,
              const LocationId& destination) {
    if (!context.outbox) return;
    context.outbox->flush_if_due();
    ask(context, children, at, [&](const ProviderEntry& child) {
      std::optional<approval::ApprovalRequest> request;
      if (checked_name(*context.provider, context.kinds, destination, child.name))
        request = step_request(context, child, destination);
      return request;
    });
  }

  // Asks for the first children of a folder about to be made in a host folder, at the host
  // path it will have, and sends the requests at once: the host answers them while the job
  // waits for the folder's own verdict and makes it. The folder's first file then finds its
  // verdict waiting instead of a round trip to the host. Unless the folder made is that host
  // folder, the caller withdraws them.
  void ask_before_made(TransferContext& context, const std::vector<ProviderEntry>& children,
                       const std::string& folder) {
    if (!context.outbox) return;
    ask(context, children, 0, [&](const ProviderEntry& child) {
      std::optional<approval::ApprovalRequest> request;
      if (local::check_new_name(child.name))
        request = approval::ApprovalRequest{host_source(*context.provider, context.kinds, child),
                                            host_child(folder, child.name), 0,
                                            step_operation(context.mode)};
      return request;
    });
    context.outbox->flush();
  }

  // The step asked for the child at `at`, when there is one.
  std::optional<AskedStep> take(std::size_t at) {
    while (!asked_.empty() && asked_.front().first < at) asked_.pop_front();
    if (asked_.empty() || asked_.front().first != at) return std::nullopt;
    auto step = std::move(asked_.front().second);
    asked_.pop_front();
    return step;
  }

 private:
  // `request_for` forms a child's request, or none where the asking stops.
  template <class RequestFor>
  void ask(TransferContext& context, const std::vector<ProviderEntry>& children, std::size_t at,
           RequestFor&& request_for) {
    next_ = std::max(next_, at);
    while (asked_.size() < kAhead && next_ < children.size()) {
      const ProviderEntry& child = children[next_];
      if (!is_file(child) && !is_folder(child)) return;
      auto request = request_for(child);
      if (!request) return;
      auto path = request->destination;
      asked_.emplace_back(
          next_++,
          AskedStep{queue::ask_approval(*context.outbox, std::move(*request)), std::move(path)});
    }
  }

  std::deque<std::pair<std::size_t, AskedStep>> asked_;
  std::size_t next_ = 0;
};

ProviderResult<void> copy_folder(TransferContext& context, const ProviderEntry& entry,
                                 const ProviderLocation& destination,
                                 std::vector<EntryId>& completed, std::optional<AskedStep> asked) {
  Provider& provider = *context.provider;
  auto folder = provider.open_folder(entry.id);
  if (!folder) return std::unexpected(folder.error());
  // Every child is read before anything is written.
  auto children = provider.list(folder->id);
  if (!children) return std::unexpected(children.error());
  if (auto named = checked_name(provider, context.kinds, destination.id, entry.name); !named)
    return named;
  const auto source_path = host_source(provider, context.kinds, entry);
  const auto destination_path =
      host_destination(provider, context.kinds, destination.id, entry.name);
  approval::ApprovalRequest request{source_path, destination_path, 0, step_operation(context.mode)};
  // The folder's own request goes to the host before its children's.
  if (!asked && context.outbox)
    asked = AskedStep{queue::ask_approval(*context.outbox, std::move(request)), destination_path};
  AskedAhead ahead;
  if (destination_path) ahead.ask_before_made(context, *children, *destination_path);
  ProviderEntry created;
  {
    auto guard = approve_step(context, std::move(request), std::move(asked));
    if (!guard) return std::unexpected(guard.error());
    auto made = provider.create_folder(destination.id, entry.name);
    if (!made) return std::unexpected(conflict_error(made.error(), entry));
    created = std::move(*made);
    if (destination_path) {
      context.wrote_host_files = true;
      guard->changes.created.push_back(*destination_path);
    }
    if (context.outbox) context.outbox->hold_report(std::move(*guard));
  }
  auto inside = provider.open_folder(created.id);
  if (!inside) return std::unexpected(inside.error());
  // What was asked before the folder was made named it by the host path it was to have.
  if (destination_path && (inside->id.opaque != *destination_path ||
                           context.kinds.kind(provider, inside->id) != LocationKind::Local))
    ahead = AskedAhead{};
  for (std::size_t at = 0; at < children->size(); ++at) {
    const ProviderEntry& child = (*children)[at];
    ahead.top_up(context, *children, at, inside->id);
    auto done = is_file(child)     ? copy_file(context, child, *inside, completed, ahead.take(at))
                : is_folder(child) ? copy_folder(context, child, *inside, completed, ahead.take(at))
                                   : run(context, child, *inside, completed);
    if (!done) return done;
  }
  completed.push_back(created.id);
  if (context.mode == TransferKind::Move) context.copied.push_back({entry});
  return {};
}

queue::JobState outcome(ProviderResult<void> result, std::vector<EntryId> completed,
                        std::optional<EntryId> partial) {
  if (result) return queue::Completed{};
  if (result.error().kind == ProviderErrorKind::Interrupted)
    return queue::Cancelled{std::move(completed), std::move(partial)};
  return queue::Failed{std::move(completed), std::move(partial), std::move(result.error())};
}

std::optional<queue::Refused> refusal(Provider& provider, LocationKinds& kinds, TransferKind kind,
                                      const ProviderEntry& source,
                                      const ProviderLocation& destination) {
  if (auto refused = destination_refusal(destination, kind)) return queue::Refused{*refused};
  if (kind == TransferKind::Move && source.id.location.provider != destination.id.provider) {
    auto folder = provider.location(source.id.location);
    if (!folder) return queue::Refused{folder.error().message};
    if (!folder->capabilities.contains(LocationCapability::DeletePermanently))
      return queue::Refused{in_quotes(folder->name) +
                            " is read-only; copy it instead of moving it."};
  }
  if (source.id.location == destination.id ||
      same_host_folder(provider, kinds, source.id.location, destination.id))
    return queue::Refused{in_quotes(source.display_name) + " is already in " +
                          in_quotes(destination.name) + "."};
  if (source.kind == EntryKind::Directory) {
    if (auto folder = provider.open_folder(source.id);
        folder && into_itself(provider, *folder, destination.id))
      return queue::Refused{"Cannot " + std::string(verb(kind)) + " " +
                            in_quotes(source.display_name) + " into itself."};
  }
  return std::nullopt;
}

// Removes what a move copied and nothing else: each copied file, then each copied folder
// (children come before their folder) once a fresh listing finds it empty.
ProviderResult<void> remove_copied(Provider& provider, LocationKinds& kinds,
                                   const std::vector<CopiedSource>& copied,
                                   approval::FileChanges& removed) {
  for (const CopiedSource& item : copied) {
    const bool folder = item.entry.kind == EntryKind::Directory;
    if (folder) {
      auto location = provider.open_folder(item.entry.id);
      if (!location) return std::unexpected(location.error());
      auto left = provider.list(location->id);
      if (!left) return std::unexpected(left.error());
      if (!left->empty())
        return provider::refuse(
            ProviderErrorKind::Other,
            in_quotes(item.entry.display_name) + " holds entries that were not copied");
    }
    const auto path = host_source(provider, kinds, item.entry);
    if (auto deleted = provider.delete_entry(item.entry.id, true, folder); !deleted)
      return std::unexpected(deleted.error());
    if (path) removed.removed.push_back(*path);
  }
  return {};
}

queue::JobState move(TransferContext& context, const ProviderEntry& source,
                     const ProviderLocation& destination) {
  Provider& provider = *context.provider;
  std::vector<EntryId> completed;
  if (auto named = checked_name(provider, context.kinds, destination.id, source.name); !named)
    return outcome(std::move(named), {}, std::nullopt);
  const auto source_path = host_source(provider, context.kinds, source);
  // A move that replaces ends under the replaced entry's name, whichever way it goes.
  const auto destination_path =
      host_destination(provider, context.kinds, destination.id,
                       context.replacing ? std::string_view(context.replacing->name) : source.name);
  approval::FileChanges prepared;
  if (source_path && destination_path) {
    prepared.renames.emplace_back(*source_path, *destination_path);
  } else if (source_path) {
    prepared.removed.push_back(*source_path);
  } else if (destination_path) {
    prepared.created.push_back(*destination_path);
    prepared.changed.push_back(*destination_path);
  }
  auto guard = queue::wait_for_approval(
      context.host, approval::ApprovalRequest{source_path, destination_path, 0, approval::kMove},
      context.cancel);
  if (!guard) return outcome(std::unexpected(guard.error()), {}, std::nullopt);
  if (context.replacing) {
    // Never a rename to the staged name: the only copy of the moved entry would lie under a
    // name that a later job into the folder clears as a killed job's leftover.
    ProviderResult<void> moved =
        provider::refuse(ProviderErrorKind::CrossDevice, "not one host file system");
    const auto aside = host_destination(provider, context.kinds, destination.id, source.name);
    if (source_path && destination_path && aside)
      moved = local::move_over(*source_path, *destination_path, *aside);
    if (moved) {
      std::move(*guard).finish(std::move(prepared));
      return queue::Completed{};
    }
    if (moved.error().kind != ProviderErrorKind::CrossDevice)
      return outcome(std::unexpected(conflict_error(moved.error(), source)), {}, std::nullopt);
  } else if (auto moved = provider.move_within(source.id, destination.id, source.name)) {
    std::move(*guard).finish(std::move(prepared));
    return queue::Completed{};
  } else if (moved.error().kind != ProviderErrorKind::CrossDevice) {
    return outcome(std::unexpected(conflict_error(moved.error(), source)), {}, std::nullopt);
  }

  context.mode = TransferKind::Move;
  if (auto copied = run(context, source, destination, completed); !copied)
    return outcome(std::move(copied), std::move(completed),
                   context.partial ? *context.partial : std::nullopt);
  context.buffer.reset();

  const auto not_removed = [&](ProviderError error) -> queue::JobState {
    error.message = "Copied " + in_quotes(source.display_name) + " to " +
                    in_quotes(destination.name) +
                    ", but the original could not be removed: " + error.message;
    return outcome(std::unexpected(std::move(error)), std::move(completed), std::nullopt);
  };
  if (context.outbox) context.outbox->flush();  // the copies' reports, before the sync
  // The copies reach stable storage before the first original goes; uploads to devices are
  // complete once finished.
  if (context.wrote_host_files) {
    if (auto folder = host_folder(provider, destination.id)) {
      if (auto synced = platform::files::sync_file_system(*folder); !synced)
        return not_removed(
            {ProviderErrorKind::Other,
             platform::os_fail(synced.error(), "cannot sync " + *folder).error().message});
    }
  }
  if (context.replacing && context.replacing->publish) {
    if (auto put = context.replacing->publish(); !put)
      return outcome(std::unexpected(std::move(put.error())), std::move(completed), std::nullopt);
  }
  auto second = queue::wait_for_approval(
      context.host,
      approval::ApprovalRequest{host_source(provider, context.kinds, source), destination_path, 0,
                                approval::kMove},
      context.cancel);
  if (!second) return not_removed(std::move(second.error()));
  approval::FileChanges removed;
  if (auto gone = remove_copied(provider, context.kinds, context.copied, removed); !gone) {
    // What did go is still reported, so the host learns which originals are gone.
    guard->changes = std::move(removed);
    return not_removed(std::move(gone.error()));
  }
  std::move(*guard).finish(std::move(prepared));
  return queue::Completed{};
}

}  // namespace

ProviderResult<void> pour(TransferContext& context, const ProviderEntry& entry,
                          provider::Reader& reader, provider::Upload& upload) {
  ListedLength length(context, entry);
  if (auto poured = pour_in_kernel(context, entry, reader, upload, length)) return *poured;
  if (!context.buffer) context.buffer = std::make_unique_for_overwrite<char[]>(kCopyBufferSize);
  for (;;) {
    auto got =
        reader.read(std::span<char>(context.buffer.get(), length.next_step(kCopyBufferSize)));
    if (!got) {
      // A reader that watches the cancel flag gives up its wait when the job is cancelled.
      if (cancelled(context))
        return provider::refuse(ProviderErrorKind::Interrupted,
                                could_not_copy(entry, kCancelledText));
      if (got.error().kind == platform::OsErrorKind::Interrupted) continue;
      return std::unexpected(interrupted_or_other(entry, got.error()));
    }
    if (*got == 0) return length.ended();
    if (auto counted = length.took(*got); !counted) return counted;
    if (auto written = upload.write_all(std::string_view(context.buffer.get(), *got)); !written) {
      // An upload that watches the cancel flag gives up its wait as the reader does.
      if (cancelled(context))
        return provider::refuse(ProviderErrorKind::Interrupted,
                                could_not_copy(entry, kCancelledText));
      return std::unexpected(interrupted_or_other(entry, written.error()));
    }
    context.total_bytes += *got;
    if (context.progress && !context.progress(context.total_bytes))
      return provider::refuse(ProviderErrorKind::Interrupted,
                              could_not_copy(entry, kCancelledText));
  }
}

std::string_view display_name(TransferKind kind) {
  return kind == TransferKind::Copy ? "Copy" : "Move";
}

std::string_view verb(TransferKind kind) {
  return kind == TransferKind::Copy ? "copy" : "move";
}

ProviderError conflict_error(ProviderError error, const ProviderEntry& source) {
  if (error.kind == ProviderErrorKind::Conflict)
    error.message = in_quotes(source.display_name) + " already exists at the destination.";
  return error;
}

std::optional<LocationKind> LocationKinds::kind(Provider& provider, const LocationId& location) {
  for (const Known& known : recent_)
    if (known.location == location) return known.kind;
  std::optional<LocationKind> kind;
  if (auto found = known_.find(location); found != known_.end()) {
    kind = found->second;
  } else {
    if (auto described = provider.location(location)) kind = described->kind;
    known_.emplace(location, kind);
  }
  recent_[next_recent_] = {location, kind};
  next_recent_ = (next_recent_ + 1) % std::size(recent_);
  return kind;
}

std::optional<std::string> source_host_path(Provider& provider, const ProviderEntry& entry) {
  LocationKinds kinds;
  return host_source(provider, kinds, entry);
}

std::optional<std::string> destination_host_path(Provider& provider, const LocationId& destination,
                                                 std::string_view name) {
  LocationKinds kinds;
  return host_destination(provider, kinds, destination, name);
}

ProviderResult<void> check_incoming_name(Provider& provider, const LocationId& destination,
                                         std::string_view name) {
  LocationKinds kinds;
  return checked_name(provider, kinds, destination, name);
}

std::string disk_image_name(const ProviderEntry& source, const ProviderLocation& destination,
                            std::optional<std::uint8_t> default_type) {
  if (destination.kind != LocationKind::Image || source.kind == EntryKind::Directory)
    return source.name;
  if (platform::utf8::valid(source.name) && cbm_image::split_host_name(source.name).type)
    return source.name;
  if (!default_type) return source.name;
  switch (*default_type) {
    case 0:
      return source.name + ",P";
    case 1:
      return source.name + ",S";
    case 2:
      return source.name + ",U";
    default:
      return source.name;
  }
}

ProviderResult<void> run(TransferContext& context, const ProviderEntry& source,
                         const ProviderLocation& destination, std::vector<EntryId>& completed) {
  switch (source.kind) {
    case EntryKind::File:
    case EntryKind::DiskImage:
      return copy_file(context, source, destination, completed, std::nullopt);
    case EntryKind::Directory:
      return copy_folder(context, source, destination, completed, std::nullopt);
    case EntryKind::Symlink:
    case EntryKind::Other:
      break;
  }
  return provider::refuse(ProviderErrorKind::Unsupported,
                          in_quotes(source.display_name) + " is not a regular file or directory.");
}

queue::JobState plan(std::shared_ptr<Provider> provider, TransferKind kind,
                     const ProviderEntry& source, const ProviderLocation& destination,
                     Progress progress, std::shared_ptr<approval::HostChannel> host,
                     std::shared_ptr<const std::atomic<bool>> cancel,
                     std::optional<EntryId> report_exempt, std::optional<Replacing> replacing) {
  std::optional<EntryId> partial;
  TransferContext context;
  // Inside a queue job every item asks about the same few locations: the kinds one item found
  // serve the job's next items.
  thread_local std::pair<std::uint64_t, LocationKinds> job_kinds;
  const std::uint64_t job = image_reuse::job_number();
  if (job != 0 && job_kinds.first == job) context.kinds = std::move(job_kinds.second);
  struct KeptKinds {
    std::uint64_t job;
    LocationKinds& kinds;
    ~KeptKinds() {
      if (job != 0) job_kinds = {job, std::move(kinds)};
    }
  } kept{job, context.kinds};
  if (auto refused = refusal(*provider, context.kinds, kind, source, destination))
    return *std::move(refused);
  context.provider = std::move(provider);
  context.progress = std::move(progress);
  context.partial = &partial;
  if (host) context.outbox = std::make_unique<queue::HostOutbox>(host);
  context.host = std::move(host);
  context.cancel = std::move(cancel);
  context.report_exempt = std::move(report_exempt);
  context.replacing = std::move(replacing);
  context.mode = TransferKind::Copy;
  if (kind == TransferKind::Move) return move(context, source, destination);
  // The copy buffer of the thread's last copy is taken again: the queue plans each item of a job
  // on the job's one thread, and a mebibyte made and zero-filled per item cost more than
  // copying a small file out of a disk image.
  thread_local std::unique_ptr<char[]> spare;
  context.buffer = std::move(spare);
  std::vector<EntryId> completed;
  auto result = run(context, source, destination, completed);
  spare = std::move(context.buffer);
  return outcome(std::move(result), std::move(completed), std::move(partial));
}

}  // namespace transfer
