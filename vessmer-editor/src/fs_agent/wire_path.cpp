/*
 * Converts native byte-string paths to UTF-16 units and back, and builds error records from errno
 * values. Well-formed text becomes ordinary units, while a broken byte becomes one lone low
 * surrogate that the way back recognises by its range, so the two directions must agree on that
 * escape. The way back and the message form share one walk over the units, which alone decides
 * what is a pair and what stands alone. Error records pass their path through the same conversion.
 */
#include "vessmer-editor/src/fs_agent/wire_path.hpp"

#include "platform/src/utf8.hpp"
#include "vessmer-editor/src/fs_agent/frame.hpp"

#include <errno.h>

namespace wire_path {

using fs_agent::WirePath;

WirePath from_path(std::string_view native) {
  WirePath out;
  // Enough for any input: a four-byte sequence gives two units, and shorter sequences and broken
  // bytes give one each.
  out.path.reserve(native.size());
  while (!native.empty()) {
    const platform::utf8::Decoded d = platform::utf8::decode(native, 0);
    if (!d.valid) {
      // Byte by byte, not one unit per broken sequence, so that into_path gives the bytes back.
      out.path.push_back(static_cast<std::uint16_t>(0xDC00 + static_cast<std::uint8_t>(native[0])));
      native.remove_prefix(1);
      continue;
    }
    native.remove_prefix(d.length);
    char32_t cp = d.code;
    // Above the 16-bit range a code point is split into a surrogate pair: U+1F600 less 0x10000 is
    // 0xF600, giving 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.path.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
      out.path.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.path.push_back(static_cast<std::uint16_t>(cp));
    }
  }
  return out;
}

namespace {

// Calls `unit(code_point, lone)` for each code point of the units.
template <class F>
void walk(const WirePath& path, F&& unit) {
  const auto& u = path.path;
  for (std::size_t i = 0; i < u.size(); ++i) {
    const std::uint16_t a = u[i];
    // A high surrogate counts as paired only when a low one follows directly; at the end of the
    // path it is lone. The length test has to precede the read of the next unit.
    if (a >= 0xD800 && a <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 &&
        u[i + 1] <= 0xDFFF) {
      unit(0x10000 + ((char32_t{a} - 0xD800) << 10) + (char32_t{u[i + 1]} - 0xDC00), false);
      ++i;
    } else {
      unit(char32_t{a}, a >= 0xD800 && a <= 0xDFFF);
    }
  }
}

}  // namespace

std::string into_path(WirePath path) {
  std::string out;
  out.reserve(path.path.size());
  walk(path, [&](char32_t cp, bool lone) {
    // ASCII bytes always decode, so escapes start at 0xDC80: unit 0xDCE9 gives back byte 0xE9.
    if (lone && cp >= 0xDC80 && cp <= 0xDCFF) {
      out += static_cast<char>(cp - 0xDC00);
    } else {
      platform::utf8::append(out, cp);
    }
  });
  return out;
}

std::string display(const WirePath& path) {
  std::string out;
  walk(path, [&](char32_t cp, bool lone) { platform::utf8::append(out, lone ? 0xFFFD : cp); });
  return out;
}

std::string debug(const WirePath& path) {
  std::string out = "WirePath { path: [";
  for (std::size_t i = 0; i < path.path.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(path.path[i]);
  }
  return out + "] }";
}

}  // namespace wire_path

namespace fs_error {

using fs_agent::FsErrorKind;

// Codes listed with Other give the same result as the default, so callers that must tell EEXIST
// from EAGAIN, for example, need the errno itself.
FsErrorKind kind_of(int code) {
  // The categories in their table order, each with the kind it maps to.
  switch (code) {
    case ENOENT:
      return FsErrorKind::NotFound;
    case EACCES:
    case EPERM:
      return FsErrorKind::PermissionDenied;
    case ECONNREFUSED:
      return FsErrorKind::Other;
    case ECONNRESET:
      return FsErrorKind::ConnectionReset;
    case EHOSTUNREACH:
      return FsErrorKind::HostUnreachable;
    case ENETUNREACH:
      return FsErrorKind::Other;
    case ECONNABORTED:
      return FsErrorKind::ConnectionAborted;
    case ENOTCONN:
      return FsErrorKind::NotConnected;
    case EADDRINUSE:
    case EADDRNOTAVAIL:
      return FsErrorKind::Other;
    case ENETDOWN:
      return FsErrorKind::NetworkDown;
    case EPIPE:
    case EEXIST:
    case EAGAIN:
      return FsErrorKind::Other;
    case ENOTDIR:
      return FsErrorKind::NotADirectory;
    case EISDIR:
      return FsErrorKind::IsADirectory;
    case ENOTEMPTY:
      return FsErrorKind::Other;
    case EROFS:
      return FsErrorKind::ReadOnlyFilesystem;
    case ELOOP:
      return FsErrorKind::Other;
    case ESTALE:
      return FsErrorKind::StaleNetworkFileHandle;
    case EINVAL:
      return FsErrorKind::Other;
    case ETIMEDOUT:
      return FsErrorKind::TimedOut;
    default:
      return FsErrorKind::Other;
  }
}

fs_agent::FsError from_os_error(fs_agent::HelperRequestKind operation, const std::string* path,
                                int code) {
  fs_agent::FsError error;
  error.operation = operation;
  // A null `path` leaves the record's path at its default.
  if (path) error.path = wire_path::from_path(*path);
  error.kind = kind_of(code);
  error.os_code = code;
  error.message = frame::os_error_text(code);
  return error;
}

}  // namespace fs_error
