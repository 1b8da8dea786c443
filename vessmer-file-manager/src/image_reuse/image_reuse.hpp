// What one copy job may keep of the disk images it reads. A job reads the same image for every
// file it takes out of it; while a job scope lives on a thread, the image providers' calls on
// that thread keep what they parsed of an image and use it again only while the image file's
// stat shows it unchanged. Outside a scope nothing is kept and every call reads the image anew.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace image_reuse {

// The stat fields that change whenever a file's bytes do, and when they were looked at.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  timespec seen{};  // the clock just before the look; not part of the comparison
};
[[nodiscard]] bool same_file_state(const FileStamp& a, const FileStamp& b);
// None when the file cannot be looked at (links followed).
[[nodiscard]] std::optional<FileStamp> stamp_of(const std::string& path);
// The stamp of what a stat found; `seen` left unset.
[[nodiscard]] FileStamp stamp_from(const struct stat& info);

// A job's reuse of parsed images on the calling thread, from construction to destruction. An
// inner scope on a thread that already has one shares the outer one's.
class JobScope {
 public:
  JobScope();
  ~JobScope();
  JobScope(const JobScope&) = delete;
  JobScope& operator=(const JobScope&) = delete;

 private:
  JobScope* outer_;
};

// Whether the calling thread runs inside a job scope.
[[nodiscard]] bool in_job();
// A number for the job the calling thread runs, new with each outermost scope; 0 outside one.
[[nodiscard]] std::uint64_t job_number();

// What the scope keeps under `key` for the image at `path`, when the image still has the stamp
// it had when that was read; none outside a scope or when the image changed.
[[nodiscard]] std::shared_ptr<const void> find_kept(const std::string& path, std::string_view key,
                                                    const FileStamp& now);
// What the scope keeps under `key` for the image at `path`, unchecked, with the stamp it was kept
// under: for a caller that opens the image first and then compares the stamp with the image's
// own, so that what it opened is known to be the image the value was read from.
struct Unchecked {
  std::shared_ptr<const void> value;
  FileStamp stamp;
};
[[nodiscard]] std::optional<Unchecked> peek_kept(const std::string& path, std::string_view key);
// Keeps `value`, read from the image at `path` after `before` was taken. Nothing is kept
// outside a scope, nor when the image changed so shortly before that a change made within the
// same tick of the file system's clock would leave the stamp as it is.
void keep(const std::string& path, std::string_view key, const FileStamp& before,
          std::shared_ptr<const void> value);
// Drops everything kept for the image at `path`: the caller has just changed it.
void forget(const std::string& path);

template <class T>
[[nodiscard]] std::shared_ptr<const T> find(const std::string& path, std::string_view key,
                                            const FileStamp& now) {
  return std::static_pointer_cast<const T>(find_kept(path, key, now));
}

}  // namespace image_reuse
