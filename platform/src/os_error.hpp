// Errors of the operating system as values: the errno sorted into a few kinds callers can act
// on, and a one-line message that names what failed and keeps the system's own text
// ("cannot open /x/y: No such file or directory").
#pragma once

#include "platform/src/error.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class OsErrorKind : std::uint8_t {
  NotFound,
  PermissionDenied,
  AlreadyExists,
  NotAFolder,
  IsAFolder,
  NotEmpty,
  InvalidInput,
  Interrupted,
  Unsupported,
  TimedOut,
  WouldBlock,
  NoSpace,
  ReadOnly,
  Busy,
  CrossDevice,
  TooLarge,
  UnexpectedEnd,  // the data ended before what was asked for was read
  Other,
};

template <class T>
using OsResult = Result<T, OsErrorKind>;
using OsError = Error<OsErrorKind>;

[[nodiscard]] OsErrorKind os_error_kind(int errnum) noexcept;

// The system's text for an errno value ("No such file or directory").
[[nodiscard]] std::string system_text(int errnum);

// `return os_fail(errno, "cannot open " + path);` gives "cannot open /p: <system text>".
[[nodiscard]] std::unexpected<OsError> os_fail(int errnum, std::string_view context);

}  // namespace platform
