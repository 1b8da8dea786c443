// The find and replace bar drawn offscreen: its texts, colours and sizes at two UI scales, the
// message of every control, and the bar used through its own buttons, each press sent through
// the editor's update: steps that wrap, Replace All undone in one step, replacement texts
// taken literally or expanded, and the regular-expression error in place of the count.
#include "vessmer-editor/src/render/find_bar.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/src/utf8.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/search/find_bar.hpp"
#include "vessmer-editor/tests/search/marked_editor.hpp"
#include "vessmer-editor/tests/sidebar/widget_walk.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace find_bar_test {

using editor_app::EditorApp;
using editor_app::EditorMessage;
using editor_test::MarkedEditor;
namespace m = editor_app::message;

constexpr float kWidth = 1000;
constexpr std::uint8_t kUndo = 25;

// One text of the bar and the theme token it is drawn in, by name: ("Aa", "muted").
using Shown = std::pair<std::string, std::string>;

std::string token_of(const theme::ResolvedTheme& th, toolkit::Color c) {
  const std::pair<const char*, theme::Color> tokens[] = {
      {"fg", th.fg}, {"muted", th.muted}, {"accent", th.accent}, {"accent_3", th.accent_3}};
  for (const auto& [name, colour] : tokens)
    if (theme::to_toolkit(colour) == c) return name;
  return "another colour";
}

// A button's text is drawn in the button's colour.
void collect(toolkit::Widget& widget, std::optional<toolkit::Color> enclosing,
             const theme::ResolvedTheme& th, std::vector<Shown>& out) {
  if (auto* button = dynamic_cast<toolkit::ButtonWidget*>(&widget))
    enclosing = button->style(toolkit::ButtonStatus::Active).text_color;
  if (auto* text = dynamic_cast<toolkit::TextWidget*>(&widget))
    out.emplace_back(text->content,
                     token_of(th, text->color.value_or(enclosing.value_or(toolkit::Color{}))));
  for (const auto& child : widget.children()) collect(*child, enclosing, th, out);
}

// The bar of the editor laid out alone, as wide as a window and as high as it is.
class DrawnBar {
 public:
  explicit DrawnBar(const EditorApp& app) : theme_(app.theme) {
    toolkit::testing::ensure_gui();
    float height = 200;
    for (int pass = 0; pass < 2; ++pass) {
      auto view = editor_render::find_bar_view(app);
      root_ = &view.widget();
      screen_ = std::make_unique<toolkit::testing::Screen<EditorMessage>>(
          std::move(view), toolkit::Size{kWidth, height});
      height = screen_->ui().root_node().bounds.height;
    }
  }

  toolkit::testing::Screen<EditorMessage>& screen() { return *screen_; }
  toolkit::Widget& root() { return *root_; }
  // The texts in tree order: left to right, then the second row.
  std::vector<Shown> texts() {
    std::vector<Shown> out;
    collect(*root_, std::nullopt, theme_, out);
    return out;
  }
  const toolkit::TextWidget& text(std::string_view content) {
    const toolkit::TextWidget* found = sidebar_test::text_named(*root_, content);
    EXPECT_TRUE(found) << content;
    static const toolkit::TextWidget kNone{""};
    return found ? *found : kNone;
  }
  toolkit::Rect bounds_of(std::string_view text) {
    const auto found = screen_->find_text(text);
    EXPECT_TRUE(found.has_value()) << text;
    return found.value_or(toolkit::Rect{});
  }
  // Every widget with its bounds in the window.
  template <class W>
  std::vector<std::pair<W*, toolkit::Rect>> all_of() {
    std::vector<std::pair<W*, toolkit::Rect>> out;
    sidebar_test::walk(*root_, &screen_->ui().root_node(), {},
                       [&](toolkit::Widget& w, const toolkit::Rect& bounds) {
                         if (auto* hit = dynamic_cast<W*>(&w)) out.emplace_back(hit, bounds);
                       });
    return out;
  }
  void save(const std::string& name) {
    EXPECT_TRUE(zqm_ui::testing::save_shot(screen_->image(), std::string("find_bar/") + name))
        << name;
  }

 private:
  theme::ResolvedTheme theme_;
  toolkit::Widget* root_ = nullptr;
  std::unique_ptr<toolkit::testing::Screen<EditorMessage>> screen_;
};

// A window at text size 15 over `marked` (caret notation) with the bar open.
struct Window {
  explicit Window(std::string_view marked, bool with_replace = false) : e(marked) {
    app_fixture::resize(e.app, kWidth, 600);
    editor_app::open_find_bar(e.app, with_replace);
  }

  editor_app::FindBar& bar() { return *e.app.find_bar; }
  // Typed into the focused field through the bar's key handling, as the keyboard would.
  void type(const std::string& text) {
    editor_search::find_bar_key(e.app, toolkit::Key::character(text), text, {});
  }
  void key(toolkit::NamedKey key) {
    editor_search::find_bar_key(e.app, toolkit::Key::named(key), std::nullopt, {});
  }
  // Clicks the control with the text in a fresh drawing of the bar and applies what it sent.
  void press(std::string_view control) {
    DrawnBar drawn(e.app);
    ASSERT_TRUE(drawn.screen().click_text(control)) << control;
    const std::vector<EditorMessage> sent = drawn.screen().messages();
    ASSERT_EQ(sent.size(), 1u) << control;
    app_fixture::run(e.app, sent.front());
  }
  std::string count() {
    DrawnBar drawn(e.app);
    const std::vector<Shown> texts = drawn.texts();
    // The count stands after the Find field: the label, the field, then the count.
    const auto label =
        std::find_if(texts.begin(), texts.end(), [](const Shown& s) { return s.first == "Find:"; });
    EXPECT_TRUE(label != texts.end() && label + 2 < texts.end());
    return label + 2 < texts.end() ? label[2].first : std::string();
  }

  MarkedEditor e;
};

TEST(FindBarView, TextsAndColoursOfBothRows) {
  Window w("one two| one", true);
  w.type("one");
  w.bar().whole_word = true;
  w.bar().regex = true;
  w.bar().replacement = "1";
  DrawnBar drawn(w.e.app);
  const std::vector<Shown> want{
      {"Aa", "muted"},    {"ab", "accent"},      {"⊂", "muted"},         {".*", "accent"},
      {"Find:", "muted"}, {"one▌", "fg"},        {"2 of 2", "accent_3"}, {"‹", "accent"},
      {"›", "accent"},    {"✕hl", "accent_3"},   {"✕", "muted"},         {"Replace:", "muted"},
      {"1", "muted"},     {"Replace", "accent"}, {"All", "accent"},
  };
  EXPECT_EQ(drawn.texts(), want);

  // Tab moves the caret mark and the bright colour to the Replace field.
  w.key(toolkit::NamedKey::Tab);
  const std::vector<Shown> replacing = DrawnBar(w.e.app).texts();
  EXPECT_EQ(replacing[5], (Shown{"one", "muted"}));
  EXPECT_EQ(replacing[12], (Shown{"1▌", "fg"}));

  // The bar lies on the surface colour.
  const theme::ResolvedTheme& th = w.e.app.theme;
  const QColor corner(drawn.screen().image().pixel(2, 2));
  EXPECT_NEAR(corner.redF(), th.surface.r, 1.0 / 255);
  EXPECT_NEAR(corner.greenF(), th.surface.g, 1.0 / 255);
  EXPECT_NEAR(corner.blueF(), th.surface.b, 1.0 / 255);
}

TEST(FindBarView, OneRowWithoutReplacingAndTabKeepsTheFocusOnFind) {
  Window w("alpha beta");
  w.type("beta");
  w.key(toolkit::NamedKey::Tab);
  DrawnBar drawn(w.e.app);
  std::vector<std::string> texts;
  for (const Shown& s : drawn.texts()) texts.push_back(s.first);
  EXPECT_EQ(texts, (std::vector<std::string>{"Aa", "ab", "⊂", ".*", "Find:", "beta▌", "1 of 1", "‹",
                                             "›", "✕hl", "✕"}));
}

// At text size 30 the chrome scale is 1.5 (half the excess over 1 counts).
TEST(FindBarView, SizesFollowTheUiScale) {
  for (const float font_size : {15.0f, 30.0f}) {
    const float s = font_size == 15 ? 1.0f : 1.5f;
    SCOPED_TRACE(font_size);
    Window w("x", true);
    w.type("x");
    w.e.app.font_size = font_size;
    DrawnBar drawn(w.e.app);

    for (const auto& [button, bounds] : drawn.all_of<toolkit::ButtonWidget>()) {
      const auto* label = sidebar_test::first_of<toolkit::TextWidget>(*button);
      ASSERT_TRUE(label);
      EXPECT_FLOAT_EQ(label->text_size, 16 * s) << label->content;
      EXPECT_EQ(label->font.family, "Hack") << label->content;
      EXPECT_EQ(button->padding, toolkit::Padding::symmetric(std::round(4 * s), std::round(10 * s)))
          << label->content;
      // Outlined: border and text in one colour, filled with it at 0.12, 0.25 under the pointer.
      const toolkit::ButtonStyle idle = button->style(toolkit::ButtonStatus::Active);
      const toolkit::ButtonStyle hot = button->style(toolkit::ButtonStatus::Hovered);
      EXPECT_EQ(idle.border.color, idle.text_color) << label->content;
      EXPECT_EQ(idle.border.width, 1) << label->content;
      EXPECT_EQ(idle.border.radius, toolkit::Radius::all(4)) << label->content;
      EXPECT_EQ(idle.background, idle.text_color.with_alpha(0.12f)) << label->content;
      EXPECT_EQ(hot.background, idle.text_color.with_alpha(0.25f)) << label->content;
    }
    for (const std::string field : {"Find:", "Replace:", "x▌"}) {
      EXPECT_FLOAT_EQ(drawn.text(field).text_size, 13 * s) << field;
      EXPECT_EQ(drawn.text(field).font.family, "Hack") << field;
    }
    EXPECT_FLOAT_EQ(drawn.text("1 of 1").text_size, 13 * s);
    EXPECT_EQ(drawn.text("1 of 1").font.family, "Hack");
    EXPECT_EQ(drawn.text("1 of 1").line_height, toolkit::LineHeight::relative(1.3f));

    // The option group, at least 148 × s wide, stands inside the fixed padding of 4 and 10 and
    // 8 before both fields' labels; each label's column is 64 × s, 8 before its field.
    std::optional<toolkit::Rect> options;
    for (const auto& [row, bounds] : drawn.all_of<toolkit::FlexWidget>()) {
      auto* first = row->items.empty()
                        ? nullptr
                        : dynamic_cast<toolkit::ButtonWidget*>(row->items.front().get());
      const auto* label = first ? sidebar_test::first_of<toolkit::TextWidget>(*first) : nullptr;
      if (label && label->content == "Aa") options = bounds;
    }
    ASSERT_TRUE(options);
    EXPECT_FLOAT_EQ(options->x, 10);
    EXPECT_GE(options->width, 148 * s);
    const toolkit::Rect find_label = drawn.bounds_of("Find:");
    EXPECT_FLOAT_EQ(find_label.x, options->x + options->width + 8);
    EXPECT_FLOAT_EQ(drawn.bounds_of("Replace:").x, find_label.x);
    EXPECT_FLOAT_EQ(drawn.bounds_of("x▌").x, find_label.x + 64 * s + 8);
    const auto buttons = drawn.all_of<toolkit::ButtonWidget>();
    EXPECT_FLOAT_EQ(buttons.front().second.y, 4);
    const toolkit::Rect close = buttons[7].second;  // "✕", the first row's last
    EXPECT_FLOAT_EQ(close.x + close.width, kWidth - 10);
    const toolkit::Rect all = buttons.back().second;
    EXPECT_FLOAT_EQ(all.x + all.width, kWidth - 10);
    EXPECT_FLOAT_EQ(all.y, close.y + close.height + 4);
  }
}

TEST(FindBarView, EachControlSendsItsMessage) {
  Window w("a", true);
  DrawnBar drawn(w.e.app);
  const auto option = [](std::uint8_t o) { return EditorMessage{m::ToggleFindOption{o}}; };
  const struct {
    const char* control;
    EditorMessage sent;
  } cases[] = {
      {"Aa", option(0)},
      {"ab", option(1)},
      {"⊂", option(2)},
      {".*", option(3)},
      {"‹", m::FindStep{false}},
      {"›", m::FindStep{true}},
      {"✕hl", m::ClearSearchHighlight{}},
      {"✕", m::CloseFind{}},
      {"Replace", m::ReplaceOne{}},
      {"All", m::ReplaceAll{}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(drawn.screen().click_text(c.control)) << c.control;
    const std::vector<EditorMessage> sent = drawn.screen().messages();
    ASSERT_EQ(sent.size(), 1u) << c.control;
    EXPECT_EQ(editor_app::message_position(sent.front()), editor_app::message_position(c.sent))
        << c.control;
    if (const auto* toggle = std::get_if<m::ToggleFindOption>(&sent.front())) {
      EXPECT_EQ(toggle->option, std::get<m::ToggleFindOption>(c.sent).option) << c.control;
    }
    if (const auto* step = std::get_if<m::FindStep>(&sent.front())) {
      EXPECT_EQ(step->forward, std::get<m::FindStep>(c.sent).forward) << c.control;
    }
  }
}

// A step starts from the first match when there is no current one and wraps at both ends.
TEST(FindBarButtons, StepsWrapBothWays) {
  Window w("one two one two one|");
  w.type("one");
  w.bar().current.reset();
  EXPECT_EQ(w.count(), "3 matches");
  w.press("‹");
  EXPECT_EQ(w.e.shown(), "[one]| two one two one");
  EXPECT_EQ(w.count(), "1 of 3");
  EXPECT_EQ(w.e.app.last_search, "one");
  EXPECT_EQ(w.e.app.highlight_document, w.e.pane().document);
  w.press("‹");
  EXPECT_EQ(w.e.shown(), "one two one two [one]|");
  EXPECT_EQ(w.count(), "3 of 3");
  w.press("›");
  EXPECT_EQ(w.e.shown(), "[one]| two one two one");
  w.press("›");
  EXPECT_EQ(w.e.shown(), "one two [one]| two one");
  EXPECT_EQ(w.count(), "2 of 3");
}

TEST(FindBarButtons, AStepWithAnEmptyQueryEmptiesTheSharedTermAndTurnsTheHighlightOn) {
  Window w("one|");
  w.e.app.last_search = "one";
  w.e.app.highlight_document.reset();
  w.bar().query.clear();
  EXPECT_EQ(w.count(), "");
  w.press("›");
  EXPECT_EQ(w.e.app.last_search, "");
  EXPECT_EQ(w.e.app.highlight_document, w.e.pane().document);
  EXPECT_EQ(w.e.shown(), "one|");
}

TEST(FindBarButtons, ReplaceAllIsUndoneInOneStep) {
  Window w("cat| cat cat", true);
  w.type("cat");
  w.key(toolkit::NamedKey::Tab);
  w.type("dog");
  w.press("All");
  EXPECT_EQ(w.e.text().text().to_string(), "dog dog dog");
  EXPECT_EQ(w.count(), "no matches");
  app_fixture::run(w.e.app, m::MenuAction{kUndo});
  EXPECT_EQ(w.e.text().text().to_string(), "cat cat cat");
  EXPECT_FALSE(w.e.text().undo().has_value()) << "one undo step took all of it back";
}

TEST(FindBarButtons, ReplacementTextsAreLiteralWithoutTheExpressionOption) {
  const std::string typed = "<&|\\1|\\\\>";
  const struct {
    const char* name;
    bool regex;
    std::string text;
  } cases[] = {
      {"as typed", false, "<&|\\1|\\\\> a-b"},
      {"expanded per match", true, "<a.b||\\> <a-b||\\>"},
  };
  for (const auto& c : cases) {
    Window w("a.b a-b|", true);
    w.type("a.b");
    w.bar().replacement = typed;
    if (c.regex) w.press(".*");
    w.press("All");
    EXPECT_EQ(w.e.text().text().to_string(), c.text) << c.name;
  }
}

TEST(FindBarButtons, AllReplacesEveryMatchOnceWhenTheReplacementHoldsTheQuery) {
  Window w("ab ab|", true);
  w.type("ab");
  w.bar().replacement = "xaby";
  w.press("All");
  EXPECT_EQ(w.e.text().text().to_string(), "xaby xaby");
  // The search ran again over the new text.
  EXPECT_EQ(w.bar().matches.size(), 2u);
}

TEST(FindBarButtons, ReplaceSelectsTheNextMatch) {
  Window w("|cat cat", true);
  w.type("cat");
  w.bar().replacement = "dog";
  w.press("Replace");
  EXPECT_EQ(w.e.shown(), "dog [cat]|");
  EXPECT_EQ(w.count(), "1 of 1");
}

TEST(FindBarButtons, AnExpressionErrorTakesThePlaceOfTheCountUntilTheOptionIsOff) {
  Window w("f(one) one|");
  w.type("(one");
  EXPECT_EQ(w.count(), "1 of 1");
  w.press(".*");
  EXPECT_EQ(w.count(), "missing closing parenthesis");
  EXPECT_TRUE(w.bar().matches.empty());
  w.press(".*");
  EXPECT_EQ(w.count(), "1 of 1");
}

TEST(FindBarButtons, ClearingTheHighlightKeepsTheBarAndTheNextStepPaintsAgain) {
  Window w("one one|");
  w.type("one");
  w.press("✕hl");
  ASSERT_TRUE(w.e.app.find_bar.has_value());
  EXPECT_FALSE(w.e.app.highlight_document.has_value());
  w.press("›");
  EXPECT_EQ(w.e.app.highlight_document, w.e.pane().document);
  w.press("✕");
  EXPECT_FALSE(w.e.app.find_bar.has_value());
  EXPECT_FALSE(w.e.app.highlight_document.has_value());
  EXPECT_EQ(w.e.app.last_search, "one") << "the shared term stays";
}

TEST(FindBarButtons, TheOptionsChangeTheMatches) {
  const struct {
    const char* option;
    std::size_t matches;
    const char* count;
  } cases[] = {
      {"Aa", 2, "2 of 2"},  // "Cat" and "CAT" stop matching
      {"ab", 3, "1 of 3"},  // "cats" stops matching
      {"⊂", 3, "1 of 3"},   // the selected lines alone
  };
  for (const auto& c : cases) {
    Window w("[cat Cat\nCAT]|\ncats");
    w.bar().query = "cat";
    w.bar().in_selection = false;
    editor_app::refresh_find_matches(w.e.app);
    EXPECT_EQ(w.count(), "4 of 4") << c.option;
    w.press(c.option);
    EXPECT_EQ(w.bar().matches.size(), c.matches) << c.option;
    EXPECT_EQ(w.count(), c.count) << c.option;
  }
}

// The host draws every character of the bar with a face that has it, so no box shows.
TEST(FindBarView, EveryCharacterHasAGlyph) {
  Window w("a", true);
  w.bar().query = "Grüße ✕";
  DrawnBar drawn(w.e.app);
  const toolkit::qt::QtTextMeasurer& measurer = toolkit::qt::measurer();
  for (auto* text : sidebar_test::all_of<toolkit::TextWidget>(drawn.root())) {
    for (std::size_t at = 0; at < text->content.size();) {
      const auto [c, length, valid] = platform::utf8::decode(text->content, at);
      at += length;
      EXPECT_TRUE(measurer.face_for(text->font, c).covers(c))
          << "U+" << std::hex << static_cast<std::uint32_t>(c) << " of \"" << text->content << '"';
    }
  }
}

// Pictures for people to look at: one row with options lit, both rows while replacing, the
// expression error in place of the count, and the larger scale.
TEST(FindBarShots, OneAndTwoRowsLitOptionsAndAnExpressionError) {
  {
    Window w("mov.w d0,d1 ; mov.w again|");
    w.type("mov.w");
    w.bar().case_sensitive = true;
    w.press("ab");
    DrawnBar(w.e.app).save("find_bar_one_row.png");
  }
  {
    Window w("lda #$00 ; lda|", true);
    w.type("lda");
    w.key(toolkit::NamedKey::Tab);
    w.type("ldx");
    DrawnBar(w.e.app).save("find_bar_two_rows.png");
  }
  {
    Window w("sta $d020|");
    w.type("(sta");
    w.press(".*");
    DrawnBar(w.e.app).save("find_bar_regex_error.png");
  }
  {
    Window w("jsr print|", true);
    w.e.app.font_size = 30;
    w.type("print");
    w.press("⊂");
    DrawnBar(w.e.app).save("find_bar_scale_1_5.png");
  }
}

}  // namespace find_bar_test
