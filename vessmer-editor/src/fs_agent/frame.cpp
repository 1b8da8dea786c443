#include "vessmer-editor/src/fs_agent/frame.hpp"

#include "platform/src/files.hpp"

#include "platform/src/huge_pages.hpp"
#include "platform/src/invariant.hpp"
#include "platform/src/os_error.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace frame {

using fs_agent::HelperAnswer;
using fs_agent::HelperRequest;

std::string os_error_text(int code) {
  return platform::system_text(code) + " (os error " + std::to_string(code) + ")";
}

std::string HelperFrameError::text() const {
  switch (kind) {
    case Kind::Io:
      return os_error_text(os_code);
    case Kind::EndedPartWay:
      return "the message ended part-way";
    case Kind::TooLarge:
      return "the message claims to be " + std::to_string(length) + " bytes";
    case Kind::Undecodable:
      return std::string("the message could not be decoded: ") + wire::reason_text(reason);
  }
  return "the message ended part-way";
}

std::expected<std::size_t, int> FdInput::read_some(std::span<std::uint8_t> into) {
  while (true) {
    ssize_t n = ::read(fd_, into.data(), into.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(errno);
  }
}

std::expected<std::size_t, int> BufferedFdInput::read_some(std::span<std::uint8_t> into) {
  if (begin_ == end_) {
    // Large reads skip the buffer; it only saves system calls on small frames.
    if (into.size() >= buffer_.size()) return FdInput(fd_).read_some(into);
    auto got = FdInput(fd_).read_some(buffer_);
    if (!got) return got;
    begin_ = 0;
    end_ = *got;
    if (end_ == 0) return 0;
  }
  const std::size_t n = std::min(into.size(), end_ - begin_);
  std::memcpy(into.data(), buffer_.data() + begin_, n);
  begin_ += n;
  return n;
}

std::expected<std::size_t, int> MemoryInput::read_some(std::span<std::uint8_t> into) {
  const std::size_t n = std::min(into.size(), bytes_.size());
  if (n == 0) return 0;
  std::memcpy(into.data(), bytes_.data(), n);
  bytes_ = bytes_.subspan(n);
  return n;
}

std::expected<void, int> write_all(int fd, std::span<const std::uint8_t> bytes) {
  return platform::files::write_all(
      fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {

// `size` bytes from the start of `file` into `out`: spliced, so the file's pages go to the pipe
// without passing through this process's memory, or, where the output is not a pipe, copied
// through a buffer of 1 MiB.
std::expected<void, WriteFailure> send_file(int out, int file, std::uint64_t size) {
  loff_t offset = 0;
  bool splicing = true;
  std::vector<char> buffer;
  while (static_cast<std::uint64_t>(offset) < size) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(size - static_cast<std::uint64_t>(offset), std::size_t{1} << 20));
    if (splicing) {
      const ssize_t n = ::splice(file, &offset, out, nullptr, want, SPLICE_F_MORE);
      if (n > 0) continue;
      if (n == 0) return std::unexpected(WriteFailure{0, true});
      if (errno == EINTR) continue;
      if (errno != EINVAL && errno != ENOSYS) return std::unexpected(WriteFailure{errno, false});
      splicing = false;  // not a pipe, or a file system that cannot splice
      buffer.resize(std::size_t{1} << 20);
    }
    const ssize_t n = ::pread(file, buffer.data(), want, offset);
    if (n == 0) return std::unexpected(WriteFailure{0, true});
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(WriteFailure{errno, false});
    }
    auto written = write_all(out, std::span(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                                            static_cast<std::size_t>(n)));
    if (!written) return std::unexpected(WriteFailure{written.error(), false});
    offset += n;
  }
  return {};
}

}  // namespace

std::string WriteFailure::text() const {
  return file_ended ? std::string("the file became shorter while it was sent")
                    : os_error_text(os_code);
}

std::expected<void, WriteFailure> write_all(int fd, const AnswerFrame& frame) {
  iovec parts[2] = {{const_cast<std::uint8_t*>(frame.head.data()), frame.head.size()},
                    {const_cast<char*>(frame.tail.data()), frame.tail.size()}};
  iovec* next = parts;
  int left = frame.tail.empty() ? 1 : 2;
  while (left > 0) {
    ssize_t n = ::writev(fd, next, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(WriteFailure{errno, false});
    }
    auto done = static_cast<std::size_t>(n);
    while (left > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --left;
    }
    if (left > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
  if (frame.file) return send_file(fd, frame.file->file.get(), frame.file->size);
  return {};
}

namespace {

// Fills `into` completely. Result: the number of bytes read before the stream ended.
std::expected<std::size_t, int> read_exact(Input& input, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    auto got = input.read_some(into.subspan(done));
    if (!got) return std::unexpected(got.error());
    if (*got == 0) break;
    done += *got;
  }
  return done;
}

// The first piece of a body. A buffer kept from an earlier frame that is larger than both this
// and the next body is given back first.
constexpr std::size_t kFirstPiece = 1 << 16;
// Answers larger than this may carry a file's bytes, which are read into place.
constexpr std::size_t kStreamedBody = 1 << 20;

// The length word of the next frame; nothing when the stream ended cleanly before it.
std::expected<std::optional<std::uint32_t>, HelperFrameError> read_length(Input& input) {
  std::uint8_t word[4];
  auto got = read_exact(input, word);
  if (!got) return std::unexpected(HelperFrameError::io(got.error()));
  if (*got == 0) return std::nullopt;
  if (*got < 4) return std::unexpected(HelperFrameError{HelperFrameError::Kind::EndedPartWay});
  const std::uint32_t length =
      static_cast<std::uint32_t>(word[0]) | static_cast<std::uint32_t>(word[1]) << 8 |
      static_cast<std::uint32_t>(word[2]) << 16 | static_cast<std::uint32_t>(word[3]) << 24;
  if (length > kMaxBody) {
    return std::unexpected(HelperFrameError{HelperFrameError::Kind::TooLarge, 0, length, {}});
  }
  return length;
}

// Reads a body of `length` bytes into `body`, of which the first `filled` are there already.
std::expected<void, HelperFrameError> read_rest(Input& input, wire::Bytes& body,
                                                std::uint32_t length, std::size_t filled) {
  while (filled < length) {
    const std::size_t next =
        std::min<std::size_t>(length, std::max<std::size_t>(filled * 2, kFirstPiece));
    body.reserve(next);
    body.resize(next);
    auto part = read_exact(input, std::span(body).subspan(filled, next - filled));
    if (!part) return std::unexpected(HelperFrameError::io(part.error()));
    if (*part < next - filled) {
      return std::unexpected(HelperFrameError{HelperFrameError::Kind::EndedPartWay});
    }
    filled = next;
  }
  return {};
}

// Reads one body into `body`. Nothing when the stream ended cleanly before the frame.
std::expected<bool, HelperFrameError> read_body(Input& input, wire::Bytes& body) {
  auto length = read_length(input);
  if (!length) return std::unexpected(length.error());
  if (!*length) return false;
  // The buffer doubles with the bytes that have arrived and never grows past the length word,
  // so a claim alone takes no memory and an honest body ends in a buffer of its own size.
  body.clear();
  if (body.capacity() > std::max<std::size_t>(**length, kFirstPiece)) wire::Bytes().swap(body);
  auto rest = read_rest(input, body, **length, 0);
  if (!rest) return std::unexpected(rest.error());
  return true;
}

// Memory running out while a frame is read or built fails that frame as an I/O error would
// ("Cannot allocate memory (os error 12)"), instead of throwing out of a reader or a worker.
HelperFrameError out_of_memory() {
  return HelperFrameError::io(ENOMEM);
}

// The body was encoded after four bytes left for its length; they are filled in here, so a
// large answer is never copied a second time. `apart` bytes of the body follow `framed`.
std::expected<wire::Bytes, HelperFrameError> finish_frame(wire::Bytes framed,
                                                          std::size_t apart = 0) {
  const std::size_t size = framed.size() - 4 + apart;
  if (size > kMaxBody) {
    return std::unexpected(HelperFrameError{HelperFrameError::Kind::TooLarge, 0, size, {}});
  }
  const auto n = static_cast<std::uint32_t>(size);
  framed[0] = static_cast<std::uint8_t>(n);
  framed[1] = static_cast<std::uint8_t>(n >> 8);
  framed[2] = static_cast<std::uint8_t>(n >> 16);
  framed[3] = static_cast<std::uint8_t>(n >> 24);
  return framed;
}

template <class T, class Decode>
ReadResult<T> read_frame(Input& input, wire::Bytes& body, Decode decode) try {
  auto more = read_body(input, body);
  if (!more) return std::unexpected(more.error());
  if (!*more) return EndOfStream{};
  auto value = decode(body);
  if (!value) {
    return std::unexpected(
        HelperFrameError{HelperFrameError::Kind::Undecodable, 0, 0, value.error()});
  }
  return std::move(*value);
} catch (const std::bad_alloc&) {
  return std::unexpected(out_of_memory());
}

}  // namespace

std::expected<wire::Bytes, HelperFrameError> encode_request(const HelperRequest& request) try {
  wire::Bytes framed(4);
  wire::encode_request_body(request, framed);
  return finish_frame(std::move(framed));
} catch (const std::bad_alloc&) {
  return std::unexpected(out_of_memory());
}

std::expected<void, HelperFrameError> write_request(int fd, const HelperRequest& request) {
  auto bytes = encode_request(request);
  if (!bytes) return std::unexpected(bytes.error());
  auto written = write_all(fd, *bytes);
  if (!written) return std::unexpected(HelperFrameError::io(written.error()));
  return {};
}

ReadResult<HelperRequest> read_request(Input& input, wire::Bytes& body) {
  return read_frame<HelperRequest>(
      input, body, [](const wire::Bytes& bytes) { return wire::decode_request_body(bytes); });
}

std::expected<wire::Bytes, HelperFrameError> encode_answer(const HelperAnswer& answer) try {
  wire::Bytes framed(4);
  if (answer.outcome) {
    if (const auto* read = std::get_if<fs_agent::HelperPayload::Read>(&answer.outcome->value)) {
      // Room for the file's bytes and the fields around them, taken once.
      framed.reserve(read->content.size() + (std::size_t{1} << 16));
      platform::advise_huge_pages(framed.data(), framed.capacity(), platform::Filling::AtOnce);
    }
  }
  wire::encode_answer_body(answer, framed);
  return finish_frame(std::move(framed));
} catch (const std::bad_alloc&) {
  return std::unexpected(out_of_memory());
}

std::expected<AnswerFrame, HelperFrameError> encode_answer_frame(HelperAnswer answer) try {
  AnswerFrame frame;
  frame.head.resize(4);
  std::string_view tail;
  wire::encode_answer_body(answer, frame.head, tail);
  auto head = finish_frame(std::move(frame.head), tail.size());
  if (!head) return std::unexpected(head.error());
  frame.head = std::move(*head);
  if (!tail.empty()) {
    // The bytes left apart are the Read answer's file bytes: they move into the frame.
    auto& content = std::get<fs_agent::HelperPayload::Read>(answer.outcome->value).content;
    ZQM_INVARIANT(tail.data() == content.data(), "the bytes left apart are the file's");
    frame.tail = std::move(content);
  }
  return frame;
} catch (const std::bad_alloc&) {
  return std::unexpected(out_of_memory());
}

std::expected<AnswerFrame, HelperFrameError> encode_answer_frame(HelperAnswer answer,
                                                                 FileTail file) try {
  ZQM_INVARIANT(answer.outcome &&
                    std::holds_alternative<fs_agent::HelperPayload::Read>(answer.outcome->value),
                "only a Read answer has bytes in a file");
  AnswerFrame frame;
  frame.head.resize(4);
  std::string_view tail;
  wire::encode_answer_body(answer, frame.head, tail, file.size);
  auto head = finish_frame(std::move(frame.head), static_cast<std::size_t>(file.size));
  if (!head) return std::unexpected(head.error());
  frame.head = std::move(*head);
  frame.file = std::move(file);
  return frame;
} catch (const std::bad_alloc&) {
  return std::unexpected(out_of_memory());
}

ReadResult<HelperAnswer> read_answer(Input& input, wire::Bytes& body) try {
  auto length = read_length(input);
  if (!length) return std::unexpected(length.error());
  if (!*length) return EndOfStream{};
  const std::uint32_t size = **length;
  body.clear();
  if (body.capacity() > std::max<std::size_t>(size, kFirstPiece)) wire::Bytes().swap(body);
  auto undecodable = [](wire::DecodeReason reason) {
    return std::unexpected(HelperFrameError{HelperFrameError::Kind::Undecodable, 0, 0, reason});
  };
  if (size > kStreamedBody) {
    // A file's bytes go straight into the string that keeps them: no second buffer of the
    // file's size, and no copy. The string holds only what has arrived, as the body would.
    if (body.capacity() > kFirstPiece) wire::Bytes().swap(body);
    body.resize(kFirstPiece);
    auto head = read_exact(input, body);
    if (!head) return std::unexpected(HelperFrameError::io(head.error()));
    if (*head < kFirstPiece) {
      return std::unexpected(HelperFrameError{HelperFrameError::Kind::EndedPartWay});
    }
    const auto field = wire::read_content_field(body);
    if (field && field->offset + field->length == size) {
      std::string content;
      const std::size_t have = kFirstPiece - field->offset;
      std::expected<std::size_t, int> rest = 0;
      content.resize_and_overwrite(field->length, [&](char* data, std::size_t n) {
        const platform::PopulatedAhead populated(data, n);
        std::memcpy(data, body.data() + field->offset, have);
        rest = read_exact(input, std::span(reinterpret_cast<std::uint8_t*>(data) + have, n - have));
        return rest ? have + *rest : have;
      });
      if (!rest) return std::unexpected(HelperFrameError::io(rest.error()));
      if (content.size() < field->length) {
        return std::unexpected(HelperFrameError{HelperFrameError::Kind::EndedPartWay});
      }
      body.resize(field->offset);
      auto answer = wire::decode_answer_body(body, std::move(content));
      if (!answer) return undecodable(answer.error());
      return std::move(*answer);
    }
    auto rest = read_rest(input, body, size, kFirstPiece);
    if (!rest) return std::unexpected(rest.error());
  } else {
    auto rest = read_rest(input, body, size, 0);
    if (!rest) return std::unexpected(rest.error());
  }
  auto answer = wire::decode_answer_body(body);
  if (!answer) return undecodable(answer.error());
  return std::move(*answer);
} catch (const std::bad_alloc&) {
  return std::unexpected(out_of_memory());
}

}  // namespace frame
