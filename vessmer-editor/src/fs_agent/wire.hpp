// The body encoding of the helper pipes: LEB128 integers with width limits, zigzag signed
// values, one-byte booleans and option tags, length-prefixed UTF-8 strings and raw byte
// strings, enumerations as their index followed by the variant's fields.
#pragma once

#include "vessmer-editor/src/fs_agent/records.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

enum class DecodeReason : std::uint8_t {
  UnexpectedEnd = 4,
  BadVarint = 5,
  BadBool = 6,
  BadUtf8 = 8,
  BadOption = 9,
  ValueRefused = 14,
};
[[nodiscard]] const char* reason_text(DecodeReason reason);

using Bytes = std::vector<std::uint8_t>;

// Appends to one growing buffer; writes the shortest forms.
class Writer {
 public:
  explicit Writer(Bytes& out) : out_(out) {}
  // A body whose last field's bytes are left apart: `last_bytes` writes their length only and
  // points `tail` at them, so that they can follow the buffer without being copied into it.
  Writer(Bytes& out, std::string_view* tail) : out_(out), tail_(tail) {}
  // The same, for bytes that are not in memory: the length written is `tail_length`, and the
  // sender writes that many bytes after the buffer.
  Writer(Bytes& out, std::string_view* tail, std::uint64_t tail_length)
      : out_(out), tail_(tail), tail_length_(tail_length) {}
  void u64(std::uint64_t value);
  void u32(std::uint32_t value) { u64(value); }
  void u16(std::uint16_t value) { u64(value); }
  void i32(std::int32_t value);
  void i64(std::int64_t value);
  void boolean(bool value) { out_.push_back(value ? 1 : 0); }
  void byte(std::uint8_t value) { out_.push_back(value); }
  void string(std::string_view text);  // the caller's text is UTF-8
  void bytes(std::string_view raw);
  // The body's last field, as `bytes` writes it.
  void last_bytes(std::string_view raw);
  void present(bool present) { out_.push_back(present ? 1 : 0); }

 private:
  Bytes& out_;
  std::string_view* tail_ = nullptr;
  std::optional<std::uint64_t> tail_length_;
};

// Reads from a byte slice. The first failure sticks: later reads give zero values, so a
// decoder reads field after field and checks once at the end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
  // A body whose last field's bytes were read apart: `bytes()` takes `tail` whole when that
  // field's length says exactly its size and nothing of it is in `in`.
  Reader(std::span<const std::uint8_t> in, std::string* tail) : in_(in), tail_(tail) {}
  std::uint64_t u64() { return varint(10, 1); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(varint(5, 15)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(varint(3, 3)); }
  std::int32_t i32();
  std::int64_t i64();
  bool boolean();
  std::uint8_t byte();
  std::string string();
  std::string bytes();
  // An option tag: true when a value follows.
  bool present();
  // An enumeration index, refused beyond `last`.
  std::uint32_t index(std::uint32_t last);
  // How many elements to reserve for a sequence of `count` elements of `size` bytes each:
  // at most 1 MiB worth, and nothing when the body could not hold that many.
  [[nodiscard]] std::size_t reserve_for(std::uint64_t count, std::size_t size) const;

  void refuse(DecodeReason reason) {
    if (!failed_) failed_ = reason;
  }
  [[nodiscard]] bool ok() const { return !failed_; }
  [[nodiscard]] std::optional<DecodeReason> failure() const { return failed_; }
  [[nodiscard]] std::size_t remaining() const { return in_.size() - pos_; }
  [[nodiscard]] std::size_t position() const { return pos_; }
  // Whether the apart tail (if any) was taken.
  [[nodiscard]] bool tail_taken() const { return tail_ == nullptr; }

 private:
  std::uint64_t varint(int max_bytes, std::uint8_t last_limit);
  std::span<const std::uint8_t> in_;
  std::string* tail_ = nullptr;
  std::size_t pos_ = 0;
  std::optional<DecodeReason> failed_;
};

// One encoder and one decoder per record, in wire order.
#define WIRE_RECORD(T)                             \
  void put(Writer& out, const fs_agent::T& value); \
  void get(Reader& in, fs_agent::T& value);
WIRE_RECORD(WirePath)
WIRE_RECORD(Timestamp)
WIRE_RECORD(FsEntryKind)
WIRE_RECORD(FileMetadata)
WIRE_RECORD(FsError)
WIRE_RECORD(ListEntry)
WIRE_RECORD(ListProblem)
WIRE_RECORD(DiscoverItem)
WIRE_RECORD(HeadState)
WIRE_RECORD(DiscoveredRepository)
WIRE_RECORD(RepositoryProblem)
WIRE_RECORD(DiscoverProblem)
WIRE_RECORD(GitReference)
WIRE_RECORD(Baseline)
WIRE_RECORD(BufferText)
WIRE_RECORD(BufferRef)
WIRE_RECORD(ContentData)
WIRE_RECORD(SideProblem)
WIRE_RECORD(ChangeSide)
WIRE_RECORD(ChangedFile)
WIRE_RECORD(ScanNote)
WIRE_RECORD(ScanResult)
WIRE_RECORD(CompareRequest)
WIRE_RECORD(CompareAnswer)
WIRE_RECORD(ComparisonError)
WIRE_RECORD(HelperPayload)
#undef WIRE_RECORD

// A record on its own, for tools and tests.
template <class T>
[[nodiscard]] Bytes encode_record(const T& value) {
  Bytes out;
  Writer writer(out);
  put(writer, value);
  return out;
}
template <class T>
[[nodiscard]] std::expected<T, DecodeReason> decode_record(std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  T value{};
  get(reader, value);
  if (!reader.ok()) return std::unexpected(*reader.failure());
  return value;
}

void encode_request_body(const fs_agent::HelperRequest& request, Bytes& out);
[[nodiscard]] std::expected<fs_agent::HelperRequest, DecodeReason> decode_request_body(
    std::span<const std::uint8_t> body);
void encode_answer_body(const fs_agent::HelperAnswer& answer, Bytes& out);
// The same body with the file bytes of a Read answer (its last field) left apart in `tail`:
// `out` ends with their length, and the body is `out` followed by `tail`. Other answers are
// encoded whole and leave `tail` empty.
void encode_answer_body(const fs_agent::HelperAnswer& answer, Bytes& out, std::string_view& tail);
// A Read answer whose file bytes (`tail_length` of them) the sender takes from the file itself:
// `out` ends with that length; the answer's own content is not written.
void encode_answer_body(const fs_agent::HelperAnswer& answer, Bytes& out, std::string_view& tail,
                        std::uint64_t tail_length);
[[nodiscard]] std::expected<fs_agent::HelperAnswer, DecodeReason> decode_answer_body(
    std::span<const std::uint8_t> body);
// The same body with the file bytes of a Read answer (its last field) read apart into `content`:
// `head` ends where they begin.
[[nodiscard]] std::expected<fs_agent::HelperAnswer, DecodeReason> decode_answer_body(
    std::span<const std::uint8_t> head, std::string content);

// Where the file bytes of a successful Read answer start in a body and how many there are, read
// from the body's first bytes; nothing for any other answer or when `head` is too short.
struct ContentField {
  std::size_t offset = 0;
  std::uint64_t length = 0;
};
[[nodiscard]] std::optional<ContentField> read_content_field(std::span<const std::uint8_t> head);

}  // namespace wire
