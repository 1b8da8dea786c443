/*
 * Maps each disk error code to its name, text and kind through one table, and wraps codes or plain
 * messages as payloads of the layer's error type. A failing function calls disk_fail, which looks
 * up the kind and builds the payload; a caller gets the code back through disk_error_of, which
 * tests the payload's dynamic type. Payloads are immutable and shared, so copies of an error refer
 * to the same one.
 */
#include "vessmer-disk/src/cbm/disk/error.hpp"

#include <array>

namespace cbm {
namespace {

struct CodeRow {
  std::string_view name;
  std::string_view text;
  IoErrorKind kind;
};

// Indexed by the numeric value of DiskError, so rows must stay in enumerator order: DiskFull is 19
// and its row is at index 19. A new code needs its row and a larger array size.
constexpr std::array<CodeRow, 25> kCodes{{
    {"Unknown", "Unknown error", IoErrorKind::Other},
    {"ReadOnly", "Write access attempted to read-only media", IoErrorKind::Other},
    {"InvalidLocation", "Bad track or sector", IoErrorKind::InvalidInput},
    {"InvalidOffset", "Offset out of bounds", IoErrorKind::InvalidInput},
    {"InvalidHeader", "Invalid header", IoErrorKind::InvalidData},
    {"InvalidBAM", "Invalid BAM", IoErrorKind::InvalidData},
    {"InvalidLayout", "Invalid layout", IoErrorKind::InvalidData},
    {"InvalidRecord", "Record out of bounds", IoErrorKind::InvalidInput},
    {"ReadOverflow", "Read overflow", IoErrorKind::InvalidInput},
    {"ReadUnderrun", "Read underrun", IoErrorKind::InvalidInput},
    {"WriteUnderrun", "Write underrun", IoErrorKind::InvalidInput},
    {"Unformatted", "Attempt to use unformatted media", IoErrorKind::InvalidData},
    {"NotFound", "File not found", IoErrorKind::NotFound},
    {"ChainLoop", "Chain loop detected", IoErrorKind::InvalidData},
    {"InvalidChainLink", "Invalid chain link", IoErrorKind::InvalidData},
    {"InvalidRelativeFile", "Invalid relative file layout", IoErrorKind::InvalidData},
    {"Unpositioned", "Attempt to write a resource with no embedded position",
     IoErrorKind::InvalidInput},
    {"FilenameTooLong", "Filename exceeds maximum length", IoErrorKind::InvalidInput},
    {"FileExists", "A file with the specified filename already exists", IoErrorKind::InvalidInput},
    {"DiskFull", "Disk is full", IoErrorKind::Other},
    {"InvalidRecordIndex", "Invalid record index", IoErrorKind::InvalidInput},
    {"UnknownFormat", "Unknown format", IoErrorKind::InvalidData},
    {"GEOSInfoNotFound", "A required GEOS info block was not found.", IoErrorKind::InvalidData},
    {"RecordTooLarge", "A record exceeded the maximum size.", IoErrorKind::InvalidData},
    {"NonLinearFile", "Attempt to linearly access non-linear file.", IoErrorKind::InvalidInput},
}};

// A value beyond the table falls back to row 0, Unknown, so the lookups built on this cannot read
// out of bounds.
const CodeRow& row(DiskError code) noexcept {
  const auto index = static_cast<std::size_t>(code);
  return kCodes[index < kCodes.size() ? index : 0];
}

class CodePayload final : public IoPayload {
 public:
  explicit CodePayload(DiskError code) : code_(code) {}
  [[nodiscard]] std::string text() const override { return std::string(row(code_).text); }
  [[nodiscard]] DiskError code() const noexcept { return code_; }

 private:
  DiskError code_;
};

class MessagePayload final : public IoPayload {
 public:
  explicit MessagePayload(std::string text) : text_(std::move(text)) {}
  [[nodiscard]] std::string text() const override { return text_; }

 private:
  std::string text_;
};

}  // namespace

IoPayload::~IoPayload() = default;

std::string_view text(DiskError code) noexcept {
  return row(code).text;
}
std::string_view name(DiskError code) noexcept {
  return row(code).name;
}
IoErrorKind kind_of(DiskError code) noexcept {
  return row(code).kind;
}

IoError IoError::message(IoErrorKind kind, std::string text) {
  return IoError(kind, std::make_shared<MessagePayload>(std::move(text)));
}

std::string IoError::text() const {
  // An error may be built with a null payload; its text is then empty.
  return payload_ ? payload_->text() : std::string();
}

// The caller picks the kind, which may differ from the table's, and the code is stored unchecked.
// to_io_error is the route that keeps the two in line.
IoError io_error(IoErrorKind kind, DiskError code) {
  return IoError(kind, std::make_shared<CodePayload>(code));
}

IoError to_io_error(DiskError code) {
  const auto index = static_cast<std::size_t>(code);
  // The kind lookup would cope with an out-of-range value by itself; replacing it here also keeps
  // disk_error_of from handing that value back later.
  if (index >= kCodes.size()) code = DiskError::Unknown;
  return io_error(kind_of(code), code);
}

// std::unexpected converts to an IoResult of whatever value type the calling function returns.
std::unexpected<IoError> disk_fail(DiskError code) {
  return std::unexpected(to_io_error(code));
}

std::optional<DiskError> disk_error_of(const IoError& error) noexcept {
  // The pointer form of dynamic_cast gives null for a message payload and for a missing one, so
  // both end as nullopt.
  if (const auto* code = dynamic_cast<const CodePayload*>(error.payload())) return code->code();
  return std::nullopt;
}

}  // namespace cbm
