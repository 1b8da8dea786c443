#include "zqm-core/src/json/writer.hpp"

#include <charconv>
#include <cmath>

namespace zqm::json {
namespace {

template <class F>
void append_float(std::string& out, F value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  const std::string_view text(buffer, ec == std::errc{} ? end : buffer);
  out += text;
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void indent(std::string& out, std::size_t level) {
  out.append(level * 2, ' ');
}

void write(std::string& out, const Value& value, std::size_t level) {
  struct Visit {
    std::string& out;
    std::size_t level;
    void operator()(std::nullptr_t) const { out += "null"; }
    void operator()(bool b) const { out += b ? "true" : "false"; }
    void operator()(std::int64_t n) const { out += std::to_string(n); }
    void operator()(std::uint64_t n) const { out += std::to_string(n); }
    void operator()(double d) const { append_float(out, d); }
    void operator()(Float32 f) const { append_float(out, f.value); }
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
        write(out, items[i], level + 1);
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
        write(out, members[i].second, level + 1);
      }
      out += "\n";
      indent(out, level);
      out += "}";
    }
  };
  std::visit(Visit{out, level}, value.data);
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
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

std::string write_pretty(const Value& value) {
  std::string out;
  write(out, value, 0);
  return out;
}

}  // namespace zqm::json
