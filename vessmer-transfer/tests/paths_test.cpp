// Plain forms of verbatim paths: which prefixes qualify, and every rule that keeps the
// verbatim form because the plain one could name another file.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vessmer-transfer/src/paths.hpp"

namespace paths_test {

TEST(SimplifyVerbatim, GivesThePlainFormOnlyWhereItIsSafe) {
  const std::optional<std::string> none;
  const struct {
    std::string path;
    std::optional<std::string> plain;
  } cases[] = {
      {R"(\\?\C:\Users\ann\game.prg)", R"(C:\Users\ann\game.prg)"},
      {R"(\\?\d:\x)", R"(d:\x)"},
      {R"(\\?\UNC\server\share\dir\a.prg)", R"(\\server\share\dir\a.prg)"},
      {R"(\\?\C:\dir\)", R"(C:\dir\)"},
      {R"(\\?\C:\a\\b)", R"(C:\a\\b)"},
      // Not verbatim drive or share forms.
      {R"(C:\plain\path)", none},
      {R"(\\?\Volume{0b1c}\x)", none},
      {R"(\\?\C:)", none},
      {R"(\\?\1:\x)", none},
      {R"(\\.\C:\x)", none},
      {"/home/ann/game.prg", none},
      // Device names, with or without extension and trailing white space.
      {R"(\\?\C:\dev\con.txt)", none},
      {R"(\\?\C:\dev\Aux)", none},
      {R"(\\?\C:\LPT9\x)", none},
      {R"(\\?\C:\dev\con .txt)", none},
      {"\\\\?\\C:\\dev\\nul\u3000.txt", none},
      {R"(\\?\UNC\server\prn)", none},
      {R"(\\?\C:\dev\COM10)", R"(C:\dev\COM10)"},
      {R"(\\?\C:\dev\COM0)", R"(C:\dev\COM0)"},
      {R"(\\?\C:\dev\console.txt)", R"(C:\dev\console.txt)"},
      {R"(\\?\C:\dev\.con)", R"(C:\dev\.con)"},
      // Components ending with a space or a full stop, the drive's own included.
      {R"(\\?\C:\dev\name.)", none},
      {R"(\\?\C:\dev\name )", none},
      {R"(\\?\C:\a\.\b)", none},
      {R"(\\?\C:\a\..\b)", none},
      {R"(\\?\C:\dev\a.b.c)", R"(C:\dev\a.b.c)"},
      // A forward slash means something else in each form.
      {R"(\\?\C:\a/b)", none},
      {R"(\\?\UNC\server\share/x)", none},
  };
  for (const auto& c : cases) EXPECT_EQ(paths::simplify_verbatim(c.path), c.plain) << c.path;
}

TEST(SimplifyVerbatim, ThePlainFormHoldsAtMost259Bytes) {
  // "C:\" and a name: 3 + 256 = 259 bytes, then one more.
  const std::string fits = "C:\\" + std::string(256, 'a');
  EXPECT_EQ(paths::simplify_verbatim("\\\\?\\" + fits), fits);
  EXPECT_EQ(paths::simplify_verbatim("\\\\?\\" + fits + "a"), std::nullopt);
  // Non-ASCII characters count with their UTF-8 bytes: 3 + 127 × 2 = 257, + "é" = 259.
  std::string wide = "C:\\";
  for (int i = 0; i < 128; ++i) wide += "\u00e9";
  EXPECT_EQ(wide.size(), 259u);
  EXPECT_EQ(paths::simplify_verbatim("\\\\?\\" + wide), wide);
  EXPECT_EQ(paths::simplify_verbatim("\\\\?\\" + wide + "a"), std::nullopt);
  // The share form counts its two leading backslashes, not the eight-character prefix.
  const std::string share = "\\\\s\\" + std::string(255, 'b');
  EXPECT_EQ(share.size(), 259u);
  EXPECT_EQ(paths::simplify_verbatim("\\\\?\\UNC\\" + share.substr(2)), share);
}

}  // namespace paths_test
