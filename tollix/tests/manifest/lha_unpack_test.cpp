// LHA archives: stored members written by a small level-0 writer here, which writes any name
// and any recorded CRC. Nothing may be written unless
// every member decoded, matched its CRC and has a safe name.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/manifest/tool_install.hpp"
#include "tollix/tests/manifest/archive_fixtures.hpp"

namespace lha_unpack_test {

namespace fs = std::filesystem;
using archive_fixtures::error_text;
using archive_fixtures::unpack;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;
using tool_install::LhaUnpackError;

std::uint16_t crc16(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

struct Stored {
  std::string name;
  std::string content = {};
  std::string method = "-lh0-";
  std::optional<std::uint16_t> crc = {};     // nothing: the content's own
  std::optional<std::uint32_t> length = {};  // packed and original length; nothing: the content's
};

void put32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Level-0 headers: size, checksum, method, packed and original length, time, attribute,
// level, name, CRC; then the data. A 0 byte ends the archive.
std::string lha_archive(const std::vector<Stored>& members) {
  std::string out;
  for (const Stored& m : members) {
    std::string body = m.method;
    put32(body, m.length.value_or(static_cast<std::uint32_t>(m.content.size())));
    put32(body, m.length.value_or(static_cast<std::uint32_t>(m.content.size())));
    put32(body, 0x5A210000);  // an MS-DOS time in 2025
    body += '\x20';
    body += '\x00';
    body += static_cast<char>(m.name.size());
    body += m.name;
    const std::uint16_t crc = m.crc.value_or(crc16(m.content));
    body += static_cast<char>(crc & 0xFF);
    body += static_cast<char>(crc >> 8);
    unsigned sum = 0;
    for (const char c : body) sum += static_cast<unsigned char>(c);
    out += static_cast<char>(body.size());
    out += static_cast<char>(sum & 0xFF);
    out += body;
    out += m.content;
  }
  out += '\0';
  return out;
}

TEST(LhaUnpack, WritesMembersUnderTheDestination) {
  TempFolder folder;
  const auto result = unpack(lha_archive({{.name = "C\\lib\\tool", .content = "binary"},
                                          {.name = "./readme", .content = "words"},
                                          {.name = "empty"},
                                          {.name = "readme", .content = "again"},
                                          {.name = "lz4", .content = "stored", .method = "-lz4-"},
                                          {.name = "pm0", .content = "stored", .method = "-pm0-"}}),
                             folder.path());
  ASSERT_TRUE(result.has_value()) << error_text(result);
  EXPECT_EQ(*result,
            (std::vector<std::string>{"C/lib/tool", "readme", "empty", "readme", "lz4", "pm0"}));
  EXPECT_EQ(read_text(folder / "lz4"), "stored");
  EXPECT_EQ(read_text(folder / "pm0"), "stored");
  EXPECT_EQ(read_text(folder / "C/lib/tool"), "binary");
  EXPECT_EQ(read_text(folder / "readme"), "again");
  EXPECT_TRUE(fs::is_regular_file(folder / "empty"));
}

TEST(LhaUnpack, RefusesNamesOutsideTheDestinationAndWritesNothing) {
  const char* names[] = {
      "/etc/passwd",
      "\\autoexec.bat",
      "C:\\tool",
      "c:tool",
      "\\\\server\\share\\tool",
      "a/../../tool",
      "..",
      "sub\\..\\..\\tool",
      ".",
      "./.",
      "",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    TempFolder root;
    const std::string destination = root / "dest";
    fs::create_directory(destination);
    const auto result =
        unpack(lha_archive({{.name = "good", .content = "first"}, {.name = name, .content = "x"}}),
               destination);
    EXPECT_EQ(error_text(result),
              std::string("contains a member that would write outside the destination: ") + name);
    EXPECT_EQ(archive_fixtures::tree(root.path()), std::set<std::string>{"dest"});
  }
}

TEST(LhaUnpack, FailuresBeforeWritingLeaveTheDestinationEmpty) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* text;
  } cases[] = {
      {"an unsupported method",
       lha_archive({{.name = "good", .content = "first"},
                    {.name = "old", .content = "xx", .method = "-lh1-"}}),
       "is compressed with -lh1-, which Tollix's reader does not implement"},
      {"an unknown method", lha_archive({{.name = "new", .content = "xx", .method = "-zz9-"}}),
       "is compressed with -zz9-, which Tollix's reader does not implement"},
      {"a CRC that does not match",
       lha_archive({{.name = "good", .content = "first"},
                    {.name = "bad", .content = "bytes", .crc = 0x1234}}),
       "unpacked bad to bytes whose CRC does not match the one the archive records"},
      {"an empty file", "", "could not be read as an LHA archive: LHA decode error: "},
      {"not an archive", "PK\x03\x04 a zip file, not LHA",
       "could not be read as an LHA archive: LHA decode error: "},
      {"an archive cut off in a member's data",
       lha_archive({{.name = "good", .content = "first"}, {.name = "cut", .content = "0123456789"}})
           .substr(0, 60),
       "could not be read as an LHA archive: cut: "},
      {"a damaged second header",
       lha_archive({{.name = "good", .content = "first"}}).substr(0, 33) + "\x30garbage",
       "could not be read as an LHA archive: LHA decode error: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string text = error_text(unpack(c.bytes, folder.path()));
    EXPECT_TRUE(text.starts_with(c.text)) << text;
    EXPECT_EQ(archive_fixtures::tree(folder.path()), std::set<std::string>{});
  }
}

// A few bytes that record a gigabyte are refused by the recorded length, which passes the
// limits of so small an archive, before anything is decoded.
TEST(LhaUnpack, AMemberRecordingAGigabyteInATinyArchiveIsRefused) {
  TempFolder folder;
  const std::string archive =
      lha_archive({{.name = "good", .content = "first"},
                   {.name = "huge", .content = "only the start", .length = 1u << 30}});
  EXPECT_EQ(error_text(unpack(archive, folder.path())),
            "unpacks to more than 268435456 bytes, too many for an archive of " +
                std::to_string(archive.size()) + " bytes");
  EXPECT_EQ(archive_fixtures::tree(folder.path()), std::set<std::string>{});
}

// The members' total and count are judged before anything is decoded or written.
TEST(LhaUnpack, MembersPastTheLimitsTogetherAreRefusedBeforeAnythingIsWritten) {
  const tool_install::UnpackLimits small{.archive_bytes = 99, .bytes = 10, .members = 2};
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"members that pass the bytes together",
       lha_archive({{.name = "a", .content = "123456"}, {.name = "b", .content = "123456"}}),
       "unpacks to more than 10 bytes, too many for an archive of 99 bytes"},
      {"more members than the limit", lha_archive({{.name = "a"}, {.name = "b"}, {.name = "c"}}),
       "holds more than 2 members, more than Tollix unpacks from one archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const auto result = tool_install::unpack_lha(
        std::as_bytes(std::span(c.bytes.data(), c.bytes.size())), folder.path(), small);
    EXPECT_EQ(error_text(result), c.text);
    EXPECT_EQ(archive_fixtures::tree(folder.path()), std::set<std::string>{});
  }
  // At the limits exactly, the archive unpacks.
  TempFolder folder;
  const std::string fits =
      lha_archive({{.name = "a", .content = "12345"}, {.name = "b", .content = "12345"}});
  const auto result = tool_install::unpack_lha(std::as_bytes(std::span(fits.data(), fits.size())),
                                               folder.path(), small);
  EXPECT_EQ(error_text(result), "");
  EXPECT_EQ(read_text(folder / "b"), "12345");
}

TEST(LhaUnpack, ErrorTextsContinueTheInstallersSentence) {
  struct Case {
    LhaUnpackError error;
    const char* text;
  } cases[] = {
      {tool_install::lha_unpack_error::Read{"LHA decode error: x"},
       "could not be read as an LHA archive: LHA decode error: x"},
      {tool_install::lha_unpack_error::Unsupported{"-pm2-"},
       "is compressed with -pm2-, which Tollix's reader does not implement"},
      {tool_install::lha_unpack_error::CrcMismatch{"vc"},
       "unpacked vc to bytes whose CRC does not match the one the archive records"},
      {tool_install::lha_unpack_error::OutsideDestination{"../vc"},
       "contains a member that would write outside the destination: ../vc"},
      {tool_install::lha_unpack_error::Write{"/d/vc: No space left on device"},
       "could not be written out: /d/vc: No space left on device"},
      {tool_install::lha_unpack_error::TooLarge{"holds more than 2 members"},
       "holds more than 2 members"},
  };
  for (const Case& c : cases) EXPECT_EQ(tool_install::fmt_unpack_error(c.error), c.text);
}

TEST(LhaUnpack, AWriteFailureNamesThePathAndKeepsWhatWasWritten) {
  TempFolder folder;
  write_text(folder / "lib", "a file where a folder is needed");
  const auto result =
      unpack(lha_archive({{.name = "first", .content = "1"}, {.name = "lib/tool", .content = "2"}}),
             folder.path());
  const std::string text = error_text(result);
  EXPECT_TRUE(text.starts_with("could not be written out: " + (folder / "lib") + ": ")) << text;
  EXPECT_EQ(read_text(folder / "first"), "1");
}

}  // namespace lha_unpack_test
