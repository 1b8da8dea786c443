/*
 * Picks a per-user base folder, builds helper scratch paths under it, and deletes those folders
 * again. The editor side only computes a path and passes it through the environment;
 * scratch_dir_from_env, run in the helper, makes the folder. Removal happens once the reaper has
 * waited for a helper, and in a sweep the supervisor runs before taking commands. Nothing is
 * cached: the base is worked out afresh on each call, so a removal finds its folder only while the
 * environment still leads to the same base.
 */
#include "vessmer-editor/src/fs_agent/scratch.hpp"

#include "platform/src/decimal.hpp"
#include "platform/src/environment.hpp"
#include "platform/src/files.hpp"
#include "platform/src/home.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-editor/src/fs_agent/threads.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs_agent {

namespace {

// lstat rather than stat, so a symbolic link fails the directory test even when its target would
// pass. Any group or other permission bit fails too: 0700 passes, 0750 does not.
bool private_folder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

std::optional<std::string> scratch_base() {
  const auto environment = platform::Environment::current();
  if (auto runtime = platform::home::runtime_dir(environment)) return *runtime;
  std::string temp = "/tmp";
  // A relative TMPDIR is ignored, since it would make the base depend on the working directory.
  if (auto value = environment.get_non_empty("TMPDIR"); value && value->starts_with('/')) {
    temp = std::string(*value);
  }
  std::string base = platform::files::join(temp, "vessmer-editor-" + std::to_string(::getuid()));
  // EEXIST is the normal case after the first run. It says nothing about who made the entry or
  // what it is, so private_folder decides next.
  if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!private_folder(base)) return std::nullopt;
  return base;
}

std::string scratch_dir_path(std::uint64_t helper_number) {
  auto base = scratch_base();
  if (!base) return {};
  return platform::files::join(*base, std::string(kScratchPrefix) + std::to_string(::getpid()) +
                                          "-" + std::to_string(helper_number));
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  return platform::parse_decimal_as<std::uint32_t>(text);
}

void remove_scratch_dir_in(const std::string& path, const std::string& base) {
  const std::string name = platform::files::name_of(path);
  if (!platform::utf8::valid(name) || !name.starts_with(kScratchPrefix)) return;
  if (!platform::files::same_path(platform::files::parent_of(path), base)) return;
  auto removed = platform::files::remove_tree(path);
  // NotFound stays silent because a helper may have ended before making its folder.
  if (!removed && removed.error().kind != platform::OsErrorKind::NotFound) {
    write_stderr_line("vessmer-editor: could not remove " + path + ": " + removed.error().message);
  }
}

void remove_scratch_dir(const std::string& path) {
  if (auto base = scratch_base()) remove_scratch_dir_in(path, *base);
}

void sweep_scratch_dirs_in(const std::string& base, pid_t current,
                           std::chrono::system_clock::time_point now) {
  int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  // For "vessmer-editor-fs-4100-2" the rest is "4100-2" and the pid 4100; a bare prefix leaves "",
  // which does not parse and is skipped.
  const std::string prefix = kScratchPrefix;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() <= prefix.size() - 1 || !platform::utf8::valid(name) ||
        !name.starts_with(prefix)) {
      continue;
    }
    std::string_view rest = std::string_view(name).substr(prefix.size());
    auto pid = parse_u32(rest.substr(0, rest.find('-')));
    if (!pid || *pid == static_cast<std::uint32_t>(current)) continue;
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) +
            std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    // A modification time in the future gives a negative age, so that folder stays.
    if (now - modified > kSweepAge) remove_scratch_dir_in(platform::files::join(base, name), base);
  }
  ::closedir(dir);
}

void sweep_scratch_dirs() {
  if (auto base = scratch_base()) {
    sweep_scratch_dirs_in(*base, ::getpid(), std::chrono::system_clock::now());
  }
}

}  // namespace fs_agent

namespace fs_helper {

std::optional<std::string> scratch_dir_from_env() {
  const auto environment = platform::Environment::current();
  auto value = environment.get(fs_agent::kScratchVariable);
  if (!value || value->empty()) return std::nullopt;
  const std::string path(*value);
  // Each missing folder from the top down, private to the user.
  std::string partial;
  for (const std::string& part : platform::files::components(path)) {
    partial = partial.empty() ? part : platform::files::join(partial, part);
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  }
  struct stat st {};
  // EEXIST above also covers a plain file, so the final path is checked to be a directory.
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return path;
}

}  // namespace fs_helper
