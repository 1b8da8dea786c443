// One line of the File Manager's notices log: the text shown unchanged and its level, 0 for a
// success or neutral report, 1 for a refusal or a missing prerequisite, 2 for a failure.
#pragma once

#include <cstdint>
#include <string>

namespace notice {

struct Notice {
  std::string text;
  std::uint8_t level = 0;
  friend bool operator==(const Notice&, const Notice&) = default;
};

}  // namespace notice
