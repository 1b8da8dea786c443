// The MEGA65 card provider's pure parts: card paths and names, listing records as entries, the
// staging names, and the driver's failures as provider errors (for operations and for uploads).
#include <gtest/gtest.h>

#include "vessmer-file-manager/src/fat_clock/fat_clock.hpp"
#include "vessmer-file-manager/src/mega65_card/mega65_card_provider.hpp"

namespace mega65_card_records_test {

using provider::ProviderErrorKind;

// Checks the card provider's helpers that need no card and no run of the tool: path and name
// checks, conversion of listing records, staging names and the translation of driver errors.
// Results are flattened to text, "ok" or the kind followed by the message, so that a table row can
// state an expected outcome as one string. The driver's error type is translated twice, by
// provider_error for ordinary operations and by upload_error for uploads, and one table holds both
// expectations side by side because they differ on purpose.
std::string shown(const provider::ProviderError& error) {
  return provider::debug_form(error.kind) + ": " + error.message;
}

template <class T>
std::string outcome(const provider::ProviderResult<T>& result) {
  return result ? "ok" : shown(result.error());
}

TEST(Mega65CardRecords, PathsAndNamesAreCheckedBeforeAnyRun) {
  // Each row sends the same bytes through two checks with opposite demands: a card path must start
  // with "/", and a name must not contain one. No row can therefore be "ok" in both columns.
  struct Case {
    std::string bytes, path, name;
  };
  // The order of the checks shows in "/a\xff". It contains a slash and a byte that is not valid
  // UTF-8, and the name check complains about the text, not about the slash.
  const std::vector<Case> cases = {
      {"/GAMES", "ok", "InvalidInput: '/GAMES' is a path, not a name."},
      {"DEMO.PRG", "InvalidInput: Not an absolute card path: DEMO.PRG", "ok"},
      {"GAMES", "InvalidInput: Not an absolute card path: GAMES", "ok"},
      {"/a\xff", "InvalidInput: Not a card path this provider issued",
       "InvalidInput: That name is not text the SD card can hold."},
      {"", "InvalidInput: Not an absolute card path: ", "InvalidInput: Enter a file name."},
      {".", "InvalidInput: Not an absolute card path: .", "InvalidInput: Enter a file name."},
      {"..", "InvalidInput: Not an absolute card path: ..", "InvalidInput: Enter a file name."},
      {"a/b", "InvalidInput: Not an absolute card path: a/b",
       "InvalidInput: 'a/b' is a path, not a name."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(outcome(mega65_card::card_path(c.bytes)), c.path);
    EXPECT_EQ(outcome(mega65_card::check_name(c.bytes)), c.name);
  }
  // The root already ends in a slash, so joining must not add a second one: "/" gives "/NAME", not
  // "//NAME". split_path is the reverse and must give "/" as the folder of "/GAMES", not an empty
  // string.
  EXPECT_EQ(mega65_card::child_path("/", "NAME"), "/NAME");
  EXPECT_EQ(mega65_card::child_path("/GAMES", "NAME"), "/GAMES/NAME");
  EXPECT_EQ(mega65_card::split_path("/GAMES").folder, "/");
  EXPECT_EQ(mega65_card::split_path("/GAMES/OLD").folder, "/GAMES");
  EXPECT_EQ(mega65_card::split_path("/GAMES/OLD").name, "OLD");
}

TEST(Mega65CardRecords, RecordsBecomeEntriesWithLocalTimes) {
  const provider::LocationId folder{{"mega65:discovered"}, "/GAMES"};
  // The date is deliberately impossible. April has 30 days, so day 31 rolls over to 1 May instead
  // of being rejected or dropped.
  const mega65_ftp::CardEntry april{"DEMO.PRG", "DEMO.PRG", 1234,
                                    mega65_ftp::CardTime{2024, 4, 31, 12, 0, 0}, false};
  const auto entry = mega65_card::entry_from_record(folder, april);
  EXPECT_EQ(entry.id.opaque, "/GAMES/DEMO.PRG");
  EXPECT_EQ(entry.id.location, folder);
  EXPECT_EQ(entry.size, 1234u);
  EXPECT_EQ(entry.kind, provider::EntryKind::File);
  EXPECT_EQ(entry.modified, fat_clock::local_time(2024, 5, 1, 12, 0, 0)) << "31 April is 1 May";
  EXPECT_TRUE(entry.modified);

  // FAT times count in steps of two seconds, so an odd second is a value that rounding would
  // change. It must arrive as 1, not 0.
  const auto odd = mega65_card::entry_from_record(
      folder, {"A", "A", 1, mega65_ftp::CardTime{2023, 7, 14, 10, 30, 1}, false});
  EXPECT_EQ(odd.modified, fat_clock::local_time(2023, 7, 14, 10, 30, 1));

  // The record does carry a size of 0, but it is marked as a folder, and a folder's size is left
  // out instead of being shown as 0.
  const auto undated = mega65_card::entry_from_record(folder, {"D", "D", 0, std::nullopt, true});
  EXPECT_FALSE(undated.modified);
  EXPECT_FALSE(undated.size) << "a folder has no size";
  EXPECT_EQ(undated.kind, provider::EntryKind::Directory);
}

TEST(Mega65CardRecords, StagingNamesCarryTheTimeAndTheCounterInHex) {
  // 1'000'000'000 is 3b9aca00 in hex and 26 is 1a, which together give 3b9aca001a. The counter is
  // not padded: 0 adds the single digit "0".
  EXPECT_EQ(mega65_card::staging_name(1'000'000'000, 26), ".ZQM3b9aca001a.PRT");
  EXPECT_EQ(mega65_card::staging_name(1'000'000'000, 0), ".ZQM3b9aca000.PRT");
  EXPECT_EQ(mega65_card::staging_name(0xFFFFFFFF, 0xFFFF), ".ZQMffffffffffff.PRT");
  // The largest values give the longest name: 4 characters of prefix, 8 of time, 4 of counter and
  // 4 of ending make 20.
  EXPECT_LE(mega65_card::staging_name(0xFFFFFFFF, 0xFFFF).size(), 20u);
  const std::string a = mega65_card::next_staging_name();
  const std::string b = mega65_card::next_staging_name();
  // Two calls in a row can fall in the same second, so it is the counter that must keep the names
  // apart.
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.starts_with(".ZQM") && a.ends_with(".PRT")) << a;
}

TEST(Mega65CardRecords, DriverFailuresBecomeProviderErrors) {
  struct Case {
    mega65_ftp::Mega65FtpError error;
    // The colon decides how this is read. Without one, the loop below appends ": " and the
    // driver's own text; with one, the string is already the complete expected outcome.
    std::string provider;  // "Kind" alone: the driver's own message
    std::string upload;
  };
  const std::string no_mega65 =
      "No MEGA65 answered. Either it is switched off or it is not on this network. (";
  // For the ToolFailed rows the kind is worked out from the tool's wording, so these strings are
  // part of the contract. An upload does not make that distinction and gives Other for them.
  // NoAssets also differs, InvalidInput for an operation against Other for an upload.
  const std::vector<Case> cases = {
      {mega65_ftp::NoAssets{}, "InvalidInput", "Other"},
      {mega65_ftp::AssetMissing{"/tmp/x"}, "NotFound", "NotFound"},
      {mega65_ftp::Unsendable{"a\"b", "mega65_ftp cannot carry a double quote in a name"},
       "InvalidInput", "InvalidInput"},
      {mega65_ftp::StartFailed{"/opt/mega65_ftp", "Permission denied"}, "Unavailable",
       "Unavailable"},
      {mega65_ftp::NoVerdict{{600, 0}}, "Unavailable", "Unavailable"},
      {mega65_ftp::NoSuchDirectory{"/GAMES"}, "NotFound", "NotFound"},
      {mega65_ftp::NoSuchEntry{"A.PRG"}, "NotFound", "NotFound"},
      {mega65_ftp::AlreadyOnCard{"A.PRG"}, "Conflict", "Conflict"},
      {mega65_ftp::ShortCopy{"A.PRG", 3, 10}, "Other", "Other"},
      {mega65_ftp::ListingBroken{"a listing that stops before its summary"}, "Other", "Other"},
      {mega65_ftp::ToolFailed{"ERROR: disk full"}, "Other", "Other"},
      {mega65_ftp::ToolFailed{"No response from the MEGA65"}, "Unavailable", "Other"},
      {mega65_ftp::ToolFailed{"cannot find ETHLOAD.M65"}, "Unavailable", "Other"},
      {mega65_ftp::ToolFailed{"Unable to initialize the network"},
       "Unavailable: " + no_mega65 + "Unable to initialize the network)", "Other"},
      {mega65_ftp::ToolFailed{"Unable to find a mega65"},
       "Other: " + no_mega65 + "Unable to find a mega65)", "Other"},
      {mega65_ftp::ToolFailed{"mega65_ftp asked for confirmation and could not be answered, so "
                              "nothing was deleted"},
       "InvalidInput: Deleting 'OLD' was not confirmed as a recursive delete, so nothing was "
       "removed.",
       "Other"},
  };
  for (const Case& c : cases) {
    const std::string driver = mega65_ftp::fmt_error(c.error);
    SCOPED_TRACE(driver);
    const std::string expected =
        c.provider.find(':') == std::string::npos ? c.provider + ": " + driver : c.provider;
    // The path passed in matters for the last row, where the message names 'OLD', the final part
    // of /GAMES/OLD. An upload error instead puts the full card path in front of the driver's
    // text.
    EXPECT_EQ(shown(mega65_card::provider_error(c.error, "/GAMES/OLD")), expected);
    EXPECT_EQ(shown(mega65_card::upload_error(c.error, "/GAMES/NEW.PRG")),
              c.upload + ": /GAMES/NEW.PRG: " + driver);
  }
}

}  // namespace mega65_card_records_test
