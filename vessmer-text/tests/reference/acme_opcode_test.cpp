// Every addressing mode of the 6502 table, assembled by the real ACME: the opcode byte and
// the instruction size it produces must be the ones the table gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "vessmer-text/src/machine/isa.hpp"

namespace vessmer_text::isa {
namespace acme_opcode_test {

// Maps a mode name to an operand that forces that mode. $12 fits in one byte and $1234 needs two,
// so the width of the number separates the zero page forms from the absolute ones. The leading
// space belongs to the result because callers append it straight to the mnemonic.
std::string operand(std::string_view mode) {
  if (mode == "Immediate") return " #$12";
  if (mode == "Zero Page") return " $12";
  if (mode == "Zero Page,X") return " $12,x";
  if (mode == "Zero Page,Y") return " $12,y";
  if (mode == "Absolute") return " $1234";
  if (mode == "Absolute,X") return " $1234,x";
  if (mode == "Absolute,Y") return " $1234,y";
  if (mode == "Indirect") return " ($1234)";
  if (mode == "(Indirect,X)") return " ($12,x)";
  if (mode == "(Indirect),Y") return " ($12),y";
  // In ACME `*` is the address of the current instruction, so `*+2` is the one right after a
  // two-byte branch: displacement 0, in range wherever the line lands.
  if (mode == "Relative") return " *+2";
  return "";  // Implied, Accumulator
}

TEST(AcmeOpcodes, EveryModeAssemblesToTheTableOpcode) {
  const std::filesystem::path acme = "/usr/bin/acme";
  if (!std::filesystem::exists(acme)) GTEST_SKIP() << "acme is not installed";
  const auto dir =
      std::filesystem::temp_directory_path() / ("vessmer-acme-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Expected {
    std::string line;
    unsigned opcode;
    unsigned bytes;
  };
  std::vector<Expected> expected;
  {
    // The enclosing block closes the stream, so the file is flushed before the assembler reads it.
    std::ofstream src(dir / "all.a");
    src << "!cpu 6502\n* = $1000\n";
    for (const auto& row : legal_6502()) {
      for (const auto& m : modes_of(row)) {
        std::string line = "  " + std::string(row.mnemonic) + operand(m.mode);
        src << line << "\n";
        expected.push_back({line + "  (" + std::string(m.mode) + ")",
                            static_cast<unsigned>(std::stoul(std::string(m.opcode), nullptr, 16)),
                            m.bytes});
      }
    }
  }
  const std::string command = acme.string() + " --format plain -o " + (dir / "out.bin").string() +
                              " " + (dir / "all.a").string() + " > " + (dir / "log").string() +
                              " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(dir / "out.bin", std::ios::binary);
  const std::vector<unsigned char> out{std::istreambuf_iterator<char>(in), {}};
  std::size_t at = 0;
  for (const auto& e : expected) {
    // Fatal, since out[at] below would otherwise read past the end.
    ASSERT_LT(at, out.size()) << e.line;
    EXPECT_EQ(out[at], e.opcode) << e.line;
    // Advances by the table's size, not by anything ACME reports. `A9 12 A5 12` is checked at 0
    // and then at 2; a wrong size shifts the checks after it.
    at += e.bytes;
  }
  EXPECT_EQ(at, out.size()) << "the sizes the table gives add up to the assembled size";
  std::filesystem::remove_all(dir);
}

}  // namespace acme_opcode_test
}  // namespace vessmer_text::isa
