// FAT calendar times read as local times under three time zones: Greenwich, one east of it
// and one west of it, both with daylight saving.
#include "vessmer-file-manager/src/fat_clock/fat_clock.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace fat_clock_test {

// Sets TZ for one test and puts the old value back afterwards.
class Zone {
 public:
  explicit Zone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~Zone() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  Zone(const Zone&) = delete;
  Zone& operator=(const Zone&) = delete;

 private:
  std::optional<std::string> old_;
};

constexpr const char* kGreenwich = "UTC0";
constexpr const char* kEast = "CET-1CEST,M3.5.0,M10.5.0/3";  // UTC+1, summer UTC+2
constexpr const char* kWest = "EST5EDT,M3.2.0,M11.1.0";      // UTC-5, summer UTC-4

std::optional<long long> seconds(std::optional<provider::Clock::time_point> time) {
  if (!time) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::seconds>(time->time_since_epoch()).count();
}

constexpr long long kLeapDay = 1709251199;     // 2024-02-29 23:59:59 UTC
constexpr long long kFirstOfMay = 1714564800;  // 2024-05-01 12:00:00 UTC
constexpr long long kFourteenth = 1689330601;  // 2023-07-14 10:30:01 UTC
constexpr long long kHour = 3600;

struct TextCase {
  const char* what;
  const char* text;
  // The time stamp in each zone, or none.
  std::optional<long long> greenwich, east, west;
};

TEST(FatClock, TextsUnderThreeZones) {
  const TextCase cases[] = {
      {"leap day, winter", "20240229235959", kLeapDay, kLeapDay - kHour, kLeapDay + 5 * kHour},
      {"digits after the 14th ignored", "202402292359591", kLeapDay, kLeapDay - kHour,
       kLeapDay + 5 * kHour},
      {"31 April is 1 May, summer", "20240431120000", kFirstOfMay, kFirstOfMay - 2 * kHour,
       kFirstOfMay + 4 * kHour},
      {"the odd second kept", "20230714103001", kFourteenth, kFourteenth - 2 * kHour,
       kFourteenth + 4 * kHour},
      {"local midnight of 1970", "19700101000000", 0, std::nullopt, 5 * kHour},
      {"mid-1969", "19690615120000", std::nullopt, std::nullopt, std::nullopt},
      // The last second of 1969 read as a time west of Greenwich is already 1970 there.
      {"the last second of 1969", "19691231235959", std::nullopt, std::nullopt, 5 * kHour - 1},
      {"13 digits", "2024022923595", std::nullopt, std::nullopt, std::nullopt},
      {"fractional part", "20240229235959.5", std::nullopt, std::nullopt, std::nullopt},
      {"dashes and colons", "2024-02-29 23:59:59", std::nullopt, std::nullopt, std::nullopt},
      {"a space inside", "20240229 235959", std::nullopt, std::nullopt, std::nullopt},
      {"a sign", "+20240229235959", std::nullopt, std::nullopt, std::nullopt},
      {"month 13", "20241329120000", std::nullopt, std::nullopt, std::nullopt},
      {"month 0", "20240029120000", std::nullopt, std::nullopt, std::nullopt},
      {"day 0", "20240200120000", std::nullopt, std::nullopt, std::nullopt},
      {"day 32", "20240132120000", std::nullopt, std::nullopt, std::nullopt},
      {"hour 24", "20240229240000", std::nullopt, std::nullopt, std::nullopt},
      {"minute 60", "20240229236000", std::nullopt, std::nullopt, std::nullopt},
      {"second 60", "20240229235960", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const char* zone : {kGreenwich, kEast, kWest}) {
    const Zone set(zone);
    for (const TextCase& c : cases) {
      const std::optional<long long> wanted = zone == kGreenwich ? c.greenwich
                                              : zone == kEast    ? c.east
                                                                 : c.west;
      EXPECT_EQ(seconds(fat_clock::parse_timestamp(c.text)), wanted) << zone << ": " << c.what;
    }
  }
}

TEST(FatClock, FieldsAsTheDevicesPrintThem) {
  const Zone set(kEast);
  // A MEGA65 listing record of 14 July 2023, 10:30:01.
  EXPECT_EQ(seconds(fat_clock::local_time(2023, 7, 14, 10, 30, 1)), kFourteenth - 2 * kHour);
  // No FAT year range: 2200 is kept; beyond April 2262 a time stamp holds no time, and the
  // smallest year lies before 1970.
  EXPECT_TRUE(fat_clock::local_time(2200, 1, 1, 0, 0, 0).has_value());
  EXPECT_TRUE(fat_clock::local_time(2262, 4, 1, 0, 0, 0).has_value());
  EXPECT_EQ(fat_clock::local_time(2262, 5, 1, 0, 0, 0), std::nullopt);
  EXPECT_EQ(fat_clock::local_time(8024, 2, 29, 23, 59, 59), std::nullopt);
  EXPECT_EQ(fat_clock::local_time(INT32_MAX, 1, 1, 0, 0, 0), std::nullopt);
  EXPECT_EQ(fat_clock::local_time(INT32_MIN, 1, 1, 0, 0, 0), std::nullopt);
  EXPECT_EQ(fat_clock::local_time(2023, -1, 14, 10, 30, 1), std::nullopt);
}

}  // namespace fat_clock_test
