/*
 * Builds a document from each small C source and compares the outline's full item list, order
 * included, with the expected one. Prototypes and stray text must add nothing, and definitions
 * after a broken stretch must still be found.
 */
#include <gtest/gtest.h>

#include "vessmer-text/src/document.hpp"
#include "vessmer-text/src/outline/c.hpp"

namespace vessmer_text {
namespace c_outline_test {

using outline::OutlineItem;

std::vector<OutlineItem> outline_of(std::string_view text) {
  auto document = TextDocument::create(text);
  EXPECT_TRUE(document.has_value());
  return outline::c_outline(*document);
}

TEST(COutline, ListsFunctionDefinitionsByName) {
  struct Case {
    std::string_view text;
    std::vector<OutlineItem> items;
  };
  const Case cases[] = {
      {"int main(void) { return 0; }\n", {{"main", 1, 0}}},
      {"\nchar *(name)(int a) { return 0; }\nstatic int **table(void) { return 0; }\n",
       {{"name", 2, 0}, {"table", 3, 0}}},
      {"int proto(int a);\nint body(int a) { int inner(void); return a; }\n", {{"body", 2, 0}}},
      {"", {}},
      {"int ok(void) { return 1; }\n}}} garbage (\nint later(void) { return 2; }\n",
       {{"ok", 1, 0}, {"later", 3, 0}}},
      {"/* é */ void f(void) {}\n", {{"f", 1, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(outline_of(c.text), c.items) << c.text;
}

}  // namespace c_outline_test
}  // namespace vessmer_text
