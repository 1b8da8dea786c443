#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "platform/src/fd.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"

namespace local {
namespace {

// Folders first, then links, then files (disk images among them), then anything else: the
// order of the kinds entry_from_metadata gives.
std::uint8_t rank(mode_t mode) {
  if (S_ISDIR(mode)) return 0;
  if (S_ISLNK(mode)) return 1;
  if (S_ISREG(mode)) return 2;
  return 3;
}

provider::ProviderError listing_error(int errnum, const std::string& path) {
  return provider::error_from_io(platform::os_fail(errnum, "cannot list " + path).error());
}

}  // namespace

provider::ProviderResult<std::vector<provider::ProviderEntry>> list_folder(
    const provider::LocationId& location, const std::string& path) {
  platform::UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return std::unexpected(listing_error(errno, path));
  DIR* listing = ::fdopendir(folder.get());
  if (listing == nullptr) return std::unexpected(listing_error(errno, path));
  const int folder_fd = folder.release();  // the listing owns it now
  struct Closer {
    DIR* listing;
    ~Closer() { ::closedir(listing); }
  } closer{listing};

  const std::string prefix = path.ends_with('/') ? path : path + "/";
  // What the folder holds is read and sorted first, and each entry's record made once, in its
  // place in the answer: records are large, and moving them as a vector grows and again into
  // the sorted order cost more than making them.
  struct Listed {
    std::string name;
    struct stat metadata;
    std::uint8_t rank;
  };
  std::vector<Listed> listed;
  for (;;) {
    errno = 0;
    const dirent* item = ::readdir(listing);
    if (item == nullptr) {
      if (errno != 0) return std::unexpected(listing_error(errno, path));
      break;
    }
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat metadata {};
    if (::fstatat(folder_fd, item->d_name, &metadata, AT_SYMLINK_NOFOLLOW) != 0) {
      return std::unexpected(listing_error(errno, prefix + std::string(name)));
    }
    listed.push_back({std::string(name), metadata, rank(metadata.st_mode)});
  }

  std::vector<std::uint32_t> order(listed.size());
  std::iota(order.begin(), order.end(), 0u);
  std::ranges::stable_sort(order, [&](std::uint32_t a, std::uint32_t b) {
    if (listed[a].rank != listed[b].rank) return listed[a].rank < listed[b].rank;
    return listed[a].name < listed[b].name;
  });
  std::vector<provider::ProviderEntry> sorted;
  sorted.reserve(listed.size());
  for (std::uint32_t at : order) {
    const Listed& item = listed[at];
    std::string entry_path;
    entry_path.reserve(prefix.size() + item.name.size());
    entry_path += prefix;
    entry_path += item.name;
    sorted.push_back(
        entry_from_metadata(location, std::move(entry_path), item.name, item.metadata));
  }
  return sorted;
}

}  // namespace local
