// A real process caught in the middle of a save: a child that saves over and over is stopped
// while its temporary file exists and already holds bytes, after the file was made and before
// its rename. Killed there (SIGKILL, as a crash or `kill -9`) it leaves what a killed save
// leaves; kept stopped it is a live writer with its temporary file.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"

namespace platform::testing {

class WriterMidSave {
 public:
  // `save` runs over and over in the child; `is_temp` tells its temporary names in `folder`.
  WriterMidSave(const std::string& folder, const std::function<bool(std::string_view)>& is_temp,
                const std::function<void()>& save) {
    UniqueFd events(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (!events || ::inotify_add_watch(events.get(), folder.c_str(), IN_CREATE) < 0) {
      ADD_FAILURE() << "cannot watch " << folder;
      return;
    }
    // Temporary files already there (another writer's) are never this writer's.
    const auto before = temporaries(folder, is_temp);
    pid_ = ::fork();
    if (pid_ < 0) {
      ADD_FAILURE() << "cannot fork";
      return;
    }
    if (pid_ == 0) {
      try {
        for (;;) save();
      } catch (...) {
      }
      ::_exit(1);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{events.get(), POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      // Only the newest temporary name of a batch is worth stopping for.
      std::string newest;
      alignas(inotify_event) char buffer[16384];
      for (ssize_t n; (n = ::read(events.get(), buffer, sizeof buffer)) > 0;) {
        for (std::size_t at = 0; at < static_cast<std::size_t>(n);) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
          if (event->len > 0 && is_temp(event->name)) newest = event->name;
          at += sizeof(inotify_event) + event->len;
        }
      }
      if (newest.empty()) continue;
      ::kill(pid_, SIGSTOP);
      int status = 0;
      ::waitpid(pid_, &status, WUNTRACED);
      // Stopped, the writer holds at most one temporary file: the one the folder shows now
      // that was not there before it started (a loaded machine may have let it move past the
      // newest name the events told).
      for (const std::string& name : temporaries(folder, is_temp)) {
        if (before.contains(name)) continue;
        const std::string path = files::join(folder, name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && st.st_size > 0) {
          temp_ = path;
          return;
        }
      }
      ::kill(pid_, SIGCONT);
    }
    ADD_FAILURE() << "no save was caught between its temporary file and its rename";
    kill();
  }
  ~WriterMidSave() { kill(); }

  // The names in `folder` that `is_temp` tells as temporary.
  static std::set<std::string> temporaries(const std::string& folder,
                                           const std::function<bool(std::string_view)>& is_temp) {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (const dirent* entry = ::readdir(dir))
        if (is_temp(entry->d_name)) names.insert(entry->d_name);
      ::closedir(dir);
    }
    return names;
  }
  WriterMidSave(const WriterMidSave&) = delete;
  WriterMidSave& operator=(const WriterMidSave&) = delete;

  // Ends the writer with SIGKILL where it stands.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // The temporary file the writer is (or was, when it was killed) in the middle of.
  [[nodiscard]] const std::string& temp() const { return temp_; }

 private:
  pid_t pid_ = -1;
  std::string temp_;
};

inline bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace platform::testing
