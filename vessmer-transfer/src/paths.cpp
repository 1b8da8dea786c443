#include "vessmer-transfer/src/paths.hpp"

#include <array>
#include <cstdint>

namespace paths {
namespace {

// The plain form's length limit, the classic MAX_PATH less its closing zero.
constexpr std::size_t kMaxPlainBytes = 259;

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_unicode_white_space(std::uint32_t c) {
  static constexpr std::array<std::uint32_t, 25> kWhiteSpace = {
      0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
      0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
      0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (const std::uint32_t w : kWhiteSpace) {
    if (w == c) return true;
  }
  return false;
}

// The stem with trailing white space removed. The text is valid UTF-8 or not: a byte that
// does not end a well-formed sequence stops the trimming, which leaves it unreserved.
std::string_view trim_end_white_space(std::string_view text) {
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const auto lead = static_cast<unsigned char>(text[start]);
    const std::size_t length = text.size() - start;
    std::uint32_t c = 0;
    if (lead < 0x80 && length == 1) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0 && length == 2) {
      c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0 && length == 3) {
      c = lead & 0x0F;
    } else {
      return text;  // four-byte sequences hold no white space
    }
    for (std::size_t i = start + 1; i < text.size(); ++i) {
      c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    if (!is_unicode_white_space(c)) return text;
    text.remove_suffix(length);
  }
  return text;
}

bool is_reserved_device(std::string_view component) {
  std::string_view stem = component.substr(0, component.find('.'));
  stem = trim_end_white_space(stem);
  std::string upper;
  for (const char c : stem) upper.push_back(ascii_upper(c));
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '1' && upper[3] <= '9';
}

// Why the plain form of a candidate could name another file, if it could.
bool is_refused(std::string_view candidate) {
  if (candidate.size() > kMaxPlainBytes) return true;
  if (candidate.find('/') != std::string_view::npos) return true;
  std::string_view rest =
      candidate.substr(std::min(candidate.find_first_not_of('\\'), candidate.size()));
  while (true) {
    const std::size_t cut = rest.find('\\');
    const std::string_view component = rest.substr(0, cut);
    if (!component.empty()) {
      if (component.back() == ' ' || component.back() == '.') return true;
      if (is_reserved_device(component)) return true;
    }
    if (cut == std::string_view::npos) return false;
    rest.remove_prefix(cut + 1);
  }
}

}  // namespace

std::optional<std::string> simplify_verbatim(std::string_view path) {
  std::string candidate;
  if (path.starts_with("\\\\?\\UNC\\")) {
    candidate = "\\\\" + std::string(path.substr(8));
  } else if (path.starts_with("\\\\?\\") && path.size() >= 7 && is_ascii_letter(path[4]) &&
             path[5] == ':' && path[6] == '\\') {
    candidate = std::string(path.substr(4));
  } else {
    return std::nullopt;
  }
  if (is_refused(candidate)) return std::nullopt;
  return candidate;
}

}  // namespace paths
