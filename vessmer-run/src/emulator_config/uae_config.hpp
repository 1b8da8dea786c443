// Reading the emulators' configuration texts: WinUAE-style .uae lines (key=value, read by the
// WinUAE and Amiberry planners) and FS-UAE's lines (key = value, keys without case). Only the
// few keys the planners need are looked up; nothing here parses a whole configuration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace run {

// The value of the first .uae line whose key equals `key` byte for byte. Lines end at line
// feeds (a carriage return before one is dropped); the first "=" splits a line, and key and
// value are trimmed of Unicode white space. A line without "=" is passed over.
[[nodiscard]] std::optional<std::string> uae_config_value(std::string_view text,
                                                          std::string_view key);

// The same for an FS-UAE configuration: lines end at line feeds only, and the key compares with
// ASCII case folded. The first matching line decides, whatever its value.
[[nodiscard]] std::optional<std::string> fsuae_config_value(std::string_view text,
                                                            std::string_view key);

// The smallest k from 0 upward that no key "uaehf<k>" of the text uses (the digits may carry
// one "+"), read as `uae_config_value` reads keys: the index of the next hard-file line.
[[nodiscard]] std::uint64_t next_uaehf_index(std::string_view text);

}  // namespace run
