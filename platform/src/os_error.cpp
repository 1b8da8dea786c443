/*
 * Sorts errno values into kinds callers can branch on, and os_fail joins that kind with the
 * caller's context and the system's text into one error.
 */
#include "platform/src/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace platform {

OsErrorKind os_error_kind(int errnum) noexcept {
  switch (errnum) {
    case ENOENT:
      return OsErrorKind::NotFound;
    case EACCES:
    case EPERM:
      return OsErrorKind::PermissionDenied;
    case EEXIST:
      return OsErrorKind::AlreadyExists;
    case ENOTDIR:
      return OsErrorKind::NotAFolder;
    case EISDIR:
      return OsErrorKind::IsAFolder;
    case ENOTEMPTY:
      return OsErrorKind::NotEmpty;
    case EINVAL:
    case ENAMETOOLONG:
    case ELOOP:
    case EBADF:
      return OsErrorKind::InvalidInput;
    case EINTR:
      return OsErrorKind::Interrupted;
    case ENOSYS:
    case EOPNOTSUPP:
    case ENXIO:
      return OsErrorKind::Unsupported;
    case ETIMEDOUT:
      return OsErrorKind::TimedOut;
    // EWOULDBLOCK has the same value on Linux, so a second label for it would not compile.
    case EAGAIN:
      return OsErrorKind::WouldBlock;
    case ENOSPC:
    case EDQUOT:
      return OsErrorKind::NoSpace;
    case EROFS:
      return OsErrorKind::ReadOnly;
    case EBUSY:
    case ETXTBSY:
      return OsErrorKind::Busy;
    case EXDEV:
      return OsErrorKind::CrossDevice;
    case EFBIG:
      return OsErrorKind::TooLarge;
    // An errno not listed above, 0 included, becomes Other; UnexpectedEnd is not among the kinds
    // this switch returns.
    default:
      return OsErrorKind::Other;
  }
}

std::string system_text(int errnum) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(errnum, buffer, sizeof buffer);
  // The text is copied into a string before returning, since it may point into the local buffer.
  return text != nullptr ? std::string(text) : "error " + std::to_string(errnum);
}

std::unexpected<OsError> os_fail(int errnum, std::string_view context) {
  std::string message(context);
  message += ": ";
  message += system_text(errnum);
  return fail(os_error_kind(errnum), std::move(message));
}

}  // namespace platform
