// LHA archives, decoded by liblhasa from memory. Every member is decoded into a private folder
// beside the destination, checked against its recorded CRC and given a safe path before the
// first of them moves into the destination: no member is ever held whole, and the members'
// recorded lengths are judged against the archive's limits before they are decoded.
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

#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"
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

// The CRC-16 the LHA format records (reflected polynomial 0xA001, starting at 0), carried on
// from `crc` over more bytes.
std::uint16_t lha_crc16(std::uint16_t crc, std::string_view bytes) {
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
      unsigned value = i;
      for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xA001u : value >> 1;
      t[i] = static_cast<std::uint16_t>(value);
    }
    return t;
  }();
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

// The archive read from its bytes: the stream, the reader and one chunk of decoded data.
class Decoder {
 public:
  explicit Decoder(std::span<const std::byte> archive) : memory_{archive, 0, std::nullopt} {
    stream_.reset(lha_input_stream_new(&kMemoryStreamType, &memory_));
    if (stream_) reader_.reset(lha_reader_new(stream_.get()));
    if (reader_) lha_reader_set_dir_policy(reader_.get(), LHA_READER_DIR_PLAIN);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  [[nodiscard]] bool ready() const { return reader_ != nullptr; }
  // The next header; nothing at the end of the archive or where none could be read.
  LHAFileHeader* next() {
    memory_.header_at.reset();
    return lha_reader_next_file(reader_.get());
  }
  [[nodiscard]] const MemoryStream& memory() const { return memory_; }

  // Decodes the member's data a chunk at a time into `sink`, which answers false to stop;
  // the byte count and CRC of what was decoded. Decoding stops past the recorded length.
  template <typename Sink>
  std::pair<std::uint64_t, std::uint16_t> decode(const LHAFileHeader& header, Sink&& sink) {
    std::uint64_t count = 0;
    std::uint16_t crc = 0;
    while (true) {
      const std::size_t n = lha_reader_read(reader_.get(), chunk_.data(), chunk_.size());
      if (n == 0) break;
      const std::string_view got(chunk_.data(), n);
      count += n;
      crc = lha_crc16(crc, got);
      if (!sink(got) || count > header.length) break;
    }
    return {count, crc};
  }

 private:
  MemoryStream memory_;
  std::unique_ptr<LHAInputStream, StreamDeleter> stream_;
  std::unique_ptr<LHAReader, ReaderDeleter> reader_;
  std::array<char, 64 * 1024> chunk_{};
};

// Writes the bytes to the descriptor; the reason when that failed.
std::optional<std::string> write_all(int fd, std::string_view bytes) {
  if (auto written = platform::files::write_all(fd, bytes); !written)
    return platform::system_text(written.error());
  return std::nullopt;
}

std::unexpected<LhaUnpackError> too_large(std::string text) {
  return std::unexpected(LhaUnpackError{lha_unpack_error::TooLarge{std::move(text)}});
}

std::unexpected<LhaUnpackError> write_failure(const std::string& path, std::string_view reason) {
  return std::unexpected(
      LhaUnpackError{lha_unpack_error::Write{path + ": " + std::string(reason)}});
}

// A private folder beside the destination that the decoded members wait in until every one
// has passed, removed with whatever is left in it when the unpack ends.
struct Scratch {
  std::string path;
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    if (!path.empty()) (void)platform::files::remove_tree(path);
  }
};

// The scratch folder, in the folder that holds the destination.
std::expected<std::string, LhaUnpackError> make_scratch(const std::filesystem::path& destination) {
  std::error_code unknown;
  std::filesystem::path folder = std::filesystem::absolute(destination, unknown).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();
  const std::string beside = folder.parent_path().string();
  auto made = platform::files::make_private_folder(".lha", beside);
  if (!made) return write_failure(beside, made.error().message);
  return std::move(*made);
}

// Decodes the member into the file at `path`, a chunk at a time; its byte count and CRC, or
// why the file could not be written.
std::expected<std::pair<std::uint64_t, std::uint16_t>, LhaUnpackError> decode_into(
    Decoder& decoder, const LHAFileHeader& header, const std::string& path) {
  platform::UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd.valid()) return write_failure(path, platform::system_text(errno));
  std::optional<std::string> reason;
  const auto decoded = decoder.decode(header, [&](std::string_view bytes) {
    reason = write_all(fd.get(), bytes);
    return !reason;
  });
  if (!reason && ::close(fd.release()) != 0) reason = platform::system_text(errno);
  if (reason) return write_failure(path, *reason);
  return decoded;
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
    std::string operator()(const lha_unpack_error::TooLarge& e) const { return e.text; }
  };
  return std::visit(Text{}, error);
}

std::expected<std::vector<std::string>, LhaUnpackError> unpack_lha(
    std::span<const std::byte> archive, const std::filesystem::path& destination) {
  return unpack_lha(archive, destination, unpack_limits(archive.size()));
}

std::expected<std::vector<std::string>, LhaUnpackError> unpack_lha(
    std::span<const std::byte> archive, const std::filesystem::path& destination,
    const UnpackLimits& limits) {
  Decoder decoder(archive);
  if (!decoder.ready()) return read_failure("LHA decode error: out of memory");
  LHAFileHeader* header = decoder.next();
  if (!header) {
    if (auto failure = header_failure(decoder.memory()))
      return std::unexpected(std::move(*failure));
    return read_failure(archive.empty() ? "LHA decode error: the file is empty"
                                        : "LHA decode error: the archive holds no header");
  }

  Scratch scratch;
  std::vector<std::string> paths;
  std::uint64_t members = 0;
  std::uint64_t total = 0;
  while (header) {
    if (++members > limits.members) return too_large(too_many_text(limits));
    const std::string name = member_name(*header);
    if (!is_directory(*header)) {
      const std::string_view method(header->compress_method);
      if (std::find(kUnpackedMethods.begin(), kUnpackedMethods.end(), method) ==
          kUnpackedMethods.end()) {
        return std::unexpected(LhaUnpackError{lha_unpack_error::Unsupported{std::string(method)}});
      }
      // The recorded length is judged before a byte is decoded; the decoded bytes must match it.
      if (header->length > limits.bytes - total) return too_large(too_large_text(limits));
      if (scratch.path.empty()) {
        auto made = make_scratch(destination);
        if (!made) return std::unexpected(std::move(made.error()));
        scratch.path = std::move(*made);
      }
      auto decoded =
          decode_into(decoder, *header, scratch.path + "/" + std::to_string(paths.size()));
      if (!decoded) return std::unexpected(std::move(decoded.error()));
      const auto [count, crc] = *decoded;
      if (count != header->length) {
        return read_failure(name + ": the data decodes to " + std::to_string(count) +
                            " bytes where the header records " + std::to_string(header->length));
      }
      if (crc != header->crc) {
        return std::unexpected(LhaUnpackError{lha_unpack_error::CrcMismatch{name}});
      }
      total += count;
      const std::string stored = platform::utf8::lossy(stored_name(*header).value_or(name));
      auto path = safe_member_path(name);
      if (!path || !safe_member_path(stored)) {
        return std::unexpected(LhaUnpackError{lha_unpack_error::OutsideDestination{stored}});
      }
      paths.push_back(std::move(*path));
    }
    header = decoder.next();
    if (!header) {
      if (auto failure = header_failure(decoder.memory()))
        return std::unexpected(std::move(*failure));
    }
  }

  // Every member has passed: each moves into place in archive order, a later one of the same
  // path over an earlier one.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::filesystem::path full = destination / paths[i];
    std::error_code error;
    std::filesystem::create_directories(full.parent_path(), error);
    if (error) return write_failure(full.parent_path().string(), error.message());
    const std::string decoded = scratch.path + "/" + std::to_string(i);
    if (::rename(decoded.c_str(), full.c_str()) != 0)
      return write_failure(full.string(), platform::system_text(errno));
  }
  return paths;
}

}  // namespace tool_install
