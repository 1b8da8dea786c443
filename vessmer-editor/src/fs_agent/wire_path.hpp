// Native paths (byte strings) to and from UTF-16 units. UTF-8 converts as text; every byte
// that is not part of well-formed UTF-8 becomes the lone unit 0xDC00 + byte, and back, so
// every file name survives the round trip byte for byte.
#pragma once

#include "vessmer-editor/src/fs_agent/records.hpp"

#include <string>
#include <string_view>

namespace wire_path {

[[nodiscard]] fs_agent::WirePath from_path(std::string_view native);
// Lone surrogates other than the escaped bytes (which no native name produces) are kept as
// their three-byte generalised UTF-8 form.
[[nodiscard]] std::string into_path(fs_agent::WirePath path);
// For messages: the units as text, a lone surrogate shown as U+FFFD.
[[nodiscard]] std::string display(const fs_agent::WirePath& path);
// The diagnostic form: "WirePath { path: [67, 58] }".
[[nodiscard]] std::string debug(const fs_agent::WirePath& path);

// The system reads a path only up to its first NUL, so a path holding one would name another
// file: every reader of received or stored paths refuses it, with this text.
inline constexpr const char* kNulInPath = "a path holding a NUL character";
[[nodiscard]] inline bool holds_nul(std::string_view native) {
  return native.find('\0') != std::string_view::npos;
}

}  // namespace wire_path

namespace fs_error {

// A failed step from an errno value: kind by the errno's category, the system's text with
// " (os error N)", and the code itself.
[[nodiscard]] fs_agent::FsError from_os_error(fs_agent::HelperRequestKind operation,
                                              const std::string* path, int code);
// The category table for an errno value.
[[nodiscard]] fs_agent::FsErrorKind kind_of(int code);

}  // namespace fs_error
