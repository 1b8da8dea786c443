// The start page: the texts the window fills in, the recent-file links and what they send,
// the twelve children of the page's column with their sizes and colours, and the column's
// place on wide and short windows.
#include "vessmer-editor/src/render/start_page.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/src/utf8.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/space.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/render/changelog.hpp"
#include "vessmer-editor/tests/session/temp_home.hpp"
#include "vessmer-editor/tests/sidebar/widget_walk.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "zqm-core/src/ui/selectable_text.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace start_page_test {

using editor_app::EditorApp;
using editor_app::EditorMessage;
using editor_app::Path;
using toolkit::ButtonStatus;
namespace m = editor_app::message;

// The order matters, as tests look entries up by index and expect the links from top to bottom in
// this order.
const std::vector<Path> kThreeFiles{"/home/ada/demo/main.s", "/home/ada/demo/intro.bas",
                                    "/home/ada/old/raster.s"};

// Brings a theme colour to the toolkit's type, so that it can be compared with what the widgets
// hold.
toolkit::Color colour(theme::Color c) {
  return theme::to_toolkit(c);
}

// Replaces the fixture's recent files outright, so with no argument the page shows its empty text.
EditorApp page_window(std::vector<Path> recent = {}) {
  EditorApp app = app_fixture::window();
  app.recent_files = std::move(recent);
  return app;
}

// A message of another kind records a failure and yields an empty path. The check is an EXPECT
// because gtest's ASSERT macros return without a value and cannot be used in a function that
// returns one.
Path path_of(const EditorMessage& message) {
  const auto* open = std::get_if<m::OpenInFocusedPane>(&message);
  EXPECT_TRUE(open);
  return open ? open->path : Path();
}

// The page laid out in a window; `column` is the page's column of twelve children.
struct DrawnPage {
  // Looks through the widget tree before handing it to the screen. The given window size reaches
  // only the screen; the app's own size fields are left as they are.
  explicit DrawnPage(const EditorApp& app, toolkit::Size window = {900, 700}) {
    toolkit::testing::ensure_gui();
    auto view = editor_render::start_page_view(app.theme, editor_render::hack_font(),
                                               editor_render::start_page_content(app));
    root = &view.widget();
    // The column is recognised only by having twelve children. If the page gains or loses one,
    // `column` stays null and the tests that need it stop at their assert.
    for (auto* flex : sidebar_test::all_of<toolkit::FlexWidget>(*root)) {
      if (flex->items.size() == 12) column = flex;
    }
    // From here the screen owns the widgets that `root` and `column` point to, so it must not be
    // rebuilt while they are in use.
    screen = std::make_unique<toolkit::testing::Screen<EditorMessage>>(std::move(view), window);
  }
  // A missing text records a failure and gives an empty rectangle, so the test goes on and the
  // comparisons after it may fail as well.
  toolkit::Rect text_at(std::string_view text) {
    const auto found = screen->find_text(text);
    EXPECT_TRUE(found) << text;
    return found.value_or(toolkit::Rect{});
  }
  toolkit::Widget* root = nullptr;
  toolkit::FlexWidget* column = nullptr;
  std::unique_ptr<toolkit::testing::Screen<EditorMessage>> screen;
};

TEST(StartPageContent, TextsAndShortcutsForEachPlatform) {
  const EditorApp app = page_window();
  // The page's heading and notes are compared with this result, so the page has to ask for the
  // changes with the same argument.
  const changelog::LatestChanges latest = changelog::latest_changes(3);
  // With an empty title the heading check below would prove little.
  ASSERT_FALSE(latest.title.empty());
  // The platform is passed in, so both spellings are tested on whichever machine runs this.
  const struct {
    bool ctrl_platform;
    const char* empty;
    const char* hints;
  } cases[] = {
      {true, "No recent files yet — press Ctrl+O to open one.",
       "Ctrl+O open   ·   Ctrl+T new tab   ·   Ctrl+/ help"},
      {false, "No recent files yet — press ⌘O to open one.",
       "⌘O open   ·   ⌘T new tab   ·   ⌘/ help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ctrl_platform);
    const auto content = editor_render::start_page_content(app, c.ctrl_platform);
    EXPECT_EQ(content.title, "VESSMER EDITOR");
    // Written out here and again in the test of the twelve children, so a new version number means
    // changing both.
    EXPECT_EQ(content.version, "v0.5.0-alpha.15");
    EXPECT_EQ(content.tagline, "A keyboard-first editor for retro code.");
    EXPECT_EQ(content.recent_heading, "Recent files");
    EXPECT_TRUE(content.recent_entries.empty());
    EXPECT_EQ(content.empty_text, c.empty);
    EXPECT_EQ(content.whats_new_heading, "What's new — " + latest.title);
    EXPECT_EQ(content.whats_new_notes, latest.body);
    EXPECT_EQ(content.hints, c.hints);
  }
  // This platform spells its shortcuts with Ctrl.
  EXPECT_EQ(editor_render::start_page_content(app).hints, cases[0].hints);
}

TEST(StartPageContent, RecentEntriesKeepTheListsOrderAndTheExactPaths) {
  std::vector<Path> recent = kThreeFiles;
  // The hex escape ends at the "n", which is not a hex digit, so the name holds the single byte
  // E4. Followed by "n" and not by a continuation byte, it is invalid UTF-8.
  recent.emplace_back(std::string("/home/ada/l\xe4ngd.s"));  // Latin-1 bytes, not UTF-8
  const auto entries = editor_render::recent_file_entries(recent);
  ASSERT_EQ(entries.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    // These three paths are plain ASCII, so the label equals the path character for character.
    EXPECT_EQ(entries[i].first, recent[i].string());
    EXPECT_EQ(path_of(entries[i].second), recent[i]);
  }
  EXPECT_EQ(entries[3].first, "/home/ada/l\uFFFDngd.s") << "the label is lossy";
  // The message carries the original bytes. A path rebuilt from the label would contain the
  // replacement character and name a different file.
  EXPECT_EQ(path_of(entries[3].second).native(), "/home/ada/l\xe4ngd.s") << "the path is not";
  EXPECT_TRUE(editor_render::recent_file_entries({}).empty());
}

// Recent files are this run's only: the list in the settings file is not shown.
using StartPageRecentFiles = session_test::TempHome;

TEST_F(StartPageRecentFiles, TheSettingsFileListIsNotShown) {
  // The file has to be written before load_config_or_default reads it.
  write_config_text(R"({"recent_files": ["/home/ada/demo/main.s", "/home/ada/b.s"]})");
  EditorApp app = page_window();
  editor_app::load_config_or_default(app);
  // Checked at three levels: the app's list, the content made from it, and the drawn page.
  EXPECT_TRUE(app.recent_files.empty());
  EXPECT_TRUE(editor_render::start_page_content(app).recent_entries.empty());
  DrawnPage page(app);
  EXPECT_FALSE(page.screen->find_text("/home/ada/demo/main.s"));
  EXPECT_TRUE(page.screen->find_text("No recent files yet — press Ctrl+O to open one."));
}

TEST(StartPageView, TwelveChildrenWithTheirSizesAndColours) {
  // Two runs, because the seventh child is a line of text without recent files and a stack of
  // links with them.
  const struct {
    const char* what;
    std::vector<Path> recent;
  } lists[] = {{"no recent files", {}}, {"three recent files", kThreeFiles}};
  for (const auto& list : lists) {
    SCOPED_TRACE(list.what);
    const EditorApp app = page_window(list.recent);
    const auto content = editor_render::start_page_content(app);
    const theme::ResolvedTheme& th = app.theme;
    DrawnPage page(app);
    ASSERT_TRUE(page.column);
    EXPECT_FLOAT_EQ(page.column->params.spacing, 8);

    // A text child: its content (empty: any), size and colour.
    struct Text {
      std::string content;
      float size;
      theme::Color colour;
    };
    // These empty types carry no data; which one an entry holds decides the checks made in the
    // loop below.
    struct Gap {};
    struct Links {};
    struct Notes {};  // the Markdown view of the notes, at size 13
    using Child = std::variant<Text, Gap, Links, Notes>;
    // Both results are wrapped in Child because the conditional operator needs one common type,
    // which Text and Links do not have.
    const Child recent =
        list.recent.empty() ? Child{Text{content.empty_text, 13, th.muted}} : Child{Links{}};
    // From top to bottom. The logo's text is left empty here, meaning it is not compared, and has
    // a test of its own. The gaps after the tagline, the recent files and the notes separate the
    // groups.
    const Child want[12] = {Text{"", 14, th.accent},
                            Text{"VESSMER EDITOR", 26, th.fg},
                            Text{"v0.5.0-alpha.15", 13, th.muted},
                            Text{"A keyboard-first editor for retro code.", 14, th.muted},
                            Gap{},
                            Text{"Recent files", 15, th.accent},
                            recent,
                            Gap{},
                            Text{content.whats_new_heading, 15, th.accent},
                            Notes{},
                            Gap{},
                            Text{content.hints, 12, th.muted}};
    for (std::size_t i = 0; i < 12; ++i) {
      // Counted from 1, so a failure in the seventh child is traced as 7 and not as its index 6.
      SCOPED_TRACE(i + 1);
      toolkit::Widget& child = *page.column->items[i];
      if (const auto* text = std::get_if<Text>(&want[i])) {
        auto* got = dynamic_cast<toolkit::TextWidget*>(&child);
        ASSERT_TRUE(got);
        if (!text->content.empty()) {
          EXPECT_EQ(got->content, text->content);
        }
        EXPECT_FLOAT_EQ(got->text_size, text->size);
        EXPECT_EQ(got->color, colour(text->colour));
        EXPECT_EQ(got->line_height, toolkit::LineHeight::relative(1.3f));
        EXPECT_EQ(got->font, editor_render::hack_font());
      } else if (std::holds_alternative<Notes>(want[i])) {
        // The notes are nested widgets of their own, so all the text blocks below this child are
        // gathered and each span in them is checked.
        const auto blocks = sidebar_test::all_of<selectable_text::SelectableText>(child);
        ASSERT_FALSE(blocks.empty());
        for (const auto* block : blocks) {
          for (const toolkit::Span& span : block->spans) {
            // A span without a size is counted as 13; one that sets a size must set that same
            // value.
            EXPECT_EQ(span.size.value_or(13), 13);
            // A pair of asterisks left in a span would mean that the bold markers were drawn as
            // text.
            EXPECT_EQ(span.text.find("**"), std::string::npos) << span.text;
          }
        }
      } else if (std::holds_alternative<Gap>(want[i])) {
        auto* got = dynamic_cast<toolkit::SpaceWidget*>(&child);
        ASSERT_TRUE(got);
        // The column's spacing of 8 lies on both sides of the gap, so groups end up 8 + 8 + 8 = 24
        // apart.
        EXPECT_EQ(got->height, toolkit::px(8));
      } else {
        const auto links = sidebar_test::all_of<toolkit::ButtonWidget>(child);
        // One button for each recent file: three for the list of three.
        ASSERT_EQ(links.size(), list.recent.size());
        auto* stack = dynamic_cast<toolkit::FlexWidget*>(&child);
        ASSERT_TRUE(stack);
        EXPECT_FLOAT_EQ(stack->params.spacing, 8);
      }
    }
  }
}

TEST(StartPageView, TheLogoIsSixRowsOfTwentyFiveBoxAndBlockCharacters) {
  // The app is a temporary that is gone after this line. DrawnPage keeps no reference to it, and
  // the page's widgets must not either.
  DrawnPage page(page_window());
  ASSERT_TRUE(page.column);
  auto* logo = dynamic_cast<toolkit::TextWidget*>(page.column->items[0].get());
  ASSERT_TRUE(logo);
  // The size is in bytes. Six rows of 25 are 150 characters, with 5 line breaks between them. The
  // drawing characters take three bytes each in UTF-8 and spaces one, so 114 of the first and 36
  // of the second give 342 + 36 + 5 = 383.
  EXPECT_EQ(logo->content.size(), 383u);
  EXPECT_FALSE(logo->content.ends_with('\n'));
  EXPECT_EQ(logo->wrapping, toolkit::Wrapping::None) << "the artwork never breaks";
  const std::set<char32_t> allowed{U' ',      U'\u2588', U'\u2550', U'\u2551',
                                   U'\u2554', U'\u2557', U'\u255A', U'\u255D'};
  // Starts at one because rows are counted by the breaks between them, and the last row has none
  // after it.
  std::size_t rows = 1;
  std::size_t columns = 0;
  // There is no step in the loop's head: the position moves on by the length of each decoded
  // character, so multi-byte characters count as one column.
  for (std::size_t at = 0; at < logo->content.size();) {
    const auto d = platform::utf8::decode(logo->content, at);
    at += d.length;
    // Handled before the check of allowed characters, since the line break is not among them. The
    // finished row is measured here and the count starts again.
    if (d.code == U'\n') {
      EXPECT_EQ(columns, 25u) << "row " << rows;
      ++rows;
      columns = 0;
      continue;
    }
    EXPECT_TRUE(allowed.contains(d.code)) << "U+" << std::hex << static_cast<unsigned>(d.code);
    ++columns;
  }
  // No break follows the last row, so its width is still in `columns` and is checked after the
  // loop.
  EXPECT_EQ(columns, 25u) << "the last row";
  EXPECT_EQ(rows, 6u);
}

TEST(StartPageView, RecentLinksShowTheFullPathAndSendIt) {
  DrawnPage page(page_window(kThreeFiles));
  // In the list's order, one under the other.
  float last_y = 0;
  for (const Path& path : kThreeFiles) {
    const toolkit::Rect at = page.text_at(path.string());
    // Strictly greater, so two links on the same line would fail as well as two in the wrong
    // order.
    EXPECT_GT(at.y, last_y);
    last_y = at.y;
  }
  EXPECT_FALSE(page.screen->find_text("No recent files yet — press Ctrl+O to open one."));
  for (const Path& path : kThreeFiles) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(page.screen->click_text(path.string()));
    // Taking the messages empties the screen's list, which is why each click finds exactly one.
    // They are not applied, so the page stays as it is and the next link is still there to click.
    const auto sent = page.screen->messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(path_of(sent[0]), path);
  }
}

TEST(StartPageView, LinkIsAccentAtAlpha085UntilHoveredOrPressed) {
  // The colour's own alpha, 0.8, differs from 0.85, so the cases below can tell which of them was
  // used. The resting link has its alpha replaced and not multiplied, which would give 0.8 * 0.85
  // = 0.68.
  const theme::Color link{0.9f, 0.3f, 0.6f, 0.8f};
  auto element = editor_render::recent_file_link(editor_render::hack_font(), link, "/a.s",
                                                 EditorMessage{m::OpenInFocusedPane{"/a.s", true}});
  // Points into `element`, which has to stay alive for the rest of the test.
  auto* button = dynamic_cast<toolkit::ButtonWidget*>(&element.widget());
  ASSERT_TRUE(button);
  // Two above and below, four on each side. The tests of positions further down count on both
  // numbers.
  EXPECT_EQ(button->padding, toolkit::Padding::symmetric(2, 4));
  const struct {
    ButtonStatus status;
    float alpha;
  } cases[] = {{ButtonStatus::Active, 0.85f},
               {ButtonStatus::Disabled, 0.85f},
               {ButtonStatus::Hovered, 0.8f},
               {ButtonStatus::Pressed, 0.8f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    const toolkit::ButtonStyle look = button->style(c.status);
    EXPECT_EQ(look.text_color, colour(link).with_alpha(c.alpha));
    EXPECT_FALSE(look.background);
    EXPECT_EQ(look.border.width, 0);
  }
  auto* label = sidebar_test::first_of<toolkit::TextWidget>(*button);
  ASSERT_TRUE(label);
  EXPECT_FLOAT_EQ(label->text_size, 14);
  // A colour set on the label itself would hide the change between the resting and the hovered
  // look.
  EXPECT_FALSE(label->color) << "the text takes the button's colour";
}

TEST(StartPageView, ColumnIsAtMost560WideCentredAndLeftAligned) {
  const EditorApp app = page_window(kThreeFiles);
  const auto content = editor_render::start_page_content(app);
  // At 1400 the column has its full 560 and starts at (1400 - 560) / 2 = 420. At 560 the page's
  // padding of 24 on both sides leaves 560 - 48 = 512.
  const struct {
    float width;
    float column_left;
    float column_width;
  } cases[] = {{1400, (1400 - 560) / 2.0f, 560}, {560, 24, 560 - 48}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // The height is generous so that the whole page fits without scrolling.
    DrawnPage page(app, {c.width, 2000});
    const toolkit::Rect title = page.text_at("VESSMER EDITOR");
    EXPECT_FLOAT_EQ(title.x, c.column_left);
    for (const std::string& text : {content.version, content.tagline, content.hints})
      EXPECT_FLOAT_EQ(page.text_at(text).x, c.column_left) << text;
    // A link's text sits inside its padding.
    EXPECT_FLOAT_EQ(page.text_at(kThreeFiles[0].string()).x, c.column_left + 4);
    std::optional<toolkit::Rect> column_bounds;
    // The column has no text to search for, so its bounds come from walking the widgets along with
    // their layout and matching the pointer.
    sidebar_test::walk(*page.root, &page.screen->ui().root_node(), {},
                       [&](toolkit::Widget& w, const toolkit::Rect& bounds) {
                         if (&w == page.column) column_bounds = bounds;
                       });
    ASSERT_TRUE(column_bounds);
    EXPECT_FLOAT_EQ(column_bounds->x, c.column_left);
    EXPECT_FLOAT_EQ(column_bounds->y, 24) << "the column's top keeps to the padding";
    EXPECT_FLOAT_EQ(column_bounds->width, c.column_width);
  }
}

// The notes are the changelog's Markdown: each entry one list item with its bold lead
// sentence in the bold face, its indented continuation lines one paragraph with the first,
// and the closing count a paragraph of its own; no Markdown marker is drawn.
TEST(StartPageView, TheNotesAreDrawnAsMarkdown) {
  const EditorApp app = page_window();
  auto content = editor_render::start_page_content(app);
  // Fixed notes replace the real changelog's, so the expected blocks do not change with each new
  // entry. The first item is broken over two lines, and must come out with a single space at the
  // join: "a touch pad moves".
  content.whats_new_notes =
      "- **Smooth wheel scrolling.** A wheel notch glides over a few frames, a touch pad\n"
      "  moves the text exactly as far as the gesture.\n"
      "- **Byte view.** Files that are not text open read-only.\n"
      "\u2026 and 2 more in the editor's CHANGELOG.md";
  auto view =
      editor_render::start_page_view(app.theme, editor_render::hack_font(), std::move(content));
  std::vector<std::string> blocks;
  std::vector<std::string> bold;
  for (const auto* block : sidebar_test::all_of<selectable_text::SelectableText>(view.widget())) {
    // An item is drawn as several spans, such as the bold lead and the plain rest, and is compared
    // as one string.
    std::string joined;
    for (const toolkit::Span& span : block->spans) {
      joined += span.text;
      // A span need not name a font, so that is checked before its weight is read.
      if (span.font && span.font->weight == toolkit::Weight::Bold) bold.push_back(span.text);
      if (span.text.find("wheel notch") != std::string::npos) {
        EXPECT_EQ(span.color, colour(app.theme.muted)) << "plain text keeps the page's colour";
      }
    }
    blocks.push_back(joined);
  }
  // An assert, because the three blocks are read by index below.
  ASSERT_EQ(blocks.size(), 3u) << "two items and the count";
  // Only the end is compared, which leaves room for a list marker in front of the item's text.
  EXPECT_TRUE(blocks[0].ends_with(
      "Smooth wheel scrolling. A wheel notch glides over a few frames, a touch pad moves the "
      "text exactly as far as the gesture."))
      << blocks[0];
  EXPECT_TRUE(blocks[1].ends_with("Byte view. Files that are not text open read-only."))
      << blocks[1];
  EXPECT_EQ(blocks[2], "\u2026 and 2 more in the editor's CHANGELOG.md");
  // Exactly these two spans in this order, so bold running on into the rest of a sentence would
  // fail.
  EXPECT_EQ(bold, (std::vector<std::string>{"Smooth wheel scrolling.", "Byte view."}));

  // The picture is made from the app itself, so it shows the real changelog's notes and not the
  // ones set above.
  DrawnPage page(app, {900, 900});
  EXPECT_TRUE(zqm_ui::testing::save_shot(page.screen->image(), "start-page-whats-new.png"));
}

TEST(StartPageView, GroupsAre24ApartAndTheirLines8) {
  const EditorApp app = page_window(kThreeFiles);
  const auto content = editor_render::start_page_content(app);
  // Tall enough to show every group without scrolling, so the distances are plain layout.
  DrawnPage page(app, {900, 2000});
  const auto bottom = [](const toolkit::Rect& r) { return r.y + r.height; };
  const toolkit::Rect tagline = page.text_at(content.tagline);
  const toolkit::Rect heading = page.text_at("Recent files");
  const toolkit::Rect first_link = page.text_at(kThreeFiles[0].string());
  const toolkit::Rect second_link = page.text_at(kThreeFiles[1].string());
  // Spacing 8, the gap child of 8 and spacing 8 again.
  EXPECT_FLOAT_EQ(heading.y - bottom(tagline), 24);
  // text_at gives the text's rectangle and not the button's, so the padding above it is taken off
  // before comparing with the spacing.
  EXPECT_FLOAT_EQ(first_link.y - 2 - bottom(heading), 8) << "the link's text is padded by 2";
  // From text to text lie the upper link's padding of 2, the stack's spacing of 8 and the lower
  // link's padding of 2, together 12.
  EXPECT_FLOAT_EQ(second_link.y - bottom(first_link), 8 + 2 + 2);
  // The last link's lower padding of 2 is added to its text's bottom, which leaves the same 24
  // between the groups.
  EXPECT_FLOAT_EQ(page.text_at(content.whats_new_heading).y -
                      (bottom(page.text_at(kThreeFiles[2].string())) + 2),
                  24);
}

TEST(StartPageView, AShortWindowScrollsThePageWithTheCommonScrollbar) {
  const EditorApp app = page_window(kThreeFiles);
  const auto content = editor_render::start_page_content(app);
  // At 260 high the page does not fit, so there is something to scroll.
  DrawnPage page(app, {700, 260});
  auto* outer = dynamic_cast<toolkit::ContainerWidget*>(page.root);
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->style.background, colour(app.theme.bg));
  EXPECT_EQ(outer->style.border.width, 0);
  EXPECT_EQ(page.screen->ui().root_node().bounds.height, 260) << "the page fills its space";

  auto* scroll = sidebar_test::first_of<toolkit::ScrollableWidget>(*page.root);
  ASSERT_TRUE(scroll);
  EXPECT_EQ(scroll->direction, toolkit::ScrollDirection::Vertical);
  EXPECT_FLOAT_EQ(scroll->vertical_bar.width, 10);
  EXPECT_FLOAT_EQ(scroll->vertical_bar.scroller_width, 10);
  EXPECT_FLOAT_EQ(scroll->vertical_bar.margin, 0);
  using Kind = toolkit::ScrollableStatus::Kind;
  // The factors multiply the theme colour's own alpha, unlike the link's fixed 0.85. Hovering only
  // strengthens the foreground colour, while dragging changes to the accent.
  const struct {
    toolkit::ScrollableStatus status;
    toolkit::Color scroller;
  } looks[] = {
      {{Kind::Active, false, false}, colour(app.theme.fg).with_alpha(app.theme.fg.a * 0.1f)},
      {{Kind::Hovered, true, false}, colour(app.theme.fg).with_alpha(app.theme.fg.a * 0.32f)},
      {{Kind::Dragged, true, false},
       colour(app.theme.accent).with_alpha(app.theme.accent.a * 0.55f)},
  };
  for (const auto& l : looks) {
    SCOPED_TRACE(static_cast<int>(l.status.kind));
    const toolkit::Color got = scroll->style(l.status).vertical_rail.scroller_color;
    // Red and alpha stand for the whole colour here; green and blue are not compared.
    EXPECT_FLOAT_EQ(got.r, l.scroller.r);
    EXPECT_FLOAT_EQ(got.a, l.scroller.a);
  }

  // A text's position is found even when it lies below the window's edge, so it can be compared
  // before and after scrolling.
  const float hints_before = page.text_at(content.hints).y;
  EXPECT_GT(hints_before, 260) << "the hints start out of sight";
  // The wheel acts on what is under the pointer, so it is first put in the middle of the 700 by
  // 260 window.
  page.screen->move_to({350, 130});
  // A negative amount scrolls towards the end, and ten lines are enough to reach it from the top.
  page.screen->wheel({toolkit::ScrollDelta::Unit::Lines, 0, -10});
  const float hints_after = page.text_at(content.hints).y;
  EXPECT_LT(hints_after, hints_before);
  // The hints are the column's last child, so once their lower edge is inside the window the end
  // has been reached. The half pixel allows for rounding.
  EXPECT_LT(hints_after + page.text_at(content.hints).height, 260 + 0.5f)
      << "scrolled to the end, the hints are in sight";
}

// Draws at DrawnPage's default of 900 by 700. The test fails only if the picture cannot be saved;
// it is not compared with an earlier one here.
void save_shot(const EditorApp& app, const std::string& name) {
  DrawnPage page(app);
  EXPECT_TRUE(zqm_ui::testing::save_shot(page.screen->image(), name)) << name;
}

// Pictures of the page for people to look at.
TEST(StartPageView, Pictures) {
  save_shot(page_window(), "start-page-empty.png");
  save_shot(page_window(kThreeFiles), "start-page-three-recent.png");
}

}  // namespace start_page_test
