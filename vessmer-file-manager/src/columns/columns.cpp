/*
 * Turns the fields of one directory entry into the strings its row shows. cell_text picks the
 * formatter for a column, and the size, time and permission formatters give an em dash for an
 * absent value. The two shortening functions count characters rather than bytes and cut where
 * byte_of_char says, so a multi-byte character is not split. Nothing is kept between calls, though
 * the time text also depends on the local time zone.
 */
#include "vessmer-file-manager/src/columns/columns.hpp"

#include <cstdio>
#include <ctime>

#include "platform/src/utf8.hpp"
#include "zqm-core/src/unicode.hpp"

namespace columns {
namespace {

constexpr std::string_view kEllipsis = "\u2026";
constexpr std::string_view kMissing = "\u2014";

// The byte where character `n` starts (the size when the text has no more).
std::size_t byte_of_char(std::string_view text, std::uint64_t n) {
  std::size_t at = 0;
  for (; at < text.size(); ++at) {
    // UTF-8 continuation bytes have 10 as their top bits, so they are stepped over uncounted. In
    // "a…b" character 2 starts at byte 4, because the ellipsis takes bytes 1 to 3.
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (n == 0) return at;
    --n;
  }
  return at;
}

}  // namespace

std::string truncate_end(std::string_view text, std::uint64_t budget) {
  const std::size_t count = zqm::unicode::count_chars(text);
  if (count <= budget) return std::string(text);
  // Zero leaves no room even for the ellipsis, and budget - 1 below would wrap round.
  if (budget == 0) return {};
  std::string out(text.substr(0, byte_of_char(text, budget - 1)));
  out += kEllipsis;
  return out;
}

std::string truncate_middle(std::string_view text, std::uint64_t budget) {
  const std::size_t count = zqm::unicode::count_chars(text);
  if (count <= budget) return std::string(text);
  if (budget == 0) return {};
  if (budget <= 2) return std::string(kEllipsis);
  // The ellipsis takes one character of the budget and an odd rest favours the head: a budget of 6
  // leaves 5, split 3 and 2, so "abcdefgh" becomes "abc…gh".
  const std::uint64_t tail = (budget - 1) / 2;
  const std::uint64_t head = (budget - 1) - tail;
  std::string out(text.substr(0, byte_of_char(text, head)));
  out += kEllipsis;
  out += text.substr(byte_of_char(text, count - tail));
  return out;
}

std::string size_cell_text(std::optional<std::uint64_t> size, bool exact) {
  if (!size) return std::string(kMissing);
  if (exact || *size < 1024) return std::to_string(*size) + " B";
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  double x = static_cast<double>(*size) / 1024.0;
  std::size_t unit = 0;
  // The unit stops at TiB, so 2 PiB reads "2048.0 TiB" and the index stays inside kUnits; 1536
  // bytes never enters the loop and reads "1.5 KiB".
  while (x >= 1024.0 && unit + 1 < std::size(kUnits)) {
    x /= 1024.0;
    ++unit;
  }
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f %s", x, kUnits[unit]);
  return buf;
}

std::string modified_cell_text(std::optional<provider::Clock::time_point> modified) {
  if (!modified) return std::string(kMissing);
  using std::chrono::seconds;
  // Whole seconds, the earlier one for a time between two before 1970.
  const auto since = modified->time_since_epoch();
  const auto secs = std::chrono::floor<seconds>(since).count();
  const std::time_t t = static_cast<std::time_t>(secs);
  // Where time_t is narrower than the clock's count the cast changes the value; the dash is shown
  // instead of a wrong date.
  if (static_cast<long long>(t) != static_cast<long long>(secs)) return std::string(kMissing);
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return std::string(kMissing);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min);
  return buf;
}

std::string permissions_cell_text(std::optional<std::uint32_t> mode) {
  if (!mode) return std::string(kMissing);
  const std::uint32_t m = *mode;
  auto bit = [m](std::uint32_t b, char c) { return (m & b) ? c : '-'; };
  // The execute place of a triple, with its set-id or sticky letter.
  auto exec = [m](std::uint32_t x, std::uint32_t special, char lower, char upper) {
    // Upper case marks a special bit without execute: 04755 gives "rwsr-xr-x", 04644 gives
    // "rwSr--r--".
    if (m & special) return (m & x) ? lower : upper;
    return (m & x) ? 'x' : '-';
  };
  return {bit(0400, 'r'), bit(0200, 'w'), exec(0100, 04000, 's', 'S'),
          bit(040, 'r'),  bit(020, 'w'),  exec(010, 02000, 's', 'S'),
          bit(04, 'r'),   bit(02, 'w'),   exec(01, 01000, 't', 'T')};
}

std::string_view kind_word(provider::EntryKind kind) {
  switch (kind) {
    case provider::EntryKind::File:
      return "File";
    case provider::EntryKind::DiskImage:
      return "Disk image";
    case provider::EntryKind::Directory:
      return "Directory";
    case provider::EntryKind::Symlink:
      return "Symlink";
    case provider::EntryKind::Other:
      break;
  }
  return "Other";
}

std::string type_cell_text(const provider::ProviderEntry& entry) {
  if (entry.type_label) return *entry.type_label;
  return std::string(kind_word(entry.kind));
}

std::string cell_text(const provider::ProviderEntry& entry, Column column, bool exact_size) {
  switch (column) {
    case Column::Name:
      return entry.display_name;
    case Column::Size:
      return size_cell_text(entry.size, exact_size);
    case Column::Modified:
      return modified_cell_text(entry.modified);
    case Column::Permissions:
      return permissions_cell_text(entry.permissions);
    case Column::Type:
      // Type leaves the switch for the last return, as does a number that matches no column.
      break;
  }
  return type_cell_text(entry);
}

std::string control_pictures(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Tab, 0x09, becomes U+2409. Bytes from 0x80 up are copied as they are, which keeps multi-byte
    // characters whole.
    if (b < 0x20)
      platform::utf8::append(out, char32_t(0x2400 + b));
    else if (b == 0x7F)
      platform::utf8::append(out, U'\u2421');
    else
      out += c;
  }
  return out;
}

}  // namespace columns
