#include "vessmer-run/src/deploy/deploy_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"
#include "platform/src/os_error.hpp"

namespace deploy {
namespace {

namespace fs = std::filesystem;

// Writes all of `bytes`; errno tells why when it fails.
bool write_all(int fd, std::string_view bytes) {
  auto written = platform::files::write_all(fd, bytes);
  if (!written) errno = written.error();
  return written.has_value();
}

// Copies everything from one descriptor to the other; errno tells why when it fails.
bool copy_bytes(int from, int to) {
  std::array<char, 65536> buffer;
  while (true) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!write_all(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      return false;
    }
  }
}

void sync_folder(const fs::path& folder) {
  const platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) (void)::fsync(fd.get());
}

bool same_file(const fs::path& a, const fs::path& b) {
  struct stat first {
  }, second{};
  if (::stat(a.c_str(), &first) != 0 || ::lstat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

std::expected<std::string, std::string> deploy_line(std::string_view command) {
  if (command.empty() || command.find_first_of("\r\n") != std::string_view::npos) {
    return std::unexpected(std::string("the deploy command must be one non-empty line"));
  }
  if (command.size() > 118) {
    return std::unexpected("the deploy command is " + std::to_string(command.size()) +
                           " bytes; varadad accepts at most 118: " + std::string(command));
  }
  return std::string(command) + '\n';
}

std::expected<void, std::string> copy_executable(const fs::path& executable,
                                                 const fs::path& destination) {
  // A link at the destination is never the executable itself: it is replaced, not followed.
  if (same_file(executable, destination)) return {};
  auto refuse = [&](int error) {
    return std::unexpected("cannot copy " + executable.native() + " to " + destination.native() +
                           ": " + platform::system_text(error));
  };
  const platform::UniqueFd source(::open(executable.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source) return refuse(errno);
  struct stat info {};
  if (::fstat(source.get(), &info) != 0) return refuse(errno);
  if (!S_ISREG(info.st_mode)) return refuse(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);

  const fs::path folder = destination.parent_path();
  auto temp = platform::files::create_hidden_temp(folder.native(), "deploy");
  if (!temp)
    return std::unexpected("cannot copy " + executable.native() + " to " + destination.native() +
                           ": " + temp.error().message);
  int error = 0;
  if (::fchmod(temp->fd.get(), info.st_mode & 0777) != 0 ||
      !copy_bytes(source.get(), temp->fd.get()) || ::fsync(temp->fd.get()) != 0) {
    error = errno;
  }
  temp->fd.reset();
  if (error == 0 && ::rename(temp->path.c_str(), destination.c_str()) != 0) error = errno;
  if (error != 0) {
    (void)::unlink(temp->path.c_str());
    return refuse(error);
  }
  sync_folder(folder);
  return {};
}

std::expected<void, std::string> publish_deploy_file(const fs::path& folder,
                                                     std::string_view line) {
  const fs::path temp = folder / "deploy.txt.tmp";
  const fs::path published = folder / "deploy.txt";
  auto refuse = [&](int error) {
    return std::unexpected("cannot write " + temp.native() + ": " + platform::system_text(error));
  };
  // A stale temporary, or a link planted under its name, goes; what a link names stays.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return refuse(errno);
  platform::UniqueFd fd(
      ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd) return refuse(errno);
  if (!write_all(fd.get(), line) || ::fsync(fd.get()) != 0) {
    const int error = errno;
    fd.reset();
    (void)::unlink(temp.c_str());
    return refuse(error);
  }
  fd.reset();
  if (::rename(temp.c_str(), published.c_str()) != 0) {
    return std::unexpected("cannot publish " + temp.native() + " as " + published.native() + ": " +
                           platform::system_text(errno));
  }
  sync_folder(folder);
  return {};
}

}  // namespace deploy
