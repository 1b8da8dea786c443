/*
 * Turns a tree of JSON values into indented text by appending to one string passed down through
 * the recursion. write_pretty starts write at level 0; write picks the output by the type the
 * value holds and calls itself one level deeper for elements and members. Floats go through
 * append_float, which hands over to append_laid_out when the layout has a range for that width.
 * Keys and string values share append_string, so both are escaped alike.
 */
#include "zqm-core/src/json/writer.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace zqm::json {
namespace {

// The shortest digits that read back as the value, laid out by the exponent of the first one.
template <class F>
void append_laid_out(std::string& out, F value, PlainRange plain) {
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, ec == std::errc{} ? end : buffer);
  if (!text.empty() && text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  std::string digits(text.substr(0, e));
  std::erase(digits, '.');
  int exponent = 0;
  // from_chars accepts a minus but not a plus, so a plus is stepped over: "1.2345e+03" gives
  // digits "12345" and exponent 3.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);
  if (exponent >= plain.lowest && exponent <= plain.highest) {
    if (exponent < 0) {
      out += "0.";
      // The zeros between the point and the first digit: 1e-6 has exponent -6, so five zeros and
      // then "1".
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
      return;
    }
    // Digits before the point. 1234.5 has exponent 3, so four of "12345" come first; 300 has the
    // single digit "3", padded with two zeros and closed with ".0".
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out += digits;
      out.append(whole - digits.size(), '0');
      out += ".0";
    } else {
      out.append(digits, 0, whole);
      out += '.';
      out.append(digits, whole);
    }
    return;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += exponent < 0 ? "e-" : "e+";
  out += std::to_string(exponent < 0 ? -exponent : exponent);
}

template <class F>
void append_float(std::string& out, F value, const std::optional<PlainRange>& plain) {
  // Must come before any formatting: to_chars would give "inf" or "nan", which JSON lacks and
  // which have no exponent for append_laid_out to find.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (plain) {
    append_laid_out(out, value, *plain);
    return;
  }
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  const std::string_view text(buffer, ec == std::errc{} ? end : buffer);
  out += text;
  // Keeps a whole value recognisable as a float when read back: "240" becomes "240.0", while
  // "1e+300" already shows it.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void indent(std::string& out, std::size_t level) {
  out.append(level * 2, ' ');
}

// The caller has already placed the indentation or key before the value; level is the depth of the
// line it starts on, used again for the closing bracket.
void write(std::string& out, const Value& value, std::size_t level, const NumberLayout& numbers) {
  struct Visit {
    std::string& out;
    std::size_t level;
    const NumberLayout& numbers;
    void operator()(std::nullptr_t) const { out += "null"; }
    void operator()(bool b) const { out += b ? "true" : "false"; }
    void operator()(std::int64_t n) const { out += std::to_string(n); }
    void operator()(std::uint64_t n) const { out += std::to_string(n); }
    void operator()(double d) const { append_float(out, d, numbers.float64); }
    void operator()(Float32 f) const { append_float(out, f.value, numbers.float32); }
    void operator()(const std::string& s) const { append_string(out, s); }
    void operator()(const Array& items) const {
      if (items.empty()) {
        out += "[]";
        return;
      }
      out += "[";
      for (std::size_t i = 0; i < items.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        indent(out, level + 1);
        write(out, items[i], level + 1, numbers);
      }
      out += "\n";
      indent(out, level);
      out += "]";
    }
    void operator()(const Object& members) const {
      if (members.empty()) {
        out += "{}";
        return;
      }
      out += "{";
      for (std::size_t i = 0; i < members.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        indent(out, level + 1);
        append_string(out, members[i].first);
        out += ": ";
        write(out, members[i].second, level + 1, numbers);
      }
      out += "\n";
      indent(out, level);
      out += "}";
    }
  };
  std::visit(Visit{out, level, numbers}, value.data);
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    // char may be signed, so without this bytes from 0x80 up would compare as below 0x20 and be
    // escaped as control characters.
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (b < 0x20) {
          out += "\\u00";
          out.push_back(kHex[b >> 4]);
          out.push_back(kHex[b & 15]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

std::string write_pretty(const Value& value, const NumberLayout& numbers) {
  std::string out;
  write(out, value, 0, numbers);
  return out;
}

}  // namespace zqm::json
