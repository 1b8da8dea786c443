// The one error type of the disk layer's file, stream and block operations: a kind and an
// optional owned payload whose text is the error's text. The layer's own findings travel as a
// `DiskError` payload and are taken back by the payload's type, never by its text.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace cbm {

enum class IoErrorKind : std::uint8_t {
  NotFound,
  PermissionDenied,
  InvalidInput,
  InvalidData,
  UnexpectedEof,
  WriteZero,
  Other,
};

enum class DiskError : std::uint8_t {
  Unknown = 0,
  ReadOnly = 1,
  InvalidLocation = 2,
  InvalidOffset = 3,
  InvalidHeader = 4,
  InvalidBAM = 5,
  InvalidLayout = 6,
  InvalidRecord = 7,
  ReadOverflow = 8,
  ReadUnderrun = 9,
  WriteUnderrun = 10,
  Unformatted = 11,
  NotFound = 12,
  ChainLoop = 13,
  InvalidChainLink = 14,
  InvalidRelativeFile = 15,
  Unpositioned = 16,
  FilenameTooLong = 17,
  FileExists = 18,
  DiskFull = 19,
  InvalidRecordIndex = 20,
  UnknownFormat = 21,
  GEOSInfoNotFound = 22,
  RecordTooLarge = 23,
  NonLinearFile = 24,
};

[[nodiscard]] std::string_view text(DiskError code) noexcept;
[[nodiscard]] std::string_view name(DiskError code) noexcept;
// The kind a code always travels under.
[[nodiscard]] IoErrorKind kind_of(DiskError code) noexcept;

// What an error carries beside its kind. Its dynamic type says what it is.
class IoPayload {
 public:
  virtual ~IoPayload();
  [[nodiscard]] virtual std::string text() const = 0;
};

class IoError {
 public:
  IoError(IoErrorKind kind, std::shared_ptr<const IoPayload> payload)
      : kind_(kind), payload_(std::move(payload)) {}
  // An error whose payload is a plain message (the operating system's, or another layer's).
  [[nodiscard]] static IoError message(IoErrorKind kind, std::string text);

  [[nodiscard]] IoErrorKind kind() const noexcept { return kind_; }
  [[nodiscard]] const IoPayload* payload() const noexcept { return payload_.get(); }
  [[nodiscard]] std::string text() const;

 private:
  IoErrorKind kind_;
  std::shared_ptr<const IoPayload> payload_;
};

template <class T>
using IoResult = std::expected<T, IoError>;

[[nodiscard]] IoError io_error(IoErrorKind kind, DiskError code);
[[nodiscard]] IoError to_io_error(DiskError code);
// `return disk_fail(DiskError::DiskFull);` from a function returning IoResult<T>.
[[nodiscard]] std::unexpected<IoError> disk_fail(DiskError code);
[[nodiscard]] std::optional<DiskError> disk_error_of(const IoError& error) noexcept;

}  // namespace cbm
