// The writer of stored JSON: two spaces of indentation per level, one member per line as
// "key": value, empty objects and arrays as {} and [], members in the order the value holds
// them, integers in decimal, floats in their shortest form that reads back ("240.0" for a
// whole value), non-finite floats as null, strings escaped only where JSON needs it.
#pragma once

#include <string>
#include <string_view>

#include "zqm-core/src/json/value.hpp"

namespace zqm::json {

[[nodiscard]] std::string write_pretty(const Value& value);

// A JSON string literal: the quote, the backslash, \b \f \n \r \t and \u00xx for the other
// control characters; every other byte as it is.
void append_string(std::string& out, std::string_view text);

}  // namespace zqm::json
