// What kind a host file is, from its name and first bytes, and which machine runs each kind.
#include "vessmer-file-manager/src/run/file_kind.hpp"

#include <gtest/gtest.h>

namespace file_kind_test {

using namespace std::string_literals;
using run::FileKind;
using run::ProgramKind;

// The extension picks the rule. A .prg takes its load address from the first two bytes, low byte
// first: 01 08 gives 0x0801, a C64Program, 01 20 gives 0x2001, a Mega65Program, and other
// addresses give OtherProgram. Two bytes alone give none, since something must follow the address.
// A .sid or .crt needs its signature, disk and tape images go by extension even when empty, and
// the hunk header 00 00 03 F3 counts only where no known extension has claimed the file.
TEST(SniffFileHeader, ExtensionThenSignatureThenHunkHeader) {
  const FileKind none{};
  const FileKind hunk{ProgramKind::AmigaExecutable};
  const struct {
    const char* name;
    // A std::string because heads hold zero bytes: the s suffix keeps them, while a plain literal
    // would end at the first one.
    std::string head;
    FileKind kind;
  } cases[] = {
      {"GAME.PRG", "\x01\x08\x00"s, {ProgramKind::C64Program, 0x0801}},
      {"game.prg", "\x01\x20\x00\x00"s, {ProgramKind::Mega65Program, 0x2001}},
      {"/some/folder/Hi.Prg", "\x00\xC0\x78"s, {ProgramKind::OtherProgram, 0xC000}},
      {"two.prg", "\x01\x08"s, none},
      {"empty.prg", "", none},
      {"three.prg", "\x00\x04\xEA"s, {ProgramKind::OtherProgram, 0x0400}},
      // Only the first four bytes are looked at; a hunk header in a .prg is still a .prg.
      {"hunk.prg", "\x00\x00\x03\xF3"s, {ProgramKind::OtherProgram, 0x0000}},
      {"TUNE.SID", "RSID\x00\x02"s, {ProgramKind::SidTune}},
      {"tune.sid", "PSID", {ProgramKind::SidTune}},
      {"tune.sid", "XSID", none},
      {"tune.sid", "PSI", none},
      {"tune.sid", "\x00\x00\x03\xF3"s, none},
      {"game.crt", "C64 CARTRIDGE   ", {ProgramKind::Cartridge}},
      {"game.CRT", "C64", none},
      {"game.crt", "c64 cartridge", none},
      {"empty.d64", "", {ProgramKind::C64Image}},
      {"x.D71", "junk", {ProgramKind::C64Image}},
      {"x.g64", "\x00\x00\x03\xF3"s, {ProgramKind::C64Image}},
      {"x.t64", "C64S tape", {ProgramKind::C64Image}},
      {"x.tap", "", {ProgramKind::C64Image}},
      {"x.d81", "", {ProgramKind::D81Image}},
      {"Workbench.ADF", "DOS\x00"s, {ProgramKind::AdfImage}},
      {"system.hdf", "", {ProgramKind::HdfImage}},
      {"Hello", "\x00\x00\x03\xF3"s, hunk},
      {"hello.exe", "\x00\x00\x03\xF3\x00"s, hunk},
      {"hello.readme", "\x00\x00\x03\xF3"s, hunk},
      {".hello", "\x00\x00\x03\xF3"s, hunk},
      {"hello.", "\x00\x00\x03\xF3"s, hunk},
      {"caf\xE9.pr\xE9", "\x00\x00\x03\xF3"s, hunk},  // not UTF-8: no extension
      {"Hello", "\x00\x00\x03", none},
      {"Hello", "\x00\x00\x03\xF2"s, none},
      {"notes.txt", "hello", none},
      // The extension is the last component's, not a folder's.
      {"disks.d64/readme", "text", none},
  };
  // Several rows share a name, such as tune.sid and Hello, so the printed name alone does not tell
  // which row failed.
  for (const auto& c : cases) EXPECT_EQ(run::sniff_file_header(c.name, c.head), c.kind) << c.name;
}

// The load address shows up in the answer for kind 2, written as four hex digits: 0x0400 reads
// $0400, with its leading zero.
TEST(MachineForKind, EveryKindAndThePlaceholderOfTheLoadAddress) {
  using Answer = run::MachineForKind;
  const auto machine = [](std::string_view name) { return Answer(name); };
  const auto reason = [](std::string text) { return Answer(run::MachineReason{std::move(text)}); };
  const struct {
    // Plain numbers instead of ProgramKind, so renumbering the kinds fails here, and 10, a code
    // past the known kinds, can be tested too.
    std::uint16_t kind;
    std::uint16_t load_address;
    Answer answer;
  } cases[] = {
      {0, 0x0801, machine("C64 Ultimate")},
      {1, 0x2001, machine("MEGA65")},
      {2, 0xC000,
       reason("It loads at $C000, not at a C64's $0801 or a MEGA65's $2001, so no machine is "
              "sure to run it")},
      {2, 0x0400,
       reason("It loads at $0400, not at a C64's $0801 or a MEGA65's $2001, so no machine is "
              "sure to run it")},
      {3, 0, machine("Apollo")},
      {4, 0, machine("C64 Ultimate")},
      {5, 0, machine("C64 Ultimate")},
      {6, 0, machine("C64 Ultimate")},
      {7, 0, machine("C64 Ultimate")},
      {8, 0, reason("Running an Amiga disk image on the machine is not built yet")},
      {9, 0, reason("Running an Amiga disk image on the machine is not built yet")},
      {10, 0, reason("It is not a program")},
      {run::kNoProgramKind, 0, reason("It is not a program")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run::machine_for_kind(c.kind, c.load_address), c.answer) << c.kind;
  // These two lines tie the sniffer to the codes in the table: an unrecognised file becomes
  // kNoProgramKind, and an .hdf becomes 9, one of the two disk image rows that are refused.
  EXPECT_EQ(run::kind_code(run::sniff_file_header("x.txt", "")), run::kNoProgramKind);
  EXPECT_EQ(run::kind_code(run::sniff_file_header("x.hdf", "")), 9);
}

}  // namespace file_kind_test
