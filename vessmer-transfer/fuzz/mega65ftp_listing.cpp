// What mega65_ftp prints for a folder listing, read as its standard output is: the raw bytes
// as ISO 8859-1, then the entry, type and summary lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "vessmer-transfer/src/mega65ftp/listing.hpp"

// The listed text comes from `latin1_to_utf8`, so arbitrary input bytes reach the parser as
// decoded text. Both outcomes are then checked: a failure for its kind and its message, a success
// entry by entry. An empty list passes without a check.
extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string text =
      mega65_ftp::latin1_to_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto listed = mega65_ftp::parse_listing(text);
  if (!listed) {
    // Another error kind here would mean that parsing reported something only a whole operation
    // can meet.
    fuzz::expect(std::holds_alternative<mega65_ftp::ListingBroken>(listed.error()),
                 "a listing fails only as broken");
    const std::string message = mega65_ftp::fmt_error(listed.error());
    fuzz::expect(message.find_first_of("\r\n") == std::string::npos, "one line of text");
    return 0;
  }
  for (const mega65_ftp::CardEntry& entry : *listed) {
    fuzz::expect(!entry.short_name.empty() && !entry.name.empty(), "entries have names");
    fuzz::expect(entry.name != "." && entry.name != "..", "no . or .. entries");
    fuzz::expect(entry.name.find_first_of("\r\n") == std::string::npos, "a name is one line");
    // A time is optional, so an entry without one is accepted.
    if (const auto& t = entry.modified) {
      fuzz::expect(t->month >= 1 && t->month <= 12 && t->day >= 1 && t->day <= 31 &&
                       t->hour <= 23 && t->minute <= 59 && t->second <= 59,
                   "a time is within its ranges");
    }
  }
  return 0;
}
