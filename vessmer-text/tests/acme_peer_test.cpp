// The ACME word lists against the real assembler: every pseudo-op is one ACME knows, every
// mnemonic is an instruction of the CPU the dialect stands for, and "nop" is refused by the
// 45GS02 (where its opcode is a prefix).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/src/process.hpp"
#include "vessmer-text/src/lang/asm65xx.hpp"

namespace vessmer_text {
namespace acme_peer_test {

class Acme : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vessmer-acme-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    auto found = platform::process::resolve_program("acme", platform::Environment::current());
    if (!found) GTEST_SKIP() << "acme is not installed";
  }
  void TearDown() override {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  // ACME's messages for a source of the given lines.
  std::string assemble(const std::string& source) {
    const std::string file = folder_ + "/probe.a";
    std::ofstream(file) << source;
    platform::process::Command command;
    command.program = "acme";
    command.arguments = {"-o", folder_ + "/probe.prg", file};
    platform::process::RunOptions options;
    options.time_limit = std::chrono::seconds(10);
    auto result = platform::process::run(std::move(command), options);
    EXPECT_TRUE(result.has_value());
    return result ? result->output + result->error : std::string{};
  }

  std::string folder_;
};

constexpr std::string_view kNotAnInstruction = "Label name not in leftmost column";

TEST_F(Acme, PseudoOpsAreKnown) {
  ASSERT_NE(assemble("  !zzz\n").find("Unknown pseudo opcode"), std::string::npos);
  for (std::string_view word : asm65xx::acme_pseudo_ops()) {
    const std::string messages = assemble("*=$1000\n  !" + std::string(word) + "\n");
    EXPECT_EQ(messages.find("Unknown pseudo opcode"), std::string::npos)
        << word << ": " << messages;
  }
}

TEST_F(Acme, MnemonicsAreInstructions) {
  ASSERT_NE(assemble("*=$1000\n  zzz\n").find(kNotAnInstruction), std::string::npos);
  struct Set {
    std::string_view cpu;
    asm65xx::WordList words;
  };
  for (const Set& set :
       {Set{"6502", asm65xx::mnemonics_6502()}, Set{"m65", asm65xx::mnemonics_45gs02()},
        Set{"6510", asm65xx::acme_illegal()}}) {
    for (std::string_view word : set.words) {
      const std::string messages =
          assemble("!cpu " + std::string(set.cpu) + "\n*=$1000\n  " + std::string(word) + "\n");
      EXPECT_EQ(messages.find(kNotAnInstruction), std::string::npos)
          << set.cpu << " " << word << ": " << messages;
    }
  }
  EXPECT_NE(assemble("!cpu m65\n*=$1000\n  nop\n").find("prefix"), std::string::npos);
}

}  // namespace acme_peer_test
}  // namespace vessmer_text
