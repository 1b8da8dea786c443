// New ADF images: their disk names and dates to the tick, every block as laid out, a target
// that exists left alone, and Debian's unadf reading each new image as an empty volume.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/amiga_create/amiga_create.hpp"
#include "vessmer-file-manager/tests/image_tools.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Builds a UTC instant, as sys_days carries no time zone. The sum is in nanoseconds, so the cast
// is needed wherever the system clock ticks more coarsely; it then cuts off the remainder.
system_clock::time_point at_utc(int year, unsigned month, unsigned day, int hour = 0,
                                int minute = 0, int second = 0, int nanos = 0) {
  const sys_days date =
      year_month_day{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
  return time_point_cast<system_clock::duration>(date + hours(hour) + minutes(minute) +
                                                 seconds(second) + nanoseconds(nanos));
}

// A fixed time keeps the images from depending on the day the tests run.
const system_clock::time_point kNow = at_utc(2024, 1, 1);

// Reads four bytes as a big-endian number; the caller keeps offset + 3 inside the string. The cast
// to an unsigned byte matters: a negative char such as 0xC0 would otherwise be sign-extended and
// set all the higher bits.
std::uint32_t word(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | std::uint8_t(bytes[offset + i]);
  return value;
}

// Looks in the folder itself, not below it, for names with the prefix of temporary images. An
// empty result means that creation left nothing half-written behind.
std::vector<std::string> temp_files(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".vessmer-adf-")) {
      found.push_back(entry.path().filename().string());
    }
  }
  return found;
}

// The whole of 1 January 1978 is refused, up to its last second, so the smallest day number
// accepted is 1.
TEST(AmigaCreate, DatesCountFrom1978InTicks) {
  struct Case {
    system_clock::time_point now;
    // Days since 1978, minutes of the day, and ticks of the minute at 50 a second. For 13:45:30.99
    // that is 13 * 60 + 45 = 825 minutes and 30.99 * 50 = 1549.5, cut to 1549 ticks.
    std::optional<amiga_create::AmigaDate> date;
    const char* refusal;
  } cases[] = {
      {at_utc(1978, 1, 1, 23, 59, 59), std::nullopt,
       "The current date must be after 1 January 1978."},
      {at_utc(1969, 12, 31, 23, 59, 59), std::nullopt,
       "The current date must be after 1 January 1978."},
      {at_utc(1978, 1, 2), amiga_create::AmigaDate{1, 0, 0}, nullptr},
      {at_utc(2024, 1, 1, 0, 0, 0, 500'000'000), amiga_create::AmigaDate{16801, 0, 25}, nullptr},
      {at_utc(2024, 3, 15, 13, 45, 30, 990'000'000), amiga_create::AmigaDate{16875, 825, 1549},
       nullptr},
  };
  for (const auto& c : cases) {
    const auto date = amiga_create::amiga_date(c.now);
    if (c.date) {
      ASSERT_TRUE(date) << date.error();
      EXPECT_EQ(*date, *c.date);
    } else {
      ASSERT_FALSE(date);
      EXPECT_EQ(date.error(), c.refusal);
    }
  }
}

// Blanks alone count as empty, yet blanks around a name are stored untrimmed. The character check
// comes before the length check: 30 letters and a colon are too long as well, but the refusal
// names the colon.
TEST(AmigaCreate, DiskNamesAreCheckedCharacterByCharacter) {
  platform::testing::TempFolder temp;
  const std::string thirty(30, 'n');
  struct Case {
    std::string name;
    const char* refusal;  // none: stored as `stored`
    std::string stored;
  } cases[] = {
      {"   ", "The disk name must not be empty.", ""},
      {"", "The disk name must not be empty.", ""},
      {" Work ", nullptr, " Work "},
      {"Caf\xc3\xa9", nullptr, "Caf\xe9"},
      {"5\xe2\x82\xac", "The disk name must use Latin-1 characters.", ""},
      {"a\tb", "The disk name cannot contain /, : or control characters.", ""},
      {"a\xc2\x85", "The disk name cannot contain /, : or control characters.", ""},
      {"a/b", "The disk name cannot contain /, : or control characters.", ""},
      {"DF0:", "The disk name cannot contain /, : or control characters.", ""},
      {thirty, nullptr, thirty},
      {thirty + "n", "The disk name must be at most 30 Latin-1 characters.", ""},
      {thirty + ":", "The disk name cannot contain /, : or control characters.", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own target, since an image left by an earlier case would be refused as
    // already existing.
    const std::string target = temp.path() + "/d" + std::to_string(n++) + ".adf";
    const auto made = amiga_create::amiga_image_create(target, c.name, 0, kNow);
    if (c.refusal != nullptr) {
      ASSERT_FALSE(made);
      EXPECT_EQ(made.error(), c.refusal);
      EXPECT_FALSE(fs::exists(target));
      continue;
    }
    ASSERT_TRUE(made) << made.error();
    const std::string bytes = image_tools::read_bytes(target);
    const std::size_t root = 880 * 512;
    // The name is stored as a length byte at 432 followed by its Latin-1 bytes, so "Café" has
    // length 4 although its UTF-8 form takes 5 bytes.
    EXPECT_EQ(std::uint8_t(bytes[root + 432]), c.stored.size());
    EXPECT_EQ(bytes.substr(root + 433, c.stored.size()), c.stored);
  }
  // Holds after refusals and successes alike.
  EXPECT_EQ(temp_files(temp.path()), std::vector<std::string>{});
}

TEST(AmigaCreate, TheImageHoldsABootRootAndBitmapBlockAndNothingElse) {
  platform::testing::TempFolder temp;
  const std::string target = temp.path() + "/new.adf";
  ASSERT_TRUE(amiga_create::amiga_image_create(target, "Work", 1,
                                               at_utc(2024, 3, 15, 13, 45, 30, 990'000'000)));
  const std::string bytes = image_tools::read_bytes(target);
  ASSERT_EQ(bytes.size(), amiga_create::kImageSize);
  EXPECT_EQ(bytes.substr(0, 4), std::string("DOS\x01", 4));
  // Numbers are big-endian, so of the type's four bytes only the last is non-zero, hence the + 3.
  // The search also proves that the rest of the boot block and blocks 1 to 879 are zero.
  EXPECT_EQ(bytes.find_first_not_of('\0', 4), 880u * 512 + 3);  // the root block's type, 2
  EXPECT_EQ(bytes.find_first_not_of('\0', 882u * 512), std::string::npos);
  const std::size_t root = 880 * 512;
  const std::size_t bitmap = 881 * 512;
  // The checksum word makes the block's 128 words add up to 0, with the sum wrapping at 32 bits.
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < 512; at += 4) sum += word(bytes, root + at);
  EXPECT_EQ(sum, 0u);
  // The first word is the negated sum of the others: 53 full words, 0xFFFF3FFF and 0x3FFFFFFF add
  // up to 0x3FFF3FC9, and its negative is 0xC000C037.
  EXPECT_EQ(word(bytes, bitmap), 0xC000C037u);
  // A set bit means a free block, and bit 0 of the first map word stands for block 2. Block 880 is
  // thus bit 878 = 27 * 32 + 14, so root and bitmap clear bits 14 and 15 of word 27.
  EXPECT_EQ(word(bytes, bitmap + 4 + 27 * 4), 0xFFFF3FFFu);
  // Blocks 2 to 1759 need 1758 bits: 54 full words and 30 bits in this one, whose top two stay
  // clear.
  EXPECT_EQ(word(bytes, bitmap + 4 + 54 * 4), 0x3FFFFFFFu);
  EXPECT_EQ(word(bytes, bitmap + 4 + 55 * 4), 0u);
  // The root block holds three dates of three words each, and a new image has the same instant in
  // all of them.
  for (const std::size_t date : {420u, 472u, 484u}) {
    EXPECT_EQ(word(bytes, root + date), 16875u);
    EXPECT_EQ(word(bytes, root + date + 4), 825u);
    EXPECT_EQ(word(bytes, root + date + 8), 1549u);
  }
  // The root's pointer to its bitmap block.
  EXPECT_EQ(word(bytes, root + 316), 881u);
  EXPECT_EQ(word(bytes, root + 508), 1u);
}

TEST(AmigaCreate, NothingThatExistsIsReplaced) {
  platform::testing::TempFolder temp;
  const std::string target = temp.path() + "/taken.adf";
  image_tools::write_bytes(target, "mine");
  const auto made = amiga_create::amiga_image_create(target, "Work", 0, kNow);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), "Could not create " + target + ": it already exists");
  EXPECT_EQ(image_tools::read_bytes(target), "mine");
  EXPECT_EQ(temp_files(temp.path()), std::vector<std::string>{});

  // A path whose last part is empty or ".." names no file and is refused before anything is
  // created.
  for (const char* no_name : {"", "/", "a/.."}) {
    const auto refused = amiga_create::amiga_image_create(no_name, "Work", 0, kNow);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "The disk image needs a filename.");
  }
  const auto missing =
      amiga_create::amiga_image_create(temp.path() + "/no/such/x.adf", "Work", 0, kNow);
  ASSERT_FALSE(missing);
  // Only the start is compared, as the reason after it is left open.
  EXPECT_TRUE(missing.error().starts_with("Could not create " + temp.path() + "/no/such/x.adf: "))
      << missing.error();
}

TEST(AmigaCreate, UnadfReadsEachNewImageAsAnEmptyVolume) {
  platform::testing::TempFolder temp;
  struct Case {
    std::uint8_t file_system;
    const char* name;
  } cases[] = {{0, "Empty OFS"}, {1, "Empty FFS"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = temp.path() + "/" + std::to_string(c.file_system) + ".adf";
    // No time is passed here, so this call also covers the default for the last argument.
    ASSERT_TRUE(amiga_create::amiga_image_create(target, c.name, c.file_system));
    const auto listed = image_tools::run("unadf", {"-l", target});
    EXPECT_EQ(listed.status.exit_code, 0) << listed.output << listed.error;
    // Both streams are searched together, so it does not matter which of them unadf writes the
    // volume's details to.
    const std::string all = listed.output + listed.error;
    EXPECT_NE(all.find(c.name), std::string::npos) << all;
    EXPECT_NE(all.find(c.file_system == 0 ? "OFS" : "FFS"), std::string::npos) << all;
  }
}

}  // namespace
