#include "vessmer-run/src/execute/task_scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <string>

#include "platform/src/ascii_case.hpp"
#include "platform/src/fd.hpp"

namespace run {
namespace {

bool is_pid(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return false;
  }
  return true;
}

char fold(char c) {
  return platform::ascii_lower(c);
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::string_view file_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Up to the buffer's size of a small /proc file; empty when it cannot be read.
template <std::size_t N>
std::string_view read_small(int proc, const std::string& path, std::array<char, N>& buffer) {
  const platform::UniqueFd fd(::openat(proc, path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return {};
  ssize_t got;
  do {
    got = ::read(fd.get(), buffer.data(), buffer.size());
  } while (got < 0 && errno == EINTR);
  return got > 0 ? std::string_view(buffer.data(), static_cast<std::size_t>(got))
                 : std::string_view();
}

bool dead(char state) {
  return state == 'Z' || state == 'X' || state == 'x' || state == '?';
}

class ProcScan {
 public:
  ProcScan() : dir_(::opendir("/proc")) {}
  ~ProcScan() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  ProcScan(const ProcScan&) = delete;
  ProcScan& operator=(const ProcScan&) = delete;

  [[nodiscard]] bool open() const { return dir_ != nullptr; }
  [[nodiscard]] int fd() const { return ::dirfd(dir_); }
  // The next process's id as text, or nullptr at the end.
  const char* next() {
    while (const dirent* entry = ::readdir(dir_)) {
      if (is_pid(entry->d_name)) return entry->d_name;
    }
    return nullptr;
  }

 private:
  DIR* dir_;
};

}  // namespace

StatFields parse_stat(std::string_view text) {
  StatFields fields;
  const std::size_t close = text.rfind(')');
  if (close == std::string_view::npos || close + 2 >= text.size()) return fields;
  std::string_view rest = text.substr(close + 2);
  fields.state = rest.front();
  // state, ppid, pgrp
  for (int skip = 0; skip < 2; ++skip) {
    const std::size_t space = rest.find(' ');
    if (space == std::string_view::npos) return fields;
    rest.remove_prefix(space + 1);
  }
  long group = -1;
  std::from_chars(rest.data(), rest.data() + rest.size(), group);
  fields.group = group;
  return fields;
}

std::string_view command_image(std::string_view cmdline) {
  return file_name(cmdline.substr(0, cmdline.find('\0')));
}

bool image_running(std::string_view image) {
  ProcScan scan;
  if (!scan.open() || image.empty()) return false;
  const uid_t user = ::geteuid();
  std::array<char, 4096> buffer;
  while (const char* pid = scan.next()) {
    struct stat owner {};
    if (::fstatat(scan.fd(), pid, &owner, 0) != 0 || owner.st_uid != user) continue;
    const std::string base(pid);
    bool named = false;
    const ssize_t link =
        ::readlinkat(scan.fd(), (base + "/exe").c_str(), buffer.data(), buffer.size());
    if (link > 0) {
      std::string_view target(buffer.data(), static_cast<std::size_t>(link));
      if (target.ends_with(" (deleted)")) target.remove_suffix(10);
      named = same_name(file_name(target), image);
    }
    if (!named) {
      const std::string_view command = read_small(scan.fd(), base + "/cmdline", buffer);
      named = same_name(command_image(command), image);
    }
    if (named && !dead(parse_stat(read_small(scan.fd(), base + "/stat", buffer)).state)) {
      return true;
    }
  }
  return false;
}

bool group_has_live_members(pid_t group, pid_t leader) {
  ProcScan scan;
  if (!scan.open()) return false;
  std::array<char, 1024> buffer;
  const std::string leader_text = std::to_string(leader);
  while (const char* pid = scan.next()) {
    if (leader_text == pid) continue;
    const StatFields fields = parse_stat(read_small(scan.fd(), std::string(pid) + "/stat", buffer));
    if (fields.group == group && !dead(fields.state)) return true;
  }
  return false;
}

}  // namespace run
