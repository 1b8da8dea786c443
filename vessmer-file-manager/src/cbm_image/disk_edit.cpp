#include "vessmer-file-manager/src/cbm_image/disk_edit.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"
#include "vessmer-disk/src/cbm/disk/image.hpp"
#include "vessmer-file-manager/src/image_reuse/image_reuse.hpp"

namespace disk_edit {
namespace {

// The staged copies' names, as New Disk Image names its own: a sweep of either takes what a
// killed edit or a killed creation left.
constexpr std::string_view kStagingPrefix = ".vessmer-disk-";

// One mutex per image, keyed by its real path, alive while an edit holds or waits for it.
class ImageLocks {
 public:
  std::shared_ptr<std::mutex> lock_for(const std::string& real_path) {
    const std::lock_guard guard(mutex_);
    auto& slot = locks_[real_path];
    auto held = slot.lock();
    if (!held) {
      held = std::make_shared<std::mutex>();
      slot = held;
    }
    // Drop the slots of images no edit holds any more.
    for (auto it = locks_.begin(); it != locks_.end();) {
      it = it->second.expired() ? locks_.erase(it) : std::next(it);
    }
    return held;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::weak_ptr<std::mutex>> locks_;
};

ImageLocks& image_locks() {
  static ImageLocks locks;
  return locks;
}

int lock(int fd) {
  int done = 0;
  do {
    done = ::flock(fd, LOCK_EX);
  } while (done != 0 && errno == EINTR);
  return done;
}

// The image file locked (flock, exclusive) for one edit from its read to its rename, shared by
// every program that edits images this way: the mutex orders this process's edits, the lock
// those of two programs (the workbench's tab and the File Manager's own window), whose rename
// could otherwise land between the other's last check of the image and its own rename. Every
// edit renames a new file over the path, so a lock is kept only on the file the path still
// names; one taken on a file that was replaced meanwhile is taken again on the new one. Where
// the image cannot be opened or the file system has no locks, nothing is held (the read then
// says why, or the check before the rename is all there is).
platform::UniqueFd lock_image(const std::string& real_path) {
  for (;;) {
    auto opened = platform::files::open_regular(real_path, platform::files::Links::Follow);
    if (!opened || lock(opened->get()) != 0) return {};
    struct stat held {};
    struct stat named {};
    if (::fstat(opened->get(), &held) != 0) return {};
    if (::stat(real_path.c_str(), &named) != 0) return {};
    if (held.st_dev == named.st_dev && held.st_ino == named.st_ino) return std::move(*opened);
  }
}

// The file as step 1 found it: every edit renames a new file over the image, and an emulator
// that writes in place changes the size or the modification time.
struct Seen {
  image_reuse::FileStamp stamp;
  mode_t mode = 0;
};

bool same(const Seen& a, const Seen& b) {
  return image_reuse::same_file_state(a.stamp, b.stamp);
}

std::optional<Seen> look_at(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return Seen{image_reuse::stamp_from(info), static_cast<mode_t>(info.st_mode & 07777)};
}

// The file behind the path, links resolved; the path itself when it cannot be resolved (the
// read of step 1 then says why).
std::string real_path_of(const std::string& path) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return path;
  return buffer;
}

// The system's own text, under the kind the disk layer gives the errno.
cbm::IoError system_error(int errnum) {
  return cbm::IoError::message(cbm::os_io_error(errnum, {}).kind(), platform::system_text(errnum));
}

std::unexpected<disk::DiskImageError> io_failure(std::string context, int errnum) {
  return std::unexpected(disk::DiskImageError(disk::Io{std::move(context), system_error(errnum)}));
}

// The whole of `from` into `to`, both at offset 0.
std::expected<void, int> copy_bytes(int from, int to, off_t size) {
  off_t done = 0;
  while (done < size) {
    const ssize_t n =
        ::copy_file_range(from, nullptr, to, nullptr, static_cast<std::size_t>(size - done), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) {
        return std::unexpected(errno);
      }
      // File systems without the call: plain copy through the kernel.
      const ssize_t sent = ::sendfile(to, from, nullptr, static_cast<std::size_t>(size - done));
      if (sent < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(errno);
      }
      if (sent == 0) return std::unexpected(EIO);
      done += sent;
      continue;
    }
    if (n == 0) return std::unexpected(EIO);  // shorter than it was a moment ago
    done += n;
  }
  return {};
}

}  // namespace

disk::DiskResult<disk::DiskListing> apply_edit(const std::string& image,
                                               mutate::DiskMutation mutation) {
  std::vector<mutate::DiskMutation> one;
  one.push_back(std::move(mutation));
  return apply_edits(image, std::move(one));
}

disk::DiskResult<disk::DiskListing> apply_edits(const std::string& image,
                                                std::vector<mutate::DiskMutation> mutations) {
  const std::string real = real_path_of(image);
  const auto lock = image_locks().lock_for(real);
  const std::lock_guard serialised(*lock);
  const platform::UniqueFd held = lock_image(real);

  // 1. The image as it is now.
  const auto seen = look_at(real);
  auto listing = disk::read_image(real);
  if (!listing) return std::unexpected(std::move(listing.error()));
  if (!seen) return io_failure("cannot read disk image " + image, errno);

  // 2. The staged copy beside the real file, with its mode from the start, held while it lives;
  // the copies of edits that were killed go first.
  const std::string folder = platform::files::parent_of(real);
  const std::string_view extension = listing->format == disk::DiskFormat::D64 ? ".d64" : ".d81";
  (void)platform::files::remove_staging_leftovers(folder, kStagingPrefix, extension);
  auto staged = platform::files::create_staging_file(folder, kStagingPrefix, extension, seen->mode);
  if (!staged) return io_failure("cannot stage a disk-image copy", staged.error());
  const std::string staged_path = staged->path;
  const auto discard = [&](disk::DiskImageError error) -> disk::DiskResult<disk::DiskListing> {
    ::unlink(staged_path.c_str());
    staged->fd.reset();
    return std::unexpected(std::move(error));
  };

  // 3. The image's bytes into the copy.
  {
    auto source = platform::files::open_regular(real, platform::files::Links::Follow);
    if (!source) {
      return discard(
          disk::Io{"cannot stage a copy of " + image,
                   cbm::IoError::message(cbm::IoErrorKind::Other, source.error().message)});
    }
    if (auto copied = copy_bytes(source->get(), staged->fd.get(), seen->stamp.size); !copied) {
      return discard(disk::Io{"cannot stage a copy of " + image, system_error(copied.error())});
    }
  }

  // 4 and 5. The changes, on the copy only, each on the copy as the one before left it; the
  // copy must read back after each.
  const auto read_back = [&]() -> disk::DiskResult<disk::DiskListing> {
    auto check = disk::read_image(staged_path);
    if (!check) {
      if (auto* invalid = std::get_if<disk::InvalidImage>(&check.error())) {
        return std::unexpected(
            disk::InvalidImage{image, "the edited image did not validate: " + invalid->message});
      }
    }
    return check;
  };
  for (const mutate::DiskMutation& mutation : mutations) {
    if (auto applied = mutate::apply(staged_path, *listing, mutation); !applied) {
      return discard(std::move(applied.error()));
    }
    auto check = read_back();
    if (!check) return discard(std::move(check.error()));
    *listing = std::move(*check);
  }

  // 6. The copy takes the image's place, unless someone wrote to the image meanwhile.
  const std::string replace_context = "cannot replace disk image " + image;
  if (const auto now = look_at(real); !now || !same(*now, *seen)) {
    return discard(disk::Io{
        replace_context,
        cbm::IoError::message(cbm::IoErrorKind::Other, "the image changed during the edit")});
  }
  if (::rename(staged_path.c_str(), real.c_str()) != 0) {
    return discard(disk::Io{replace_context, system_error(errno)});
  }
  staged->fd.reset();
  if (auto synced = platform::files::sync_folder(folder); !synced) {
    return io_failure(replace_context, synced.error());
  }

  // 7. The image as it is now.
  return disk::read_image(image);
}

}  // namespace disk_edit
