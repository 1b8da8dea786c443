#include "vessmer-run/src/setup/setup_update.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <thread>

#include "platform/src/files.hpp"
#include "platform/src/os_error.hpp"
#include "vessmer-transfer/src/paths.hpp"

namespace setup_store {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNoFileName = "the setup path has no file name";

// Taken once per write, by every thread of the process.
std::atomic<std::uint64_t> temp_counter{0};

std::string os_text() {
  return platform::system_text(errno);
}

// The folder and all missing parents; the system's text when one cannot be made.
std::expected<void, std::string> make_folder(const fs::path& folder) {
  std::error_code failed;
  fs::create_directories(folder, failed);
  if (failed) return std::unexpected(platform::system_text(failed.value()));
  return {};
}

fs::path folder_of(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// "<file name>.tmp-", then the writer's process id, "-" and its counter.
std::string temporary_head(const fs::path& path) {
  return path.filename().string() + ".tmp-";
}

// What writers killed before their rename left beside the file.
void remove_temporaries(const fs::path& path) {
  if (!path.has_filename()) return;
  const std::string head = temporary_head(path);
  platform::files::remove_leftover_temps(folder_of(path).string(), [&](std::string_view name) {
    return platform::files::is_numbered_name(name, head, 2);
  });
}

}  // namespace

fs::path resolve_path(const fs::path& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  // A canonical POSIX path has no verbatim prefix; the plain form is taken where one exists.
  if (auto plain = paths::simplify_verbatim(resolved)) return fs::path(*plain);
  return fs::path(resolved);
}

std::expected<platform::UniqueFd, std::string> lock(const fs::path& path,
                                                    std::chrono::milliseconds wait) {
  if (!path.has_filename()) return std::unexpected(std::string(kNoFileName));
  const fs::path folder = folder_of(path);
  if (auto made = make_folder(folder); !made) return std::unexpected(std::move(made.error()));
  const fs::path lock_path = folder / (path.filename().string() + ".lock");
  // Read-write without truncation: the file is shared by every product and only its lock
  // matters. Close-on-exec, or a program started during the update would hold the lock.
  platform::UniqueFd fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd) return std::unexpected(os_text());
  // flock, not fcntl: its locks belong to the open file, so two threads exclude each other.
  // Asked without blocking and again after short pauses, so that the wait has an end; the
  // pauses grow to 10 ms, short beside a write, so a waiter is not starved by busy writers.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::microseconds(500);
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return std::unexpected(os_text());
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::unexpected(std::string(kLockTimedOut));
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(10000));
  }
  return fd;
}

void remove_leftovers(const fs::path& path) {
  remove_temporaries(resolve_path(path));
}

std::expected<void, std::string> write_atomically(const fs::path& path, std::string_view bytes) {
  const fs::path folder = folder_of(path);
  if (auto made = make_folder(folder); !made) return std::unexpected(std::move(made.error()));
  if (!path.has_filename()) return std::unexpected(std::string(kNoFileName));
  // The new file keeps the old one's mode; a first file gets the usual one under the umask.
  struct stat target {};
  const bool exists = ::stat(path.c_str(), &target) == 0;
  const mode_t mode = exists ? (target.st_mode & 07777) : 0644;
  remove_temporaries(path);
  const std::string prefix = temporary_head(path) + std::to_string(::getpid()) + "-";
  fs::path temp;
  platform::UniqueFd fd;
  // A name that is taken (by a live writer with this process id in another pid namespace) is
  // stepped over, never reused. The file is held until the rename, so no sweep takes it.
  for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
    temp = folder / (prefix + std::to_string(temp_counter.fetch_add(1)));
    auto held = platform::files::create_held_temp(temp, mode);
    if (held) {
      fd = std::move(*held);
    } else if (held.error() != EEXIST) {
      return std::unexpected(platform::system_text(held.error()));
    }
  }
  if (!fd) return std::unexpected(platform::system_text(EEXIST));
  const auto fail = [&](std::string reason) -> std::expected<void, std::string> {
    ::unlink(temp.c_str());
    fd.reset();
    return std::unexpected(std::move(reason));
  };
  if (exists && ::fchmod(fd.get(), mode) != 0) return fail(os_text());
  if (auto wrote = platform::files::write_all(fd.get(), bytes); !wrote)
    return fail(platform::system_text(wrote.error()));
  if (::fsync(fd.get()) != 0) return fail(os_text());
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(os_text());
  fd.reset();
  // The rename itself is durable only once the folder is synced.
  if (platform::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir) {
    static_cast<void>(::fsync(dir.get()));
  }
  return {};
}

SetupError write_error(const fs::path& path, std::string reason) {
  return SetupError(WriteFailed{path.string(), std::move(reason)});
}

std::expected<void, SetupError> update_document(const fs::path& path, const Change& change,
                                                std::chrono::milliseconds wait) {
  const fs::path resolved = resolve_path(path);
  auto held = lock(resolved, wait);
  if (!held && held.error() == kLockTimedOut) {
    return std::unexpected(SetupError(LockedByAnother{path.string()}));
  }
  if (!held) return std::unexpected(write_error(path, std::move(held.error())));
  auto document = load(path);
  if (!document) return std::unexpected(std::move(document.error()));
  const zqm::json::Value before = document->whole;
  if (auto changed = change(*document); !changed) return changed;
  refresh(*document);
  if (document->whole == before) return {};
  if (auto wrote = write_atomically(resolved, render(*document)); !wrote) {
    return std::unexpected(write_error(path, std::move(wrote.error())));
  }
  return {};
}

}  // namespace setup_store
