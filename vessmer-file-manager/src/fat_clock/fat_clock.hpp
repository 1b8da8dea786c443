// Calendar times from FAT media, which carry no time zone, as time stamps: the devices hand
// them over unchanged and they are read as local times of this computer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "vessmer-file-manager/src/provider/provider.hpp"

namespace fat_clock {

// The time stamp of that calendar time read as local time, or none when a field is out of
// range (month 1-12, day 1-31, hour 0-23, minute and second 0-59), the conversion fails or the
// instant lies before 1970 or beyond what a time stamp holds (April 2262). A day beyond the month's
// length carries into the next month.
[[nodiscard]] std::optional<provider::Clock::time_point> local_time(
    std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
    std::int32_t second);

// YYYYMMDDHHMMSS: at least 14 ASCII digits and nothing else, the digits after the 14th
// ignored; anything else gives none.
[[nodiscard]] std::optional<provider::Clock::time_point> parse_timestamp(std::string_view text);

}  // namespace fat_clock
