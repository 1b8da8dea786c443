// The writer of stored JSON: two spaces of indentation per level, one member per line as
// "key": value, empty objects and arrays as {} and [], members in the order the value holds
// them, integers in decimal, floats in their shortest form that reads back ("240.0" for a
// whole value), non-finite floats as null, strings escaped only where JSON needs it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zqm-core/src/json/value.hpp"

namespace zqm::json {

// The decimal exponents of a float's first significant digit that are written in plain
// notation ("0.000001", "1234.5", "300.0"); a float outside them is written in scientific
// notation with the exponent's sign and no leading zeros ("1e+13", "1.5e-7").
struct PlainRange {
  int lowest = 0;
  int highest = 0;
};
// How a file lays out its floats: 32-bit and 64-bit ones apart. Without a range a float takes
// the shorter of the two notations the standard library gives ("1e+300", "0.1").
struct NumberLayout {
  std::optional<PlainRange> float32;
  std::optional<PlainRange> float64;
};
// The File Manager's settings file: its 32-bit floats plain from 1e-6 to below 1e13, and the
// 64-bit numbers of a general document plain from 1e-5 to below 1e16.
inline constexpr PlainRange kPlain32{-6, 12};
inline constexpr PlainRange kPlain64{-5, 15};

[[nodiscard]] std::string write_pretty(const Value& value, const NumberLayout& numbers = {});

// A JSON string literal: the quote, the backslash, \b \f \n \r \t and \u00xx for the other
// control characters; every other byte as it is.
void append_string(std::string& out, std::string_view text);

}  // namespace zqm::json
