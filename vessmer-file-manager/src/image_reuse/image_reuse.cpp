#include "vessmer-file-manager/src/image_reuse/image_reuse.hpp"

#include <sys/stat.h>

#include <algorithm>

namespace image_reuse {
namespace {

// File systems stamp a change with a clock that runs up to a tick behind (a jiffy; 10 ms on
// FAT's change times): a stamp this much older than the look cannot be met again by a later
// change.
constexpr long long kSettleNs = 100'000'000;

struct Kept {
  FileStamp stamp;
  std::shared_ptr<const void> value;
};

struct Store {
  // By image path, then by what was kept of it.
  std::map<std::string, std::map<std::string, Kept, std::less<>>, std::less<>> images;
};

thread_local JobScope* current = nullptr;
thread_local Store* store = nullptr;
thread_local std::uint64_t jobs_begun = 0;
thread_local std::uint64_t job = 0;

long long ns_of(const timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

bool settled(const FileStamp& stamp) {
  const long long latest = std::max(ns_of(stamp.modified), ns_of(stamp.changed));
  return latest + kSettleNs < ns_of(stamp.seen);
}

}  // namespace

bool same_file_state(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         ns_of(a.modified) == ns_of(b.modified) && ns_of(a.changed) == ns_of(b.changed);
}

FileStamp stamp_from(const struct stat& info) {
  return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim, {}};
}

std::optional<FileStamp> stamp_of(const std::string& path) {
  timespec before{};
  ::clock_gettime(CLOCK_REALTIME, &before);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  FileStamp stamp = stamp_from(info);
  stamp.seen = before;
  return stamp;
}

JobScope::JobScope() : outer_(current) {
  if (outer_ == nullptr) {
    store = new Store;
    job = ++jobs_begun;
  }
  current = this;
}

JobScope::~JobScope() {
  current = outer_;
  if (outer_ == nullptr) {
    delete store;
    store = nullptr;
    job = 0;
  }
}

std::uint64_t job_number() {
  return job;
}

bool in_job() {
  return current != nullptr;
}

std::shared_ptr<const void> find_kept(const std::string& path, std::string_view key,
                                      const FileStamp& now) {
  if (store == nullptr) return nullptr;
  const auto image = store->images.find(path);
  if (image == store->images.end()) return nullptr;
  const auto kept = image->second.find(key);
  if (kept == image->second.end()) return nullptr;
  if (!same_file_state(kept->second.stamp, now)) {
    // The image changed: nothing read of it before holds.
    store->images.erase(image);
    return nullptr;
  }
  return kept->second.value;
}

std::optional<Unchecked> peek_kept(const std::string& path, std::string_view key) {
  if (store == nullptr) return std::nullopt;
  const auto image = store->images.find(path);
  if (image == store->images.end()) return std::nullopt;
  const auto kept = image->second.find(key);
  if (kept == image->second.end()) return std::nullopt;
  return Unchecked{kept->second.value, kept->second.stamp};
}

void keep(const std::string& path, std::string_view key, const FileStamp& before,
          std::shared_ptr<const void> value) {
  if (store == nullptr || !settled(before)) return;
  auto& kept = store->images[path];
  // What was kept under an older stamp goes with it.
  if (!kept.empty() && !same_file_state(kept.begin()->second.stamp, before)) kept.clear();
  kept.insert_or_assign(std::string(key), Kept{before, std::move(value)});
}

void forget(const std::string& path) {
  if (store != nullptr) store->images.erase(path);
}

}  // namespace image_reuse
