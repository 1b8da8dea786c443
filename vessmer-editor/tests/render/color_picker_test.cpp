// The colour picker of tabs and groups drawn offscreen: what opens it from the strip, its
// swatches and their marks, the caption the keyboard moves, where it is placed, and what a
// press on a swatch, on the card or beside it does.
#include "vessmer-editor/src/render/color_picker.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/src/button.hpp"
#include "toolkit/src/flex.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/tests/render/strip_screen.hpp"
#include "vessmer-editor/tests/sidebar/widget_walk.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace strip_test {
namespace color_picker_test {

// A swatch row laid out alone: its buttons' texts and what pressing each sends.
struct Swatches {
  // This and the other vectors are filled together in walk order, so index i is the same button in
  // each: 0 is "Auto" and i + 1 is the colour of slot i.
  std::vector<std::string> texts;
  std::vector<m::SetColor> sent;
  // Each button's look, inner space and text size, kept past the screen.
  std::vector<toolkit::ButtonStyleFn> looks;
  std::vector<toolkit::Padding> paddings;
  std::vector<float> text_sizes;
  float spacing = 0;
};

// Lays the row out on a real screen and presses its buttons one after another. The root pointer is
// taken before the row is moved into the screen, because the element can no longer be asked for
// its widget afterwards. The row's root must be a FlexWidget, as its spacing is read straight from
// the cast.
Swatches lay_out(Element row) {
  toolkit::testing::ensure_gui();
  toolkit::Widget* root = &row.widget();
  toolkit::testing::Screen<EditorMessage> screen(std::move(row), {900, 60});
  Swatches out;
  out.spacing = dynamic_cast<toolkit::FlexWidget*>(root)->params.spacing;
  sidebar_test::walk(*root, &screen.ui().root_node(), {},
                     [&](toolkit::Widget& w, const Rect& bounds) {
                       auto* button = dynamic_cast<toolkit::ButtonWidget*>(&w);
                       // The walk visits containers and texts too; they are skipped here, so only
                       // buttons add entries.
                       if (button == nullptr) return;
                       const auto* text = sidebar_test::first_of<toolkit::TextWidget>(w);
                       out.looks.push_back(button->style);
                       out.paddings.push_back(button->padding);
                       out.text_sizes.push_back(text->text_size);
                       out.texts.push_back(text->content);
                       screen.click(bounds.center());
                       screen.advance(1s);
                       // The callers expect nine messages from nine buttons, so a call has to hand
                       // over just what arrived since the previous one. std::get throws if a
                       // button sends anything but a SetColor.
                       for (auto& message : screen.messages())
                         out.sent.push_back(std::get<m::SetColor>(message));
                     });
  return out;
}

// Colours differ in red alone, by steps of 0.1: entry 3 is (0.3, 0.5, 0.5). That keeps neighbours
// distinct, and red stays within 0 to 1 for up to eleven entries.
std::vector<theme::Color> palette_of(std::size_t n) {
  std::vector<theme::Color> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back({0.1f * static_cast<float>(i), 0.5f, 0.5f, 1});
  return out;
}

// The slot is compared only when one is given, because an "Auto" message carries a slot number
// without meaning.
bool same(const m::SetColor& a, const m::SetColor& b) {
  return a.kind == b.kind && a.id == b.id && a.slot_given == b.slot_given &&
         (!a.slot_given || a.slot == b.slot);
}

TEST(ColourSwatches, AutoThenOneDotPerColourWithTheStoredSlotMarked) {
  const struct {
    const char* what;
    // When this is false the slot number must be ignored: the "no slot" case still passes 2, yet
    // the mark goes to "Auto" and not to the third dot.
    bool has_slot;
    std::uint64_t slot;
    // Slot 2 is the third dot and so stands at index 3, after "Auto". Slot 9 lies past the eight
    // colours and marks nothing, not even "Auto".
    std::vector<std::string> texts;
  } cases[] = {
      {"slot 2", true, 2, {"Auto", "●", "●", "●√", "●", "●", "●", "●", "●"}},
      {"no slot", false, 2, {"Auto √", "●", "●", "●", "●", "●", "●", "●", "●"}},
      {"a slot past the palette", true, 9, {"Auto", "●", "●", "●", "●", "●", "●", "●", "●"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The last two arguments, 0 and 42, are the kind and id that have to come back in the row's
    // messages.
    const Swatches row = lay_out(editor_render::colour_swatches(
        palette_of(8), true, 1, {1, 1, 0, 1}, c.has_slot, c.slot, 0, 42));
    EXPECT_EQ(row.texts, c.texts);
    ASSERT_EQ(row.sent.size(), 9u);
    EXPECT_TRUE(same(row.sent[0], m::SetColor{0, 42, false, 0}));
    for (unsigned i = 0; i < 8; ++i)
      EXPECT_TRUE(same(row.sent[i + 1], m::SetColor{0, 42, true, i})) << i;
  }

  // The group row is given no kind, just the group's id 7, and has to fill in kind 1 itself. Index
  // 2 is the second dot, hence slot 1 in the message.
  const Swatches groups = lay_out(
      editor_render::group_colour_swatches(palette_of(3), false, 1, {1, 1, 0, 1}, true, 0, 7));
  EXPECT_EQ(groups.texts, (std::vector<std::string>{"Auto", "●√", "●", "●"}));
  EXPECT_TRUE(same(groups.sent[2], m::SetColor{1, 7, true, 1}));
  EXPECT_FLOAT_EQ(groups.spacing, 6);
}

TEST(ColourSwatches, ChipLookInEachButtonsColourSizedByTheScale) {
  const struct {
    float scale;
    // The padding is the base of 4 by 10 times the scale, in whole pixels: at 1.1 the 4.4 becomes
    // 4 while 11 stays 11. The text size is not rounded: 16 becomes 17.6.
    toolkit::Padding padding;
  } cases[] = {{1, toolkit::Padding::symmetric(4, 10)},
               {1.5f, toolkit::Padding::symmetric(6, 15)},
               {1.1f, toolkit::Padding::symmetric(4, 11)}};
  const std::vector<theme::Color> palette = palette_of(2);
  const theme::Color automatic{1, 1, 0, 1};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    const Swatches row =
        lay_out(editor_render::colour_swatches(palette, true, c.scale, automatic, false, 0, 1, 3));
    // The gap between the buttons stays 3 at all three scales, unlike the padding and the text.
    EXPECT_FLOAT_EQ(row.spacing, 3);
    ASSERT_EQ(row.looks.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(row.paddings[i], c.padding);
      EXPECT_FLOAT_EQ(row.text_sizes[i], 16 * c.scale);
    }
    // Look 2 belongs to the second dot, so its colour is palette[1]; look 0 belongs to "Auto" and
    // uses the automatic colour passed in.
    const toolkit::ButtonStyle idle = row.looks[2](toolkit::ButtonStatus::Active);
    const toolkit::ButtonStyle hovered = row.looks[2](toolkit::ButtonStatus::Hovered);
    const toolkit::ButtonStyle disabled = row.looks[0](toolkit::ButtonStatus::Disabled);
    const theme::Color dot = palette[1];
    // The background is the button's own colour at low opacity, stronger under the pointer, while
    // text and border keep the full colour. A disabled button loses its background and fades its
    // text to 0.35.
    EXPECT_EQ(idle.background, (toolkit::Color{dot.r, dot.g, dot.b, 0.12f}));
    EXPECT_EQ(hovered.background, (toolkit::Color{dot.r, dot.g, dot.b, 0.25f}));
    EXPECT_EQ(idle.text_color, theme::to_toolkit(dot));
    EXPECT_EQ(idle.border, (toolkit::Border{theme::to_toolkit(dot), 1, toolkit::Radius::all(4)}));
    EXPECT_EQ(disabled.background, std::nullopt);
    EXPECT_EQ(disabled.text_color, (toolkit::Color{1, 1, 0, 0.35f}));
  }
}

// [Untitled] G:b.s c.s d.s, the group at slot 0.
EditorApp picker_app() {
  EditorApp app = strip_app({"/src/b.s", "/src/c.s", "/src/d.s"});
  // The id comes from the app's own counter, which is moved on, so a group made later cannot get
  // the same one.
  const tabs::GroupId id = app.tabs.next_group_id++;
  app.tabs.groups.push_back(tabs::TabGroup{std::nullopt, "G", id, 0, false});
  // Tabs 1 and 2, b.s and c.s, join the group. Tab 3, d.s, stays ungrouped, and the tests below
  // rely on that when they use tabs[3] for a tab with a picker of its own.
  for (std::size_t i = 1; i <= 2; ++i) app.tabs.tabs[i].group = id;
  return app;
}

TEST(ColourPicker, ARightPressOnATabOpensItForTheTabOrForItsGroup) {
  const struct {
    const char* label;
    const char* title;
    const char* caption;
    // Kind 0 colours a single tab and kind 1 a group. A grouped tab such as c.s has no picker of
    // its own: a right press on it targets its group.
    std::uint8_t kind;
    bool auto_marked;
  } cases[] = {
      {"c.s", "Group colour", "Slot 1", 1, false},
      {"G", "Group colour", "Slot 1", 1, false},
      {"d.s", "Tab colour", "Auto", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EditorApp app = picker_app();
    StripScreen screen(app, {1024, 768});
    // The view is empty until the state holds an open picker, so the press below has to be what
    // opens it.
    EXPECT_EQ(editor_render::color_picker_view(app), std::nullopt);
    const Point at = screen.text_at(c.label).center();
    screen.click(at, toolkit::MouseButton::Right);
    ASSERT_TRUE(app.colour_picker.has_value());
    EXPECT_EQ(app.colour_picker->kind, c.kind);
    // The id has to be that of the group when the kind is 1, even though the press landed on the
    // tab c.s.
    EXPECT_EQ(app.colour_picker->id, c.kind == 1 ? app.tabs.groups[0].id : app.tabs.tabs[3].id);
    EXPECT_TRUE(screen.find_text(c.title));
    EXPECT_TRUE(screen.find_text(c.caption));
    // Exactly one mark is shown: on "Auto" when no slot is stored, otherwise on a dot. The caption
    // counts slots from 1, so the group's stored slot 0 reads "Slot 1".
    EXPECT_EQ(screen.find_text("Auto √").has_value(), c.auto_marked);
    EXPECT_EQ(screen.find_text("●√").has_value(), !c.auto_marked);
    // The title sits 10 inside the card, so taking 10 off gives the card's corner: level with the
    // pointer across and 8 below it.
    EXPECT_FLOAT_EQ(screen.text_at(c.title).x - 10, at.x);
    EXPECT_FLOAT_EQ(screen.text_at(c.title).y - 10, at.y + 8);
  }
}

TEST(ColourPicker, KeysMoveTheChoiceWithinTheSlotsAndEnterApplies) {
  EditorApp app = picker_app();
  StripScreen screen(app, {1024, 768});
  screen.click(screen.text_at("d.s").center(), toolkit::MouseButton::Right);
  // The choice starts on "Auto", entry 0. Eight presses reach the last colour, and the other two
  // must neither wrap round nor run past it.
  for (int i = 0; i < 10; ++i) screen.key(toolkit::NamedKey::ArrowRight);
  EXPECT_TRUE(screen.find_text("Slot 8"));  // the last of 8 colours, and no further
  screen.key(toolkit::NamedKey::ArrowUp);
  EXPECT_TRUE(screen.find_text("Slot 7"));
  // From "Slot 7" seven presses reach "Auto"; the remaining three must stay there and not wrap to
  // the last colour.
  for (int i = 0; i < 10; ++i) screen.key(toolkit::NamedKey::ArrowLeft);
  EXPECT_TRUE(screen.find_text("Auto"));
  EXPECT_EQ(app.colour_picker->entry, 0u);
  // Two steps from "Auto" give entry 2, which is captioned "Slot 2" but stored as slot 1, since
  // entry 0 is taken by "Auto". Space applies the choice as Enter does below.
  screen.key(toolkit::NamedKey::ArrowDown);
  screen.key(toolkit::NamedKey::ArrowDown);
  screen.key(toolkit::NamedKey::Space);
  EXPECT_FALSE(app.colour_picker.has_value());
  EXPECT_EQ(app.tab_colours.at(app.tabs.tabs[3].id), 1u);
  EXPECT_EQ(editor_render::strip_item_colour(app, 3), app.theme.tab_palette[1]);

  // Enter on Auto for the only group: slot 0 counts as used by the group itself.
  screen.click(screen.text_at("G").center(), toolkit::MouseButton::Right);
  EXPECT_TRUE(screen.find_text("Slot 1"));
  screen.key(toolkit::NamedKey::ArrowLeft);
  EXPECT_TRUE(screen.find_text("Auto"));
  screen.key(toolkit::NamedKey::Enter);
  EXPECT_FALSE(app.colour_picker.has_value());
  // For a group "Auto" does not clear the colour: it stores a slot that is not in use. With slot 0
  // taken, that is slot 1.
  EXPECT_EQ(app.tabs.groups[0].color_slot, 1u);
  EXPECT_EQ(editor_render::strip_item_colour(app, 1), app.theme.group_colors[1]);
}

TEST(ColourPicker, PressesOnSwatchesTheCardAndBesideIt) {
  EditorApp app = picker_app();
  // The stored slot 5 has to open the picker on entry 6, one further on because "Auto" comes
  // first.
  app.tab_colours[app.tabs.tabs[3].id] = 5;
  StripScreen screen(app, {1024, 768});
  screen.click(screen.text_at("d.s").center(), toolkit::MouseButton::Right);
  EXPECT_EQ(app.colour_picker->entry, 6u);

  // The card keeps its presses; the backdrop beside it closes the picker.
  screen.click(screen.text_at("Tab colour").center());
  EXPECT_TRUE(app.colour_picker.has_value());
  screen.click({900, 700});
  EXPECT_FALSE(app.colour_picker.has_value());
  // The first tab is still active, so neither the right press on d.s nor the press on the backdrop
  // switched tabs.
  EXPECT_EQ(app.tabs.active, 0u);

  // "Auto" removes the tab's own colour: it takes its position's again.
  screen.click(screen.text_at("d.s").center(), toolkit::MouseButton::Right);
  // With a slot stored the swatch reads plain "Auto" and the caption names the slot, so this text
  // finds the swatch and not the caption.
  screen.click(screen.text_at("Auto").center());
  EXPECT_FALSE(app.colour_picker.has_value());
  EXPECT_FALSE(app.tab_colours.contains(app.tabs.tabs[3].id));
  // With no stored colour the tab takes the palette entry of its position in the strip, here 3.
  EXPECT_EQ(editor_render::strip_item_colour(app, 3), app.theme.tab_palette[3]);
}

TEST(ColourPicker, PlacedAtTheAnchorButKeptOffTheRightAndBottomEdges) {
  const struct {
    const char* what;
    Point anchor;
    bool size_known;
    // The expected corner is the anchor moved 8 down, then kept inside the window. (1000, 760) is
    // pulled back to (664, 664), leaving 360 by 104 for the card, and (-20, -30) is raised to (0,
    // 0). With no known size nothing is pulled back: x stays 700, although a known size would
    // limit it to 664.
    Point at;
  } cases[] = {
      {"in the open", {10, 10}, true, {10, 18}},
      {"near the right and bottom edges", {1000, 760}, true, {664, 664}},
      {"above and left of the window", {-20, -30}, true, {0, 0}},
      {"before the window reported its size", {700, 600}, false, {700, 608}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorApp app = picker_app();
    StripScreen screen(app, {1024, 768});
    if (!c.size_known) {
      // Only the app's stored size is forgotten; the screen itself stays 1024 by 768, so the card
      // can still be found on it.
      app.window_width.reset();
      app.window_height.reset();
    }
    // The message carries just a kind and an id, so the picker is anchored where the pointer last
    // was. The move has to come before the message.
    screen.move_to(c.anchor);
    screen.send(m::OpenColorPicker{0, app.tabs.tabs[3].id});
    const Rect title = screen.text_at("Tab colour");
    EXPECT_FLOAT_EQ(title.x - 10, c.at.x);
    EXPECT_FLOAT_EQ(title.y - 10, c.at.y);
  }
}

TEST(ColourPicker, NearTheCornerTheWholeCardStaysInTheWindow) {
  // Doubling the font enlarges the text in the card, so the room kept free at the edges has to
  // follow the font size.
  for (const float font : {15.0f, 30.0f}) {
    SCOPED_TRACE(font);
    EditorApp app = picker_app();
    app.font_size = font;
    StripScreen screen(app, {1024, 768});
    screen.move_to({1020, 765});
    screen.send(m::OpenColorPicker{0, app.tabs.tabs[3].id});
    const Rect title = screen.text_at("Tab colour");
    const Rect caption = screen.text_at("Auto");  // the caption: the swatch reads "Auto √"
    EXPECT_GE(title.x, 0);
    // The caption stands for the card's lower end, with the same 10 of inner space added below it.
    EXPECT_LE(caption.y + caption.height + 10, 768);
  }
}

TEST(ColourPickerShots, OpenedNearTheRightAndTheBottomEdge) {
  for (const float font : {15.0f, 30.0f}) {
    EditorApp app = picker_app();
    app.font_size = font;
    // Slot 2 opens the picker on entry 3, so one step right gives "Slot 4". The shot then shows
    // the mark of the stored colour and the keyboard's choice on different swatches.
    app.tab_colours[app.tabs.tabs[3].id] = 2;
    StripScreen screen(app, {1024, 768});
    screen.move_to({1000, 760});
    screen.send(m::OpenColorPicker{0, app.tabs.tabs[3].id});
    screen.key(toolkit::NamedKey::ArrowRight);
    EXPECT_TRUE(screen.find_text("Slot 4"));
    screen.save("colour-picker-corner-" + std::to_string(static_cast<int>(font)) + ".png");
  }
}

TEST(ColourPickerShots, AGroupsPickerInTheOpen) {
  EditorApp app = picker_app();
  StripScreen screen(app, {1024, 300});
  screen.click(screen.text_at("G").center(), toolkit::MouseButton::Right);
  screen.save("colour-picker-group-15.png");
}

}  // namespace color_picker_test
}  // namespace strip_test
