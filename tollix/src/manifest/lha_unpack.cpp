// LHA archives, decoded by liblhasa from memory. Every member is decoded, checked against its
// recorded CRC and given a safe path before the first byte is written.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

extern "C" {
#include <lhasa.h>
}

#include "platform/src/os_error.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/manifest/member_path.hpp"
#include "tollix/src/manifest/tool_install.hpp"

namespace tool_install {

namespace {

// The archive's bytes as liblhasa's input stream. `header_at` is where the reader's first read
// after a member began: the offset of the header it then tried to read.
struct MemoryStream {
  std::span<const std::byte> bytes;
  std::size_t at = 0;
  std::optional<std::size_t> header_at;
};

int stream_read(void* handle, void* buffer, std::size_t length) {
  auto& stream = *static_cast<MemoryStream*>(handle);
  if (!stream.header_at) stream.header_at = stream.at;
  const std::size_t count = std::min(length, stream.bytes.size() - stream.at);
  if (count > 0) std::memcpy(buffer, stream.bytes.data() + stream.at, count);
  stream.at += count;
  return static_cast<int>(count);
}

int stream_skip(void* handle, std::size_t length) {
  auto& stream = *static_cast<MemoryStream*>(handle);
  if (length > stream.bytes.size() - stream.at) {
    stream.at = stream.bytes.size();
    return 0;
  }
  stream.at += length;
  return 1;
}

void stream_close(void*) {}

constexpr LHAInputStreamType kMemoryStreamType{stream_read, stream_skip, stream_close};

struct ReaderDeleter {
  void operator()(LHAReader* reader) const { lha_reader_free(reader); }
};
struct StreamDeleter {
  void operator()(LHAInputStream* stream) const { lha_input_stream_free(stream); }
};

constexpr std::array<std::string_view, 7> kUnpackedMethods = {"-lh0-", "-lz4-", "-pm0-", "-lh4-",
                                                              "-lh5-", "-lh6-", "-lh7-"};

// The CRC-16 the LHA format records: reflected polynomial 0xA001, starting at 0.
std::uint16_t lha_crc16(std::string_view bytes) {
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
      unsigned crc = i;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
      t[i] = static_cast<std::uint16_t>(crc);
    }
    return t;
  }();
  std::uint16_t crc = 0;
  for (const char c : bytes) {
    crc = static_cast<std::uint16_t>((crc >> 8) ^
                                     table[(crc ^ static_cast<unsigned char>(c)) & 0xFF]);
  }
  return crc;
}

// Why the reader gave no header where `stream.header_at` says it looked; nothing when the
// archive simply ended there (no bytes left, or the 0 byte that closes an archive). The reader
// turns down a header whose method it does not know, or whose file has no name: those are an
// unsupported method and a name outside the destination, not damage.
std::optional<LhaUnpackError> header_failure(const MemoryStream& stream) {
  const std::size_t at = stream.header_at.value_or(stream.at);
  const auto bytes = stream.bytes;
  if (at >= bytes.size() || bytes[at] == std::byte{0}) return std::nullopt;
  if (bytes.size() - at >= 22) {
    const std::string_view method(reinterpret_cast<const char*>(bytes.data() + at + 2), 5);
    const bool shaped = method.front() == '-' && method.back() == '-' &&
                        std::all_of(method.begin() + 1, method.end() - 1,
                                    [](char c) { return c >= '!' && c <= '~' && c != '-'; });
    const auto level = static_cast<unsigned>(bytes[at + 20]);
    // A file with an empty name, which the reader turns down too.
    if (shaped && level <= 1 && bytes[at + 21] == std::byte{0} && method != "-lhd-") {
      return lha_unpack_error::OutsideDestination{""};
    }
    if (shaped && level <= 3 &&
        std::find(kUnpackedMethods.begin(), kUnpackedMethods.end(), method) ==
            kUnpackedMethods.end() &&
        method != "-lhd-") {
      return lha_unpack_error::Unsupported{std::string(method)};
    }
  }
  return lha_unpack_error::Read{"LHA decode error: the header at byte " + std::to_string(at) +
                                " is damaged or not an LHA header"};
}

// The member's path name exactly as its header stores it (the decoder's own name has ".."
// components and doubled separators already taken out, which would hide a hostile name):
// the name field of a level-0 or level-1 header, or the directory and file name extensions
// of levels 1 and 2, with 0xFF as the directory separator. Nothing for a header it cannot
// follow.
std::optional<std::string> stored_name(const LHAFileHeader& header) {
  const std::span<const std::uint8_t> raw(header.raw_data, header.raw_data_len);
  if (raw.size() < 22) return std::nullopt;
  const unsigned level = raw[20];
  std::string name;
  std::string folder;
  std::size_t next = 0;  // the offset of the first extension's size field
  if (level == 0 || level == 1) {
    const std::size_t length = raw[21];
    if (raw.size() < 22 + length) return std::nullopt;
    name.assign(reinterpret_cast<const char*>(raw.data() + 22), length);
    if (level == 0) return name;
    next = 22 + length + 3;
  } else if (level == 2) {
    next = 24;
  } else {
    return std::nullopt;
  }
  while (next + 2 <= raw.size()) {
    const std::size_t size = raw[next] | (std::size_t{raw[next + 1]} << 8);
    if (size == 0) break;
    const std::size_t start = next + 2;
    if (size < 3 || start + size > raw.size()) return std::nullopt;
    const std::string data(reinterpret_cast<const char*>(raw.data() + start + 1), size - 3);
    if (raw[start] == 0x01) name = data;
    if (raw[start] == 0x02) folder = data;
    next = start + size - 2;
  }
  std::replace(folder.begin(), folder.end(), '\xFF', '/');
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + name;
}

struct Member {
  std::string path;
  std::string bytes;
};

std::string member_name(const LHAFileHeader& header) {
  std::string raw;
  if (header.path) raw += header.path;
  if (header.filename) raw += header.filename;
  return platform::utf8::lossy(raw);
}

bool is_directory(const LHAFileHeader& header) {
  const std::string_view method(header.compress_method);
  if (method == "-lhd-") return true;
  // A stored member of size zero whose stored path names only a folder.
  return header.length == 0 && header.filename == nullptr && header.path != nullptr;
}

std::unexpected<LhaUnpackError> read_failure(std::string text) {
  return std::unexpected(LhaUnpackError{lha_unpack_error::Read{std::move(text)}});
}

// Writes the whole file, replacing one that is there; the reason when that failed.
std::optional<std::string> write_file(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return platform::system_text(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      ::close(fd);
      return platform::system_text(saved);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return platform::system_text(errno);
  return std::nullopt;
}

}  // namespace

std::string fmt_unpack_error(const LhaUnpackError& error) {
  struct Text {
    std::string operator()(const lha_unpack_error::Read& e) const {
      return "could not be read as an LHA archive: " + e.text;
    }
    std::string operator()(const lha_unpack_error::Unsupported& e) const {
      return "is compressed with " + e.method + ", which Tollix's reader does not implement";
    }
    std::string operator()(const lha_unpack_error::CrcMismatch& e) const {
      return "unpacked " + e.name +
             " to bytes whose CRC does not match the one the archive records";
    }
    std::string operator()(const lha_unpack_error::OutsideDestination& e) const {
      return "contains a member that would write outside the destination: " + e.name;
    }
    std::string operator()(const lha_unpack_error::Write& e) const {
      return "could not be written out: " + e.text;
    }
  };
  return std::visit(Text{}, error);
}

std::expected<std::vector<std::string>, LhaUnpackError> unpack_lha(
    std::span<const std::byte> archive, const std::filesystem::path& destination) {
  MemoryStream memory{archive, 0, std::nullopt};
  std::unique_ptr<LHAInputStream, StreamDeleter> stream(
      lha_input_stream_new(&kMemoryStreamType, &memory));
  if (!stream) return read_failure("LHA decode error: out of memory");
  std::unique_ptr<LHAReader, ReaderDeleter> reader(lha_reader_new(stream.get()));
  if (!reader) return read_failure("LHA decode error: out of memory");
  lha_reader_set_dir_policy(reader.get(), LHA_READER_DIR_PLAIN);

  LHAFileHeader* header = lha_reader_next_file(reader.get());
  if (!header) {
    if (auto failure = header_failure(memory)) return std::unexpected(std::move(*failure));
    return read_failure(archive.empty() ? "LHA decode error: the file is empty"
                                        : "LHA decode error: the archive holds no header");
  }

  std::vector<Member> members;
  while (header) {
    const std::string name = member_name(*header);
    if (!is_directory(*header)) {
      const std::string_view method(header->compress_method);
      if (std::find(kUnpackedMethods.begin(), kUnpackedMethods.end(), method) ==
          kUnpackedMethods.end()) {
        return std::unexpected(LhaUnpackError{lha_unpack_error::Unsupported{std::string(method)}});
      }
      std::string bytes;
      // The header's length is the archive's word, so the buffer grows with what decodes.
      std::array<char, 64 * 1024> chunk{};
      while (true) {
        const std::size_t n = lha_reader_read(reader.get(), chunk.data(), chunk.size());
        if (n == 0) break;
        bytes.append(chunk.data(), n);
        if (bytes.size() > header->length) break;
      }
      if (bytes.size() != header->length) {
        return read_failure(name + ": the data decodes to " + std::to_string(bytes.size()) +
                            " bytes where the header records " + std::to_string(header->length));
      }
      if (lha_crc16(bytes) != header->crc) {
        return std::unexpected(LhaUnpackError{lha_unpack_error::CrcMismatch{name}});
      }
      const std::string stored = platform::utf8::lossy(stored_name(*header).value_or(name));
      auto path = safe_member_path(name);
      if (!path || !safe_member_path(stored)) {
        return std::unexpected(LhaUnpackError{lha_unpack_error::OutsideDestination{stored}});
      }
      members.push_back({std::move(*path), std::move(bytes)});
    }
    memory.header_at.reset();
    header = lha_reader_next_file(reader.get());
    if (!header) {
      if (auto failure = header_failure(memory)) return std::unexpected(std::move(*failure));
    }
  }

  std::vector<std::string> written;
  written.reserve(members.size());
  for (const Member& member : members) {
    const std::filesystem::path full = destination / member.path;
    std::error_code error;
    std::filesystem::create_directories(full.parent_path(), error);
    if (error) {
      return std::unexpected(LhaUnpackError{
          lha_unpack_error::Write{full.parent_path().string() + ": " + error.message()}});
    }
    if (auto reason = write_file(full, member.bytes)) {
      return std::unexpected(
          LhaUnpackError{lha_unpack_error::Write{full.string() + ": " + *reason}});
    }
    written.push_back(member.path);
  }
  return written;
}

}  // namespace tool_install
