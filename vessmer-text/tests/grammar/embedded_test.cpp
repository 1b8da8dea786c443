// Scripts, styles and handler attributes inside HTML, and the HTML text of PHP files.
#include <gtest/gtest.h>

#include <set>

#include "vessmer-text/src/context/grammar/embedded.hpp"
#include "vessmer-text/tests/grammar/fixture.hpp"

namespace vessmer_text::grammar_test {
namespace embedded_test {

// The languages of the regions that hold the needle's first char, deepest last.
std::string layers_at(const grammar::TreeSitterState& state, std::string_view text,
                      std::string_view needle, std::size_t nth = 0) {
  const std::uint64_t at = find_chars(text, needle, nth).start.value;
  std::string out;
  // Regions are joined in the order the state holds them, without sorting or dropping repeats, so
  // an expected string also pins their order and how many overlap.
  for (const LanguageRegion& region : state.regions) {
    // The range is half-open: a region that ends exactly where the needle starts is left out, one
    // that starts there is counted.
    if (region.start <= at && at < region.end) {
      if (!out.empty()) out += ",";
      out += std::string(region.language) + "@" + std::to_string(region.depth);
    }
  }
  return out;
}

TEST(EmbeddedHtml, ScriptTypesChooseTheLanguage) {
  struct Case {
    std::string_view type_attribute;
    std::string_view layers;
  };
  // Letter case, spaces around the value and a parameter such as charset make no difference to the
  // choice, and a missing type means JavaScript. A type with no known language, like
  // text/template, leaves the body in the HTML region alone.
  const Case cases[] = {
      {"", "html@0,javascript@1"},
      {" type=\"module\"", "html@0,javascript@1"},
      {" type=\"text/javascript; charset=utf-8\"", "html@0,javascript@1"},
      {" TYPE=\" TEXT/JAVASCRIPT \"", "html@0,javascript@1"},
      {" type=\"application/ld+json\"", "html@0,json@1"},
      {" type=importmap", "html@0,json@1"},
      {" type=\"text/template\"", "html@0"},
  };
  for (const Case& c : cases) {
    // One body serves every row, since true is painted Constant both as JSON and as JavaScript.
    // Where no language is chosen it must stay unpainted.
    const std::string text =
        "<script" + std::string(c.type_attribute) + ">{\"a\": [1, true]}</script>\n";
    const auto state = colour("html", text);
    EXPECT_EQ(layers_at(state, text, "{\"a\""), c.layers) << text;
    if (c.layers == "html@0") {
      EXPECT_EQ(painted(state, text, "true"), "none") << text;
    } else {
      EXPECT_EQ(painted(state, text, "true"), "Constant") << text;
    }
  }
}

TEST(EmbeddedHtml, StyleElementAndStyleAttributeAreCss) {
  const std::string_view text =
      "<style>p { color: blue; }</style>\n"
      "<div style=\"margin: 0\">x</div>\n";
  const auto state = colour("html", text);
  EXPECT_EQ(painted(state, text, "color"), "Property");
  EXPECT_EQ(painted(state, text, "margin"), "Property");
  // The attribute value's HTML string span is gone under the CSS.
  for (const CaptureSpan& span : state.spans) {
    const CharRange value = find_chars(text, "margin: 0");
    // Two half-open ranges overlap when each starts before the other ends, so a host span that
    // merely touches the value is allowed. Only depth 0 counts, because the CSS spans lie deeper.
    if (span.depth == 0 && span.start < value.end.value && value.start.value < span.end) {
      ADD_FAILURE() << "host span left under the style value at " << span.start;
    }
  }
  EXPECT_EQ(layers_at(state, text, "margin"), "html@0,css@1,css@1")
      << "the tree and the lexical scan each find the value, with different hosts";
}

TEST(EmbeddedHtml, EventHandlersAreJavaScript) {
  struct Case {
    std::string_view text;
    std::string_view needle;
    std::string_view kind;
  };
  // The handler value may be quoted or bare and its name in any case. The name on by itself is no
  // handler, so its value keeps the String kind of an HTML attribute.
  const Case cases[] = {
      {"<button onclick=\"go(1)\">b</button>\n", "go", "Function"},
      {"<body ONLOAD=init()>\n", "init", "Function"},
      {"<a on=\"run(1)\">b</a>\n", "run", "String"},
  };
  for (const Case& c : cases) {
    const auto state = colour("html", c.text);
    EXPECT_EQ(painted(state, c.text, c.needle), c.kind) << c.text;
  }
}

TEST(EmbeddedHtml, TwoStyleAttributesAreTwoLayers) {
  const std::string_view text = "<p style=\"color: red\" style=\"margin: 0\">x</p>\n";
  const auto state = colour("html", text);
  // Collecting ids in a set drops repeats, so a size of 4 means that neither the two attributes
  // nor the two finds of one value share an id.
  std::set<std::uint64_t> layers;
  for (const LanguageRegion& region : state.regions) {
    if (region.language == "css") layers.insert(region.layer);
  }
  EXPECT_EQ(layers.size(), 4u) << "two values, each found by the tree and by the scan";
  EXPECT_EQ(layers.count(0), 0u);
}

TEST(EmbeddedHtml, LayerIdsHashTheHostAndThePlace) {
  // Each inequality changes one argument of the same base call: the start, then the host, then the
  // language. Equal arguments must give equal ids, and the id of an embedded layer must not be 0.
  EXPECT_NE(grammar::layer_id(0, "css", 3, 9), grammar::layer_id(0, "css", 0, 9));
  EXPECT_NE(grammar::layer_id(0, "css", 3, 9), grammar::layer_id(1, "css", 3, 9));
  EXPECT_NE(grammar::layer_id(0, "css", 3, 9), grammar::layer_id(0, "javascript", 3, 9));
  EXPECT_EQ(grammar::layer_id(0, "css", 3, 9), grammar::layer_id(0, "css", 3, 9));
  EXPECT_NE(grammar::layer_id(0, "css", 3, 9), 0u);
}

TEST(EmbeddedHtml, AttributeLanguages) {
  EXPECT_EQ(grammar::attribute_language("STYLE"), "css");
  EXPECT_EQ(grammar::attribute_language("onclick"), "javascript");
  EXPECT_EQ(grammar::attribute_language("OnLoad"), "javascript");
  EXPECT_EQ(grammar::attribute_language("on"), std::nullopt);
  EXPECT_EQ(grammar::attribute_language("class"), std::nullopt);
}

// The host parse gets a generous deadline so that it succeeds. Only the embedded step gets one
// that has already been reached, so the test meets the timeout without waiting for it.
TEST(EmbeddedHtml, LayerStartedAfterTheDeadlineFailsTheJob) {
  auto html = grammar::load("html");
  ASSERT_TRUE(html);
  const Rope text = Rope::from_utf8("<script>go()</script>");
  auto tree = grammar::parse(**html, text, nullptr, {}, later());
  ASSERT_TRUE(tree);
  const CharRange whole[] = {{CharOffset{0}, text.end()}};
  std::vector<CaptureSpan> spans;
  std::vector<LanguageRegion> regions;
  auto result = grammar::mixed_document(tree->tree, text, whole, whole, 0, 0,
                                        std::chrono::steady_clock::now(), spans, regions);
  // This has to stop the test on failure, because error() may only be read from a result that
  // holds no value.
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "mixed-document preparation exceeded the 500 ms deadline");
}

TEST(EmbeddedPhp, TextBetweenBlocksIsTheHtmlLayer) {
  const std::string_view text = "a<?php echo 1; ?>b";
  const auto state = colour("php", text);
  EXPECT_EQ(layers_at(state, text, "a"), "php@0,html@1");
  EXPECT_EQ(layers_at(state, text, "b"), "php@0,html@1");
  EXPECT_EQ(layers_at(state, text, "echo"), "php@0");
  EXPECT_EQ(painted(state, text, "echo"), "Keyword");
  for (const LanguageRegion& region : state.regions) {
    if (region.language == "html") {
      // The text on both sides of the PHP block shares layer 1, so it is handled as one HTML layer
      // and not as two. The checks above make sure that such regions exist, as this loop alone
      // would pass without them.
      EXPECT_EQ(region.layer, 1u);
      EXPECT_EQ(region.context, SyntaxContext::Markup);
    }
  }
}

TEST(EmbeddedPhp, HtmlTextCarriesItsScripts) {
  const std::string_view text =
      "<p class=\"x\">hi</p>\n<script>let v = 1;</script>\n<?php echo $v; ?>\n";
  const auto state = colour("php", text);
  EXPECT_EQ(painted(state, text, "p"), "Directive");
  EXPECT_EQ(painted(state, text, "let"), "Keyword");
  // Depth grows by one per nesting step: the PHP file holds the HTML text, which in turn holds the
  // script.
  EXPECT_EQ(layers_at(state, text, "let"), "php@0,html@1,javascript@2");
  EXPECT_EQ(painted(state, text, "echo"), "Keyword");
}

TEST(EmbeddedPhp, TagFollowedByALetterDoesNotOpenCode) {
  const std::string_view text = "<?phpx echo 1; ?>after<?php echo 2;\n";
  const auto state = colour("php", text);
  // The first echo follows <?phpx, so it is still HTML text, and so is what comes after the ?>
  // there. The second follows a real opening tag that is never closed, and its code runs on to the
  // end of the text.
  EXPECT_EQ(layers_at(state, text, "echo", 0), "php@0,html@1");
  EXPECT_EQ(layers_at(state, text, "after"), "php@0,html@1");
  EXPECT_EQ(layers_at(state, text, "echo", 1), "php@0");
}

TEST(EmbeddedPhp, HeredocBodyIsPaintedStringOverItsVariables) {
  const std::string_view text = "<?php\n$a = <<<EOT\nhello $name\nEOT;\n";
  const auto state = colour("php", text);
  // The variable inside the heredoc takes the String kind of the body around it, while $a outside
  // keeps Variable.
  EXPECT_EQ(painted(state, text, "$name"), "String");
  EXPECT_EQ(painted(state, text, "$a"), "Variable");
}

}  // namespace embedded_test
}  // namespace vessmer_text::grammar_test
