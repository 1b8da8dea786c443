// The tab strip drawn offscreen and driven with the pointer: its items, runs and tints at two
// scales, titles and colours, what a press, a drag and a release do to the tab list, the
// drop bars, the ghost, the edge zones with the host's timer, scrolling and renaming.
#include "vessmer-editor/src/render/tab_strip.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_input.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/tests/render/strip_screen.hpp"
#include "vessmer-editor/tests/sidebar/widget_walk.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace strip_test {
namespace tab_strip_test {

using toolkit::ContainerWidget;

// NaN stands for an unknown window size and a broken pointer coordinate in the ghost tests.
// Ordered comparisons with NaN are false, so these inputs show which branch the code falls into.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Groups the tabs from `first` to `last` (list indexes) under a new group.
tabs::GroupId group_tabs(EditorApp& app, std::size_t first, std::size_t last, std::string name,
                         unsigned slot = 0, bool collapsed = false) {
  // Taking the id from the list's counter and advancing it keeps two calls on one app, as in
  // scene(), from sharing an id.
  const tabs::GroupId id = app.tabs.next_group_id++;
  // The group starts with no last active tab; tests that need one set it afterwards through
  // find_group. The name is moved from here, so it must not be read below.
  app.tabs.groups.push_back(tabs::TabGroup{std::nullopt, std::move(name), id, slot, collapsed});
  // Both ends are included and the indexes are not checked, so `last` must be below the tab count:
  // 1 to 3 covers three tabs.
  for (std::size_t i = first; i <= last; ++i) app.tabs.tabs[i].group = id;
  return id;
}

// [Untitled] G:b.s c.s d.s e.s — strip positions: 0 [Untitled], 1 the header, 2 b.s, 3 c.s,
// 4 d.s, 5 e.s; the end zone is 6.
EditorApp grouped_app(float font_size = 15) {
  // The header takes a position but is no tab, so from b.s on a strip position is the list index
  // plus one: c.s is tab 2 at position 3. The tests use both numberings, chips by position and
  // tabs by index.
  EditorApp app = strip_app({"/src/b.s", "/src/c.s", "/src/d.s", "/src/e.s"}, font_size);
  group_tabs(app, 1, 3, "G");
  return app;
}

// A gap or a chip of the strip, with its bounds (valid while the strip is not scrolled), the
// tint behind a gap and the fill of its bar, or a chip's own style.
struct Piece {
  // Tells which fields count: `tint` and `bar` stay empty for a chip, and `row` stays default for
  // a gap.
  bool gap = false;
  Rect bounds;
  toolkit::ContainerStyle style;
  std::optional<toolkit::Color> tint;
  std::optional<toolkit::Color> bar;
  toolkit::ContainerStyle row;  // of a chip's item row
};

// Finds the pieces by shape, since they carry no name: strip height, then gap width or a stack as
// parent. Lengths are compared exactly, so `s` must be the scale the strip was built with; with
// another scale nothing matches and the list comes back empty. Pieces are returned in tree order.
std::vector<Piece> pieces(StripScreen& screen, float s) {
  std::vector<Piece> out;
  const toolkit::Length height = toolkit::px(28.8f * s);
  const toolkit::Length gap_width = toolkit::px(8 * s);
  // A std::function gives the lambda a name it can call, which the recursion needs.
  std::function<void(toolkit::Widget&, const toolkit::Node&, toolkit::Vector, toolkit::Widget*)>
      walk = [&](toolkit::Widget& w, const toolkit::Node& node, toolkit::Vector at,
                 toolkit::Widget* parent) {
        // Node bounds are relative to the parent, so the offsets are summed on the way down. The
        // result is in root coordinates and can be used directly as a pointer position.
        const Rect bounds = node.bounds.translated(at);
        if (auto* c = dynamic_cast<ContainerWidget*>(&w); c && c->height == height) {
          if (c->width == gap_width) {
            Piece gap{true, bounds, c->style, std::nullopt, std::nullopt, {}};
            // The tint is painted by the container around the gap, not by the gap itself; a
            // wrapper without a background leaves it empty.
            if (auto* tinted = dynamic_cast<ContainerWidget*>(parent))
              gap.tint = tinted->style.background;
            // The bar is the gap's first child, and its background is empty while unlit. The index
            // is not checked, so a gap must keep at least one child.
            if (auto* bar = dynamic_cast<ContainerWidget*>(w.children()[0].get()))
              gap.bar = bar->style.background;
            out.push_back(gap);
            return;
          }
          // Height alone does not make a chip: it must also sit directly in a stack. Other
          // containers of that height are walked into like any widget. For the root the parent is
          // null, and the cast then gives null too.
          if (dynamic_cast<toolkit::StackWidget*>(parent) != nullptr) {
            Piece chip{false, bounds, c->style, std::nullopt, std::nullopt, {}};
            if (auto* row = dynamic_cast<ContainerWidget*>(w.children()[0].get()))
              chip.row = row->style;
            out.push_back(chip);
            return;
          }
        }
        const auto children = w.children();
        // Widgets and layout nodes are paired by index, so the loop stops at the shorter of the
        // two lists.
        for (std::size_t i = 0; i < children.size() && i < node.child_count(); ++i)
          walk(*children[i], node.child(i), {bounds.x, bounds.y}, &w);
      };
  walk(screen.root(), screen.root_node(), {}, nullptr);
  return out;
}

// The index of a rectangle is the strip position the gap stands before. In grouped_app() gap 1 is
// before the header, gap 5 before e.s and gap 6 is the end gap.
std::vector<Rect> gap_rects(StripScreen& screen, float s = 1) {
  std::vector<Rect> out;
  for (const Piece& p : pieces(screen, s))
    if (p.gap) out.push_back(p.bounds);
  return out;
}

// The index is the strip position with headers counted, so in grouped_app() chip 2 is b.s and chip
// 5 is e.s. The default scale fits the default font size of 15.
std::vector<Piece> chips(StripScreen& screen, float s = 1) {
  std::vector<Piece> out;
  for (const Piece& p : pieces(screen, s))
    if (!p.gap) out.push_back(p);
  return out;
}

// The pointers are borrowed from the screen's widget tree. Fetch them again after a step that
// changes the strip, as the collapsed group test does with its label.
template <class W>
std::vector<W*> widgets(StripScreen& screen) {
  return sidebar_test::all_of<W>(screen.root());
}

const toolkit::TextWidget* text_widget(StripScreen& screen, std::string_view content) {
  return sidebar_test::text_named(screen.root(), content);
}

// The glyph button whose text is `glyph`.
toolkit::ButtonWidget* glyph_button(StripScreen& screen, std::string_view glyph) {
  // The first match in tree order wins, so "×" gives one close button even though several tabs
  // have one. With no match the result is null.
  for (auto* b : widgets<toolkit::ButtonWidget>(screen)) {
    auto* t = sidebar_test::first_of<toolkit::TextWidget>(*b);
    if (t != nullptr && t->content == glyph) return b;
  }
  return nullptr;
}

// Keeps the order in which the messages were sent; the edge zone test depends on that to see an
// entry arrive before an exit.
template <class T>
std::vector<T> messages_of(const std::vector<EditorMessage>& all) {
  std::vector<T> out;
  for (const auto& message : all)
    if (const auto* x = std::get_if<T>(&message)) out.push_back(*x);
  return out;
}

TEST(TabStripScale, ItemsButtonsAndLabelsGrowHalfAsFastAsTheText) {
  // Above 15 the scale takes half of the text's growth: 30 is twice the text but gives 1.5, not 2.
  // Below 15 it follows the text in full, so 10 gives 10 / 15.
  const struct {
    float font;
    float s;
    float padding_y;
    float padding_x;
  } cases[] = {{15, 1, 2, 6}, {30, 1.5f, 3, 9}, {10, 10.0f / 15, 1, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    EXPECT_FLOAT_EQ(editor_app::chrome_scale(c.font), c.s);
    EditorApp app = grouped_app(c.font);
    StripScreen screen(app, {1600, 160});
    const auto found = chips(screen, c.s);
    // Without this check an empty list would let the loop below pass without testing a single
    // chip.
    ASSERT_EQ(found.size(), 6u);
    for (const Piece& chip : found) EXPECT_FLOAT_EQ(chip.bounds.height, 28.8f * c.s);
    for (const Rect& gap : gap_rects(screen, c.s)) EXPECT_FLOAT_EQ(gap.width, 8 * c.s);

    const toolkit::TextWidget* label = text_widget(screen, "b.s");
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->text_size, 16 * c.s);
    EXPECT_EQ(label->line_height, toolkit::LineHeight::absolute(20.8f * c.s));
    EXPECT_EQ(label->font.family, "Hack");

    for (const char* glyph : {"+", "‹", "›", "×", "▾"}) {
      toolkit::ButtonWidget* button = glyph_button(screen, glyph);
      ASSERT_NE(button, nullptr) << glyph;
      // Padding comes out in whole pixels: at font size 10 the vertical 2 becomes 1.33 and ends as
      // 1, while the horizontal 6 becomes 4.
      EXPECT_EQ(button->padding, toolkit::Padding::symmetric(c.padding_y, c.padding_x)) << glyph;
      EXPECT_FLOAT_EQ(sidebar_test::first_of<toolkit::TextWidget>(*button)->text_size, 16 * c.s);
    }
  }
}

TEST(TabStripItems, AnEmptyListStillHasTheEndZoneAndTheButtons) {
  // No update runs on a window without tabs: the strip is laid out and pointed at alone.
  EditorApp app = strip_app({});
  // strip_app({}) still holds the [Untitled] tab, so the list has to be emptied by hand.
  app.tabs.tabs.clear();
  toolkit::testing::ensure_gui();
  toolkit::testing::Screen<EditorMessage> screen(editor_render::tab_strip_view(app), {600, 60});
  for (const char* glyph : {"+", "‹", "›"}) EXPECT_TRUE(screen.find_text(glyph)) << glyph;
  EXPECT_FALSE(screen.find_text("×"));
  // The end zone starts after the strip's side padding.
  screen.move_to({8 + 4, 20});
  const auto entered = messages_of<m::DropTargetEntered>(screen.messages());
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0].kind, editor_app::kDropBeforeItem);
  EXPECT_EQ(entered[0].id, 0u);
  // The zone is 48 pixels wide: 47 past the padding is still inside, 49 is outside and sends one
  // leave.
  screen.move_to({8 + 47, 20});
  EXPECT_TRUE(messages_of<m::DropTargetLeft>(screen.messages()).empty());
  screen.move_to({8 + 49, 20});
  EXPECT_EQ(messages_of<m::DropTargetLeft>(screen.messages()).size(), 1u);
}

TEST(TabStripItems, AGroupRunIsOneBandWithRoundedEndsAndTintedGapsInside) {
  EditorApp app = grouped_app();
  const theme::Color group = app.theme.group_colors[0];
  const toolkit::Color band{group.r, group.g, group.b, 0.1f};
  StripScreen screen(app);
  const auto all = pieces(screen, 1);

  // gap, [Untitled], gap, header, gap, b, gap, c, gap, d, gap, e, end gap
  ASSERT_EQ(all.size(), 13u);
  // The corners run clockwise from the top left, so `first` rounds the left side and `last` the
  // right. The header is the left end of the run, which leaves b.s and c.s square.
  const toolkit::Radius single = toolkit::Radius::all(4), first{4, 0, 0, 4},
                        middle = toolkit::Radius::all(0), last{0, 4, 4, 0};
  const std::vector<toolkit::Radius> radii{single, first, middle, middle, last, single};
  // Gap i stands before position i. Gaps 2 to 4 lie between the header and d.s and carry the band;
  // gap 1 before the header and gap 5 after d.s are outside it.
  const std::vector<bool> tinted{false, false, true, true, true, false, false};
  std::size_t chip = 0, gap = 0;
  // Two counters run side by side because chips and gaps alternate in one list but have their own
  // expectations.
  for (const Piece& p : all) {
    if (p.gap) {
      EXPECT_EQ(p.tint.has_value(), tinted[gap]) << "gap " << gap;
      if (p.tint) {
        EXPECT_EQ(*p.tint, band);
      }
      ++gap;
    } else {
      EXPECT_EQ(p.style.border.radius, radii[chip]) << "chip " << chip;
      ++chip;
    }
  }
  EXPECT_EQ(all[3].style.background, band);  // the header, in the group's colour
}

TEST(TabStripItems, ACollapsedGroupIsOneCountedChipThatActivatesItsLastActiveTab) {
  EditorApp app = strip_app({"/src/b.s", "/src/c.s", "/src/d.s", "/src/e.s"});
  const tabs::GroupId g = group_tabs(app, 1, 4, "Music", 1, true);
  // d.s is neither the first nor the last member, so ending up at index 3 after the click proves
  // that the remembered id was used and not an end of the run.
  app.tabs.find_group(g)->last_active = app.tabs.tabs[3].id;
  StripScreen screen(app);
  EXPECT_EQ(chips(screen).size(), 2u);
  EXPECT_FALSE(screen.find_text("b.s"));
  const toolkit::TextWidget* label = text_widget(screen, "Music · 4");
  ASSERT_NE(label, nullptr);
  // While the active tab is outside the group, the chip's label is drawn in the neutral colour.
  EXPECT_EQ(theme::from_toolkit(*label->color), app.theme.boundary_neutral);
  EXPECT_NE(glyph_button(screen, "▸"), nullptr);

  screen.click(screen.text_at("Music · 4").center());
  EXPECT_EQ(app.tabs.active, 3u);
  // Now the chip stands for the active tab: coloured, pressed, underlined and revealed.
  label = text_widget(screen, "Music · 4");
  EXPECT_EQ(theme::from_toolkit(*label->color), app.theme.group_colors[1]);
  EXPECT_TRUE(screen.find(editor_render::kActiveStripItem)->x > screen.text_at("[Untitled]").x);

  // The arrow is a target of its own: it expands the group, while a click on the label activated a
  // tab and left the group collapsed.
  screen.click(screen.text_at("▸").center());
  EXPECT_FALSE(app.tabs.find_group(g)->collapsed);
  EXPECT_TRUE(screen.find_text("b.s"));
}

TEST(TabStripTitles, CustomTitleOrDocumentTitleWithTheUnsavedMarkAndTheFaceOfANailedTab) {
  const struct {
    const char* what;
    bool nailed;
    bool edited;
    const char* custom;
    const char* title;
    toolkit::FontStyle face;
  } cases[] = {
      {"a nailed clean tab", true, false, "", "b.s", toolkit::FontStyle::Normal},
      {"a clean preview", false, false, "", "b.s", toolkit::FontStyle::Italic},
      {"a dirty preview counts as nailed", false, true, "", "b.s*", toolkit::FontStyle::Normal},
      {"a custom title", true, true, "Notes", "Notes", toolkit::FontStyle::Normal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorApp app = strip_app({"/src/b.s"});
    app.tabs.tabs[1].content.nailed = c.nailed;
    app.tabs.tabs[1].content.title = c.custom;
    // One edit has two effects on a preview: the title gains its mark and the face turns upright,
    // though `nailed` itself is false.
    if (c.edited) {
      const auto leaf = app_fixture::pane_ids(app, 1).at(0);
      app_fixture::edit(app, app_fixture::pane(app, leaf).document);
    }
    // A custom title replaces the document's title as a whole, so "Notes" carries no mark even in
    // the edited case.
    EXPECT_EQ(editor_render::strip_tab_title(app, 1), c.title);
    StripScreen screen(app);
    const toolkit::TextWidget* label = text_widget(screen, c.title);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->font.style, c.face);
    // Only the active tab's label is in the text colour.
    EXPECT_EQ(theme::from_toolkit(*label->color), app.theme.boundary_neutral);
    EXPECT_EQ(theme::from_toolkit(*text_widget(screen, "[Untitled]")->color), app.theme.fg);
  }

  EditorApp app = strip_app({});
  // An index past the end gives no title instead of failing. After the host tab is opened, the
  // same index 1 is valid and returns the title passed in.
  EXPECT_EQ(editor_render::strip_tab_title(app, 1), std::nullopt);
  static_cast<void>(editor_app::open_host_tab(app, "tollix-file-manager", "Files"));
  EXPECT_EQ(editor_render::strip_tab_title(app, 1), "Files");
}

// The strip is kept between frames while its key stays: after each change it must paint what a
// strip built afresh for the same state paints.
TEST(TabStripKept, AKeptStripPaintsAsAFreshOne) {
  // Each entry changes something the strip's picture depends on. If the key missed that input, the
  // kept strip would go on showing the old picture and the images would differ, so a newly painted
  // property needs an entry here as well.
  const std::vector<std::pair<const char*, std::function<void(EditorApp&)>>> changes{
      {"an edit marks the title",
       [](EditorApp& a) { app_fixture::edit(a, editor_app::focused_leaf(a).document); }},
      {"another tab active", [](EditorApp& a) { a.tabs.activate(2); }},
      {"a tab opened",
       [](EditorApp& a) {
         app_fixture::open_tab(a, app_fixture::add_document(a, editor_app::Path("/src/f.s")));
       }},
      {"a tab's own colour", [](EditorApp& a) { a.tab_colours[a.tabs.tabs[0].id] = 5; }},
      {"another group colour", [](EditorApp& a) { a.tabs.groups[0].color_slot = 3; }},
      {"the group renamed", [](EditorApp& a) { a.tabs.groups[0].name = "Sound"; }},
      {"the group collapsed", [](EditorApp& a) { a.tabs.groups[0].collapsed = true; }},
      {"a tab out of its group", [](EditorApp& a) { a.tabs.tabs[3].group.reset(); }},
      {"a hovered tab",
       [](EditorApp& a) {
         // A tab target carries the list index: 2 is c.s inside the group, and the 4 used further
         // down is e.s outside it.
         a.drop_target = editor_app::StripDropTarget{editor_app::kDropOnTab, 2};
       }},
      {"a file manager tab",
       [](EditorApp& a) {
         static_cast<void>(editor_app::open_host_tab(a, "tollix-file-manager", "Files"));
       }},
      {"another theme", [](EditorApp& a) { a.theme = theme::builtin_themes().back(); }},
      {"another border colour",
       [](EditorApp& a) {
         a.theme.boundary_neutral = {1, 0, 0, 1};
       }},
      {"a larger text", [](EditorApp& a) { a.font_size = 30; }},
      {"the hover on another tab",
       [](EditorApp& a) {
         a.drop_target = editor_app::StripDropTarget{editor_app::kDropOnTab, 4};
       }},
  };
  for (const auto& [name, change] : changes) {
    EditorApp app = grouped_app();
    // The last case moves a hover: its frame before has one.
    if (std::string_view(name) == "the hover on another tab")
      app.drop_target = editor_app::StripDropTarget{editor_app::kDropOnTab, 2};
    // The order matters: `kept` has to paint the state before the change, or there is no old strip
    // to reuse. `fresh` is built after the change and so starts with nothing kept.
    StripScreen kept(app);
    change(app);
    kept.rebuild();
    StripScreen fresh(app);
    EXPECT_EQ(kept.image(), fresh.image()) << name;
  }
}

TEST(TabStripTitlesDeathTest, AVisibleTabWithoutATitleIsABrokenModel) {
  // The threadsafe style runs the test binary again for the death statement instead of going on
  // from a plain fork, which matters once the process has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EditorApp app = strip_app({"/src/b.s"});
  // No pane of this tab has the id 999, so the title lookup finds nothing and building the view
  // must abort.
  app.tabs.tabs[1].content.focused = 999;
  EXPECT_DEATH((void)editor_render::tab_strip_view(app), "a visible item names a live tab");
}

TEST(TabStripColours, GroupThenOwnSlotThenPositionEachModuloItsPalette) {
  EditorApp app = strip_app({"/src/b.s", "/src/c.s", "/src/d.s"});
  // Slots are stored as given and wrapped on use: group slot 9 picks 9 % 8 = 1, and the tab's own
  // slot 10 picks 2.
  group_tabs(app, 3, 3, "G", 9);
  app.tab_colours[app.tabs.tabs[1].id] = 10;
  app.tab_colours[app.tabs.tabs[3].id] = 4;  // hidden by its group's colour
  const auto& tab = app.theme.tab_palette;
  const auto& group = app.theme.group_colors;
  EXPECT_EQ(editor_render::strip_item_colour(app, 0), tab[0]);
  EXPECT_EQ(editor_render::strip_item_colour(app, 1), tab[10 % 8]);
  EXPECT_EQ(editor_render::strip_item_colour(app, 2), tab[2]);
  EXPECT_EQ(editor_render::strip_item_colour(app, 3), group[9 % 8]);

  // An ungrouped tab without its own colour takes the colour of its new position.
  app.tabs.update(tabs::message::MoveTab{2, 0});
  EXPECT_EQ(editor_render::strip_item_colour(app, 0), tab[0]);
  EXPECT_EQ(editor_render::strip_tab_title(app, 0), "c.s");
  EXPECT_NE(editor_render::strip_item_colour(app, 0), tab[2]);
}

TEST(TabStripTargets, EveryItemGapAndTheEndZoneReportsItsOwnTarget) {
  EditorApp app = grouped_app();
  const tabs::GroupId g = app.tabs.groups[0].id;
  StripScreen screen(app);
  const auto gaps = gap_rects(screen);
  // The meaning of `id` depends on `kind`: a list index for a tab, a group id for a header, a
  // strip position for a gap. So c.s is reported as 2, while the gap with id 2 stands before b.s.
  const struct {
    const char* what;
    Point at;
    std::uint32_t kind;
    std::uint64_t id;
  } cases[] = {
      {"a tab, by index", screen.text_at("c.s").center(), editor_app::kDropOnTab, 2},
      {"a header, by group id", screen.text_at("G").center(), editor_app::kDropOnGroup, g},
      {"the gap before position 2", gaps[2].center(), editor_app::kDropBeforeItem, 2},
      {"the end zone, past its gap",
       {gaps[6].right() + 20, gaps[6].center().y},
       editor_app::kDropBeforeItem,
       6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    screen.move_to(c.at);
    EXPECT_EQ(app.drop_target, (editor_app::StripDropTarget{c.kind, c.id}));
  }
  // Leaving the strip clears the last target.
  screen.move_to({500, 140});
  EXPECT_EQ(app.drop_target, std::nullopt);
}

// Drags whose release over a strip target reorders, groups or ungroups.
TEST(TabStripDrops, TheReleaseDropsOnTheTargetUnderThePointer) {
  // A tab dropped on a tab lands right after it and shares its group, which is created if needed.
  // A grouped tab dropped on an edge gap of its run leaves the group; the gap after the header
  // counts as such an edge although it is drawn inside the band. A group moves when dropped on the
  // end zone, but not on a tab or on a gap within itself.
  const struct {
    const char* what;
    const char* press;  // the label pressed
    // A function rather than a point, because the target can be located once a screen exists; it
    // is called after the press, on the layout the pointer will meet.
    std::function<Point(StripScreen&)> onto;
    const char* after;
  } cases[] = {
      {"a tab onto a grouped tab", "e.s", [](StripScreen& s) { return s.text_at("c.s").center(); },
       "[Untitled] G:b.s c.s e.s d.s"},
      {"a tab onto an ungrouped tab", "e.s",
       [](StripScreen& s) { return s.text_at("[Untitled]").center(); },
       "Group 2:[Untitled] e.s G:b.s c.s d.s"},
      {"a grouped tab onto the gap at its run's left edge", "c.s",
       [](StripScreen& s) { return gap_rects(s)[1].center(); }, "[Untitled] c.s G:b.s d.s e.s"},
      {"a grouped tab onto the gap after its header", "c.s",
       [](StripScreen& s) { return gap_rects(s)[2].center(); }, "[Untitled] c.s G:b.s d.s e.s"},
      {"a grouped tab onto the gap at its run's right edge", "c.s",
       [](StripScreen& s) { return gap_rects(s)[5].center(); }, "[Untitled] G:b.s d.s c.s e.s"},
      {"a tab onto the gap just before itself", "e.s",
       [](StripScreen& s) { return gap_rects(s)[5].center(); }, "[Untitled] G:b.s c.s d.s e.s"},
      {"a tab onto the end zone just after itself", "e.s",
       [](StripScreen& s) { return gap_rects(s)[6].center(); }, "[Untitled] G:b.s c.s d.s e.s"},
      {"a group onto the end zone", "G", [](StripScreen& s) { return gap_rects(s)[6].center(); },
       "[Untitled] e.s G:b.s c.s d.s"},
      {"a group onto a gap inside itself", "G",
       [](StripScreen& s) { return gap_rects(s)[3].center(); }, "[Untitled] G:b.s c.s d.s e.s"},
      {"a group onto a tab", "G", [](StripScreen& s) { return s.text_at("e.s").center(); },
       "[Untitled] G:b.s c.s d.s e.s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorApp app = grouped_app();
    StripScreen screen(app);
    screen.move_to(screen.text_at(c.press).center());
    screen.press();
    // Without an armed drag the release would do nothing, and the rows that expect an unchanged
    // list would pass for the wrong reason.
    ASSERT_TRUE(app.drag.has_value());
    screen.move_to(c.onto(screen));
    screen.release();
    EXPECT_EQ(tab_list(app), c.after);
    EXPECT_FALSE(app.drag.has_value());
    EXPECT_FALSE(app.drop_target.has_value());
  }
}

TEST(TabStripDrops, AClickWithoutMovingActivatesAndChangesNothing) {
  EditorApp app = grouped_app();
  StripScreen screen(app);
  screen.move_to(screen.text_at("d.s").center());
  screen.press();
  // Activation happens on the press and does not wait for the release.
  EXPECT_EQ(app.tabs.active, 3u);
  EXPECT_EQ(editor_render::drag_ghost_view(app), std::nullopt);
  // The pointer is still over d.s, the dragged tab itself, so the release finds nothing to change.
  screen.release();
  EXPECT_EQ(tab_list(app), "[Untitled] G:b.s c.s d.s e.s");
  EXPECT_FALSE(app.drag.has_value());
}

TEST(TabStripDrops, AReleaseOverAnotherTabDropsThoughThePointerNeverMoved) {
  EditorApp app = strip_app({"/src/b.s", "/src/c.s", "/src/d.s", "/src/e.s", "/src/f.s"});
  // The window is narrow enough for six tabs to overflow; otherwise the wheel would have nothing
  // to scroll.
  StripScreen screen(app, {420, 160});
  const Point at = screen.text_at("b.s").center();
  const float to_next = screen.text_at("c.s").center().x - at.x;
  screen.move_to(at);
  screen.press();
  // The wheel slides the next tab under the resting pointer.
  screen.wheel({toolkit::ScrollDelta::Unit::Pixels, 0, -to_next});
  EXPECT_FLOAT_EQ(screen.strip_offset(), to_next);
  EXPECT_EQ(editor_render::drag_ghost_view(app), std::nullopt);
  // The release goes by the target under the pointer, not by the distance travelled, so it drops
  // although no ghost was shown. The target c.s comes first in the new group and b.s follows it.
  screen.release();
  EXPECT_EQ(tab_list(app), "[Untitled] Group 1:c.s b.s d.s e.s f.s");
}

TEST(TabStripDrops, AReleaseAfterMovingLessThanFivePixelsStillDrops) {
  EditorApp app = grouped_app();
  StripScreen screen(app);
  const Rect b = chips(screen)[2].bounds;
  // One pixel inside the chip, then two pixels outside it: 3 pixels of travel reach the
  // neighbouring gap but stay below the ghost's threshold.
  screen.move_to({b.x + 1, b.center().y});
  screen.press();
  screen.move_to({b.x - 2, b.center().y});  // into the gap after the header
  EXPECT_EQ(editor_render::drag_ghost_view(app), std::nullopt);
  screen.release();
  // The gap after the header takes b.s out of G and puts it before the group, the same rule as in
  // the drop table.
  EXPECT_EQ(tab_list(app), "[Untitled] b.s G:c.s d.s e.s");
}

TEST(TabStripDropBars, ABarAndATabOutlineShowOnlyWhereTheArmedDragWouldChangeSomething) {
  const struct {
    const char* what;
    const char* dragged;
    std::size_t gap;
    bool lit;
  } cases[] = {
      {"a tab over a far gap", "e.s", 1, true},
      {"a tab over its own gap", "e.s", 5, false},
      {"a group over a gap inside it", "G", 4, false},
      {"a group over the end zone", "G", 6, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorApp app = grouped_app();
    StripScreen screen(app);
    screen.move_to(screen.text_at(c.dragged).center());
    screen.press();
    screen.move_to(gap_rects(screen)[c.gap].center());
    const auto gaps = pieces(screen, 1);
    std::size_t index = 0;
    for (const Piece& p : gaps) {
      if (!p.gap) continue;
      const bool lit = c.lit && index == c.gap;
      // An unlit bar has no background at all, so empty is the expected value. Every gap is
      // compared, which also catches a bar lit in the wrong place.
      EXPECT_EQ(p.bar, lit ? std::optional(theme::to_toolkit(app.theme.accent)) : std::nullopt)
          << "gap " << index;
      ++index;
    }
  }

  // Over a tab, its row is outlined in the tab's colour when the drop would group; tabs that
  // would take the drop but are not under the pointer are not.
  EditorApp app = grouped_app();
  StripScreen screen(app);
  screen.move_to(screen.text_at("e.s").center());
  screen.press();
  screen.move_to(screen.text_at("[Untitled]").center());
  const toolkit::Color untitled = theme::to_toolkit(app.theme.tab_palette[0]);
  // Pieces are copies, so `over` remains readable while later calls walk the tree again.
  const Piece over = chips(screen)[0];
  EXPECT_EQ(over.row.border.width, 1);
  EXPECT_EQ(over.row.border.color, untitled);
  EXPECT_EQ(chips(screen)[2].row.border.width, 0);
  // The dragged tab itself is pressed (active) but never a target of its own.
  screen.move_to(screen.text_at("e.s").center());
  // e.s has list index 4 and takes palette entry 4, but its chip is at position 5 because the
  // header counts.
  const theme::Color e = app.theme.tab_palette[4];
  EXPECT_EQ(chips(screen)[5].row.border.width, 0);
  EXPECT_EQ(chips(screen)[5].row.background, (toolkit::Color{e.r, e.g, e.b, 0.18f}));
}

TEST(TabStripEdgeScroll, TheTimerRunsWhileADragRestsInAZoneAndALateLeaveKeepsTheNewStep) {
  EditorApp app = strip_app({"/src/b.s", "/src/c.s", "/src/d.s", "/src/e.s", "/src/f.s"});
  StripScreen screen(app, {500, 160});
  // 6 is the horizontal padding of the "+" button at this font size, so subtracting it from the
  // text's left edge gives the edge of the button.
  const float plus_left = screen.text_at("+").x - 6;
  // The first gap begins after 8 pixels of side padding, so x = 12 is inside it and also inside
  // the left edge zone. The release below needs both at once.
  const Point right_zone{plus_left - 18, 14}, left_zone{26, 14}, first_gap{12, 14};

  // Without a drag an edge zone only records its step.
  screen.move_to(right_zone);
  EXPECT_EQ(app.strip_auto_scroll, 32);
  EXPECT_EQ(editor_render::strip_edge_scroll_step(app), std::nullopt);
  screen.move_to({250, 140});
  EXPECT_EQ(app.strip_auto_scroll, std::nullopt);

  screen.move_to(screen.text_at("b.s").center());
  screen.press();
  screen.move_to(right_zone);
  ASSERT_EQ(editor_render::strip_edge_scroll_step(app), 32);
  // Plays one tick of the host's timer by hand: the tick sends the step back as a scroll message,
  // and the offset grows by 32.
  screen.send(m::ScrollTabStrip{*editor_render::strip_edge_scroll_step(app)});
  EXPECT_FLOAT_EQ(screen.strip_offset(), 32);

  // Straight across: the left zone reports its entry before the right zone its exit.
  screen.move_to(left_zone);
  const auto edges = messages_of<m::StripAutoScroll>(screen.last_messages());
  // The exit arrives last and carries the speed of the zone it left. It must not clear the stored
  // step when the two differ: the exit says 32, -32 is stored, and -32 has to remain, or scrolling
  // would stop on the way across.
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_TRUE(edges[0].active && edges[0].speed == -32);
  EXPECT_TRUE(!edges[1].active && edges[1].speed == 32);
  ASSERT_EQ(editor_render::strip_edge_scroll_step(app), -32);
  screen.send(m::ScrollTabStrip{*editor_render::strip_edge_scroll_step(app)});
  EXPECT_FLOAT_EQ(screen.strip_offset(), 0);

  screen.move_to(first_gap);
  screen.release();
  EXPECT_EQ(tab_list(app), "b.s [Untitled] c.s d.s e.s f.s");
  // The release stops the timer though the pointer still rests in the zone.
  EXPECT_EQ(app.strip_auto_scroll, -32);
  // The stored step survives the release; the timer stops because the drag is gone. Both
  // conditions are checked on each call, so neither has to reset the other.
  EXPECT_EQ(editor_render::strip_edge_scroll_step(app), std::nullopt);
}

TEST(TabStripEdgeScroll, TheTimerNeedsAnArmedDragPastFivePixelsAndAnEnteredZone) {
  // The drag is armed at (100, 14). A pointer at (104, 14) has moved 4 pixels and does not pass;
  // (100, 20) has moved 6 pixels down and does. The stored value picks the direction: above zero
  // gives 32, and zero or less gives -32.
  const struct {
    const char* what;
    bool armed;
    Point pointer;
    std::optional<float> edge;
    std::optional<float> step;
  } cases[] = {
      {"no drag", false, {200, 10}, 32, std::nullopt},
      {"a drag still at its press point", true, {104, 14}, 32, std::nullopt},
      {"a drag past the threshold outside the zones", true, {200, 10}, std::nullopt, std::nullopt},
      {"past the threshold in the right zone", true, {200, 10}, 32, 32},
      {"past the threshold in the left zone", true, {0, 10}, -32, -32},
      {"vertically past the threshold", true, {100, 20}, 32, 32},
      {"a stored step that is not positive", true, {200, 10}, 0, -32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorApp app = strip_app({"/src/b.s"});
    if (c.armed) app.drag = editor_app::StripDrag{tabs::drag::Tab{1}, {100, 14}};
    app.pointer_position = c.pointer;
    app.strip_auto_scroll = c.edge;
    EXPECT_EQ(editor_render::strip_edge_scroll_step(app), c.step);
  }
  // With 32 pixels per tick this makes about 533 pixels per second.
  EXPECT_EQ(editor_render::kStripEdgeScrollPeriod, std::chrono::milliseconds(60));
}

// The ghost laid out alone, in a screen larger than any window it is placed for: its frame's
// bounds and look.
struct Ghost {
  Rect bounds;
  toolkit::ContainerStyle style;
  std::string label;
};

Ghost ghost_in_window(Element ghost) {
  toolkit::testing::ensure_gui();
  // The address is taken before the element is moved into the screen, so this relies on the move
  // leaving the widget itself in place.
  toolkit::Widget* root = &ghost.widget();
  toolkit::testing::Screen<EditorMessage> screen(std::move(ghost), {2048, 1536});
  Ghost out;
  sidebar_test::walk(*root, &screen.ui().root_node(), {},
                     [&](toolkit::Widget& w, const Rect& bounds) {
                       auto* c = dynamic_cast<ContainerWidget*>(&w);
                       // The frame is recognised by its fixed width of 150. If that width changes,
                       // nothing matches and the bounds stay at their defaults.
                       if (c != nullptr && c->width == toolkit::px(150)) {
                         out.bounds = bounds;
                         out.style = c->style;
                       }
                       if (auto* t = dynamic_cast<toolkit::TextWidget*>(&w)) out.label = t->content;
                     });
  return out;
}

TEST(DragGhost, TheChipSitsBesideThePointerAndInsideTheWindow) {
  constexpr float kUnknown = std::numeric_limits<float>::max();
  // The chip is placed 14 right of and 18 below the pointer, then held inside the window: (10, 10)
  // gives (24, 28), while (1000, 760) is pulled back to 1024 - 150 = 874 and 768 - 26 = 742.
  // Negative positions end at 0. A window size of the largest float or NaN sets no right or lower
  // limit.
  const struct {
    Point pointer;
    float width, height;
    Point at;
  } cases[] = {
      {{10, 10}, 1024, 768, {24, 28}},      {{1000, 760}, 1024, 768, {874, 742}},
      {{-50, -50}, 1024, 768, {0, 0}},      {{900, 700}, kUnknown, kUnknown, {914, 718}},
      {{900, 700}, kNaN, kNaN, {914, 718}},
  };
  const theme::Color item{1, 0, 0, 1}, surface{0, 0, 0, 1};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pointer.x << "," << c.pointer.y);
    const Ghost ghost = ghost_in_window(
        editor_render::drag_ghost_chip("sprites.s", item, surface, editor_render::hack_font(),
                                       c.pointer.x, c.pointer.y, c.width, c.height));
    EXPECT_FLOAT_EQ(ghost.bounds.x, c.at.x);
    EXPECT_FLOAT_EQ(ghost.bounds.y, c.at.y);
    EXPECT_FLOAT_EQ(ghost.bounds.width, 150);
    EXPECT_FLOAT_EQ(ghost.bounds.height, 26);
  }
}

TEST(DragGhost, ItsBackgroundIsTheTintPulledTowardsTheSurfacesContrast) {
  const struct {
    const char* what;
    theme::Color surface;
    toolkit::Color background;
  } cases[] = {
      // tinted (1, .82, .82), then 18 % towards black
      {"a light surface", {1, 1, 1, 1}, {0.82f, 0.6724f, 0.6724f, 0.95f}},
      // tinted (.18, 0, 0), then 18 % towards white
      {"a dark surface", {0, 0, 0, 1}, {0.3276f, 0.18f, 0.18f, 0.95f}},
      {"luminance exactly one half", {0.5f, 0.5f, 0.5f, 1}, {0.4838f, 0.3362f, 0.3362f, 0.95f}},
  };
  // The third row by numbers: 18 % red over grey gives .18 + .82 * .5 = .59 in red and .41 in the
  // others, and 18 % towards black gives .4838 and .3362. A luminance of exactly one half is thus
  // treated as light.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const theme::Color item{1, 0, 0, 1};
    const Ghost ghost = ghost_in_window(editor_render::drag_ghost_chip(
        "x", item, c.surface, editor_render::hack_font(), 0, 0, 1024, 768));
    ASSERT_TRUE(ghost.style.background);
    EXPECT_NEAR(ghost.style.background->r, c.background.r, 1e-4);
    EXPECT_NEAR(ghost.style.background->g, c.background.g, 1e-4);
    EXPECT_NEAR(ghost.style.background->b, c.background.b, 1e-4);
    EXPECT_FLOAT_EQ(ghost.style.background->a, 0.95f);
    EXPECT_EQ(ghost.style.border, (toolkit::Border{{1, 0, 0, 1}, 1, toolkit::Radius::all(4)}));
  }
}

TEST(DragGhost, ShownPastFivePixelsWithTheTabsTitleOrTheGroupsName) {
  EditorApp app = grouped_app();
  const tabs::GroupId g = app.tabs.groups[0].id;
  // The drag starts at (100, 10) and the distance must exceed 5, so 105 shows nothing and 106
  // shows the ghost. The axes count separately: with a NaN height, 3 pixels across are not enough,
  // but 30 across still show the ghost. An item that no longer exists gives no ghost at any
  // distance.
  const struct {
    const char* what;
    tabs::DragItem item;
    Point pointer;
    std::optional<std::string> label;
  } cases[] = {
      {"five pixels across", tabs::drag::Tab{4}, {105, 10}, std::nullopt},
      {"six pixels across", tabs::drag::Tab{4}, {106, 10}, "e.s"},
      {"six pixels down", tabs::drag::Tab{4}, {100, 16}, "e.s"},
      {"a vertical distance that is not a number", tabs::drag::Tab{4}, {103, kNaN}, std::nullopt},
      {"the same, far across", tabs::drag::Tab{4}, {130, kNaN}, "e.s"},
      {"a group", tabs::drag::Group{g}, {130, 10}, "G"},
      {"a group that is gone", tabs::drag::Group{g + 7}, {130, 10}, std::nullopt},
      {"a tab that is gone", tabs::drag::Tab{9}, {130, 10}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app.drag = editor_app::StripDrag{c.item, {100, 10}};
    app.pointer_position = c.pointer;
    auto ghost = editor_render::drag_ghost_view(app);
    ASSERT_EQ(ghost.has_value(), c.label.has_value());
    if (ghost) {
      // The ghost is moved into the helper, which is fine because each row builds its own.
      EXPECT_EQ(ghost_in_window(std::move(*ghost)).label, *c.label);
    }
  }
}

TEST(TabStripScroll, ButtonsScrollBy240AWheelLineBy60AndTheActiveTabIsRevealed) {
  std::vector<const char*> paths{"/src/b.s", "/src/c.s", "/src/d.s", "/src/e.s", "/src/f.s",
                                 "/src/g.s", "/src/h.s", "/src/i.s", "/src/j.s", "/src/k.s"};
  EditorApp app = strip_app(paths);
  StripScreen screen(app, {600, 160});
  screen.click(screen.text_at("›").center());
  ASSERT_EQ(messages_of<m::ScrollTabStrip>(screen.last_messages()).size(), 1u);
  EXPECT_FLOAT_EQ(screen.strip_offset(), 240);
  screen.click(screen.text_at("‹").center());
  EXPECT_FLOAT_EQ(screen.strip_offset(), 0);

  screen.move_to({100, 14});
  // A wheel line counts 60 pixels and a pixel delta counts as it is, with a negative delta
  // scrolling forward: one line back from zero gives 60, then 25 the other way gives 35.
  screen.wheel({toolkit::ScrollDelta::Unit::Lines, 0, -1});
  EXPECT_FLOAT_EQ(screen.strip_offset(), 60);
  screen.wheel({toolkit::ScrollDelta::Unit::Pixels, 0, 25});
  EXPECT_FLOAT_EQ(screen.strip_offset(), 35);

  // Index 10 is k.s, the last tab, which lies outside the 600 pixel window at this offset, so the
  // strip must scroll to show it.
  screen.send(m::SelectTab{10});
  const auto active = screen.find(editor_render::kActiveStripItem);
  const auto title = screen.find_text("k.s");
  ASSERT_TRUE(active && title);
  EXPECT_GT(screen.strip_offset(), 240);
  // Widths are compared because scrolling leaves them alone, while the positions from chips() hold
  // only for an unscrolled strip.
  EXPECT_FLOAT_EQ(active->width, chips(screen).back().bounds.width);
}

TEST(TabStripRename, ADoubleClickedHeaderIsRenamedInPlace) {
  EditorApp app = grouped_app();
  StripScreen screen(app);
  screen.double_click(screen.text_at("G").center());
  ASSERT_TRUE(app.rename.has_value());
  EXPECT_FALSE(screen.find_text("G"));
  const auto fields = widgets<toolkit::TextInputWidget>(screen);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0]->id, "editor-strip-rename");
  EXPECT_EQ(fields[0]->value, "G");
  EXPECT_FLOAT_EQ(fields[0]->text_size, 16);
  EXPECT_EQ(fields[0]->width, toolkit::px(110));
  // A double click includes two presses and releases on the header; they must not move the group.
  EXPECT_EQ(tab_list(app), "[Untitled] G:b.s c.s d.s e.s");

  screen.type("Sprites");  // the whole name was selected
  // Typing changes the draft alone; the group takes the name when Enter commits it.
  EXPECT_EQ(app.rename->draft, "Sprites");
  screen.key(toolkit::NamedKey::Enter);
  EXPECT_FALSE(app.rename.has_value());
  EXPECT_EQ(app.tabs.groups[0].name, "Sprites");
  EXPECT_TRUE(screen.find_text("Sprites"));
}

TEST(TabStripRename, ATabUnderRenameIsOnlyTheField) {
  // Size 30 gives the scale 1.5, so the field's text is 16 * 1.5 = 24 and its width 110 * 1.5 =
  // 165.
  EditorApp app = grouped_app(30);
  app.rename = editor_app::RenameState{1, app.tabs.tabs[2].id, "raster.s"};
  StripScreen screen(app, {1600, 160});
  EXPECT_FALSE(screen.find_text("c.s"));
  const auto fields = widgets<toolkit::TextInputWidget>(screen);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0]->value, "raster.s");
  EXPECT_FLOAT_EQ(fields[0]->text_size, 24);
  EXPECT_EQ(fields[0]->width, toolkit::px(165));
  std::size_t closers = 0;
  for (auto* t : widgets<toolkit::TextWidget>(screen)) closers += t->content == "×";
  // Five tabs minus the one under rename leave four close buttons; the header has none.
  EXPECT_EQ(closers, 4u);
}

// Pictures of the strip for people to look at: two groups, one collapsed, a dirty tab, a
// preview tab, a tab with its own colour, and a rename field; then an armed drag over a gap
// with its lit bar and its ghost.
EditorApp scene(float font_size) {
  EditorApp app = strip_app({"/src/main.s", "/src/sprites.s", "/src/tiles.s", "/src/irq.s",
                             "/src/music.s", "/src/sfx.s", "/src/data.s", "/src/notes.md"},
                            font_size);
  // Index 0 is [Untitled] and main.s is 1, so 2 to 4 are sprites.s, tiles.s and irq.s, and 5 to 6
  // are music.s and sfx.s.
  group_tabs(app, 2, 4, "Graphics", 0);
  const tabs::GroupId sound = group_tabs(app, 5, 6, "Sound", 1, true);
  app.tabs.find_group(sound)->last_active = app.tabs.tabs[6].id;
  app.tab_colours[app.tabs.tabs[7].id] = 3;
  app.tabs.tabs[8].content.nailed = false;
  // Edits main.s through the first pane of tab 1; this is the "main.s*" in the expected list at
  // the end.
  app_fixture::edit(app, app_fixture::pane(app, app_fixture::pane_ids(app, 1).at(0)).document);
  app.tabs.activate(1);
  return app;
}

TEST(TabStripShots, GroupsACollapsedChipARenameFieldAndADrag) {
  for (const float font : {15.0f, 30.0f}) {
    const std::string size = std::to_string(static_cast<int>(font));
    const toolkit::Size window{font == 15 ? 1300.0f : 1900.0f, font == 15 ? 110.0f : 150.0f};
    {
      // The rename picture gets its own app in its own scope, so the field does not appear in the
      // drag picture.
      EditorApp app = scene(font);
      app.rename = editor_app::RenameState{1, app.tabs.tabs[4].id, "raster.s"};
      StripScreen screen(app, window);
      screen.save("strip-groups-" + size + ".png");
    }
    EditorApp app = scene(font);
    StripScreen screen(app, window);
    screen.move_to(screen.text_at("notes.md").center());
    screen.press();
    // The scale must be passed at font size 30, because the default of 1 would match no gap and
    // the index would run past an empty list. Gap 1 stands before main.s.
    screen.move_to(gap_rects(screen, editor_app::chrome_scale(font))[1].center());
    ASSERT_TRUE(editor_render::drag_ghost_view(app).has_value());
    screen.save("strip-drag-" + size + ".png");
    // Saving comes before the release, since the release ends the drag and with it the ghost and
    // the lit bar.
    screen.release();
    EXPECT_EQ(tab_list(app),
              "[Untitled] notes.md main.s* Graphics:sprites.s tiles.s irq.s Sound:music.s sfx.s "
              "data.s");
  }
}

}  // namespace tab_strip_test
}  // namespace strip_test
