// One small document per grammar, with what its words must be painted.
#include <gtest/gtest.h>

#include "vessmer-text/tests/grammar/fixture.hpp"

namespace vessmer_text::grammar_test {
namespace languages_test {

// The views point at string literals, which live as long as the program, so the table can hold
// them without copying.
struct Case {
  std::string_view key;
  std::string_view text;
  // The order matters for a repeated needle: its first entry stands for the first occurrence in
  // the text, its second entry for the next one. Needles are plain substrings, so a short one such
  // as "p" must not turn up earlier in the document inside another word. Kinds are written by name
  // so that "none" can be expected too.
  std::vector<std::pair<std::string_view, std::string_view>> expected;  // needle, kind
};

// Expected kinds follow each grammar's own query and differ between languages. The Rust literal 10
// is a Constant where C, Python and JavaScript numbers are Number, and the opening comment of the
// Perl sample is a Directive although it is no shebang. MAX_LEN is listed twice in the Rust sample
// to check both its declaration and its use. "Hi" in the HTML sample expects "none", because text
// between tags gets no paint.
const Case kCases[] = {
    {"c",
     "#include <stdio.h>\n"
     "enum colour { RED, GREEN = 2 };\n"
     "static int max = MAX;\n"
     "/* note */\n"
     "int main(void) {\n"
     "  char c = 'a';\n"
     "  void *p = nullptr;\n"
     "  _Atomic int n = 0x10;\n"
     "  if (c) goto out;\n"
     "  printf(\"hi\\n\");\n"
     "out:\n"
     "  return NULL;\n"
     "}\n",
     {{"#include", "Keyword"}, {"<stdio.h>", "String"}, {"enum", "Keyword"},
      {"RED", "Constant"},     {"GREEN", "Constant"},   {"static", "Keyword"},
      {"int", "Type"},         {"MAX", "Variable"},     {"/* note */", "Comment"},
      {"main", "Function"},    {"'a'", "String"},       {"nullptr", "Constant"},
      {"_Atomic", "Keyword"},  {"0x10", "Number"},      {"goto", "Keyword"},
      {"printf", "Function"},  {"\\n", "Escape"},       {"out", "Label"},
      {"return", "Keyword"},   {"NULL", "Constant"}}},
    {"rust",
     "// sizes\n"
     "const MAX_LEN: usize = 10;\n"
     "fn first(s: &str) -> bool {\n"
     "    'outer: loop {\n"
     "        break 'outer;\n"
     "    }\n"
     "    let raw = r\"a\\d\";\n"
     "    s.len() > MAX_LEN && true\n"
     "}\n",
     {{"// sizes", "Comment"},
      {"const", "Keyword"},
      {"MAX_LEN", "Constant"},
      {"usize", "Type"},
      {"10", "Constant"},
      {"fn", "Keyword"},
      {"first", "Function"},
      {"'outer", "Label"},
      {"r\"a\\d\"", "String"},
      {"len", "Function"},
      {"MAX_LEN", "Constant"},
      {"true", "Constant"}}},
    {"python",
     "# note\n"
     "import os\n"
     "def area(r):\n"
     "    return 3.14 * r * r  # pi\n"
     "class Shape:\n"
     "    name = 'shape\\n'\n"
     "print(area(2), None, True)\n",
     {{"# note", "Comment"},
      {"import", "Keyword"},
      {"def", "Keyword"},
      {"area", "Function"},
      {"3.14", "Number"},
      {"Shape", "Type"},
      {"'shape", "String"},
      {"\\n", "Escape"},
      {"print", "Function"},
      {"None", "Constant"},
      {"True", "Constant"}}},
    {"javascript",
     "// note\n"
     "const answer = 42;\n"
     "function greet(name) {\n"
     "  return `hi ${name}`;\n"
     "}\n"
     "console.log(\"a\\tb\", null, this.size);\n",
     {{"// note", "Comment"},
      {"const", "Keyword"},
      {"42", "Number"},
      {"greet", "Function"},
      {"`hi ", "String"},
      {"${", "String"},
      {"log", "Function"},
      {"\\t", "Escape"},
      {"null", "Constant"},
      {"this", "Variable"},
      {"size", "Property"}}},
    {"json",
     "{\"name\": \"x\\n\", \"n\": 1.5, \"ok\": true, \"none\": null}\n",
     {{"\"name\"", "Property"},
      {"\"x", "String"},
      {"\\n", "Escape"},
      {"1.5", "Number"},
      {"true", "Constant"},
      {"null", "Constant"}}},
    {"yaml",
     "# settings\n"
     "name: \"demo\"\n"
     "count: 3\n"
     "enabled: true\n"
     "base: &anchor plain\n",
     {{"# settings", "Comment"},
      {"name", "Property"},
      {"\"demo\"", "String"},
      {"3", "Number"},
      {"true", "Constant"},
      {"anchor", "Label"},
      {"plain", "String"}}},
    {"css",
     "/* theme */\n"
     "@media screen {\n"
     "  .box > p { color: red; width: 10px; }\n"
     "}\n"
     "a::after { content: \"x\"; }\n",
     {{"/* theme */", "Comment"},
      {"color", "Property"},
      {"10px", "Number"},
      {"\"x\"", "String"},
      {"p", "Directive"}}},
    {"bash",
     "#!/bin/sh\n"
     "# greet\n"
     "name=\"world\"\n"
     "if [ -n \"$name\" ]; then\n"
     "  echo hello $name 42\n"
     "fi\n",
     {{"# greet", "Comment"},
      {"name", "Variable"},
      {"\"world\"", "String"},
      {"if", "Keyword"},
      {"echo", "Function"},
      {"then", "Keyword"},
      {"fi", "Keyword"}}},
    {"zsh",
     "# greet\n"
     "name='world'\n"
     "for i in 1 2; do\n"
     "  print -r -- $name\n"
     "done\n",
     {{"# greet", "Comment"},
      {"'world'", "String"},
      {"for", "Keyword"},
      {"do", "Keyword"},
      {"print", "Function"},
      {"done", "Keyword"}}},
    {"perl",
     "# not a shebang\n"
     "use strict;\n"
     "my $count = 3;\n"
     "sub total { return $count + 1; }\n"
     "print \"n\\n\" if $count;\n",
     {{"# not a shebang", "Directive"},
      {"use", "Directive"},
      {"my", "Keyword"},
      {"$count", "Variable"},
      {"3", "Number"},
      {"sub", "Keyword"},
      {"return", "Keyword"},
      {"\\n", "Escape"},
      {"if", "Keyword"}}},
    {"html",
     "<!DOCTYPE html>\n"
     "<!-- note -->\n"
     "<p class=\"intro\">Hi</p>\n",
     {{"<!DOCTYPE html>", "Constant"},
      {"<!-- note -->", "Comment"},
      {"p", "Directive"},
      {"class", "Property"},
      {"intro", "String"},
      {"Hi", "none"}}},
    {"php",
     "<?php\n"
     "// note\n"
     "function add($a) { return $a + 1; }\n"
     "echo add(2);\n",
     {{"<?php", "Directive"},
      {"// note", "Comment"},
      {"function", "Keyword"},
      {"add", "Function"},
      {"$a", "Variable"},
      {"1", "Number"},
      {"echo", "Keyword"}}},
};

TEST(GrammarLanguages, SmallDocumentsArePaintedByTheirGrammar) {
  for (const Case& c : kCases) {
    // The key is added to every failure in this scope, including those raised inside the shared
    // helpers, which don't report which sample they were working on.
    SCOPED_TRACE(c.key);
    // Each document is coloured once and all its needles read the same state. If colouring fails,
    // the state is empty and every needle reads "none", so a long row of mismatches usually has a
    // single cause, reported first.
    const auto state = colour(c.key, c.text);
    // The counter is created anew for each document, so occurrences are never carried over from
    // one sample to the next.
    std::map<std::string_view, std::size_t> seen;
    for (const auto& [needle, kind] : c.expected) {
      // A needle not seen before starts at zero, and the increment takes effect after the value is
      // read. For MAX_LEN the first entry gives nth = 0 and the second nth = 1. To check a later
      // occurrence, the entries for the earlier ones have to be listed as well.
      const std::size_t nth = seen[needle]++;
      EXPECT_EQ(painted(state, c.text, needle, nth), kind) << "\"" << needle << "\" #" << nth;
    }
  }
}

}  // namespace languages_test
}  // namespace vessmer_text::grammar_test
