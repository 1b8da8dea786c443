/*
 * Checks how a register normalises its text and how the store takes the writes of operators. The
 * store test is one running sequence: each expectation depends on the writes before it, so its
 * steps can't be reordered. The last test carries a deleted line from a document through the
 * unnamed register and back.
 */
#include "vessmer-text/src/register.hpp"

#include <gtest/gtest.h>

#include "vessmer-text/src/document.hpp"

namespace vessmer_text {
namespace register_test {

const RegisterName kUnnamed{RegisterName::Unnamed{}};
const RegisterName kBlackHole{RegisterName::BlackHole{}};
RegisterName named(char c) {
  return {RegisterName::Named{c}};
}

TEST(RegisterText, LinewiseTextsAreNormalised) {
  struct Case {
    std::string text;
    Shape shape;
    RegisterText made;
  };
  const Case cases[] = {
      {"line", Shape::Linewise, {"line\n", true}},
      {"\n", Shape::Linewise, {"\n", true}},
      {"\nlast", Shape::Linewise, {"last\n", true}},
      {"\nx\n", Shape::Linewise, {"\nx\n", true}},
      {"", Shape::Linewise, {"", true}},
      {"\nword", Shape::Characterwise, {"\nword", false}},
  };
  // Only the linewise shape rewrites the text: "\nlast" loses its leading break and gains a
  // trailing one, "\nx\n" already ends with a break and keeps both, and an empty text gains none.
  for (const Case& c : cases) EXPECT_EQ(RegisterText::make(c.text, c.shape), c.made) << c.text;
}

TEST(RegisterStore, RecordsWhatOperatorsTake) {
  RegisterStore store;
  EXPECT_FALSE(store.unnamed());
  for (char c = 'a'; c <= 'z'; ++c) EXPECT_FALSE(store.named(c));

  // An empty yank stores nothing anywhere.
  store.record(named('a'), Append::No, {"", false});
  EXPECT_FALSE(store.unnamed());
  EXPECT_FALSE(store.named('a'));

  store.record(named('a'), Append::No, {"one\n", true});
  EXPECT_EQ(store.named('a'), (RegisterText{"one\n", true}));
  EXPECT_EQ(store.unnamed(), (RegisterText{"one\n", true}));

  store.record(named('a'), Append::Yes, {"x", false});
  // The register stays linewise, so the characterwise "x" gets a break of its own. The unnamed
  // register receives the appended piece alone, not the joined text.
  EXPECT_EQ(store.named('a'), (RegisterText{"one\nx\n", true}));
  EXPECT_EQ(store.unnamed(), (RegisterText{"x", false}));

  store.record(kBlackHole, Append::No, {"gone", false});
  EXPECT_EQ(store.unnamed(), (RegisterText{"x", false}));

  store.record(std::nullopt, Append::No, {"y", false});
  EXPECT_EQ(store.unnamed(), (RegisterText{"y", false}));
  EXPECT_EQ(store.named('a'), (RegisterText{"one\nx\n", true}));

  // Appending to an empty register simply fills it.
  store.record(named('z'), Append::Yes, {"w", false});
  EXPECT_EQ(store.named('z'), (RegisterText{"w", false}));
  store.set(named('z'), Append::Yes, {"v", false});
  EXPECT_EQ(store.named('z'), (RegisterText{"wv", false}));
  // Append has no effect on the unnamed register: what it held is replaced by "u".
  store.set(kUnnamed, Append::Yes, {"u", false});
  EXPECT_EQ(store.unnamed(), (RegisterText{"u", false}));
}

TEST(RegisterStore, DeletingTheLastLineStoresAnOrdinaryLine) {
  auto doc = TextDocument::create("first\nlast");
  // Offset 7 is the "a" of "last". With no break after that line, the deletion takes the one
  // before it, so the removed text starts with a break.
  const auto range = doc->text_object_range(CharOffset{7}, TextObject::Lines, 1);
  ASSERT_TRUE(range.has_value());
  const auto taken = doc->rewrite_range(range->range.start, range->range.end, Shape::Linewise,
                                        RangeOperation::Delete);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->removed, "\nlast");
  RegisterStore store;
  store.record(std::nullopt, Append::No, {taken->removed, taken->linewise});
  EXPECT_EQ(store.unnamed(), (RegisterText{"last\n", true}));
  EXPECT_EQ(doc->text().to_string(), "first");
  // Put back after the remaining line, it comes back as the last line.
  const auto put = doc->put(CharOffset{0}, *store.unnamed(), PutSide::After, 1);
  ASSERT_TRUE(put.has_value());
  EXPECT_EQ(doc->text().to_string(), "first\nlast");
  EXPECT_EQ(put->caret, CharOffset{6});
}

}  // namespace register_test
}  // namespace vessmer_text
