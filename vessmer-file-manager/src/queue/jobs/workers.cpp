#include "vessmer-file-manager/src/queue/jobs/workers.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <system_error>
#include <utility>

#include "platform/src/ascii_case.hpp"
#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/cbm_image/cbm_image_provider.hpp"
#include "vessmer-file-manager/src/image_reuse/image_reuse.hpp"
#include "vessmer-file-manager/src/local/names.hpp"
#include "vessmer-file-manager/src/local/replacing.hpp"
#include "vessmer-file-manager/src/queue/worker_guard.hpp"

namespace queue {
namespace {

using provider::EntryId;
using provider::EntryKind;
using provider::LocationKind;
using provider::ProviderEntry;
using provider::ProviderError;
using provider::ProviderErrorKind;

const provider::ProviderId kLocal{"local"};

std::optional<std::string> absolute(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::error_code error;
  auto made = std::filesystem::absolute(path, error);
  if (error) return std::nullopt;
  return made.string();
}

std::string joined(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.ends_with('/')) path += '/';
  return path + std::string(name);
}

// A failure of the incoming copy under its staged name, told of the entry it was to replace:
// the hidden name means nothing to the user.
std::string told_of_target(std::string message, const std::string& staged,
                           const std::string& target) {
  const std::string created = "cannot create " + staged;
  if (const std::size_t at = message.find(created); at != std::string::npos)
    return message.replace(at, created.size(), "cannot replace " + target);
  if (const std::size_t at = message.find(staged); at != std::string::npos)
    message.replace(at, staged.size(), target);
  return message;
}

std::string cancelled_after(std::size_t done, std::size_t total) {
  return "Cancelled after " + std::to_string(done) + " of " + std::to_string(total) + " items.";
}

// The router, except that the one file a job writes under `name` into an image takes the place
// of the file it replaces in the same edit of the image.
class ReplacingInImage final : public provider::Provider {
 public:
  ReplacingInImage(std::shared_ptr<router::ProviderRouter> router,
                   std::shared_ptr<cbm_image::CbmImageProvider> image, provider::LocationId into,
                   std::string name, EntryId old)
      : router_(std::move(router)),
        image_(std::move(image)),
        into_(std::move(into)),
        name_(std::move(name)),
        old_(std::move(old)) {}

  const provider::ProviderId& id() const override { return router_->id(); }
  provider::ProviderResult<std::vector<provider::ProviderLocation>> roots() override {
    return router_->roots();
  }
  provider::ProviderResult<provider::ProviderLocation> location(
      const provider::LocationId& location) override {
    return router_->location(location);
  }
  provider::ProviderResult<std::vector<ProviderEntry>> list(
      const provider::LocationId& location) override {
    return router_->list(location);
  }
  provider::ProviderResult<provider::ProviderLocation> open_folder(const EntryId& entry) override {
    return router_->open_folder(entry);
  }
  provider::ProviderResult<provider::ProviderLocation> open(const EntryId& entry) override {
    return router_->open(entry);
  }
  provider::ProviderResult<std::optional<provider::ProviderLocation>> parent(
      const provider::LocationId& location) override {
    return router_->parent(location);
  }
  provider::ProviderResult<ProviderEntry> create_folder(const provider::LocationId& location,
                                                        std::string_view name) override {
    return router_->create_folder(location, name);
  }
  provider::ProviderResult<ProviderEntry> create_file(const provider::LocationId& location,
                                                      std::string_view name) override {
    return router_->create_file(location, name);
  }
  provider::ProviderResult<ProviderEntry> rename(const EntryId& entry,
                                                 std::string_view new_name) override {
    return router_->rename(entry, new_name);
  }
  provider::ProviderResult<bool> delete_entry(const EntryId& entry, bool permanent,
                                              bool recursive_confirmed) override {
    return router_->delete_entry(entry, permanent, recursive_confirmed);
  }
  provider::ProviderResult<std::unique_ptr<provider::Reader>> open_read(
      const EntryId& entry) override {
    return router_->open_read(entry);
  }
  provider::ProviderResult<provider::OpenedUpload> open_write(const provider::LocationId& location,
                                                              std::string_view name) override {
    if (location == into_ && name == name_) return image_->open_replacing(location, name, old_);
    return router_->open_write(location, name);
  }
  provider::ProviderResult<ProviderEntry> move_within(const EntryId& entry,
                                                      const provider::LocationId& destination,
                                                      std::string_view name) override {
    return router_->move_within(entry, destination, name);
  }
  std::optional<std::filesystem::path> host_path(const EntryId& entry) override {
    return router_->host_path(entry);
  }

 private:
  std::shared_ptr<router::ProviderRouter> router_;
  std::shared_ptr<cbm_image::CbmImageProvider> image_;
  provider::LocationId into_;
  std::string name_;
  EntryId old_;
};

// Staged names of replacements in an image, left by earlier builds that wrote the new file
// under one before the old one went.
bool staged_in_image(const ProviderEntry& entry) {
  return entry.display_name.starts_with(kImageReplacePrefix);
}

class Worker {
 public:
  explicit Worker(WorkerInput input) : in_(std::move(input)) {}

  void run() {
    // The images the job reads are parsed once for all its items, while they stay unchanged.
    const image_reuse::JobScope reuse;
    Outcome outcome = items();
    drop_worker_guard(guard_);
    in_.messages.send(Finished{std::move(changes_), std::move(partial_), std::move(outcome), {}});
  }

 private:
  Outcome items() {
    const std::size_t total = in_.items.size();
    // Host paths are bytes here: a folder whose name is not UTF-8 takes copies like any other.
    if (in_.destination.id.provider == kLocal) folder_ = in_.destination.id.opaque;
    remove_leftovers();
    std::optional<std::uint8_t> type;
    if (in_.cbm_file_type != 255) type = in_.cbm_file_type;
    for (const ProviderEntry& listed : in_.items) {
      if (in_.cancel_flag->load()) return cancelled_after(done_, total);
      if (listed.id.location == in_.destination.id)
        return provider::refuse(
            ProviderErrorKind::Unsupported,
            "'" + listed.display_name + "' is already in '" + in_.destination.name + "'.");
      ProviderEntry item = listed;
      item.name = transfer::disk_image_name(listed, in_.destination, type);
      // A folder is checked against a fresh listing; a file against the kept one first.
      bool fresh = listed.kind == EntryKind::Directory;
      for (;;) {
        std::optional<ProviderEntry> replaced;
        bool skip = false;
        bool from_kept = false;
        for (;; fresh = true) {
          if (auto named =
                  transfer::check_incoming_name(*in_.router, in_.destination.id, item.name);
              !named)
            return provider::refuse(named.error().kind,
                                    transfer::could_not_copy(item, named.error().message));
          auto met = existing_entry(item.name, fresh);
          if (!met) return std::unexpected(met.error());
          from_kept = met->from_kept;
          if (!met->entry) break;
          const ProviderEntry* existing = &*met->entry;
          // A destination that cannot take the item at all says so before anyone is asked.
          if (auto refused = transfer::destination_refusal(in_.destination, in_.kind))
            return provider::refuse(ProviderErrorKind::Unsupported, *std::move(refused));
          if (in_.messages.send(conflict_question(item, in_.destination)))
            return provider::refuse(ProviderErrorKind::Interrupted,
                                    "Queue closed while waiting for a conflict choice.");
          auto choice = in_.choices.recv();
          if (!choice)
            return provider::refuse(ProviderErrorKind::Interrupted,
                                    "Conflict choice was dismissed.");
          if (auto* rename = std::get_if<Rename>(&*choice)) {
            item.display_name = rename->name;
            ProviderEntry renamed = listed;
            renamed.name = rename->name;
            item.name = transfer::disk_image_name(renamed, in_.destination, type);
            continue;
          }
          if (std::holds_alternative<Skip>(*choice)) {
            ++skipped_;
            drop_worker_guard(guard_);
            skip = true;
            break;
          }
          if (std::holds_alternative<Cancel>(*choice)) return cancelled_after(done_, total);
          if (in_.destination.kind == LocationKind::Retro)
            return provider::refuse(ProviderErrorKind::Unsupported,
                                    "Replace is not offered on '" + in_.destination.name +
                                        "'. Delete '" + existing->display_name +
                                        "' there first, then copy again.");
          if (auto asked = approve_replace(*existing, item.name); !asked)
            return std::unexpected(asked.error());
          replaced = *existing;
          break;
        }
        if (skip) break;
        if (auto moved = transfer_item(listed, item, replaced, from_kept); !moved)
          return std::unexpected(moved.error());
        if (!std::exchange(recheck_, false)) break;
        // The name was taken after the kept listing: asked about as a fresh listing shows it.
        fresh = true;
      }
      if (stopped_) return cancelled_after(done_, total);
    }
    const std::string word = in_.kind == transfer::TransferKind::Copy ? "Copied" : "Moved";
    if (skipped_ == total) return "Skipped " + std::to_string(skipped_) + " conflicting item(s).";
    if (skipped_ > 0)
      return word + " " + std::to_string(done_) + " item(s) to '" + in_.destination.name +
             "'; skipped " + std::to_string(skipped_) + " conflict(s).";
    if (total == 1)
      return word + " '" + in_.items.front().display_name + "' to '" + in_.destination.name + "'.";
    return word + " " + std::to_string(total) + " items to '" + in_.destination.name + "'.";
  }

  std::optional<std::string> destination_path(std::string_view name) const {
    if (!folder_) return std::nullopt;
    return joined(*folder_, name);
  }

  std::optional<std::string> existing_path(const ProviderEntry& entry) const {
    auto path = in_.router->host_path(entry.id);
    if (!path) return std::nullopt;
    return absolute(path->string());
  }

  provider::ProviderResult<void> approve_replace(const ProviderEntry& existing,
                                                 std::string_view target) {
    approval::ApprovalRequest request{
        existing_path(existing), destination_path(target), 1,
        in_.kind == transfer::TransferKind::Copy ? approval::kCopy : approval::kMove};
    auto granted = wait_for_approval(in_.host, std::move(request), in_.cancel_flag);
    if (!granted) return std::unexpected(granted.error());
    drop_worker_guard(guard_);
    guard_ = std::move(*granted);
    if (auto path = existing_path(existing)) guard_->changes.removed.push_back(*path);
    return {};
  }

  // An entry of `entries` that `name` meets, as the destination compares names.
  const ProviderEntry* match(const std::vector<ProviderEntry>& entries,
                             std::string_view name) const {
    for (const ProviderEntry& e : entries)
      if (same_name(in_.destination.kind, e.name, name)) return &e;
    return nullptr;
  }

  struct Met {
    std::optional<ProviderEntry> entry;
    bool from_kept = false;  // none met in the kept listing, without listing again
  };

  // The destination entry an incoming name meets. The destination is listed once and the
  // listing kept for the job, each name the job writes added to it; a name met there is looked
  // for again in a fresh listing before anyone is asked, and a file that meets nothing there
  // but finds its name taken when written is checked again (transfer_item).
  provider::ProviderResult<Met> existing_entry(std::string_view name, bool fresh) {
    if (!fresh && kept_ && match(*kept_, name) == nullptr) return Met{std::nullopt, true};
    auto entries = in_.router->list(in_.destination.id);
    if (!entries) return std::unexpected(entries.error());
    kept_ = std::move(*entries);
    if (const ProviderEntry* found = match(*kept_, name)) return Met{*found, false};
    return Met{};
  }

  // The entry listed under `name` in the destination, compared as the destination compares.
  std::optional<ProviderEntry> find(std::string_view name) const {
    auto entries = in_.router->list(in_.destination.id);
    if (!entries) return std::nullopt;
    for (ProviderEntry& e : *entries)
      if (same_name(in_.destination.kind, e.name, name)) return std::move(e);
    return std::nullopt;
  }

  provider::ProviderResult<void> delete_existing(const ProviderEntry& existing) {
    auto deleted =
        in_.router->delete_entry(existing.id, true, existing.kind == EntryKind::Directory);
    if (!deleted) return std::unexpected(deleted.error());
    return {};
  }

  queue::JobState plan(std::shared_ptr<provider::Provider> through, const ProviderEntry& item,
                       std::uint64_t before,
                       std::optional<transfer::Replacing> replacing = std::nullopt) {
    const auto progress = in_.progress;
    const auto cancel = in_.cancel_flag;
    std::optional<EntryId> exempt;
    if (guard_) exempt = item.id;
    return transfer::plan(
        std::move(through), in_.kind, item, in_.destination,
        [progress, cancel, before](std::uint64_t bytes) {
          progress->store(before + bytes);
          return !cancel->load();
        },
        in_.host, cancel, std::move(exempt), std::move(replacing));
  }

  // What a killed job left under staged names where this one writes: a copy whose source is
  // still there, or an old entry put aside, as a replacement takes the old entry's place in one
  // step once it is complete, and a move removes its sources only after that step.
  void remove_leftovers() {
    if (folder_) {
      (void)local::remove_leftovers(*folder_, kReplacePrefix);
      // And the staged images of killed disk-image edits and creations that nobody holds.
      for (const std::string_view extension : {".d64", ".d81"})
        (void)platform::files::remove_staging_leftovers(*folder_, ".vessmer-disk-", extension);
      (void)platform::files::remove_staging_leftovers(*folder_, ".vessmer-adf-", {});
      return;
    }
    if (in_.destination.kind != LocationKind::Image) return;
    auto entries = in_.router->list(in_.destination.id);
    if (!entries) return;
    for (const ProviderEntry& entry : *entries)
      if (staged_in_image(entry)) (void)in_.router->delete_entry(entry.id, true, false);
  }

  // The copy is complete under its staged name but could not take the old entry's place: it
  // stays there, and the error names it.
  static provider::ProviderResult<void> not_in_place(const std::string& staged_path,
                                                     ProviderError error) {
    error.message += "; the new copy is at " + provider::display_text(staged_path);
    return std::unexpected(std::move(error));
  }

  // Transfers one item. A replaced entry stays until the incoming one is complete: in an image
  // the old file goes in the edit that writes the new one; in a host folder the new one is
  // written under a staged name and then takes the old one's place in one step. When only the
  // kept listing said the name was free and the destination refused it before anything of the
  // item was written, nothing is done and `recheck_` asks for the item to be checked again.
  provider::ProviderResult<void> transfer_item(const ProviderEntry& listed,
                                               const ProviderEntry& item,
                                               const std::optional<ProviderEntry>& replaced,
                                               bool from_kept) {
    const std::uint64_t before = in_.progress->load();
    if (!replaced) {
      queue::JobState state = plan(in_.router, item, before);
      if (const auto* failed = std::get_if<Failed>(&state);
          from_kept && failed && failed->error.kind == ProviderErrorKind::Conflict &&
          failed->completed_items.empty() && !failed->partial) {
        in_.progress->store(before);
        recheck_ = true;
        return {};
      }
      return act(listed, item, std::move(state));
    }
    if (in_.destination.kind == LocationKind::Image) {
      if (auto image = std::dynamic_pointer_cast<cbm_image::CbmImageProvider>(
              in_.router->get(in_.destination.id.provider))) {
        auto through = std::make_shared<ReplacingInImage>(
            in_.router, std::move(image), in_.destination.id, item.name, replaced->id);
        return act(listed, item, plan(std::move(through), item, before));
      }
    }
    ProviderEntry staged = item;
    staged.name = replacement_name(in_.destination.kind, item.name);
    if (folder_) {
      const local::ReplacingLock held(*folder_);
      const std::string staged_path = joined(*folder_, staged.name);
      // A move within the file system takes the old entry's place in one step; one that copies
      // puts the new entry in place before its sources go: should that step fail, the sources
      // stay and the staged copy is never the only one.
      std::optional<ProviderError> unpublished;
      const auto publish = [&]() -> provider::ProviderResult<void> {
        auto put = local::replace_with(staged_path, joined(*folder_, item.name));
        if (!put) unpublished = put.error();
        return put;
      };
      queue::JobState state =
          plan(in_.router, staged, before, transfer::Replacing{item.name, publish});
      if (auto* failed = std::get_if<Failed>(&state))
        failed->error.message = told_of_target(std::move(failed->error.message), staged_path,
                                               joined(*folder_, item.name));
      if (unpublished) {
        ProviderError error = *std::move(unpublished);
        error.message += "; '" + listed.display_name + "' stays where it was";
        return std::unexpected(std::move(error));
      }
      if (std::holds_alternative<Completed>(state) && in_.kind == transfer::TransferKind::Copy) {
        if (auto put = local::replace_with(staged_path, joined(*folder_, item.name)); !put)
          return not_in_place(staged_path, put.error());
      }
      return act(listed, item, std::move(state));
    }
    queue::JobState state = plan(in_.router, staged, before);
    if (std::holds_alternative<Completed>(state)) {
      if (auto gone = delete_existing(*replaced); !gone) return gone;
      auto incoming = find(staged.name);
      if (!incoming)
        return provider::refuse(ProviderErrorKind::NotFound,
                                "'" + item.display_name + "' was not found under its new name '" +
                                    provider::display_text(staged.name) + "'.");
      if (auto renamed = in_.router->rename(incoming->id, item.name); !renamed)
        return std::unexpected(renamed.error());
    }
    return act(listed, item, std::move(state));
  }

  provider::ProviderResult<void> act(const ProviderEntry& listed, const ProviderEntry& item,
                                     queue::JobState state) {
    if (std::holds_alternative<Completed>(state)) {
      ++done_;
      std::optional<std::string> new_path;
      if (auto path = destination_path(item.name)) new_path = absolute(*path);
      std::optional<std::string> old_path;
      if (listed.id.location.provider == kLocal) {
        if (auto path = in_.router->host_path(listed.id)) old_path = absolute(path->string());
      }
      const bool move = in_.kind == transfer::TransferKind::Move;
      if (move && new_path && old_path) {
        changes_.renames.emplace_back(*old_path, *new_path);
        changes_.changed.push_back(*new_path);
      } else {
        if (new_path) changes_.created.push_back(*new_path);
        if (move && old_path) changes_.removed.push_back(*old_path);
        if (new_path) changes_.changed.push_back(*new_path);
      }
      if (guard_) {
        guard_->changes = {};
        if (new_path) guard_->changes.changed.push_back(*new_path);
        drop_worker_guard(guard_);
      }
      if (kept_) {
        ProviderEntry written;
        written.name = item.name;
        kept_->push_back(std::move(written));
      }
      return {};
    }
    std::optional<EntryId> left;
    if (auto* cancelled = std::get_if<Cancelled>(&state)) {
      left = cancelled->partial;
      partial_ = left;
      stopped_ = true;
    }
    if (auto* failed = std::get_if<Failed>(&state)) {
      left = failed->partial;
      partial_ = left;
    }
    if (left && guard_) {
      guard_->changes = {};
      if (auto path = in_.router->host_path(*left))
        guard_->changes.changed.push_back(path->string());
    }
    if (stopped_) return {};
    if (auto* failed = std::get_if<Failed>(&state)) return std::unexpected(failed->error);
    if (auto* refused = std::get_if<Refused>(&state))
      return provider::refuse(ProviderErrorKind::Unsupported, refused->reason);
    return provider::refuse(ProviderErrorKind::Other,
                            "Transfer ended in an unexpected state: " + debug_form(state));
  }

  WorkerInput in_;
  std::optional<std::string> folder_;
  std::size_t done_ = 0, skipped_ = 0;
  approval::FileChanges changes_;
  std::optional<EntryId> partial_;
  std::optional<approval::ApprovalGuard> guard_;
  bool stopped_ = false;
  bool recheck_ = false;
  std::optional<std::vector<ProviderEntry>> kept_;  // the destination as the job knows it
};

}  // namespace

bool same_name(LocationKind kind, std::string_view a, std::string_view b) {
  switch (kind) {
    case LocationKind::Image:
      return cbm_image::same_file_name(a, b);
    case LocationKind::Retro:
      return platform::equal_ignoring_ascii_case(a, b);
    case LocationKind::Local:
    case LocationKind::Remote:
      break;
  }
  return a == b;
}

std::string replacement_name(LocationKind kind, std::string_view target) {
  static constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static constexpr std::string_view kMixed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  const std::string_view letters = kind == LocationKind::Image ? kUpper : kMixed;
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  std::string tail;
  for (int i = 0; i < 6; ++i) tail += letters[pick(random)];
  if (kind != LocationKind::Image) return std::string(kReplacePrefix) + tail;
  std::string name = std::string(kImageReplacePrefix) + tail;
  if (auto type = cbm_image::split_host_name(target).type) {
    switch (*type) {
      case disk::DiskFileType::Prg:
        return name + ",P";
      case disk::DiskFileType::Seq:
        return name + ",S";
      case disk::DiskFileType::Usr:
        return name + ",U";
    }
  }
  return name;
}

void transfer_worker(WorkerInput input) {
  Worker(std::move(input)).run();
}

void remove_partial_worker(platform::Sender<WorkerMessage> messages,
                           std::shared_ptr<router::ProviderRouter> router,
                           std::shared_ptr<approval::HostChannel> host, EntryId partial,
                           approval::FileChanges changes, Outcome outcome,
                           std::optional<std::string> note) {
  std::optional<std::string> path;
  if (auto owner = router->get(partial.location.provider)) {
    if (auto found = owner->host_path(partial)) path = found->string();
  }
  auto failure = [&](const ProviderError& error) {
    note = "Could not remove the partial file '" + provider::display_text(partial.opaque) +
           "': " + error.message;
  };
  auto granted = wait_for_approval(host, {path, std::nullopt, 0, approval::kDelete}, nullptr);
  if (!granted) {
    failure(granted.error());
  } else if (auto deleted = router->delete_entry(partial, true, false); !deleted) {
    std::move(*granted).finish({});
    failure(deleted.error());
  } else {
    approval::FileChanges removed;
    if (path) removed.removed.push_back(*path);
    std::move(*granted).finish(std::move(removed));
  }
  messages.send(Finished{std::move(changes), std::nullopt, std::move(outcome), std::move(note)});
}

}  // namespace queue
