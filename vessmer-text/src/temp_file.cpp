/*
 * Saves go through a sibling of the target: one function creates it under an unused name, the
 * caller writes the contents into it, and the other moves it over the target. The open descriptor
 * and the path travel between the two in a TempFile. The only state kept between calls is an
 * atomic counter that feeds the names.
 */
#include "vessmer-text/src/temp_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "platform/src/files.hpp"

namespace vessmer_text {
namespace {

// Shared by every thread of the process, so no two calls draw the same number; the process id in
// the name keeps other running processes apart.
std::atomic<std::uint64_t> temp_sequence{0};
constexpr int kAttempts = 16;

struct Sibling {
  std::string folder;
  std::string name;
};

// File names are bytes here: the target's name is used as it is, never re-encoded.
Sibling sibling_of(const std::string& target) {
  const std::filesystem::path path(target);
  std::string name = path.filename().native();
  // A target of "/tmp/" has an empty filename, so it gives folder "/tmp" and name "document".
  if (name.empty() || name == "." || name == "..") name = "document";
  std::string folder = path.parent_path().native();
  if (folder.empty()) folder = ".";
  return {std::move(folder), std::move(name)};
}

}  // namespace

std::expected<TempFile, TempFileError> create_temp_file(const std::string& target) {
  const auto failed = [](int error, std::string what) {
    return std::unexpected(TempFileError{platform::os_error_kind(error),
                                         what + ": " + platform::system_text(error), error});
  };
  const Sibling sibling = sibling_of(target);
  const std::string stem = "." + sibling.name + ".vessmer-text-" + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string path = sibling.folder;
    // The folder is never empty here, so back() is valid; the root folder "/" already ends in a
    // slash and gets no second one.
    if (path.back() != '/') path += '/';
    path += stem + std::to_string(temp_sequence.fetch_add(1)) + ".tmp";
    auto fd = platform::files::create_held_temp(path);
    if (!fd) {
      // Only a taken name is worth another number; any other error ends the attempts at once.
      if (fd.error() == EEXIST) continue;
      return failed(fd.error(), "cannot create " + path);
    }
    // The target's mode goes on before the first byte, so the contents are never exposed
    // more widely than the file they replace.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::fchmod(fd->get(), st.st_mode & 07777) != 0) {
      // Saved first, because unlink may overwrite errno.
      const int error = errno;
      ::unlink(path.c_str());
      return failed(error, "cannot set the mode of " + path);
    }
    return TempFile{std::move(*fd), std::move(path)};
  }
  return std::unexpected(TempFileError{platform::OsErrorKind::AlreadyExists,
                                       "could not allocate a unique temporary file", 0});
}

platform::OsResult<void> replace_with_temp_file(TempFile temp, const std::string& target) {
  const auto failed = [&](int error, const std::string& what) {
    temp.file.reset();
    ::unlink(temp.path.c_str());
    return platform::os_fail(error, what + target);
  };
  if (::fsync(temp.file.get()) != 0) return failed(errno, "cannot write ");
  // release() gives up ownership before the close, so the reset in `failed` cannot close the same
  // descriptor number twice.
  if (::close(temp.file.release()) != 0) return failed(errno, "cannot write ");
  if (::rename(temp.path.c_str(), target.c_str()) != 0) return failed(errno, "cannot replace ");
  const Sibling sibling = sibling_of(target);
  platform::UniqueFd folder(::open(sibling.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder || ::fsync(folder.get()) != 0)
    return platform::os_fail(errno, "cannot sync the folder of " + target);
  return {};
}

}  // namespace vessmer_text
