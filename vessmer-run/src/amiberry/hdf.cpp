/*
 * Rewrites the drive lines of an emulator configuration and tests whether a disk file holds a
 * Rigid Disk Block. rewrite_drives goes line by line: shape_of picks the field layout for the key,
 * split_fields gives the fields with their offsets, and a line is checked before its device number
 * is noted and, in boot mode, its priority replaced. Separately, has_rdsk reads the start of a
 * file and hands the bytes to has_rdsk_block, which tests whole blocks with is_rdsk. Nothing is
 * kept between calls.
 */
#include "vessmer-run/src/amiberry/hdf.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include "platform/src/decimal.hpp"
#include "platform/src/fd.hpp"
#include "platform/src/os_error.hpp"
#include "vessmer-run/src/emulator_config/uae_config.hpp"
#include "zqm-core/src/unicode.hpp"

namespace amiberry::hdf {
namespace {

constexpr std::size_t kBlock = 512;
constexpr std::size_t kScanned = 8192;

// The exact field count of one kind of drive line and the places of the two fields that matter.
// rewrite_drives subtracts 1 before indexing, so both places must lie between 1 and fields.
struct DriveShape {
  std::size_t fields;
  std::size_t device;  // positions count from 1
  std::size_t boot_priority;
};

constexpr DriveShape kFilesystem2{3, 2, 3};
constexpr DriveShape kHardfile2{9, 2, 7};
constexpr DriveShape kUaeHfHdf{10, 3, 8};
constexpr DriveShape kUaeHfDir{4, 3, 4};

struct Field {
  std::size_t at;  // offset in the value
  std::string_view text;
};

// Empty fields are kept: "a,,b" gives offsets 0, 2 and 3, and an empty value gives one empty
// field. So the result has a first element, which shape_of relies on. The texts are views into
// value and must not outlive it.
std::vector<Field> split_fields(std::string_view value) {
  std::vector<Field> fields;
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = value.find(',', at);
    fields.push_back(
        {at, value.substr(at, comma == std::string_view::npos ? value.npos : comma - at)});
    if (comma == std::string_view::npos) return fields;
    at = comma + 1;
  }
}

bool is_uaehf_key(std::string_view key) {
  if (!key.starts_with("uaehf") || key.size() == 5) return false;
  for (const char c : key.substr(5)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// For a numbered uaehf key the first field, compared exactly, chooses between the two layouts. A
// null result tells rewrite_drives to copy the line unchecked.
const DriveShape* shape_of(std::string_view key, const std::vector<Field>& fields) {
  if (key == "filesystem2") return &kFilesystem2;
  if (key == "hardfile2") return &kHardfile2;
  if (is_uaehf_key(key)) {
    if (fields.front().text == "hdf") return &kUaeHfHdf;
    if (fields.front().text == "dir") return &kUaeHfDir;
  }
  return nullptr;
}

bool is_boot_priority(std::string_view text) {
  text = zqm::unicode::trim(text);
  bool negative = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  std::int64_t magnitude = 0;
  // The negative range reaches one further: -2147483648 is accepted, 2147483648 is not.
  const std::int64_t limit = negative ? std::int64_t{INT32_MAX} + 1 : INT32_MAX;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
    // Tested after each digit, so a long run of digits is refused well before the 64-bit value
    // could overflow.
    if (magnitude > limit) return false;
  }
  return true;
}

// The DH number the device field names, if it names one.
std::optional<std::uint64_t> dh_number(std::string_view device_name) {
  device_name = zqm::unicode::trim(device_name);
  // Guards the two index reads below. "dh12" gives 12 in either letter case.
  if (device_name.size() < 2) return std::nullopt;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  if (upper(device_name[0]) != 'D' || upper(device_name[1]) != 'H') return std::nullopt;
  return platform::parse_decimal(device_name.substr(2));
}

std::uint32_t big_endian(const unsigned char* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) |
         std::uint32_t{at[3]};
}

bool is_rdsk(const unsigned char* block) {
  if (std::memcmp(block, "RDSK", 4) != 0) return false;
  const std::uint32_t longs = big_endian(block + 4);
  // The count comes from the file, so it is bounded before the loop uses it: at most 128 longs of
  // 4 bytes, which is the 512-byte block.
  if (longs < 16 || longs > kBlock / 4) return false;
  std::uint32_t sum = 0;
  // Unsigned addition wraps at 32 bits, and a valid block's longs, checksum included, add up to
  // zero that way.
  for (std::uint32_t i = 0; i < longs; ++i) sum += big_endian(block + 4 * i);
  return sum == 0;
}

}  // namespace

// Both modes run the same checks and collect the same device numbers; they differ just in the text
// produced. The first malformed drive line ends the work with an error, and the text built so far
// is dropped.
std::expected<RewrittenDrives, std::string> rewrite_drives(std::string_view text,
                                                           std::string_view config_path,
                                                           Mode mode) {
  RewrittenDrives result;
  result.text.reserve(text.size());
  std::set<std::uint64_t> used;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    const std::string_view whole =
        text.substr(0, feed == std::string_view::npos ? text.npos : feed + 1);
    text.remove_prefix(whole.size());
    // The line ending is cut from line but stays in whole. Otherwise a priority in the last field
    // would include the '\r', and replacing the field would lose it.
    std::string_view line = whole;
    while (line.ends_with('\r') || line.ends_with('\n')) line.remove_suffix(1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      result.text += whole;
      continue;
    }
    const std::string_view key = zqm::unicode::trim(line.substr(0, equals));
    const std::string_view value = line.substr(equals + 1);
    const std::vector<Field> fields = split_fields(value);
    const DriveShape* shape = shape_of(key, fields);
    if (shape == nullptr) {
      result.text += whole;
      continue;
    }
    const std::string malformed =
        std::string(config_path) + ": " + std::string(key) + " has malformed drive structure";
    // Must come before the indexing below, which trusts the shape's positions.
    if (fields.size() != shape->fields) return std::unexpected(malformed + "; refusing to guess");
    const Field& priority = fields[shape->boot_priority - 1];
    if (!is_boot_priority(priority.text)) {
      return std::unexpected(malformed + "; refusing to guess");
    }
    const std::string_view device = fields[shape->device - 1].text;
    const std::size_t colon = device.find(':');
    if (colon == std::string_view::npos) return std::unexpected(malformed);
    if (const auto number = dh_number(device.substr(0, colon))) used.insert(*number);
    if (mode == Mode::Attach) {
      result.text += whole;
      continue;
    }
    // line starts where whole does, so offsets fit both. In "filesystem2=rw,DH0:Work:/w,5" the '='
    // is at 11 and the priority at 15 in the value, so start is 27 and just the "5" is replaced.
    const std::size_t start = equals + 1 + priority.at;
    result.text += whole.substr(0, start);
    result.text += "-128";
    result.text += whole.substr(start + priority.text.size());
  }
  // The set is sorted and free of duplicates, so the first gap ends the count: counting from 0,
  // used numbers 0, 1 and 3 give 2.
  for (const std::uint64_t number : used) {
    if (number != result.free_dh) break;
    ++result.free_dh;
  }
  return result;
}

bool has_rdsk_block(std::string_view first_bytes) {
  const std::size_t scanned = std::min(first_bytes.size(), kScanned);
  const auto* bytes = reinterpret_cast<const unsigned char*>(first_bytes.data());
  // A block cut short by the end of the bytes is skipped, so 700 bytes hold one block to test.
  for (std::size_t at = 0; at + kBlock <= scanned; at += kBlock) {
    if (is_rdsk(bytes + at)) return true;
  }
  return false;
}

std::expected<bool, std::string> has_rdsk(const std::filesystem::path& path) {
  // Takes the error as an argument, so errno is read before the message is built.
  auto refuse = [&](int error) {
    return std::unexpected(path.native() + ": " + platform::system_text(error));
  };
  // Not blocking on a FIFO, which has no disk layout to read.
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return refuse(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return refuse(errno);
  if (S_ISDIR(st.st_mode)) return refuse(EISDIR);
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    return std::unexpected(path.native() + ": not a regular file");
  }
  // Once the file is known to be regular or a block device, blocking reads are restored, so the
  // loop below need not handle EAGAIN.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return refuse(errno);
  std::string buffer(kScanned, '\0');
  std::size_t have = 0;
  // A read may return less than asked for, so it goes on until the buffer is full or the file
  // ends.
  while (have < buffer.size()) {
    const ssize_t got = ::read(fd.get(), buffer.data() + have, buffer.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return refuse(errno);
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  // Drops the zero filling after a short file, which would otherwise count as file content.
  buffer.resize(have);
  return has_rdsk_block(buffer);
}

}  // namespace amiberry::hdf
