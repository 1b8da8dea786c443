// A provider held in memory whose reads, writes, finishes, aborts and deletions fail on demand,
// for the transfer engine's tests. Names are any bytes (a device's "a/b" too); a folder's
// location and its entry share one opaque form, the folder's names joined by 0x1F.
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vessmer-file-manager/src/provider/provider.hpp"

namespace memory_provider {

using provider::EntryId;
using provider::LocationId;
using provider::ProviderEntry;
using provider::ProviderErrorKind;
using provider::ProviderLocation;
using provider::ProviderResult;

// What the abort of a failed upload answers.
enum class AbortAnswer { Partial, Nothing, Unknown };

// Switches that a test sets through the provider's `faults` member. Read faults are fixed when a
// file is opened, because open_read copies them into the reader; uploads look here again at each
// write, finish and abort. A change made halfway through a transfer therefore reaches an open
// upload but not an open reader, apart from `release`, which the reader shares.
struct Faults {
  // The read sets hold bare names without a folder, so "a.txt" here matches that name in any
  // folder.
  std::set<std::string> failing_reads = {};      // names whose reads fail after their first chunk
  // Counted per reader: a file opened a second time is interrupted once more.
  std::set<std::string> interrupted_reads = {};  // names whose first read is interrupted once
  // Names whose reads wait after their first chunk until `release` is set.
  std::set<std::string> held_reads = {};
  // Shared, so that a waiting reader keeps the flag alive by itself. Nothing here sets it back to
  // false, so after a release later reads pass straight through.
  std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
  bool failing_writes = false;
  bool failing_finish = false;
  AbortAnswer abort = AbortAnswer::Partial;
  bool failing_deletes = false;
  // Runs on the reading thread when a reader first reaches the end of its file.
  std::function<void()> at_end = {};
  // Folders whose listing waits until `release_lists` is set; every listing that ended counts
  // in `lists_ended`.
  std::set<std::string> held_lists = {};
  std::shared_ptr<std::atomic<bool>> release_lists = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<int>> lists_ended = std::make_shared<std::atomic<int>>(0);
  // The next this many listings wait for `release_lists` too, whatever their folder.
  std::shared_ptr<std::atomic<int>> held_count = std::make_shared<std::atomic<int>>(0);
  // A listing throws: 1 a std::runtime_error, 2 an int; so does making a folder.
  int throwing_lists = 0;
  int throwing_creates = 0;
};

// Keeps all files and folders in one flat map keyed by folder and name, so a folder's contents are
// found by scanning for its key. Ids spell out the path: "docs" under the root is 0x1F "docs", and
// "a" inside it is 0x1F "docs" 0x1F "a". An upload stays outside the map until finish() or a
// partial abort() adds it. Uploads hold a reference to the provider, so it must outlive them;
// readers own their bytes.
class MemoryProvider final : public provider::Provider {
 public:
  struct Node {
    provider::EntryKind kind = provider::EntryKind::File;
    std::string bytes;
  };

  // The kind is more than a label: with Retro, open_write matches names without regard to ASCII
  // case.
  explicit MemoryProvider(provider::Capabilities capabilities = all_capabilities(),
                          provider::ProviderId id = {"memory"},
                          provider::LocationKind kind = provider::LocationKind::Remote)
      : id_(std::move(id)), capabilities_(capabilities), kind_(kind) {}

  // These are reported through describe(), but no method here checks them before acting. A
  // narrower set changes what callers are told, not what the calls do.
  static provider::Capabilities all_capabilities() {
    using C = provider::LocationCapability;
    return {C::Browse, C::Read,     C::Write,    C::NewFolder,        C::NewEmptyFile,
            C::Rename, C::CopyInto, C::MoveInto, C::DeletePermanently};
  }

  // The root is the empty string. It has no node of its own, so it exists without being added.
  [[nodiscard]] LocationId root() const { return {id_, ""}; }
  // Adds a file (or, with kind Directory, a folder) under the folder.
  void add(const std::string& folder, const std::string& name, std::string bytes,
           provider::EntryKind kind = provider::EntryKind::File) {
    std::lock_guard lock(mutex_);
    // Assignment replaces a node of the same name, so add() never reports a conflict. The folder
    // is not looked up either, so nodes may be added in any order.
    nodes_[{folder, name}] = Node{kind, std::move(bytes)};
  }
  [[nodiscard]] static std::string child(const std::string& folder, const std::string& name) {
    return folder + '\x1f' + name;
  }
  // Returns a copy, which stays valid after the lock is gone and even after the node is deleted.
  // mutex_ is not recursive, so node(), names() and add(), which lock it themselves, must not be
  // called with it held.
  [[nodiscard]] std::optional<Node> node(const std::string& folder, const std::string& name) {
    std::lock_guard lock(mutex_);
    auto found = nodes_.find({folder, name});
    if (found == nodes_.end()) return std::nullopt;
    return found->second;
  }
  [[nodiscard]] std::vector<std::string> names(const std::string& folder) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [key, node] : nodes_)
      if (key.first == folder) out.push_back(key.second);
    return out;
  }

  Faults faults;

  const provider::ProviderId& id() const override { return id_; }
  ProviderResult<std::vector<ProviderLocation>> roots() override {
    return std::vector{describe(root())};
  }
  ProviderResult<ProviderLocation> location(const LocationId& location) override {
    // Only the provider id is checked; a folder that does not exist is still described.
    // open_folder is where existence matters.
    if (location.provider != id_) return foreign();
    return describe(location);
  }
  ProviderResult<std::vector<ProviderEntry>> list(const LocationId& location) override {
    // A destructor does the counting, so a listing that throws is counted too. Being declared
    // first, it runs last, after the lock below is released.
    struct Ended {
      std::atomic<int>& count;
      ~Ended() { ++count; }
    } ended{*faults.lists_ended};
    int count = faults.held_count->load();
    // Claims one held slot without a lock. A failed exchange reloads `count`: with held_count at 1
    // and two listings racing, one takes it to 0 and waits, while the other sees 0 and goes on.
    while (count > 0 && !faults.held_count->compare_exchange_weak(count, count - 1)) {
    }
    if (count > 0 || faults.held_lists.contains(location.opaque)) {
      // The wait comes before the mutex is taken; holding the mutex here would also block calls on
      // other folders until the release.
      while (!faults.release_lists->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (faults.throwing_lists == 1) throw std::runtime_error("listing exploded");
    // An int is not a std::exception, so it passes handlers that catch only that type.
    if (faults.throwing_lists == 2) throw 42;
    if (faults.throwing_lists == 3) throw std::bad_alloc();
    std::lock_guard lock(mutex_);
    std::vector<ProviderEntry> out;
    // An unknown folder matches no key and gives an empty list, not an error.
    for (const auto& [key, node] : nodes_)
      if (key.first == location.opaque) out.push_back(entry(key.first, key.second, node));
    return out;
  }
  ProviderResult<ProviderLocation> open_folder(const EntryId& entry) override {
    auto split = split_id(entry);
    auto found = node(split.first, split.second);
    // A file gets the same answer as a missing name. For a folder, the entry's opaque string
    // serves unchanged as its location.
    if (!found || found->kind != provider::EntryKind::Directory)
      return provider::refuse(ProviderErrorKind::NotFound, "no such folder");
    return describe({id_, entry.opaque});
  }
  ProviderResult<std::optional<ProviderLocation>> parent(const LocationId& location) override {
    if (location.opaque.empty()) return std::nullopt;
    // Dropping the last part gives the parent: 0x1F "a" 0x1F "b" becomes 0x1F "a", and 0x1F "a",
    // cut at 0, becomes "", the root.
    const auto cut = location.opaque.rfind('\x1f');
    return std::optional(describe({id_, location.opaque.substr(0, cut)}));
  }
  ProviderResult<ProviderEntry> create_folder(const LocationId& location,
                                              std::string_view name) override {
    if (faults.throwing_creates == 1) throw std::runtime_error("folder exploded");
    if (faults.throwing_creates == 2) throw 42;
    std::lock_guard lock(mutex_);
    // try_emplace leaves an existing node untouched, so a clash cannot wipe a file's bytes.
    auto [at, made] = nodes_.try_emplace({location.opaque, std::string(name)},
                                         Node{provider::EntryKind::Directory, {}});
    if (!made) return provider::refuse(ProviderErrorKind::Conflict, "exists");
    return entry(location.opaque, std::string(name), at->second);
  }
  ProviderResult<ProviderEntry> create_file(const LocationId&, std::string_view) override {
    return provider::refuse(ProviderErrorKind::Unsupported, "not here");
  }
  ProviderResult<ProviderEntry> rename(const EntryId&, std::string_view) override {
    return provider::refuse(ProviderErrorKind::Unsupported, "not here");
  }
  ProviderResult<bool> delete_entry(const EntryId& entry, bool, bool recursive) override {
    // Answered before the lookup, so even a missing entry gets PermissionDenied while this is set.
    if (faults.failing_deletes)
      return provider::refuse(ProviderErrorKind::PermissionDenied, "write-protected");
    auto split = split_id(entry);
    std::lock_guard lock(mutex_);
    auto found = nodes_.find(split);
    if (found == nodes_.end()) return provider::refuse(ProviderErrorKind::NotFound, "gone");
    if (found->second.kind == provider::EntryKind::Directory && !recursive)
      return provider::refuse(ProviderErrorKind::InvalidInput, "not confirmed");
    nodes_.erase(found);
    return true;
  }
  ProviderResult<std::unique_ptr<provider::Reader>> open_read(const EntryId& entry) override {
    auto split = split_id(entry);
    auto found = node(split.first, split.second);
    if (!found) return provider::refuse(ProviderErrorKind::NotFound, "no such file");
    // The reader gets its own bytes, so deleting or replacing the file does not disturb a read
    // under way. A null release means it never waits.
    return std::unique_ptr<provider::Reader>(
        new MemoryReader(found->bytes, faults.failing_reads.contains(split.second),
                         faults.interrupted_reads.contains(split.second), faults.at_end,
                         faults.held_reads.contains(split.second) ? faults.release : nullptr));
  }
  ProviderResult<provider::OpenedUpload> open_write(const LocationId& location,
                                                    std::string_view name) override {
    // Nothing is reserved here: the name enters the map at finish(), where add() replaces whatever
    // stands there by then.
    if (taken(location.opaque, name))
      return provider::refuse(ProviderErrorKind::Conflict, "exists");
    EntryId id{location, child(location.opaque, std::string(name))};
    return provider::OpenedUpload{
        id, std::make_unique<MemoryUpload>(*this, location.opaque, std::string(name))};
  }
  ProviderResult<ProviderEntry> move_within(const EntryId&, const LocationId&,
                                            std::string_view) override {
    return provider::refuse(ProviderErrorKind::CrossDevice, "moves are copies here");
  }

 private:
  class MemoryReader final : public provider::Reader {
   public:
    MemoryReader(std::string bytes, bool failing, bool interrupted, std::function<void()> at_end,
                 std::shared_ptr<std::atomic<bool>> release)
        : bytes_(std::move(bytes)),
          failing_(failing),
          interrupted_(interrupted),
          at_end_(std::move(at_end)),
          release_(std::move(release)) {}
    provider::IoResult<std::size_t> read(std::span<char> buffer) override {
      // Comes first and leaves at_ alone, so a retry gets the file's first bytes.
      if (interrupted_) {
        interrupted_ = false;
        return platform::os_fail(EINTR, "cannot read");
      }
      // A 10-byte file gives 4 bytes and then EIO. An empty file never moves at_ past 0, so it
      // neither fails nor waits. Standing before the wait, this makes a name that is both failing
      // and held fail without waiting.
      if (failing_ && at_ > 0) return platform::os_fail(EIO, "cannot read");
      while (release_ && at_ > 0 && !release_->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Small chunks, so that a file takes several reads.
      const std::size_t n = std::min({buffer.size(), bytes_.size() - at_, std::size_t{4}});
      // The exchange empties at_end_ before the call, so it runs once per reader. It runs before
      // the 0 is returned, so a test can act before the caller learns of the end.
      if (n == 0 && at_end_) std::exchange(at_end_, nullptr)();
      std::copy_n(bytes_.data() + at_, n, buffer.data());
      at_ += n;
      return n;
    }

   private:
    std::string bytes_;
    std::size_t at_ = 0;
    bool failing_, interrupted_;
    std::function<void()> at_end_;
    std::shared_ptr<std::atomic<bool>> release_;
  };

  class MemoryUpload final : public provider::Upload {
   public:
    MemoryUpload(MemoryProvider& owner, std::string folder, std::string name)
        : owner_(owner), folder_(std::move(folder)), name_(std::move(name)) {}
    provider::IoResult<std::size_t> write(std::string_view bytes) override {
      if (owner_.faults.failing_writes) return platform::os_fail(ENOSPC, "cannot write");
      written_ += bytes;
      return bytes.size();
    }
    provider::IoResult<std::size_t> write_vectored(
        std::span<const std::string_view> buffers) override {
      // A short write on purpose of the count returned: buffers after the first are not taken, and
      // the caller must send them again.
      return buffers.empty() ? std::size_t{0} : write(buffers.front());
    }
    bool is_write_vectored() const override { return false; }
    provider::IoResult<void> flush() override { return {}; }
    ProviderResult<void> finish() override {
      // A refusal keeps written_, so a following abort() can still store it as the partial file.
      if (owner_.faults.failing_finish)
        return provider::refuse(ProviderErrorKind::Unavailable, "the device went away");
      owner_.add(folder_, name_, written_);
      return {};
    }
    ProviderResult<std::optional<EntryId>> abort() override {
      switch (owner_.faults.abort) {
        case AbortAnswer::Partial:
          // For "a.txt" the leftover is ".part-a.txt" in the same folder, with whatever was
          // written so far, perhaps nothing. Its id is returned so the caller can find it.
          owner_.add(folder_, ".part-" + name_, written_);
          return std::optional(EntryId{{owner_.id_, folder_}, child(folder_, ".part-" + name_)});
        case AbortAnswer::Nothing:
          // A success without an entry says that nothing was left behind, unlike the refusal
          // below, which leaves that open.
          return std::nullopt;
        case AbortAnswer::Unknown:
          break;
      }
      return provider::refuse(ProviderErrorKind::Unavailable, "no answer from the device");
    }

   private:
    MemoryProvider& owner_;
    std::string folder_, name_, written_;
  };

  static ProviderResult<ProviderLocation> foreign() {
    return provider::refuse(ProviderErrorKind::InvalidInput,
                            std::string(provider::kForeignLocation));
  }
  static std::pair<std::string, std::string> split_id(const EntryId& entry) {
    // The reverse of child(): 0x1F "docs" 0x1F "a" splits into 0x1F "docs" and "a", the very key
    // used in nodes_.
    const auto cut = entry.opaque.rfind('\x1f');
    if (cut == std::string::npos) return {"", entry.opaque};
    return {entry.opaque.substr(0, cut), entry.opaque.substr(cut + 1)};
  }
  ProviderLocation describe(const LocationId& location) const {
    const auto cut = location.opaque.rfind('\x1f');
    std::string name = cut == std::string::npos ? "memory" : location.opaque.substr(cut + 1);
    return {location, name, name, capabilities_, kind_};
  }
  ProviderEntry entry(const std::string& folder, const std::string& name, const Node& node) const {
    ProviderEntry out;
    out.id = {{id_, folder}, child(folder, name)};
    out.name = name;
    out.display_name = provider::display_text(name);
    out.kind = node.kind;
    // A folder's size stays unset, which differs from a file of 0 bytes.
    if (node.kind != provider::EntryKind::Directory) out.size = node.bytes.size();
    return out;
  }

  // A retro machine's names match ignoring ASCII letter case.
  bool taken(const std::string& folder, std::string_view name) {
    // On a Retro provider "Game.prg" and "GAME.PRG" both fold to "GAME.PRG" and clash; elsewhere
    // they are two names. Bytes outside a to z stay as they are.
    const auto fold = [&](char c) {
      return kind_ == provider::LocationKind::Retro && c >= 'a' && c <= 'z'
                 ? static_cast<char>(c - 'a' + 'A')
                 : c;
    };
    for (const std::string& other : names(folder))
      if (std::ranges::equal(other, name, {}, fold, fold)) return true;
    return false;
  }

  provider::ProviderId id_;
  provider::Capabilities capabilities_;
  provider::LocationKind kind_;
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Node> nodes_;
};

}  // namespace memory_provider
