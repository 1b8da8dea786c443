// One message on a helper pipe: a 4-byte little-endian body length, then the body.
#pragma once

#include "platform/src/fd.hpp"
#include "vessmer-editor/src/fs_agent/records.hpp"
#include "vessmer-editor/src/fs_agent/wire.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace frame {

inline constexpr std::uint32_t kMaxBody = 0x20000000;

struct HelperFrameError {
  enum class Kind : std::uint8_t { Io, EndedPartWay, TooLarge, Undecodable };
  Kind kind = Kind::Io;
  int os_code = 0;              // Io
  std::uint64_t length = 0;     // TooLarge
  wire::DecodeReason reason{};  // Undecodable

  [[nodiscard]] std::string text() const;
  [[nodiscard]] static HelperFrameError io(int code) { return {Kind::Io, code, 0, {}}; }
  friend bool operator==(const HelperFrameError&, const HelperFrameError&) = default;
};

// The text of an operating-system error as a frame failure shows it:
// "Broken pipe (os error 32)".
[[nodiscard]] std::string os_error_text(int code);

// Where frames are read from. read_some answers 0 at the end of the stream.
class Input {
 public:
  virtual ~Input() = default;
  virtual std::expected<std::size_t, int> read_some(std::span<std::uint8_t> into) = 0;
};

// Straight from a descriptor (the helper reads its requests this way).
class FdInput : public Input {
 public:
  explicit FdInput(int fd) : fd_(fd) {}
  std::expected<std::size_t, int> read_some(std::span<std::uint8_t> into) override;

 private:
  int fd_;
};

// Through a buffer of `capacity` bytes (the client reads answers this way).
class BufferedFdInput : public Input {
 public:
  BufferedFdInput(int fd, std::size_t capacity) : fd_(fd), buffer_(capacity) {}
  std::expected<std::size_t, int> read_some(std::span<std::uint8_t> into) override;

 private:
  int fd_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0, end_ = 0;
};

// From bytes in memory.
class MemoryInput : public Input {
 public:
  explicit MemoryInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::expected<std::size_t, int> read_some(std::span<std::uint8_t> into) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// The end of the stream between two frames.
struct EndOfStream {
  friend bool operator==(const EndOfStream&, const EndOfStream&) = default;
};

template <class T>
using ReadResult = std::expected<std::variant<T, EndOfStream>, HelperFrameError>;

// Writes the whole frame with one write-all; the caller keeps SIGPIPE from killing it.
[[nodiscard]] std::expected<void, HelperFrameError> write_request(
    int fd, const fs_agent::HelperRequest& request);
[[nodiscard]] ReadResult<fs_agent::HelperRequest> read_request(Input& input, wire::Bytes& body);
[[nodiscard]] std::expected<wire::Bytes, HelperFrameError> encode_answer(
    const fs_agent::HelperAnswer& answer);

// A Read answer's file bytes still in the file: `size` bytes from its start, sent from the
// descriptor straight to the pipe. The descriptor holds a read lease, so nobody can open the
// file for writing or truncate it until the bytes are sent and it is closed.
struct FileTail {
  platform::UniqueFd file;
  std::uint64_t size = 0;
};

// An answer frame as the helper writes it: `head` (the length word and the body up to a Read
// answer's file bytes), then `tail` (those bytes, taken from the answer, never copied) or the
// bytes of `file`.
struct AnswerFrame {
  wire::Bytes head;
  std::string tail;
  std::optional<FileTail> file;
};
[[nodiscard]] std::expected<AnswerFrame, HelperFrameError> encode_answer_frame(
    fs_agent::HelperAnswer answer);
// A Read answer (its content empty) whose bytes follow from `file`.
[[nodiscard]] std::expected<AnswerFrame, HelperFrameError> encode_answer_frame(
    fs_agent::HelperAnswer answer, FileTail file);

// Why writing a frame stopped part-way.
struct WriteFailure {
  int os_code = 0;          // the error of the output, or of reading the file
  bool file_ended = false;  // the file held fewer bytes than its frame announced
  [[nodiscard]] std::string text() const;
};
// Writes head and tail with gathered writes, then the file's bytes (spliced into the output
// when it is a pipe, copied through a small buffer otherwise), repeating after interruptions.
[[nodiscard]] std::expected<void, WriteFailure> write_all(int fd, const AnswerFrame& frame);
[[nodiscard]] ReadResult<fs_agent::HelperAnswer> read_answer(Input& input, wire::Bytes& body);

// The request as one complete frame (length word and body).
[[nodiscard]] std::expected<wire::Bytes, HelperFrameError> encode_request(
    const fs_agent::HelperRequest& request);
// Writes every byte, repeating after interruptions; the errno on failure.
[[nodiscard]] std::expected<void, int> write_all(int fd, std::span<const std::uint8_t> bytes);

}  // namespace frame
