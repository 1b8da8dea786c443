// Go to definition's patterns over real files: each language's declaring lines found, and the
// lines that only use the name left out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tollix/src/search/search.hpp"

namespace definition_test {
namespace {

namespace fs = std::filesystem;

// The lines of `source` the query for `name` in `language` finds, searched as a file.
std::vector<std::string> found_lines(const std::string& language, const std::string& name,
                                     const std::string& source) {
  // The process id keeps test processes running at the same time out of each other's folder. Calls
  // within one process share the path, so they must run one after another, and each clears the
  // folder before and after its search.
  const fs::path folder =
      fs::temp_directory_path() / ("tollix-definition-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the search reads it.
  std::ofstream(folder / "source.txt", std::ios::binary) << source;
  auto query = search::find_definition(language, name);
  // ASSERT_TRUE would not compile in a function that returns a value, so a failure is recorded
  // here and the code goes on to remove the folder and return an empty list.
  EXPECT_TRUE(query) << language << " " << name;
  std::vector<std::string> lines;
  if (query) {
    auto answer = search::run_search({{folder, search::RootKind::Project}}, query->pattern,
                                     search::pack_options(query->options));
    EXPECT_TRUE(answer);
    if (answer)
      for (const auto& hit : answer->hits) lines.push_back(*hit.text);
  }
  fs::remove_all(folder);
  return lines;
}

TEST(FindDefinition, DeclaringLinesPerLanguage) {
  struct Case {
    const char* language;
    const char* name;
    const char* source;
    // One entry per hit, in file order and without the line's indentation: " 100 rem again" is
    // listed as "100 rem again", and "10 A=1:A=2" is listed twice because it assigns A twice.
    std::vector<std::string> found;
  } cases[] = {
      {"basic",
       "100",
       "100 print \"a\"\n1000 goto 100\n 100 rem again\n",
       {"100 print \"a\"", "100 rem again"}},
      {"basic-65",
       "A",
       "A=1\n10 a = 2\n20 print 1: A$ = \"x\"\n30 FOR A=1 TO 9\n40 B=A\n",
       {"A=1", "10 a = 2", "20 print 1: A$ = \"x\"", "30 FOR A=1 TO 9"}},
      {"basic", "A", "10 A=1:A=2\n", {"10 A=1:A=2", "10 A=1:A=2"}},
      {"basic", "SQ", "10 DEF FNSQ(X)=X*X\n20 PRINT FNSQ(2)\n", {"10 DEF FNSQ(X)=X*X"}},
      {"6502-acme-assembly",
       "loop",
       "loop:\n.loop\n!loop\n  loop:\n  loop = 3\nloop EQU 3\nloop equ 3\n  .macro loop\nMACRO "
       "loop\n"
       "LOOP:\n  jmp loop\n",
       {"loop:", ".loop", "!loop", "loop:", "loop = 3", "loop EQU 3", "loop equ 3", ".macro loop",
        "MACRO loop"}},
      {"68000-assembly", "Open", "_LVOOpen EQU -30\n  jsr _LVOOpen(a6)\n", {"_LVOOpen EQU -30"}},
      {"c",
       "Point",
       "typedef struct Point {\nstruct Point\ntypedef unsigned char Point[4];\n#define "
       "Point 1\n"
       "int Point(void)\nPoint(int x)\n} Point;\n  x = Point(1);\n",
       {"typedef struct Point {", "struct Point", "typedef unsigned char Point[4];",
        "#define Point 1", "int Point(void)", "Point(int x)"}},
  };
  // Comparing whole lists makes an extra hit fail as surely as a missing one. In the first row
  // "1000 goto 100" must stay out, though 100 begins its line number and ends its text.
  for (const Case& c : cases)
    EXPECT_EQ(found_lines(c.language, c.name, c.source), c.found) << c.language << " " << c.name;
}

TEST(FindDefinition, NamesAndLanguagesItRefuses) {
  struct Case {
    const char* language;
    std::string name;
    // The message quotes the name with its quote, backslash and newline escaped, so it stays on
    // one line, while the accented letter is shown as it is.
    const char* error;
  } cases[] = {
      {"c", "a-b", "go to definition needs a name, and \"a-b\" is not one"},
      {"c", "", "go to definition needs a name, and \"\" is not one"},
      {"c", "caf\u00e9", "go to definition needs a name, and \"caf\u00e9\" is not one"},
      {"c", "a\"b\\\n", "go to definition needs a name, and \"a\\\"b\\\\\\n\" is not one"},
      {"json", "x", "go to definition does not know how json declares a name"},
  };
  for (const Case& c : cases) {
    auto query = search::find_definition(c.language, c.name);
    // Stops the test here if a name is accepted, since there would be no error to read below.
    ASSERT_FALSE(query) << c.name;
    EXPECT_EQ(query.error(), c.error);
  }
  auto accepted = search::find_definition("45gs02-assembly", "LOOP_1");
  ASSERT_TRUE(accepted);
  // Assembly names keep their case, so a search for "loop" passes over "LOOP:", while BASIC finds
  // "10 a = 2" for "A".
  EXPECT_EQ(accepted->options, (search::SearchOptions{.match_case = true, .regex = true}));
  EXPECT_EQ(search::find_definition("basic", "x")->options,
            (search::SearchOptions{.match_case = false, .regex = true}));
}

}  // namespace
}  // namespace definition_test
