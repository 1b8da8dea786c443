#include "vessmer-file-manager/src/fat_clock/fat_clock.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace fat_clock {

std::optional<provider::Clock::time_point> local_time(std::int32_t year, std::int32_t month,
                                                      std::int32_t day, std::int32_t hour,
                                                      std::int32_t minute, std::int32_t second) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59)
    return std::nullopt;
  std::tm fields{};
  // The year has no range of its own; one whose offset from 1900 does not fit the field has no
  // local time.
  const std::int64_t years = static_cast<std::int64_t>(year) - 1900;
  if (years < INT32_MIN || years > INT32_MAX) return std::nullopt;
  fields.tm_year = static_cast<int>(years);
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // The platform decides daylight saving, and resolves gaps and overlaps its own way.
  fields.tm_isdst = -1;
  // mktime answers -1 for a failure and for one second before the epoch alike; both give none.
  const std::time_t instant = std::mktime(&fields);
  if (instant < 0) return std::nullopt;
  // The time stamp counts nanoseconds, which end in April 2262; a later time has none.
  constexpr auto kLast =
      std::chrono::duration_cast<std::chrono::seconds>(provider::Clock::duration::max()).count();
  if (instant > kLast) return std::nullopt;
  return provider::Clock::time_point{} + std::chrono::seconds{instant};
}

std::optional<provider::Clock::time_point> parse_timestamp(std::string_view text) {
  if (text.size() < 14) return std::nullopt;
  if (!std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  const auto number = [&](std::size_t at, std::size_t digits) {
    std::int32_t value = 0;
    for (std::size_t i = at; i < at + digits; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  return local_time(number(0, 4), number(4, 2), number(6, 2), number(8, 2), number(10, 2),
                    number(12, 2));
}

}  // namespace fat_clock
