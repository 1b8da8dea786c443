// One folder of a MEGA65's SD card, listed through mega65_ftp with the raw entry types on and
// read from what the tool prints: for each entry an entry line
// "<size or <DIR>> | <date time> | <short name> | <long name>" and a type line "type: $<hex>",
// then a summary line with "Dir(s)," and "File(s)".
#pragma once

#include "vessmer-transfer/src/mega65ftp/driver.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mega65_ftp {

// As the tool prints it, without a time zone; whether the day exists in the month is not
// checked.
struct CardTime {
  std::int32_t year = 0;
  std::uint32_t month = 1;
  std::uint32_t day = 1;
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::uint32_t second = 0;
  friend bool operator==(const CardTime&, const CardTime&) = default;
};

struct CardEntry {
  std::string name;  // the long name when the listing gives one, else the short name
  std::string short_name;
  std::uint64_t size = 0;  // 0 for a directory
  std::optional<CardTime> modified;
  bool is_dir = false;
  friend bool operator==(const CardEntry&, const CardEntry&) = default;
};

// The entries of the folder in the tool's order, without "." and "..". Blocks for one run.
[[nodiscard]] FtpResult<std::vector<CardEntry>> list_directory(const Mega65FtpTool& tool,
                                                               std::string_view directory);

// The steps of a listing, for the fuzz target and the tests.
// The standard output of a listing run read into entries (ListingBroken on failure).
[[nodiscard]] FtpResult<std::vector<CardEntry>> parse_listing(std::string_view stdout_text);
// One trimmed line read as an entry line; its kind is left to the type line that follows.
[[nodiscard]] std::optional<CardEntry> parse_entry_line(std::string_view line);
[[nodiscard]] std::optional<CardTime> parse_card_time(std::string_view field);

}  // namespace mega65_ftp
