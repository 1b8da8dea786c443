// The workbench's one status line: a text and its level, replaced whole by every outcome.
#pragma once

#include <cstdint>
#include <string>

namespace tollix_app {

struct Workbench;

inline constexpr std::uint8_t kInfo = 0;
inline constexpr std::uint8_t kWarning = 1;
inline constexpr std::uint8_t kError = 2;

struct StatusLine {
  std::string text;
  std::uint8_t level = kInfo;
  friend bool operator==(const StatusLine&, const StatusLine&) = default;
};

// Replaces the status line.
void set_status(Workbench& wb, std::string text, std::uint8_t level);

}  // namespace tollix_app
