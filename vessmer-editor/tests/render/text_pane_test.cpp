// The text pane drawn offscreen: what each row paints (gutter, text, caret, selection, washes,
// a comparison's markers and tints, folds), the messages its markers send, and that a press on
// any painted cell hits the character painted there.
#include "vessmer-editor/src/render/text_pane.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/jumps.hpp"
#include "vessmer-editor/src/app/key_routing.hpp"
#include "vessmer-editor/src/app/key_state.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/app/pointer.hpp"
#include "vessmer-editor/src/search/find_bar.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/ime_anchor.hpp"
#include "zqm-core/src/ui/style.hpp"

#ifndef TEXT_PANE_SHOTS
// Fallback used when the build sets no directory. It is relative, so the pictures land under
// whatever directory the test is run from.
#define TEXT_PANE_SHOTS "shots"
#endif

namespace text_pane_test {

using app_fixture::pane;
using app_fixture::text_of;
using editor_app::DiffLink;
using editor_app::DiffSide;
using editor_app::DocumentId;
using editor_app::EditorApp;
using editor_app::EditorMessage;
using editor_app::EditorPane;
using editor_app::PaneId;
using vessmer_text::CharOffset;
namespace m = editor_app::message;

// Theme and toolkit colours are different types, so an expected theme colour goes through the same
// conversion before it is compared for exact equality with a painted one.
toolkit::Color colour(theme::Color c) {
  return theme::to_toolkit(c);
}

// One painted text of the pane: its content, colours and bounds in the window.
struct Painted {
  // Either a text piece inside a row that paints itself or the content of a text widget; collect()
  // fills in both kinds the same way.
  std::string text;
  toolkit::Color color;
  std::optional<toolkit::Color> background;  // of the innermost box around it
  toolkit::Font font;
  toolkit::Rect bounds;
};

// Walks the widget tree and the layout tree side by side. A node's bounds are relative to its
// parent, so each level adds its own origin to get window coordinates. The background is passed by
// value: a box that sets one affects its own subtree and not its siblings.
void collect(toolkit::Widget& widget, const toolkit::Node& node, toolkit::Vector offset,
             std::optional<toolkit::Color> background, std::vector<Painted>& out) {
  const toolkit::Rect bounds = node.bounds.translated(offset);
  // A row that paints itself has no text widgets to visit, so its pieces are asked for directly.
  // The bounds handed over are already moved into the window, which is why the pieces' bounds are
  // taken as they come, and the walk stops here.
  if (const auto row = editor_render::row_paint(widget, bounds)) {
    // Three levels decide a piece's background: its own first, then the row's tint, then the
    // nearest box outside the row. A selected piece in a tinted row therefore reports the
    // selection colour, not the tint.
    const auto around = row->tint ? row->tint : background;
    for (const auto& p : row->pieces)
      out.push_back({p.text, p.color, p.background ? p.background : around, p.font, p.bounds});
    return;
  }
  if (auto* box = dynamic_cast<toolkit::ContainerWidget*>(&widget)) {
    if (box->style.background) background = box->style.background;
  }
  if (auto* text = dynamic_cast<toolkit::TextWidget*>(&widget)) {
    out.push_back({text->content, text->color.value_or(toolkit::Color::black()), background,
                   text->font, bounds});
  }
  const auto children = widget.children();
  // Stops at the shorter of the two lists, so a widget without a matching layout node is passed
  // over instead of read out of range.
  for (std::size_t i = 0; i < children.size() && i < node.child_count(); ++i)
    collect(*children[i], node.child(i), {bounds.x, bounds.y}, background, out);
}

// The pane of `app` with the given id, drawn in a window of its own.
class PaneScreen {
 public:
  // The app is read while the view is built here. A test that changes the app and wants to see the
  // result builds another PaneScreen.
  PaneScreen(const EditorApp& app, PaneId id, bool focused, toolkit::Size size = {800, 400})
      : PaneScreen(editor_render::text_pane_view(app, find(app, id), focused), size) {}
  PaneScreen(toolkit::Element<EditorMessage> view, toolkit::Size size = {800, 400}) {
    toolkit::testing::ensure_gui();
    // Taken before the view is moved into the screen on the next line, since the moved-from
    // element can no longer be asked. The pointer is used long afterwards, so it depends on the
    // move leaving the widget itself where it is.
    root_ = &view.widget();
    screen_ = std::make_unique<toolkit::testing::Screen<EditorMessage>>(std::move(view), size);
  }

  // Collected afresh from the current layout at each call; nothing is cached between calls.
  std::vector<Painted> painted() {
    std::vector<Painted> out;
    collect(*root_, screen_->ui().root_node(), {}, std::nullopt, out);
    return out;
  }
  // The texts painted in one row (by their top edge), left to right.
  std::vector<Painted> row(std::size_t r) {
    std::vector<float> tops;
    for (const auto& p : painted())
      if (std::find(tops.begin(), tops.end(), p.bounds.y) == tops.end()) tops.push_back(p.bounds.y);
    std::sort(tops.begin(), tops.end());
    std::vector<Painted> out;
    // An index past the last painted row gives an empty row, and so an empty row_text(). Tests use
    // this to show that nothing is painted there.
    if (r >= tops.size()) return out;
    for (const auto& p : painted())
      if (p.bounds.y == tops[r]) out.push_back(p);
    // The walk yields pieces in paint order, which need not be reading order; row_text() and
    // with_background() join them as they come, so they rely on this sort.
    std::sort(out.begin(), out.end(),
              [](const Painted& a, const Painted& b) { return a.bounds.x < b.bounds.x; });
    return out;
  }
  std::string row_text(std::size_t r) {
    std::string s;
    for (const auto& p : row(r)) s += p.text;
    return s;
  }
  toolkit::testing::Screen<EditorMessage>& screen() { return *screen_; }
  toolkit::Widget& root() { return *root_; }
  // Writes the current frame as a PNG, making the directory if needed. A failed write fails the
  // test but lets it run on.
  void save(const std::string& name) {
    std::filesystem::create_directories(TEXT_PANE_SHOTS);
    EXPECT_TRUE(screen_->image().save(
        QString::fromStdString(std::string(TEXT_PANE_SHOTS) + "/" + name + ".png"), "PNG"));
  }

  // Searches the pane trees of all tabs and skips a tab whose content has no tree. The reference
  // points into the app, so it must not outlive the app or the pane.
  static const EditorPane& find(const EditorApp& app, PaneId id) {
    for (const auto& tab : app.tabs.tabs)
      if (const auto* tree = tab.content.tree())
        if (const auto* p = panel::find_leaf(*tree, id)) return *p;
    ADD_FAILURE() << "no pane " << id;
    // A reference has to be returned and there is no pane to refer to, so the run ends here after
    // the failure is recorded.
    std::abort();
  }

 private:
  // Not owned: the widget belongs to the view held by screen_, and lives as long as that does.
  toolkit::Widget* root_ = nullptr;
  std::unique_ptr<toolkit::testing::Screen<EditorMessage>> screen_;
};

// The theme is set by name so that colour checks do not hang on a default. Keymap 0 is the
// standard one and 1 is vim, as the case tables below use them.
EditorApp make_app(std::string_view text, std::uint8_t keymap = 0) {
  EditorApp app = app_fixture::window(text);
  app.theme = theme::neon_retro();
  app.keymap_profile = keymap;
  app_fixture::resize(app, 800, 600);
  return app;
}

PaneId focused_id(const EditorApp& app) {
  return editor_app::focused_leaf(app).id;
}

// Offsets count characters over the whole text, and the anchor may lie after the caret for a
// backward selection. The result of the range check is dereferenced unseen, so both offsets must
// lie within the text; its very end is allowed. The pane's mode is left as it was.
void select(EditorApp& app, std::size_t anchor, std::size_t caret) {
  EditorPane& p = editor_app::focused_leaf_mut(app);
  p.selection =
      *editor_app::focused_document(app).text()->check_range(CharOffset{anchor}, CharOffset{caret});
}

// The painted texts of a row that carry the given background.
std::string with_background(const std::vector<Painted>& row, theme::Color background) {
  // Matching pieces are joined without what lies between them: two washed words in "abc abc" give
  // "abcabc". An empty result means no piece of the row has that background.
  std::string s;
  for (const auto& p : row)
    if (p.background && *p.background == colour(background)) s += p.text;
  return s;
}

// Nine lines need one digit and ten need two, so the same first line gains a leading space when
// the tenth line is added: its number is right-aligned to the widest one.
TEST(TextPaneGutter, WidthFollowsTheLineCountAndTheComparison) {
  const struct {
    std::string_view text;
    std::string first_row;
  } cases[] = {
      {"1\n2\n3\n4\n5\n6\n7\n8\n9", "1    │ 1"},
      {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10", " 1    │ 1"},
  };
  for (const auto& c : cases) {
    EditorApp app = make_app(c.text);
    PaneScreen s(app, focused_id(app), false);
    EXPECT_EQ(s.row_text(0), c.first_row) << c.text;
  }
}

// The shown lines are read from the rope in one piece; each row must show what looking its
// line up alone gives, whatever ends the lines (a document holds no carriage returns).
TEST(TextPaneLines, EveryRowShowsItsLineWhateverEndsIt) {
  const std::string_view texts[] = {
      "ab\ncd\n\nend",                  // an empty line, no closing break
      "a\u0085b\nc\u2028d\u2029é漢\n",  // the Unicode breaks, wide characters, a closing LF
      "a\vb\fc\ndefghij",               // ASCII breaks other than LF
      "abcdefgh\nij\vk",                // one among the last few bytes
      "\n\n\n",                         // only breaks
      "x",                              // one line
  };
  for (const std::string_view text : texts) {
    EditorApp app = make_app(text);
    PaneScreen s(app, focused_id(app), false);
    const auto& doc = *editor_app::focused_document(app).text();
    // With wrapping and folding unused, row and line numbers agree, so the line index also picks
    // the row. The part after the gutter's bar must equal the line as the document gives it,
    // without its break.
    for (std::size_t line = 0; line < doc.len_lines(); ++line) {
      const std::string row = s.row_text(line);
      const std::string bar = "│ ";
      const auto at = row.find(bar);
      ASSERT_NE(at, std::string::npos) << text << " line " << line;
      EXPECT_EQ(row.substr(at + bar.size()), doc.line_string(line)) << text << " line " << line;
    }
  }
}

// Tab stops are four cells apart. In the second line "abcde" ends at cell 5, so the tab fills
// three cells up to cell 8; in the first it fills all four.
TEST(TextPaneCells, TabsReachTheNextStopAndFallbackGlyphsKeepOneCell) {
  EditorApp app = make_app("\tx\nabcde\ty\n漢字z");
  PaneScreen s(app, focused_id(app), false);
  EXPECT_EQ(s.row_text(0), "1    │     x");
  EXPECT_EQ(s.row_text(1), "2    │ abcde   y");
  // Every span is as wide as its characters' cells, whatever font draws them.
  for (std::size_t r = 0; r < 3; ++r) {
    for (const auto& p : s.row(r)) {
      // The ideographs of the third line are counted as one cell each like any other character,
      // which keeps the columns after them on the grid.
      EXPECT_FLOAT_EQ(p.bounds.width,
                      static_cast<float>(toolkit::count_chars(p.text)) * app.cell_width)
          << p.text;
    }
  }
}

// In "(x) y" the brackets are at offsets 0 and 2. Standard keys and vim insert also look at the
// character before the caret, so caret 3 in insert mode finds the closer. Vim normal looks at the
// one under the caret, so caret 3, a space, finds nothing.
TEST(TextPaneBrackets, ThePairAtTheCaretWearsTheSearchWash) {
  const struct {
    const char* name;
    std::uint8_t keymap;
    std::uint8_t mode;
    std::size_t caret;
    std::string washed;
  } cases[] = {
      {"standard, after the opener", 0, 0, 1, "()"},
      {"standard, before the opener", 0, 0, 0, ")"},
      {"vim normal on the closer", 1, editor_app::kModeNormal, 2, "("},
      {"vim insert after the closer", 1, editor_app::kModeInsert, 3, "()"},
      {"vim normal past the pair", 1, editor_app::kModeNormal, 3, ""},
  };
  for (const auto& c : cases) {
    EditorApp app = make_app("(x) y", c.keymap);
    editor_app::focused_leaf_mut(app).mode = c.mode;
    select(app, c.caret, c.caret);
    PaneScreen s(app, focused_id(app), true);
    // The caret cell hides the wash of the bracket under a block caret.
    EXPECT_EQ(with_background(s.row(0), app.theme.accent_3), c.washed) << c.name;
  }
}

// The partner sits at offset 19999 in the near text and 20002 in the far one, so the search limit
// falls between them. Even when matched, the closer is far beyond the painted columns, so just the
// opener can show the wash. When it is not found, the opener stays plain too.
TEST(TextPaneBrackets, APartnerBeyondTheWindowIsNotMatched) {
  const std::string near = "(" + std::string(19998, 'x') + ")";
  const std::string far = "(" + std::string(20001, 'x') + ")";
  for (const auto& [text, matched] : {std::pair{near, true}, std::pair{far, false}}) {
    EditorApp app = make_app(text);
    select(app, 1, 1);
    PaneScreen s(app, focused_id(app), true);
    EXPECT_EQ(with_background(s.row(0), app.theme.accent_3), matched ? "(" : "") << text.size();
  }
}

// A vim visual selection includes both end characters: 2 to 5 covers "2345", less the caret cell.
// A standard one ends before its larger offset: 5 back to 2 covers "234", and the caret on "2"
// leaves "34". Going forward, the standard caret at 5 is outside the range, so "234" stays whole.
// Visual line takes the full line less the caret cell.
TEST(TextPaneSelection, ModesPaintTheirExtentAroundTheCaretCell) {
  const struct {
    const char* name;
    std::uint8_t keymap;
    std::uint8_t mode;
    std::size_t anchor;
    std::size_t caret;
    std::string selected;
    std::string caret_cell;
  } cases[] = {
      {"visual forward", 1, vim::kModeVisual, 2, 5, "234", "5"},
      {"visual backward", 1, vim::kModeVisual, 5, 2, "345", "2"},
      {"standard backward", 0, 0, 5, 2, "34", "2"},
      {"standard forward", 0, 0, 2, 5, "234", "5"},
      {"vim normal paints none", 1, editor_app::kModeNormal, 2, 5, "", "5"},
      {"visual line", 1, vim::kModeVisualLine, 2, 5, "01234678", "5"},
  };
  for (const auto& c : cases) {
    EditorApp app = make_app("012345678", c.keymap);
    editor_app::focused_leaf_mut(app).mode = c.mode;
    select(app, c.anchor, c.caret);
    PaneScreen s(app, focused_id(app), true);
    const auto row = s.row(0);
    EXPECT_EQ(with_background(row, app.theme.selection), c.selected) << c.name;
    // The caret cell is filled with the theme's cursor colour under standard keys and with its
    // accent colour in the vim modes tried here.
    const theme::Color under = c.keymap == 0 ? app.theme.cursor : app.theme.accent;
    EXPECT_EQ(with_background(row, under), c.caret_cell) << c.name;
  }
}

TEST(TextPaneSelection, BlockPaintsOnlyWhatEachLineHas) {
  EditorApp app = make_app("abcdef\nab\nabcdef", 1);
  editor_app::focused_leaf_mut(app).mode = vim::kModeVisualBlock;
  // The first line takes 7 characters with its break and the second 3, so offset 14 is column 4 of
  // the third line. The block is columns 2 to 4 inclusive. The middle line ends at column 2 and so
  // has nothing to paint, and in the last line the caret cell takes the "e".
  select(app, 2, 7 + 3 + 4);  // line 0 column 2 to line 2 column 4
  PaneScreen s(app, focused_id(app), true);
  EXPECT_EQ(with_background(s.row(0), app.theme.selection), "cde");
  EXPECT_EQ(with_background(s.row(1), app.theme.selection), "");
  EXPECT_EQ(with_background(s.row(2), app.theme.selection), "cd");
  EXPECT_EQ(with_background(s.row(2), app.theme.accent), "e");
}

TEST(TextPaneCaret, AfterAWrappedLineItIsASpaceInTheLastRow) {
  EditorApp app = make_app(std::string(100, 'w'));
  app.wrap = true;
  // The wrap width follows the app's size, not that of the wider screen the pane is drawn in, so
  // the column count is asked of the app after this resize.
  app_fixture::resize(app, 400, 600);
  const std::size_t columns = editor_app::pane_text_columns(app, editor_app::focused_leaf(app));
  ASSERT_LT(columns, 100u);
  select(app, 100, 100);
  PaneScreen s(app, focused_id(app), true);
  // Rounds 100 over the columns up, then turns the count into an index. With 40 columns, for
  // example, it is 139 / 40 = 3 rows, so the last is row 2.
  const std::size_t last = (100 + columns - 1) / columns - 1;
  EXPECT_EQ(with_background(s.row(last), app.theme.cursor), " ");
  for (std::size_t r = 0; r < last; ++r)
    EXPECT_EQ(with_background(s.row(r), app.theme.cursor), "") << r;
}

TEST(TextPaneCaret, ACaretPastAShortenedTextShowsAtItsEnd) {
  EditorApp app = make_app("a long first line\nsecond");
  select(app, 20, 20);
  const DocumentId id = editor_app::focused_leaf(app).document;
  auto* text = app.documents.at(id).text();
  // The text is changed behind the pane's back, so its selection still says 20 while the text has
  // 2 characters. Drawing must clamp the caret to the end instead of reading past it.
  ASSERT_TRUE(text->replace(CharOffset{0}, CharOffset{text->len_chars()}, "ab").has_value());
  PaneScreen s(app, focused_id(app), true);
  EXPECT_EQ(with_background(s.row(0), app.theme.cursor), " ");
  EXPECT_EQ(s.row_text(0), "1    │ ab ");
}

TEST(TextPaneGutter, MarksAndFoldsShowInTheirCells) {
  EditorApp app = make_app("head {\n" + std::string("  body\n").append("  body\n") + "}\nend");
  const DocumentId id = editor_app::focused_leaf(app).document;
  auto& marks = app.documents.at(id).marks;
  // Three marks fall on the first line but the gutter has one cell for a letter, followed by "+"
  // when there are more. The letter shown is "a", although "c" was set first and stands earliest
  // in the line.
  marks['c'] = CharOffset{0};
  marks['a'] = CharOffset{1};
  marks['b'] = CharOffset{2};
  // The text is 26 characters long, so 30 lies beyond it.
  marks['z'] = CharOffset{30};  // past the end: the last line
  EditorPane& p = editor_app::focused_leaf_mut(app);
  p.folds.ranges = {{0, 1, 2, 0}};
  p.folds.collapsed = {{std::nullopt, 0}};
  p.folds.hidden = {{1, 2}};
  PaneScreen s(app, focused_id(app), false);
  EXPECT_EQ(s.row_text(0), "1a+▸ │ head {  ⋯ 2 lines");
  EXPECT_EQ(s.row_text(1), "4    │ }");
  EXPECT_EQ(s.row_text(2), "5z   │ end");
  // Pressing the fold marker asks for the fold to toggle.
  const auto marker = s.screen().find_text("▸");
  ASSERT_TRUE(marker.has_value());
  // The click just produces a message; nothing here applies it to the app, so the fold stays
  // collapsed for the checks that follow.
  s.screen().click(marker->center());
  const auto sent = s.screen().messages();
  ASSERT_EQ(sent.size(), 1u);
  const auto* toggle = std::get_if<m::ToggleFoldAt>(&sent[0]);
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->line, 0u);
  EXPECT_EQ(toggle->pane, focused_id(app));
  // The marker shows a pointer; the text beside it does not.
  s.screen().move_to(marker->center());
  EXPECT_EQ(s.screen().interaction(), toolkit::Interaction::Pointer);
  const auto text = s.screen().find_text("end");
  ASSERT_TRUE(text.has_value());
  s.screen().move_to(text->center());
  EXPECT_EQ(s.screen().interaction(), toolkit::Interaction::None);
}

// Every header of several folds, nested ones too, shows its marker; other lines show none.
TEST(TextPaneGutter, EveryFoldHeaderShowsItsMarker) {
  EditorApp app = make_app("head {\n  inner {\n    x\n  }\n}\ntail {\n  y\n}\nend");
  EditorPane& p = editor_app::focused_leaf_mut(app);
  p.folds.ranges = {{0, 1, 4, 0}, {1, 2, 2, 1}, {5, 6, 6, 0}};
  p.folds.collapsed = {{std::nullopt, 5}};
  p.folds.hidden = {{6, 6}};
  PaneScreen s(app, focused_id(app), false);
  EXPECT_EQ(s.row_text(0), "1  ▾ │ head {");
  EXPECT_EQ(s.row_text(1), "2  ▾ │   inner {");
  EXPECT_EQ(s.row_text(2), "3    │     x");
  EXPECT_EQ(s.row_text(5), "6  ▸ │ tail {  ⋯ 1 lines");
  EXPECT_EQ(s.row_text(6), "8    │ }");
}

// Two panes side by side: the baseline on the left, the current text focused on the right.
struct Comparison {
  // Owns the app both panes live in. The ids are kept instead of references, since building the
  // comparison changes the pane tree.
  EditorApp app;
  PaneId baseline = 0;
  PaneId current = 0;
};

// Each pane's link names the other pane, so the order matters: the first pane's id goes into the
// new leaf, and the id that leaf receives goes back into the first pane.
Comparison comparison(std::string_view old_text, std::string_view new_text) {
  Comparison c{make_app(new_text)};
  c.current = focused_id(c.app);
  const DocumentId old_id = editor_app::add_text_document(c.app, text_of(old_text), std::nullopt);
  std::optional<EditorPane> left = editor_app::new_pane_leaf(
      c.app, old_id, 0, 0, 40, DiffLink{c.current, 0, DiffSide::Baseline});
  c.baseline = left->id;
  // Done before the split, while the current pane is still the focused leaf.
  editor_app::focused_leaf_mut(c.app).diff = DiffLink{c.baseline, 0, DiffSide::Current};
  auto& tab = c.app.tabs.active_tab_mut().content;
  editor_app::split_leaf(*tab.tree(), c.current, panel::Axis::LeftRight, left);
  // Set explicitly so that the focused_leaf helpers keep meaning the current side, whatever the
  // split did to the focus.
  tab.focused = c.current;
  return c;
}

// The texts hold a changed line, a pair of lines gone from the old text, and one added to the new.
// The revert marker stands on the first line of a change: "gone" has it, while "gone too", in the
// same change, has a minus sign. A comparing pane's gutter is one cell wider to hold it.
TEST(TextPaneComparison, MarkersTintsAndWashesOfEachSide) {
  Comparison c = comparison("same\nold line\nsame\ngone\ngone too\nkept\n",
                            "same\nnew line\nsame\nkept\nadded\n");
  PaneScreen current(c.app, c.current, true);
  PaneScreen baseline(c.app, c.baseline, false);
  const theme::ResolvedTheme& t = c.app.theme;
  // Gutter: number, marker, marks, fold, separator.
  EXPECT_EQ(current.row_text(0), "1     │ same");
  EXPECT_EQ(current.row_text(1), "2↶    │ new line");
  EXPECT_EQ(current.row_text(4), "5↶    │ added");
  EXPECT_EQ(baseline.row_text(1), "2↶    │ old line");
  EXPECT_EQ(baseline.row_text(3), "4↶    │ gone");
  EXPECT_EQ(baseline.row_text(4), "5-    │ gone too");
  // Changed rows are tinted by their side's colour.
  EXPECT_EQ(baseline.row(4).back().background,
            colour(theme::Color{t.danger.r, t.danger.g, t.danger.b, 0.15f}));
  // A changed pair of lines washes the characters that differ.
  EXPECT_EQ(with_background(current.row(1), t.ok), "");
  // A row's tint and the wash over its differing characters share a hue and are told apart by
  // opacity, 0.15 against 0.4. The lines differ in their first word alone, so " line" must not be
  // collected.
  std::string washed_new, washed_old;
  for (const auto& p : current.row(1))
    if (p.background && p.background->a == 0.4f) washed_new += p.text;
  for (const auto& p : baseline.row(1))
    if (p.background && p.background->a == 0.4f) washed_old += p.text;
  EXPECT_EQ(washed_new, "new");
  EXPECT_EQ(washed_old, "old");

  // Pressing a marker asks to revert the change under it.
  const auto marker = current.screen().find_text("↶");
  ASSERT_TRUE(marker.has_value());
  current.screen().click(marker->center());
  const auto sent = current.screen().messages();
  ASSERT_EQ(sent.size(), 1u);
  const auto* revert = std::get_if<m::RevertHunkAt>(&sent[0]);
  ASSERT_NE(revert, nullptr);
  EXPECT_EQ(revert->line, 1u);
  EXPECT_EQ(revert->pane, c.current);
}

TEST(TextPaneComparison, TheDiffIsComputedOncePerRevision) {
  Comparison c = comparison("a\nb\n", "a\nc\n");
  const EditorPane& current = PaneScreen::find(c.app, c.current);
  const auto first = editor_app::diff_pane_changes(c.app, current);
  const auto again = editor_app::diff_pane_changes(c.app, current);
  ASSERT_TRUE(first && again);
  // Compares addresses, not contents: equal contents could also come from computing the diff
  // twice.
  EXPECT_EQ(first->ops.get(), again->ops.get());
  // The other side reads the same diff.
  const auto other = editor_app::diff_pane_changes(c.app, PaneScreen::find(c.app, c.baseline));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->ops.get(), first->ops.get());
  EXPECT_FALSE(other->current);
  // An edit makes a new one.
  app_fixture::edit(c.app, current.document, "x");
  const auto edited = editor_app::diff_pane_changes(c.app, current);
  ASSERT_TRUE(edited);
  // The first result is still held here, so its memory cannot have been reused and a different
  // address really means a new diff.
  EXPECT_NE(edited->ops.get(), first->ops.get());
  EXPECT_NE(*edited->ops, *first->ops);
}

TEST(TextPaneComparison, WithoutItsPartnerEveryLineIsUnchanged) {
  Comparison c = comparison("a\n", "b\n");
  // No pane has this id, so there is nothing to compare with. The gutter keeps the cell for the
  // marker but leaves it blank, and the pane still draws.
  editor_app::focused_leaf_mut(c.app).diff->partner = 999;
  PaneScreen s(c.app, c.current, true);
  EXPECT_EQ(s.row_text(0), "1     │ b");
}

TEST(TextPaneLook, UnfocusedPanesAreDimmedUnlessTheyCompare) {
  // Dimming is read from the structure instead of the pixels: a dimmed pane's view is a stack at
  // its root, and an undimmed one's is not. No screen is needed for that.
  const auto dimmed = [](EditorApp& app, PaneId id, bool focused) {
    auto view = editor_render::text_pane_view(app, PaneScreen::find(app, id), focused);
    return dynamic_cast<toolkit::StackWidget*>(&view.widget()) != nullptr;
  };
  EditorApp app = make_app("x");
  EXPECT_FALSE(dimmed(app, focused_id(app), true));
  EXPECT_TRUE(dimmed(app, focused_id(app), false));
  Comparison c = comparison("a", "b");
  EXPECT_FALSE(dimmed(c.app, c.baseline, false));
}

TEST(TextPaneLook, AHalfRowOffsetPaintsOneMoreRowShiftedUp) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line\n";
  EditorApp app = make_app(text);
  EditorPane& p = editor_app::focused_leaf_mut(app);
  // The pane paints as many rows as this says, even though the 400 high screen has room for more,
  // so row 5 is empty until the offset is set.
  p.visible_rows = 5;
  PaneScreen whole(app, focused_id(app), false);
  EXPECT_EQ(whole.row_text(5), "");
  p.row_offset = app.line_height / 2;
  PaneScreen half(app, focused_id(app), false);
  EXPECT_EQ(half.row_text(5), "  6    │ line");
  // Unshifted rows begin 8 below the top edge. Half a row of offset moves the first one up by half
  // a line height, which uncovers the space the sixth row fills.
  EXPECT_FLOAT_EQ(half.row(0).front().bounds.y, 8 - app.line_height / 2);
}

// Everything a pane paints, one line per text: content, colour, background, face and place.
std::string drawing(PaneScreen& s) {
  std::string out;
  const auto c = [](const toolkit::Color& k) {
    return std::to_string(k.r) + "," + std::to_string(k.g) + "," + std::to_string(k.b) + "," +
           std::to_string(k.a);
  };
  for (const Painted& p : s.painted()) {
    out += p.text + " | " + c(p.color) + " | " + (p.background ? c(*p.background) : "-") + " | " +
           std::to_string(static_cast<int>(p.font.weight)) +
           std::to_string(static_cast<int>(p.font.style)) + " @" + std::to_string(p.bounds.x) +
           "," + std::to_string(p.bounds.y) + "\n";
  }
  return out;
}

// A pane keeps the rows of its last frame and takes again those whose inputs did not change.
// After each change below, the next frame must paint what a first frame of the same state
// paints: that one is built on a thread of its own, which has no rows kept.
TEST(TextPaneKeptRows, AFrameAfterAChangePaintsAsAFirstFrame) {
  const std::string text = "head {\n  lda #1 ; one\n  body (x)\n}\nend abc\n\tx\n";
  // A change is applied between two frames of the same app. It must alter the app's state alone,
  // because the fresh frame is built from that state.
  struct Case {
    const char* name;
    std::function<void(EditorApp&)> change;
  };
  const auto caret_to = [](std::size_t at) {
    return [at](EditorApp& app) { select(app, at, at); };
  };
  const std::vector<Case> cases{
      {"typed",
       [](EditorApp& app) { app_fixture::edit(app, editor_app::focused_leaf(app).document, "x"); }},
      {"caret to another line", caret_to(12)},
      {"caret beside a bracket", caret_to(24)},
      {"selection", [](EditorApp& app) { select(app, 3, 20); }},
      {"visual line",
       [](EditorApp& app) {
         select(app, 3, 20);
         editor_app::focused_leaf_mut(app).mode = vim::kModeVisualLine;
       }},
      {"insert mode",
       [](EditorApp& app) { editor_app::focused_leaf_mut(app).mode = editor_app::kModeInsert; }},
      {"a mark",
       [](EditorApp& app) {
         app.documents.at(editor_app::focused_leaf(app).document).marks['q'] = CharOffset{8};
       }},
      {"a collapsed fold",
       [](EditorApp& app) {
         EditorPane& p = editor_app::focused_leaf_mut(app);
         p.folds.ranges = {{0, 1, 2, 0}};
         p.folds.collapsed = {{std::nullopt, 0}};
         p.folds.hidden = {{1, 2}};
       }},
      {"the search term",
       [](EditorApp& app) {
         // The term is washed just in the document named here, so setting the term without it
         // would change nothing on screen.
         app.highlight_document = editor_app::focused_leaf(app).document;
         app.last_search = "b";
       }},
      {"another theme", [](EditorApp& app) { app.theme = theme::builtin_themes().back(); }},
      {"another gutter colour",
       [](EditorApp& app) {
         app.theme.muted = {0.5f, 0.5f, 0.5f, 1};
       }},
      {"scrolled sideways", [](EditorApp& app) { editor_app::focused_leaf_mut(app).hscroll = 2; }},
      {"wrapped", [](EditorApp& app) { app.wrap = true; }},
      {"scrolled down", [](EditorApp& app) { editor_app::focused_leaf_mut(app).top_line = 2; }},
      {"standard keys", [](EditorApp& app) { app.keymap_profile = editor_app::kProfileStandard; }},
  };
  for (const Case& c : cases) {
    EditorApp app = make_app(text, editor_app::kProfileVim);
    const PaneId id = focused_id(app);
    // Must be built on this thread and before the change: it fills the kept rows that the next
    // frame is then tempted to reuse.
    PaneScreen before(app, id, true);  // the frame whose rows are kept
    c.change(app);
    PaneScreen after(app, id, true);
    std::optional<toolkit::Element<EditorMessage>> first;
    // Built on this thread, the view could take the same stale rows as "after" and the two would
    // agree wrongly. The join makes sure the view is complete before it is read; laying it out and
    // drawing it happen back on the test's own thread.
    std::thread([&] {
      first.emplace(editor_render::text_pane_view(app, PaneScreen::find(app, id), true));
    }).join();
    PaneScreen fresh(std::move(*first));
    EXPECT_EQ(drawing(after), drawing(fresh)) << c.name;
  }
}

TEST(TextPaneSearch, TheSharedTermAndTheFindBarMatchesAreWashed) {
  EditorApp app = make_app("abc abc\nxabc");
  const DocumentId id = editor_app::focused_leaf(app).document;
  app.highlight_document = id;
  app.last_search = "abc";
  PaneScreen s(app, focused_id(app), false);
  EXPECT_EQ(with_background(s.row(0), app.theme.accent_3), "abcabc");
  EXPECT_EQ(with_background(s.row(1), app.theme.accent_3), "abc");
  // The term itself stays set, so this shows that the wash needs both the term and the document.
  app.highlight_document.reset();
  PaneScreen off(app, focused_id(app), false);
  EXPECT_EQ(with_background(off.row(0), app.theme.accent_3), "");
}

// Each painted line looks up its own matches: one that began on an earlier line still washes
// this one, and lines after the last match get none.
TEST(TextPaneSearch, AFindBarMatchOverSeveralLinesWashesEachOfThem) {
  EditorApp app = make_app("xab\ncd\nefab\nzz\nab");
  // Opening comes first because the bar is an optional that the next lines dereference. The
  // matches are refreshed last, after both the query and the regex switch are in place.
  editor_app::open_find_bar(app, false);
  app.find_bar->regex = true;
  app.find_bar->query = "b\\ncd\\ne|f";
  editor_app::refresh_find_matches(app);
  ASSERT_EQ(app.find_bar->matches.size(), 2u);
  PaneScreen s(app, focused_id(app), false);
  const std::vector<std::string> washed{"b", "cd", "ef", "", ""};
  for (std::size_t r = 0; r < washed.size(); ++r)
    EXPECT_EQ(with_background(s.row(r), app.theme.accent_3), washed[r]) << "row " << r;
}

// A press at the centre of every painted text cell hits the character painted there.
TEST(TextPaneHits, EveryPaintedCellHitsItsCharacter) {
  const struct {
    const char* name;
    std::string text;
    bool wrap;
    std::size_t hscroll;
  } cases[] = {
      {"tabs", "\tab\tc\n12\t\tx", false, 0},
      {"wrapped", std::string(70, 'a') + std::string(70, 'b') + "\nshort", true, 0},
      {"scrolled", "0123456789abcdefghij\n\tz", false, 3},
  };
  for (const auto& c : cases) {
    EditorApp app = make_app(c.text);
    app.wrap = c.wrap;
    // The same size as the screen below, so that a painted position and a pressed one use the same
    // coordinates.
    app_fixture::resize(app, 500, 400);
    editor_app::focused_leaf_mut(app).hscroll = c.hscroll;
    const EditorPane& p = editor_app::focused_leaf(app);
    const auto& text = *editor_app::focused_document(app).text();
    PaneScreen s(app, p.id, false, {500, 400});
    // The right edge of the separator, taken from the first row. Pieces that begin left of it
    // belong to the gutter and have no character to hit.
    const float gutter_right = [&] {
      for (const auto& painted : s.row(0))
        if (painted.text == " │ ") return painted.bounds.x + painted.bounds.width;
      return 0.0f;
    }();
    std::size_t checked = 0;
    for (const auto& painted : s.painted()) {
      if (painted.bounds.x < gutter_right) continue;
      const std::size_t cells = toolkit::count_chars(painted.text);
      for (std::size_t i = 0; i < cells; ++i) {
        // Half a cell is added to aim at the middle: cell 2 of a piece is pressed 2.5 cell widths
        // from its left edge, well clear of rounding at the borders.
        const float x = painted.bounds.x + (static_cast<float>(i) + 0.5f) * app.cell_width;
        const float y = painted.bounds.y + app.line_height / 2;
        const auto hit = render::text_position_at_point(app, p, x, y, false);
        ASSERT_TRUE(hit.has_value()) << c.name;
        const auto at = text.offset_to_position(*hit);
        ASSERT_TRUE(at.has_value());
        const std::string line = text.line_string(at->line);
        // A tab's cells are spaces; anything else is its own character.
        const std::string hit_char = at->column < toolkit::count_chars(line)
                                         ? text.rope().slice({*hit, *hit + 1}).to_string()
                                         : std::string(" ");
        // Picks a byte, not a character, which works because the texts in these cases are plain
        // ASCII. A case with wide characters would need the piece split by character.
        const std::string cell_char = painted.text.substr(i, 1);
        EXPECT_TRUE(hit_char == cell_char || (hit_char == "\t" && cell_char == " "))
            << c.name << ": cell '" << cell_char << "' hit '" << hit_char << "'";
        ++checked;
      }
    }
    // Guards against a pass without evidence: if nothing were painted right of the gutter, the
    // loop would check no cell at all.
    EXPECT_GT(checked, 10u) << c.name;
  }
}

TEST(TextPaneHits, TheInputMethodAnchorsAtThePaintedCaretCell) {
  for (const bool wrap : {false, true}) {
    EditorApp app = make_app("\tone\n" + std::string(90, 'x') + "漢z");
    app.wrap = wrap;
    app_fixture::resize(app, 500, 400);
    // The first line takes 5 characters, counting its tab and break, and 91 more pass the 90
    // letters and the ideograph. The caret is on the "z".
    const std::size_t caret = 5 + 91;  // after the wide character on the second line
    select(app, caret, caret);
    // Without wrapping, column 91 would lie beyond the right edge of the 500 wide pane. Scrolled
    // by 70, it is 21 cells from the start of the text and is painted.
    editor_app::focused_leaf_mut(app).hscroll = wrap ? 0 : 70;
    PaneScreen s(app, focused_id(app), true, {500, 400});
    std::optional<toolkit::Rect> cell;
    for (const auto& p : s.painted())
      if (p.background && *p.background == colour(app.theme.cursor)) cell = p.bounds;
    ASSERT_TRUE(cell.has_value()) << wrap;
    EXPECT_EQ(cell->width, app.cell_width);
    // The cast succeeds just when the anchor is the outermost widget of the pane's view, so
    // wrapping that view in another widget breaks this check.
    auto* anchor = dynamic_cast<ime_anchor::ImeAnchorWidget*>(&s.root());
    ASSERT_NE(anchor, nullptr);
    ASSERT_TRUE(anchor->caret.has_value()) << wrap;
    EXPECT_FLOAT_EQ(anchor->caret->x, cell->x) << wrap;
    EXPECT_FLOAT_EQ(anchor->caret->y, cell->y) << wrap;
    // And a press there lands on the caret's character.
    const auto hit = render::text_position_at_point(app, editor_app::focused_leaf(app),
                                                    cell->center().x, cell->center().y, false);
    EXPECT_EQ(hit, CharOffset{caret}) << wrap;
  }
}

// Text in scripts and symbols the embedded face lacks is drawn from the installed faces: each
// character's row differs from the row of a character no face has (the missing-glyph box).
TEST(TextPaneShots, CjkAndEmojiAreDrawnRatherThanBoxes) {
  // Renders one line in a small pane of fixed size. Gutter and prefix are the same for every call,
  // so two pictures can differ in the tested character alone.
  const auto drawn = [](const std::string& line) {
    EditorApp app = make_app("; " + line + "\n");
    return PaneScreen(app, focused_id(app), false, {400, 40}).screen().image();
  };
  // U+10FFFD is a private use code point, for which the installed fonts are expected to have no
  // glyph.
  const QImage box = drawn("\U0010FFFD");
  for (const char* c : {"中", "日", "か", "カ", "한", "🚀", "🎉", "👍", "😀", "❤"}) {
    SCOPED_TRACE(c);
    EXPECT_NE(drawn(c), box);
  }
  EditorApp app = make_app(
      "; 中文注释 日本語 かな 한국어\n"
      "; 🚀 🎉 👍 😀 ❤\n"
      "        lda #$00     ; 清除\n");
  PaneScreen(app, focused_id(app), true, {500, 120}).save("text-pane-cjk-emoji");
}

// Saves pictures for a person to look at. Apart from that the files can be written, nothing about
// the drawing is checked here.
TEST(TextPaneShots, BothKeymapsAndTheComparison) {
  const std::string source =
      "; a small program\n        * = $0801\nstart:  lda #$00     ; clear\n"
      "        sta $d020\n        jsr (vector)\nloop {\n    inx\n    bne loop\n}\n"
      "        rts\n";
  for (const std::uint8_t keymap : {0, 1}) {
    EditorApp app = make_app(source, keymap);
    const DocumentId id = editor_app::focused_leaf(app).document;
    // Offsets 20 and 22 both fall on the second line, which begins at 18, so its gutter shows a
    // letter and the sign for further marks.
    app.documents.at(id).marks['a'] = CharOffset{20};
    app.documents.at(id).marks['b'] = CharOffset{22};
    app.highlight_document = id;
    app.last_search = "sta";
    EditorPane& p = editor_app::focused_leaf_mut(app);
    p.folds.ranges = {{5, 6, 7, 0}};
    p.folds.collapsed = {{std::nullopt, 5}};
    p.folds.hidden = {{6, 7}};
    const auto bracket = source.find("(vector)");
    select(app, bracket, bracket + 1);
    PaneScreen s(app, p.id, true, {700, 260});
    s.save(keymap == 0 ? "text-pane-standard" : "text-pane-vim-normal");
  }
  const struct {
    std::uint8_t mode;
    const char* name;
  } modes[] = {{vim::kModeVisual, "visual"},
               {vim::kModeVisualLine, "v-line"},
               {vim::kModeVisualBlock, "v-block"},
               {editor_app::kModeInsert, "insert"}};
  for (const auto& mode : modes) {
    EditorApp app = make_app(source, 1);
    editor_app::focused_leaf_mut(app).mode = mode.mode;
    // Runs from "lda" on one line into "$d020" on the next, so the characterwise, linewise and
    // block extents each look different.
    select(app, source.find("lda"), source.find("$d020") + 2);
    PaneScreen s(app, focused_id(app), true, {700, 260});
    s.save(std::string("text-pane-vim-") + mode.name);
  }
  Comparison c = comparison("same\nold line\nsame\ngone\ngone too\nkept\n",
                            "same\nnew line\nsame\nkept\nadded\n");
  PaneScreen current(c.app, c.current, true, {400, 160});
  PaneScreen baseline(c.app, c.baseline, false, {400, 160});
  current.save("diff-pane-current");
  baseline.save("diff-pane-baseline");
}

}  // namespace text_pane_test
