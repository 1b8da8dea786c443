#include <dirent.h>
#include <fcntl.h>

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

int rank(provider::EntryKind kind) {
  switch (kind) {
    case provider::EntryKind::Directory:
      return 0;
    case provider::EntryKind::Symlink:
      return 1;
    case provider::EntryKind::File:
    case provider::EntryKind::DiskImage:
      return 2;
    case provider::EntryKind::Other:
      break;
  }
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
  std::vector<provider::ProviderEntry> entries;
  entries.reserve(32);  // most folders need no regrowth, or few
  // Each entry's rank beside it, so that sorting reads no entry's kind again.
  std::vector<std::uint8_t> ranks;
  ranks.reserve(32);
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
    std::string entry_path;
    entry_path.reserve(prefix.size() + name.size());
    entry_path += prefix;
    entry_path += name;
    entries.push_back(entry_from_metadata(location, std::move(entry_path), name, metadata));
    ranks.push_back(static_cast<std::uint8_t>(rank(entries.back().kind)));
  }

  // Sorting positions, not the records themselves, moves each record once.
  std::vector<std::uint32_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0u);
  std::ranges::stable_sort(order, [&](std::uint32_t a, std::uint32_t b) {
    if (ranks[a] != ranks[b]) return ranks[a] < ranks[b];
    return entries[a].name < entries[b].name;
  });
  std::vector<provider::ProviderEntry> sorted;
  sorted.reserve(entries.size());
  for (std::uint32_t at : order) sorted.push_back(std::move(entries[at]));
  return sorted;
}

}  // namespace local
