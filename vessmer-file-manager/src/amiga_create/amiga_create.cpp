/*
 * Builds an empty Amiga disk image and gives it its final name only once it is complete. The disk
 * name, target and date are checked first, so a bad argument fails before the folder is touched.
 * Boot, root and bitmap blocks are then composed in memory, the latter two closed by a checksum as
 * their last step. They go into a staging file beside the target, which is flushed and then
 * renamed. After the staging file exists, a failure leaves through the function that deletes it.
 */
#include "vessmer-file-manager/src/amiga_create/amiga_create.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>

#include "platform/src/os_error.hpp"
#include "platform/src/utf8.hpp"

namespace amiga_create {
namespace {

constexpr std::size_t kBlock = 512;
constexpr std::uint32_t kRootBlock = 880;
constexpr std::int64_t kEpoch1978 = 252'460'800;  // 1978-01-01 00:00:00 UTC in Unix seconds

using Block = std::array<std::uint8_t, kBlock>;

// Stores the high byte first whatever the host's byte order. The offset is not checked, so callers
// keep it at 508 or below.
void put32(Block& block, std::size_t offset, std::uint32_t value) {
  block[offset] = static_cast<std::uint8_t>(value >> 24);
  block[offset + 1] = static_cast<std::uint8_t>(value >> 16);
  block[offset + 2] = static_cast<std::uint8_t>(value >> 8);
  block[offset + 3] = static_cast<std::uint8_t>(value);
}

// The word at `offset` made so that the block's 128 words add up to 0.
void seal(Block& block, std::size_t offset) {
  // An old value in this word would count in the sum. Any change to the block after this call
  // breaks the total, so sealing comes last.
  put32(block, offset, 0);
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < kBlock; at += 4) {
    sum += static_cast<std::uint32_t>(block[at]) << 24 |
           static_cast<std::uint32_t>(block[at + 1]) << 16 |
           static_cast<std::uint32_t>(block[at + 2]) << 8 | block[at + 3];
  }
  // Unsigned arithmetic wraps: if the other words add up to 5, this stores 0xFFFFFFFB and the
  // total is 0.
  put32(block, offset, 0u - sum);
}

// Includes characters beyond Latin-1, so a name of U+3000 alone is reported as empty rather than
// as not Latin-1.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The Latin-1 bytes of a disk name, or why it cannot be one.
std::expected<std::string, std::string> disk_name_bytes(std::string_view name) {
  // Stays true for a name of no bytes, which is then refused like one of spaces.
  bool blank = true;
  for (std::size_t at = 0; at < name.size();) {
    const auto decoded = platform::utf8::decode(name, at);
    at += decoded.length;
    if (!is_white_space(decoded.code)) blank = false;
  }
  if (blank) return std::unexpected("The disk name must not be empty.");
  std::string latin1;
  std::size_t count = 0;
  for (std::size_t at = 0; at < name.size();) {
    const auto [c, length, valid] = platform::utf8::decode(name, at);
    at += length;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '/' || c == ':') {
      return std::unexpected("The disk name cannot contain /, : or control characters.");
    }
    // A broken sequence decodes to U+FFFD, which is no Latin-1 character either.
    if (c > 0xFF || !valid) return std::unexpected("The disk name must use Latin-1 characters.");
    // Counts characters, not input bytes: thirty "é" take 60 bytes of UTF-8 but pass, and come out
    // as 30 bytes.
    if (++count > 30)
      return std::unexpected("The disk name must be at most 30 Latin-1 characters.");
    latin1 += static_cast<char>(c);
  }
  return latin1;
}

// A target such as "/tmp/" has an empty last part and is refused, as are the folder names "." and
// "..".
bool has_file_name(const std::string& target) {
  const std::string name = std::filesystem::path(target).filename().string();
  return !name.empty() && name != "." && name != "..";
}

std::string system_failure(const std::string& target, int errnum) {
  return "Could not create " + target + ": " + platform::system_text(errnum);
}

// Continues after a short write or an interrupting signal. On false, errno holds the reason; a
// write of 0 bytes sets none, hence EIO.
bool write_at(int fd, const std::uint8_t* bytes, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, bytes, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace

std::expected<AmigaDate, std::string> amiga_date(std::chrono::system_clock::time_point now) {
  const auto since_1970 = now.time_since_epoch();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_1970);
  const std::int64_t unix_seconds = seconds.count();
  // The first accepted moment is 2 January 1978, 00:00:00 UTC, so the day count is at least 1 and
  // the unsigned cast below never sees a negative.
  if (since_1970.count() < 0 || unix_seconds < kEpoch1978 + 86'400) {
    return std::unexpected("The current date must be after 1 January 1978.");
  }
  const std::uint64_t s = static_cast<std::uint64_t>(unix_seconds - kEpoch1978);
  // Keeps the day number within 32 bits.
  if (s >= 86'400ull << 32)
    return std::unexpected("The current date exceeds the Amiga date range.");
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_1970 - seconds).count();
  // A tick is 20 ms, counted within the minute from 0 to 2999. A time 62.5 s into a day gives
  // minute 1 and 2 * 50 + 25 = 125 ticks.
  return AmigaDate{
      .days = static_cast<std::uint32_t>(s / 86'400),
      .minutes = static_cast<std::uint32_t>(s % 86'400 / 60),
      .ticks =
          static_cast<std::uint32_t>(s % 60 * 50 + static_cast<std::uint64_t>(ns) / 20'000'000),
  };
}

std::string amiga_image_create_failure(const std::string& target, std::string_view error,
                                       platform::files::TempFile temp) {
  temp.fd.reset();
  ::unlink(temp.path.c_str());
  return "Could not create " + target + ": " + std::string(error);
}

std::expected<void, std::string> amiga_image_create(const std::string& target,
                                                    std::string_view disk_name,
                                                    std::uint8_t file_system,
                                                    std::chrono::system_clock::time_point now) {
  auto name = disk_name_bytes(disk_name);
  if (!name) return std::unexpected(std::move(name.error()));
  if (!has_file_name(target)) return std::unexpected("The disk image needs a filename.");
  auto date = amiga_date(now);
  if (!date) return std::unexpected(std::move(date.error()));

  Block root{};
  put32(root, 0, 2);
  put32(root, 12, 72);
  put32(root, 312, 0xFFFFFFFF);
  // Block 881, which must agree with where the bitmap is written and with the blocks the loop
  // below leaves out.
  put32(root, 316, kRootBlock + 1);
  for (const std::size_t at : {420u, 472u, 484u}) {
    put32(root, at, date->days);
    put32(root, at + 4, date->minutes);
    put32(root, at + 8, date->ticks);
  }
  // A length byte, then up to 30 name bytes at 433 to 462, which end before the date at 472.
  root[432] = static_cast<std::uint8_t>(name->size());
  std::copy(name->begin(), name->end(), root.begin() + 433);
  put32(root, 508, 1);
  seal(root, 20);

  // Bit j of word i is block 2 + 32i + j, set when free: all of 2 to 1759 but root and map.
  Block bitmap{};
  for (std::uint32_t block = 2; block < 1760; ++block) {
    if (block == kRootBlock || block == kRootBlock + 1) continue;
    const std::size_t word = (block - 2) / 32;
    // The words are stored high byte first, so the low bits sit in a word's last byte. Block 2 is
    // bit 0 of byte 7; block 1759 is word 54, bit 29, which is bit 5 of byte 220.
    const std::size_t byte = 4 + word * 4 + (3 - (block - 2) % 32 / 8);
    bitmap[byte] |= static_cast<std::uint8_t>(1u << ((block - 2) % 8));
  }
  // The checksum takes the first word, which is why the map's bits start at byte 4.
  seal(bitmap, 0);

  Block boot{};
  boot[0] = 'D';
  boot[1] = 'O';
  boot[2] = 'S';
  boot[3] = file_system;

  std::string folder = std::filesystem::path(target).parent_path().string();
  // A bare "disk.adf" has no parent path and means the current folder.
  if (folder.empty()) folder = ".";
  // Held until it has its name; what killed creations left goes first.
  (void)platform::files::remove_staging_leftovers(folder, ".vessmer-adf-", {});
  // Staged in the target's own folder, since a rename cannot cross file systems.
  auto temp = platform::files::create_staging_file(folder, ".vessmer-adf-", {}, 0644);
  if (!temp) return std::unexpected(system_failure(target, temp.error()));
  const int fd = temp->fd.get();
  // The errno text is made before the called function closes and unlinks, which could change
  // errno. It gives the staging file away, so it can run only once.
  const auto fail_here = [&] {
    return std::unexpected(
        amiga_image_create_failure(target, platform::system_text(errno), std::move(*temp)));
  };
  // Extends the new file with zeros, so only three blocks need writing.
  if (::ftruncate(fd, static_cast<off_t>(kImageSize)) != 0) return fail_here();
  if (!write_at(fd, boot.data(), kBlock, 0)) return fail_here();
  if (!write_at(fd, root.data(), kBlock, kRootBlock * kBlock)) return fail_here();
  if (!write_at(fd, bitmap.data(), kBlock, (kRootBlock + 1) * kBlock)) return fail_here();
  // Flushed before the rename, so the final name does not reach the device ahead of the contents.
  if (::fsync(fd) != 0) return fail_here();
  if (auto moved = platform::files::rename_no_replace(temp->path, target); !moved) {
    // The host's own text, without the paths the rename names.
    const std::string& message = moved.error().message;
    // Keeps what follows the last ": ", so "a to b: File exists" becomes "File exists"; a message
    // without one is used whole.
    const auto colon = message.rfind(": ");
    return std::unexpected(amiga_image_create_failure(
        target, colon == std::string::npos ? message : message.substr(colon + 2),
        std::move(*temp)));
  }
  temp->fd.reset();
  // The name lasts once the folder is on the device; the image itself is complete already.
  (void)platform::files::sync_folder(folder);
  return {};
}

}  // namespace amiga_create
