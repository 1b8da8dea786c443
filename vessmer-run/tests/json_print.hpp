// Test failures show JSON values as JSON.
#pragma once

#include <ostream>

#include "zqm-core/src/json/writer.hpp"

namespace zqm::json {
inline void PrintTo(const Value& value, std::ostream* out) {
  *out << write_pretty(value);
}
}  // namespace zqm::json
