#include "vessmer-run/src/emulator_config/uae_config.hpp"

#include <set>

#include "platform/src/ascii_case.hpp"
#include "platform/src/decimal.hpp"
#include "zqm-core/src/unicode.hpp"

namespace run {
namespace {

struct Line {
  std::string_view key;
  std::string_view value;
};

// Calls `each(line)` for every line holding "=", in order, until it answers true.
template <class Each>
void for_each_setting(std::string_view text, bool drop_carriage_return, Each each) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (drop_carriage_return && line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (each(Line{zqm::unicode::trim(line.substr(0, equals)),
                  zqm::unicode::trim(line.substr(equals + 1))})) {
      return;
    }
  }
}

bool equal_ascii_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return platform::ascii_lower(c); };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> uae_config_value(std::string_view text, std::string_view key) {
  std::optional<std::string> found;
  for_each_setting(text, true, [&](const Line& line) {
    if (line.key != key) return false;
    found = std::string(line.value);
    return true;
  });
  return found;
}

std::optional<std::string> fsuae_config_value(std::string_view text, std::string_view key) {
  std::optional<std::string> found;
  for_each_setting(text, false, [&](const Line& line) {
    if (!equal_ascii_folded(line.key, key)) return false;
    found = std::string(line.value);
    return true;
  });
  return found;
}

std::uint64_t next_uaehf_index(std::string_view text) {
  // Rescanning from the first line after every match, as the index is defined, ends at the
  // smallest number the keys leave out; one pass over the lines finds the same.
  std::set<std::uint64_t> used;
  for_each_setting(text, true, [&](const Line& line) {
    if (line.key.starts_with("uaehf")) {
      if (const auto number = platform::parse_decimal(line.key.substr(5))) used.insert(*number);
    }
    return false;
  });
  std::uint64_t k = 0;
  for (const std::uint64_t number : used) {
    if (number != k) break;
    ++k;
  }
  return k;
}

}  // namespace run
