// Disk error codes inside I/O errors, PETSCII text, quoted names and hex dumps.
#include "vessmer-disk/src/cbm/disk/error.hpp"
#include "vessmer-disk/src/cbm/disk/image.hpp"
#include "vessmer-disk/src/cbm/util/petscii.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace cbm {
namespace error_text_test {

using util::Bytes;

// The code has to survive the trip into an IoError and back. DiskFull and ReadOnly both become
// kind Other, so the kind alone could not tell them apart.
TEST(DiskErrorTest, CodesTravelUnderTheirKindAndText) {
  struct Case {
    DiskError code;
    IoErrorKind kind;
    std::string_view text;
  };
  const Case cases[] = {
      {DiskError::DiskFull, IoErrorKind::Other, "Disk is full"},
      {DiskError::NotFound, IoErrorKind::NotFound, "File not found"},
      {DiskError::InvalidLocation, IoErrorKind::InvalidInput, "Bad track or sector"},
      {DiskError::ReadOnly, IoErrorKind::Other, "Write access attempted to read-only media"},
      {DiskError::ChainLoop, IoErrorKind::InvalidData, "Chain loop detected"},
      {DiskError::NonLinearFile, IoErrorKind::InvalidInput,
       "Attempt to linearly access non-linear file."},
      {DiskError::GEOSInfoNotFound, IoErrorKind::InvalidData,
       "A required GEOS info block was not found."},
  };
  for (const auto& c : cases) {
    const IoError error = to_io_error(c.code);
    EXPECT_EQ(error.kind(), c.kind) << name(c.code);
    EXPECT_EQ(error.text(), c.text);
    EXPECT_EQ(disk_error_of(error), c.code);
  }
  EXPECT_EQ(name(DiskError::InvalidBAM), "InvalidBAM");
}

TEST(DiskErrorTest, BuiltEitherWayTheErrorIsTheSame) {
  const IoError a = io_error(IoErrorKind::InvalidInput, DiskError::InvalidLocation);
  const IoError b = to_io_error(DiskError::InvalidLocation);
  EXPECT_EQ(a.kind(), b.kind());
  EXPECT_EQ(a.text(), b.text());
  EXPECT_EQ(disk_error_of(a), disk_error_of(b));
}

TEST(DiskErrorTest, OutOfRangeCodeIsUnknown) {
  // A value outside the enumeration is not carried through: 99 comes back as Unknown, with
  // Unknown's text.
  const IoError error = to_io_error(static_cast<DiskError>(99));
  EXPECT_EQ(error.kind(), IoErrorKind::Other);
  EXPECT_EQ(error.text(), "Unknown error");
  EXPECT_EQ(disk_error_of(error), DiskError::Unknown);
}

TEST(DiskErrorTest, CodeIsFoundByTypeNeverByText) {
  // Same kind and text as a converted DiskFull, yet it was built from a plain message, so it holds
  // no disk code.
  EXPECT_EQ(disk_error_of(IoError::message(IoErrorKind::Other, "Disk is full")), std::nullopt);
  const IoError missing = os_io_error(ENOENT, "cannot open /nowhere/x.d64");
  EXPECT_EQ(missing.kind(), IoErrorKind::NotFound);
  // ENOENT shares its kind with DiskError::NotFound, which still must not make it a disk error.
  EXPECT_EQ(disk_error_of(missing), std::nullopt);
}

TEST(PetsciiTest, TextBothWays) {
  EXPECT_EQ(util::petscii_to_text(Bytes{0x48, 0x45, 0x4C, 0x4C, 0x4F}), "hello");
  // The letter cases are swapped against ASCII: 0x48 reads as a small h, and a capital H is
  // written as 0x68.
  EXPECT_EQ(util::text_to_petscii("HELLO"), (Bytes{0x68, 0x65, 0x6C, 0x6C, 0x6F}));
  EXPECT_EQ(util::text_to_petscii("a~b"), (Bytes{0x41, 0x7F, 0x42}));
  EXPECT_EQ(util::petscii_to_text(Bytes{0xC1, 0x5C, 0xA0}), "A\u00A3\u00A0");
  // The lowest byte of a character wins; U+FFFD itself is 0x00.
  EXPECT_EQ(util::text_to_petscii("\u00A0\u2501\uFFFD"), (Bytes{0xA0, 0x60, 0x00}));
  // 0xFF and 0xBF have separate characters, while 0x00 has none and reads as the replacement
  // character.
  EXPECT_EQ(util::petscii_to_text(Bytes{0xFF, 0xBF, 0x00}), "\u2592\u259A\uFFFD");
}

TEST(PetsciiTest, TableRowsRepeatAsDescribed) {
  for (int b = 0x20; b <= 0x40; ++b) EXPECT_EQ(util::petscii_char(b), char32_t(b)) << b;
  for (int b = 0; b < 26; ++b) {
    EXPECT_EQ(util::petscii_char(0x41 + b), char32_t('a' + b));
    EXPECT_EQ(util::petscii_char(0x61 + b), char32_t('A' + b));
  }
  // The row from 0xC0 repeats the one from 0x60, so 0xC1 is a capital A just as 0x61 is.
  for (int b = 0xC0; b <= 0xDF; ++b) EXPECT_EQ(util::petscii_char(b), util::petscii_char(b - 0x60));
  // The range stops at 0xFE because 0xFF less 0x40 is 0xBF, which is a different character.
  for (int b = 0xE0; b <= 0xFE; ++b) EXPECT_EQ(util::petscii_char(b), util::petscii_char(b - 0x40));
  EXPECT_NE(util::petscii_char(0xFF), util::petscii_char(0xBF));
  for (int b = 0x80; b <= 0x9F; ++b) EXPECT_EQ(util::petscii_char(b), U'\uFFFD');
  for (int b = 0x00; b <= 0x1F; ++b) EXPECT_EQ(util::petscii_char(b), U'\uFFFD');
}

TEST(PetsciiTest, QuotedNameEscapesTheQuote) {
  EXPECT_EQ(util::quoted_name(Bytes{0x41, 0x22, 0x42}), "\"a\\\"b\"");
}

TEST(PetsciiTest, HexDumpRows) {
  // Empty input still produces one row, with its offset and the space after it.
  EXPECT_EQ(util::hex_dump({}), "0000: ");
  // One byte more than a row holds forces a short second row. Its 15 absent bytes leave 45 spaces,
  // so the text column stays aligned. 0xC1 prints as a dot there, although petscii_char gives it a
  // letter.
  Bytes bytes(17, 0x41);
  bytes[16] = 0xC1;
  std::string expected_row0;
  for (int i = 0; i < 16; ++i) expected_row0 += "41 ";
  EXPECT_EQ(util::hex_dump(bytes),
            "0000: " + expected_row0 + "AAAAAAAAAAAAAAAA\n0010: c1 " + std::string(45, ' ') + ".");
  // A full row takes 6 + 48 + 16 characters and a newline, 71 in all. Skipping 0x1000 rows reaches
  // offset 0x10000, where the offset grows to five digits.
  EXPECT_EQ(
      util::hex_dump(Bytes(0x10010, 0)).substr(0x1000 * 71), "10000: " + [] {
        std::string row;
        for (int i = 0; i < 16; ++i) row += "00 ";
        return row + "................";
      }());
}

}  // namespace error_text_test
}  // namespace cbm
