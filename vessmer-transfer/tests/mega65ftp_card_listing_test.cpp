// Listing card folders through the stand-in tool, which prints entry, type and summary lines.
#include "vessmer-transfer/src/mega65ftp/listing.hpp"
#include "vessmer-transfer/src/mega65ftp/operations.hpp"
#include "vessmer-transfer/tests/fake_mega65ftp.hpp"
#include "vessmer-transfer/tests/mega65ftp_describe.hpp"

#include <sys/stat.h>
#include <utime.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <ostream>

namespace mega65_ftp {

// For readable failures.
void PrintTo(const CardEntry& e, std::ostream* out) {
  *out << e.name << " (" << e.short_name << ") " << e.size << (e.is_dir ? " dir" : " file")
       << (e.modified ? "" : " undated");
}

namespace mega65ftp_card_listing_test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using transfer_test::describe;
using transfer_test::FakeMega65Ftp;

// 2024-03-05 17:02:09, the card's clock (the stand-in prints times in UTC).
void stamp(const std::string& path) {
  // std::tm counts years from 1900 and months from 0, so tm_mon 2 is March.
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 17;
  when.tm_min = 2;
  when.tm_sec = 9;
  // timegm reads the fields as UTC where mktime would apply the host's time zone, so the expected
  // times hold on a machine in any zone.
  const std::time_t t = ::timegm(&when);
  const utimbuf times{t, t};
  ::utime(path.c_str(), &times);
}

class Mega65FtpCardListing : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can rely on an installed
  // tool.
  void SetUp() override { ASSERT_FALSE(fake.program().empty()); }
  // GoogleTest builds a new fixture for each test, so the card, the behaviour file and the
  // recorded runs start afresh.
  FakeMega65Ftp fake;
};

// The name goes in as UTF-8, is kept on the card with one byte per character, and must come back
// from the listing as UTF-8.
TEST_F(Mega65FtpCardListing, NamesSizesDatesAndKinds) {
  const std::string local = fake.folder() + "/hello.prg";
  fake.write(local, std::string(1234, 'x'));
  ASSERT_EQ(describe(put(fake.tool(), "/", local, "h\u00E9llo world.prg")), "ok");
  ASSERT_EQ(describe(mkdir(fake.tool(), "/", "GAMES")), "ok");
  stamp(fake.card() + "/h\xE9llo world.prg");
  stamp(fake.card() + "/GAMES");

  const auto root = list_directory(fake.tool(), "/");
  ASSERT_TRUE(root) << describe(root.error());
  const CardTime when{2024, 3, 5, 17, 2, 9};
  EXPECT_THAT(*root,
              ElementsAre(CardEntry{"GAMES", "GAMES", 0, when, true},
                          CardEntry{"h\u00E9llo world.prg", "HLLOWO~1.PRG", 1234, when, false}));
  // A subfolder's "." and ".." are left out.
  const auto games = list_directory(fake.tool(), "/GAMES");
  ASSERT_TRUE(games) << describe(games.error());
  EXPECT_THAT(*games, IsEmpty());
  // One run does the whole listing, with the cd placed ahead of the dir it applies to.
  EXPECT_THAT(fake.runs().back(),
              ElementsAre("-d", fake.folder() + "/sd.img", "-n", "-c", "cd \"/GAMES\"", "-c",
                          "dirent_raw 1", "-c", "dir", "-c", "exit"));
}

// These names resemble the tool's own messages, so searching the whole output for such words would
// turn a good listing into an error.
TEST_F(Mega65FtpCardListing, EntriesThatReadLikeFailuresStillList) {
  fake.write(fake.card() + "/ERRORS.TXT", "e");
  fake.write(fake.card() + "/'x' already exists", "ae");
  const auto listed = list_directory(fake.tool(), "/");
  ASSERT_TRUE(listed) << describe(listed.error());
  // Fatal on a mismatch, because the next lines index both entries.
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].name, "'x' already exists");
  EXPECT_EQ((*listed)[1].name, "ERRORS.TXT");
}

// Failures reach the caller from three sources: a missing directory, an ERROR line on standard
// output, and a failed exit explained on standard error.
TEST_F(Mega65FtpCardListing, TheToolsOwnFailuresAreStillCaught) {
  EXPECT_EQ(describe(list_directory(fake.tool(), "/MISSING")),
            "NoSuchDirectory: the SD card has no directory /MISSING");
  fake.behave("stdout ERROR: SD card not ready\n");
  EXPECT_EQ(describe(list_directory(fake.tool(), "/")), "ToolFailed: ERROR: SD card not ready");
  // behave() truncates the file, so the earlier ERROR line no longer applies.
  fake.behave("stderr card went away\nexit 1\n");
  EXPECT_EQ(describe(list_directory(fake.tool(), "/")), "ToolFailed: card went away");
  // An unchanged run count shows that the relative path was refused before the tool was started.
  const std::size_t runs = fake.runs().size();
  EXPECT_EQ(describe(list_directory(fake.tool(), "GAMES")),
            "Unsendable: cannot send GAMES: a card directory must be an absolute path");
  EXPECT_EQ(fake.runs().size(), runs);
}

}  // namespace mega65ftp_card_listing_test
}  // namespace mega65_ftp
