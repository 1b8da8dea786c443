// A downloaded zip or tar.gz archive unpacked into a fresh folder: any bytes either unpack or
// fail with one of the unpacker's texts, and whatever they do, nothing appears beside the
// destination, and inside it there is no device, FIFO, set-id file or link that leads out
// (links followed through one another, as the system follows them).
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "platform/fuzz/check.hpp"
#include "tollix/src/manifest/tool_install.hpp"

namespace {

namespace fs = std::filesystem;

// Where the system takes the path, links followed; nothing when it cannot say (a loop).
std::optional<std::string> resolved(const fs::path& path) {
  std::error_code error;
  fs::path where = fs::weakly_canonical(path, error);
  if (error) return std::nullopt;
  return where.string();
}

void check_tree(const fs::path& destination) {
  const std::string inside = fs::canonical(destination).string();
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(destination, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    struct stat st {};
    fuzz::expect(::lstat(it->path().c_str(), &st) == 0, "an unpacked entry can be looked at");
    const auto type = st.st_mode & S_IFMT;
    fuzz::expect(type == S_IFREG || type == S_IFDIR || type == S_IFLNK,
                 "only files, folders and links are made");
    fuzz::expect((st.st_mode & (S_ISUID | S_ISGID)) == 0, "no set-id bits");
    if (type == S_IFLNK) {
      const std::optional<std::string> where = resolved(it->path());
      fuzz::expect(!where || *where == inside || where->starts_with(inside + "/"),
                   "a link leads inside the destination, followed as the system follows it");
    }
  }
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  char pattern[] = "/tmp/fuzz-tool-archive-XXXXXX";
  fuzz::expect(::mkdtemp(pattern) != nullptr, "a scratch folder");
  const fs::path root(pattern);
  const fs::path destination = root / "dest";
  const fs::path download = root / "download";
  fs::create_directory(destination);
  {
    std::ofstream out(download, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  const auto result = tool_install::untar(download, destination);
  if (!result) {
    const auto* failed = std::get_if<manifest::install_error::FailedAfterVerify>(&result.error());
    fuzz::expect(failed != nullptr, "an unpack failure comes after the verify");
    fuzz::expect(failed->text.starts_with("could not be unpacked: ") ||
                     failed->text.starts_with(
                         "contains a member that would write outside the destination: ") ||
                     failed->text.starts_with("unpacks to more than ") ||
                     failed->text.starts_with("holds more than "),
                 "a failure has one of the unpacker's texts");
  }
  std::size_t beside = 0;
  for (const auto& entry : fs::directory_iterator(root)) {
    beside += entry.path() != destination && entry.path() != download;
  }
  fuzz::expect(beside == 0, "nothing is written beside the destination");
  check_tree(destination);
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
