// The two text tests of the run actions: by the name's extension and by the first bytes.
#include "vessmer-file-manager/src/run/text_file.hpp"

#include <gtest/gtest.h>

namespace text_file_test {

using namespace std::string_literals;

TEST(BinaryExtension, KnownExtensionsWithoutCase) {
  const std::pair<const char*, bool> cases[] = {
      {"GAME.PRG", true},           {"photo.JPEG", true}, {"/disks/demo.d64", true},
      {"archive.tar.gz", true},     {"Work.HDF", true},   {"notes.txt", false},
      {"Makefile", false},          {".bashrc", false},   {"trailing.", false},
      {"folder.prg/readme", false}, {"x.prgx", false},    {"caf\xe9.\xe9", false},
  };
  for (const auto& [name, binary] : cases)
    EXPECT_EQ(run::has_binary_extension(name), binary) << name;
}

TEST(LowerExtension, TheLastComponentsTextAfterItsLastFullStop) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"GAME.PRG", "prg"},
      {"/a.d64/x.Fs-UAE", "fs-uae"},
      {"archive.tar.GZ", "gz"},
      {".bashrc", {}},
      {"..x", "x"},
      {"..", {}},
      {"Makefile", {}},
      {"ends.", ""},
      {"disks.d64/readme", {}},
      {"caf\xe9.\xe9", {}},
      {"caf\xe9.txt", "txt"},
      {"x.\xc3\x89T\xc3\xa9", "\xc3\x89t\xc3\xa9"},
  };
  for (const auto& [name, extension] : cases)
    EXPECT_EQ(run::lower_extension(name), extension) << name;
}

TEST(PlainText, ControlBytesAndBrokenUtf8AreNotText) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"10 PRINT \"HELLO\"\r\n20 GOTO 10\n\tok", true},
      {"caf\xc3\xa9 \x7f", true},
      {"ends in two of three bytes \xe2\x82", true},  // the head of a file cut mid-character
      {"ends in one of four bytes \xf0", true},
      {"\xe2\x82"
       "a",
       false},              // the same two bytes followed by a letter
      {"\xe0\x80", false},  // no character starts so, cut short or not
      {"\xed\xa0", false},  // the start of a surrogate
      {"\xff", false},
      {"nul \0 inside"s, false},
      {"escape \x1b[0m", false},
      {"form feed \x0c", false},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(run::is_plain_text(bytes), text) << bytes;
}

}  // namespace text_file_test
