// Every row of the 68000 table, assembled by GNU as for the m68k family: each instruction must
// assemble for the CPU its row names as the earliest, and must be refused one step earlier.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "vessmer-text/src/machine/isa68000.hpp"

namespace vessmer_text::isa {
namespace isa68000_peer_test {

constexpr std::string_view kIntegerConditions[] = {"cc", "cs", "eq", "f",  "ge", "gt",
                                                   "hi", "hs", "le", "lo", "ls", "lt",
                                                   "mi", "ne", "pl", "t",  "vc", "vs"};
constexpr std::string_view kFloatConditions[] = {
    "eq",   "f",   "ge",  "gl",  "gle", "gt",  "le",  "lt",  "ne",  "nge", "ngl",
    "ngle", "ngt", "nle", "nlt", "oge", "ogl", "ogt", "ole", "olt", "or",  "seq",
    "sf",   "sne", "st",  "t",   "ueq", "uge", "ugt", "ule", "ult", "un"};

// The whole rest of the name must be a condition: `bne` is in family `b`, while `bset` is not, as
// `set` is no condition.
bool in_family(std::string_view m, std::string_view prefix,
               std::span<const std::string_view> conditions) {
  if (!m.starts_with(prefix)) return false;
  return std::ranges::find(conditions, m.substr(prefix.size())) != conditions.end();
}

// The vasm aliases GNU as lacks, spelled as the twin they stand for.
std::string_view gas_spelling(std::string_view m) {
  // Only the text handed to the assembler is respelled. Operands are still chosen by the table's
  // own name, which is why `fdbra` also has an entry of its own there.
  static const std::map<std::string_view, std::string_view> twins{
      {"dblo", "dbcs"},     {"shs", "scc"},       {"slo", "scs"},
      {"traphs", "trapcc"}, {"traplo", "trapcs"}, {"fdbra", "fdbf"}};
  const auto it = twins.find(m);
  return it == twins.end() ? m : it->second;
}

// One representative operand set per instruction; nothing for vasm's own line-A/line-F words.
std::optional<std::string> operands(std::string_view m) {
  // Looked up before the name patterns below, so an entry here overrides them; without one, `fnop`
  // would get two registers. Values are appended directly to the mnemonic, so a size suffix comes
  // first: `extb` becomes `extb.l d0`. An empty value means an instruction without operands,
  // unlike nullopt, which drops the row.
  static const std::map<std::string_view, std::string_view> fixed{
      {"adda", " d0,a1"},
      {"suba", " d0,a1"},
      {"cmpa", " d0,a1"},
      {"addi", " #1,d1"},
      {"subi", " #1,d1"},
      {"andi", " #1,d1"},
      {"ori", " #1,d1"},
      {"eori", " #1,d1"},
      {"cmpi", " #1,d1"},
      {"addq", " #1,d1"},
      {"subq", " #1,d1"},
      {"cmpm", " (a0)+,(a1)+"},
      {"bchg", " #1,d0"},
      {"bclr", " #1,d0"},
      {"bset", " #1,d0"},
      {"btst", " #1,d0"},
      {"bfchg", " d0{1:2}"},
      {"bfclr", " d0{1:2}"},
      {"bfset", " d0{1:2}"},
      {"bftst", " d0{1:2}"},
      {"bfexts", " d0{1:2},d1"},
      {"bfextu", " d0{1:2},d1"},
      {"bfffo", " d0{1:2},d1"},
      {"bfins", " d1,d0{1:2}"},
      {"bkpt", " #1"},
      {"callm", " #1,(a0)"},
      {"cas", " d0,d1,(a0)"},
      {"cas2", " d0:d1,d2:d3,(a0):(a1)"},
      {"chk2", " (a0),d1"},
      {"cmp2", " (a0),d1"},
      {"cinva", " dc"},
      {"cpusha", " dc"},
      {"cinvl", " dc,(a0)"},
      {"cinvp", " dc,(a0)"},
      {"cpushl", " dc,(a0)"},
      {"cpushp", " dc,(a0)"},
      {"clr", " d0"},
      {"neg", " d0"},
      {"negx", " d0"},
      {"not", " d0"},
      {"nbcd", " d0"},
      {"tst", " d0"},
      {"tas", " d0"},
      {"ext", " d0"},
      {"extb", ".l d0"},
      {"swap", " d0"},
      {"rtm", " d0"},
      {"divsl", " d0,d1:d2"},
      {"divul", " d0,d1:d2"},
      {"jmp", " (a0)"},
      {"jsr", " (a0)"},
      {"pea", " (a0)"},
      {"lea", " (a0),a1"},
      {"link", " a6,#-8"},
      {"unlk", " a6"},
      {"movea", " d0,a1"},
      {"movec", " d0,vbr"},
      {"movem", " d0-d1,-(sp)"},
      {"movep", " d0,0(a0)"},
      {"moveq", " #1,d0"},
      {"moves", " d0,(a0)"},
      {"move16", " (a0)+,(a1)+"},
      {"pack", " d0,d1,#0"},
      {"unpk", " d0,d1,#0"},
      {"rtd", " #4"},
      {"stop", " #0x2700"},
      {"trap", " #0"},
      {"illegal", ""},
      {"nop", ""},
      {"reset", ""},
      {"rte", ""},
      {"rtr", ""},
      {"rts", ""},
      {"trapv", ""},
      {"bra", " L"},
      {"bsr", " L"},
      {"dbra", " d0,L"},
      {"fdbra", " d0,L"},
      {"pflush", " #0,#0"},
      {"pflusha", ""},
      {"pflushan", ""},
      {"pflushn", " (a0)"},
      {"ploadr", " #0,(a0)"},
      {"ploadw", " #0,(a0)"},
      {"pmove", " (a0),tc"},
      {"pmovefd", " (a0),tc"},
      {"ptestr", " #0,(a0),#7"},
      {"ptestw", " #0,(a0),#7"},
      {"ftst", ".x fp0"},
      {"fmovecr", " #0,fp0"},
      {"fmovem", " fp0-fp1,-(sp)"},
      {"fnop", ""},
      {"fsave", " -(sp)"},
      {"frestore", " (sp)+"},
      {"fsincos", ".x fp0,fp1:fp2"}};
  if (const auto it = fixed.find(m); it != fixed.end()) return std::string(it->second);
  if (m.starts_with("line")) return std::nullopt;
  // The condition families have to come before the general `f` rule, or `fbeq` would be given two
  // float registers instead of a label.
  if (in_family(m, "b", kIntegerConditions) || in_family(m, "fb", kFloatConditions)) return " L";
  if (in_family(m, "db", kIntegerConditions) || in_family(m, "fdb", kFloatConditions)) {
    return " d0,L";
  }
  if (in_family(m, "trap", kIntegerConditions) || in_family(m, "ftrap", kFloatConditions)) {
    return "";
  }
  // `fseq` sets a byte and takes one data register; `fsub` fails the match, since `ub` is no
  // condition, and goes on to the float arithmetic form.
  if (in_family(m, "s", kIntegerConditions) || in_family(m, "fs", kFloatConditions)) return " d0";
  if (m.starts_with('f')) return ".x fp0,fp1";
  return " d0,d1";  // the two-register integer forms: add, and, asl, divs, exg, ...
}

// One assembler configuration. The name must equal the table's `since` text exactly, because
// results are looked up by it.
struct Cpu {
  std::string_view name;
  std::vector<std::string> options;
};

// Each value of the table's `since` column, and the configuration one step before it.
const std::vector<Cpu>& cpus() {
  // The two coprocessor entries are a 68020 with exactly one of the units switched on, and the
  // plain 68020 switches both off, so it can serve as the step before either. The two 68040
  // entries share their options and differ just in the step that precedes them.
  static const std::vector<Cpu> list{
      {"68000", {"-mcpu=68000"}},
      {"68010", {"-mcpu=68010"}},
      {"68020", {"-mcpu=68020", "-mno-68881", "-mno-68851"}},
      {"68851 MMU", {"-mcpu=68020", "-mno-68881", "-m68851"}},
      {"68881 FPU", {"-mcpu=68020", "-m68881", "-mno-68851"}},
      {"68030", {"-mcpu=68030", "-m68881"}},
      {"68040", {"-mcpu=68040"}},
      {"68040 FPU", {"-mcpu=68040"}},
  };
  return list;
}
// 68000 has no entry, so its rows are tested for acceptance alone. Each value must also be a name
// in cpus(), since it selects a set of refusals.
const std::map<std::string_view, std::string_view> kBefore{
    {"68010", "68000"},     {"68020", "68010"}, {"68851 MMU", "68020"}, {"68881 FPU", "68020"},
    {"68030", "68851 MMU"}, {"68040", "68030"}, {"68040 FPU", "68030"}};

class GasM68k : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping leaves dir_ empty. TearDown still runs after a skip, which is why it tests for that
    // before removing anything.
    if (!std::filesystem::exists(kAs)) GTEST_SKIP() << kAs << " is not installed";
    std::string pattern = (std::filesystem::temp_directory_path() / "vessmer-m68k-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the string has to be writable and afterwards holds the
    // real directory name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // The source lines (counted from 1) that the assembler refuses under these options.
  std::set<std::size_t> refused(const std::vector<std::string>& options) {
    // The operands are written as `d0`, not `%d0`, which GNU as for m68k accepts only with this
    // option.
    std::string command = std::string(kAs) + " --register-prefix-optional";
    for (const auto& o : options) command += " " + o;
    command += " -o " + (dir_ / "out.o").string() + " " + (dir_ / "all.s").string() + " 2> " +
               (dir_ / "log").string();
    // The exit status is not used: refused lines are expected in these runs and make the assembler
    // fail. The answer comes from the log.
    std::system(command.c_str());
    std::ifstream log(dir_ / "log");
    std::set<std::size_t> lines;
    // The log repeats the path as it was given on the command line, so the prefix is built from
    // the same expression.
    const std::string prefix = (dir_ / "all.s").string() + ":";
    for (std::string line; std::getline(log, line);) {
      // "all.s:12: Error: ..."; the "all.s: Assembler messages:" header has no number.
      if (!line.starts_with(prefix) || line.size() == prefix.size() ||
          !std::isdigit(static_cast<unsigned char>(line[prefix.size()]))) {
        continue;
      }
      // stoul stops at the colon after the digits, so `12: Error` gives 12. The digit test above
      // keeps it from throwing on other text, and the set merges several messages about one line.
      lines.insert(std::stoul(line.substr(prefix.size())));
    }
    return lines;
  }

  static constexpr std::string_view kAs = "/usr/bin/m68k-linux-gnu-as";
  std::filesystem::path dir_;
};

TEST_F(GasM68k, EveryRowAssemblesFromItsCpuOnAndNotBefore) {
  struct Line {
    const Instruction68000* row;
    std::string text;
    std::size_t number;
  };
  std::vector<Line> lines;
  {
    std::ofstream src(dir_ / "all.s");
    src << "L:\n";
    std::size_t number = 1;
    for (const auto& row : instructions_68000()) {
      const auto ops = operands(row.mnemonic);
      // Leaves before anything is written or counted, so the numbers stay in step with the file.
      if (!ops) continue;
      std::string text = " " + std::string(gas_spelling(row.mnemonic)) + *ops;
      src << text << "\n";
      lines.push_back({&row, std::move(text), ++number});
    }
  }
  // Guards against a pass with few or no rows tested, for example if operands() began to drop
  // them.
  ASSERT_GT(lines.size(), 360u) << "nearly every row has an operand form";
  std::map<std::string_view, std::set<std::size_t>> refusals;
  // One run per configuration covers the whole file, as the assembler carries on after an error
  // and reports the later lines too.
  for (const Cpu& cpu : cpus()) refusals[cpu.name] = refused(cpu.options);
  for (const Line& line : lines) {
    SCOPED_TRACE(line.text + "  (since " + std::string(line.row->since) + ")");
    // Must come before the lookups: operator[] would create an empty set for an unknown name, and
    // that reads as nothing refused.
    ASSERT_TRUE(refusals.contains(line.row->since)) << "an unknown CPU in the table";
    EXPECT_FALSE(refusals[line.row->since].contains(line.number)) << "refused on its own CPU";
    // A row marked 68030, for instance, must be missing from the 68030 refusals and present in
    // those of 68851 MMU. The first check catches a `since` that is too early, this one a `since`
    // that is too late.
    if (const auto before = kBefore.find(line.row->since); before != kBefore.end()) {
      EXPECT_TRUE(refusals[before->second].contains(line.number))
          << "already accepted by " << before->second;
    }
  }
}

}  // namespace isa68000_peer_test
}  // namespace vessmer_text::isa
