// The workbench's shared view builders painted offscreen: the button looks in every state and
// their paddings at two text sizes, the switch look, form rows that line up and wrap, the
// clear cross of an input, the category list and the chips; a picture of each.
#include "tollix/src/app/view_helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tollix/src/app/sidebar/sidebar_tabs.hpp"
#include "tollix/src/app/view_messages.hpp"
#include "tollix/src/app/zoom.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/toggles.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace view_helpers_test {

using tollix_app::Element;
using tollix_app::WorkbenchMessage;
using toolkit::Color;
using toolkit::Rect;
using Screen = toolkit::testing::Screen<WorkbenchMessage>;
namespace message = tollix_app::message;

// One bound serves both pixels and colour channels, so it allows a hundredth of a pixel in a
// position and a hundredth of the 0 to 1 range in a colour.
constexpr float kTolerance = 0.01f;

using Drawing = toolkit::RecordingPainter;

// Draws the screen into a fresh recording with the pointer where the test last put it, so hover
// looks depend on the move_to before this call. Steps taken afterwards do not show in a recording
// already made; the tests draw again for those.
Drawing drawn(Screen& screen) {
  Drawing d;
  screen.ui().draw(d, screen.cursor());
  return d;
}

// Matches a run's whole text, not a part of it, and gives the first in drawing order or null. The
// pointer looks into `d`, so the recording must be kept in a variable for as long as the run is
// used.
const Drawing::TextRun* text_run(const Drawing& d, std::string_view wanted) {
  for (const auto& run : d.texts)
    if (run.text == wanted) return &run;
  return nullptr;
}

// A picture's colour as drawn: its tint at its opacity.
Color picture_color(const Drawing::PictureDraw& p) {
  // A picture without a tint counts as white. Opacity multiplies the tint's own alpha rather than
  // replacing it: a tint at 0.5 drawn at 0.7 comes out as 0.35.
  Color c = p.tint.value_or(Color::white());
  c.a *= p.opacity;
  return c;
}

// Alpha is left out on purpose: the looks use one theme colour at several strengths, so the tests
// compare the hue here and the strength in a check of its own.
bool same_rgb(Color a, theme::Color b) {
  return std::abs(a.r - b.r) < kTolerance && std::abs(a.g - b.g) < kTolerance &&
         std::abs(a.b - b.b) < kTolerance;
}

// The element on the theme's background with a margin, as a page would hold it.
Element on_page(Element content, const theme::ResolvedTheme& th, float margin = 10) {
  // The container fills the window, so its background is recorded before the content's fills and
  // the content starts at (margin, margin). The tests below lean on both when they read fills[1]
  // or point at fixed positions.
  return Element(toolkit::container(std::move(content))
                     .padding(toolkit::Padding::all(margin))
                     .width(toolkit::Length::fill())
                     .height(toolkit::Length::fill())
                     .style(view_styles::background(th.bg)));
}

// The message for controls whose presses are counted or not looked at; tests that care what was
// sent use a message they can tell apart.
WorkbenchMessage pressed() {
  return message::Build{};
}

// Icon and Text are the ghost looks, with no box until the pointer is over them; Tinted has a box
// at rest too.
enum class Look : std::uint8_t { Icon, Text, Tinted };
// Widgets are not told these states. A test reaches them by building the button with or without a
// message and by moving and pressing the pointer.
enum class State : std::uint8_t { Active, Hovered, Pressed, Disabled };

const char* look_name(Look look) {
  return look == Look::Icon ? "icon" : look == Look::Text ? "text" : "tinted";
}
// Used with look_name to build the trace and the picture's file name, so changing a word here
// renames the saved pictures.
const char* state_name(State state) {
  // Disabled leaves the switch and takes the final return, which also gives the function a value
  // on every path.
  switch (state) {
    case State::Active:
      return "active";
    case State::Hovered:
      return "hovered";
    case State::Pressed:
      return "pressed";
    case State::Disabled:
      break;
  }
  return "disabled";
}

constexpr std::uint8_t kFolderIcon = 24;

// Builds one look at scale `s`. The first two builders take an optional message, and an empty one
// is how they are disabled; the tinted look is disabled by never being given on_press.
Element button_of(Look look, bool enabled, const theme::ResolvedTheme& th, float s) {
  std::optional<WorkbenchMessage> m;
  if (enabled) m = pressed();
  switch (look) {
    case Look::Icon:
      return ui::icon_button(kFolderIcon, std::move(m), th.accent, s);
    case Look::Text:
      return ui::text_button("Open", std::move(m), th.accent, s);
    case Look::Tinted:
      break;
  }
  // The tinted button comes back as a button still open to changes, which is why its press handler
  // is added here and not passed in.
  auto b = ui::inset_text("Open", th.accent, s);
  if (enabled) return Element(std::move(b).on_press(pressed()));
  return Element(std::move(b));
}

// The page's background is the first fill; what follows is the button's own.
std::optional<Rect> button_fill(const Drawing& d) {
  // With a single fill only the page was painted, which is the normal result for a ghost button at
  // rest or a disabled button, not an error.
  if (d.fills.size() < 2) return std::nullopt;
  return d.fills[1].rect;
}

TEST(ButtonLooks, PaddingsAreRoundedFractionsOfTheScaledLabel) {
  toolkit::testing::ensure_gui();
  const theme::ResolvedTheme th = theme::neon_retro();
  // The figures agree with 1/8 and 3/8 of the label for the ghost looks and 1/4 and 5/8 for the
  // tinted one. A label of 12 gives 1.5 and 4.5, rounded to 2 and 5, and 7.5, rounded to 8. The
  // rows for 30 fit a label of 24, not 30: 3 and 9, then 6 and 15.
  const struct {
    float text_size;
    Look look;
    float vertical, horizontal;
  } cases[] = {
      {16, Look::Icon, 2, 6}, {16, Look::Text, 2, 6},    {16, Look::Tinted, 4, 10},
      {12, Look::Icon, 2, 5}, {12, Look::Text, 2, 5},    {12, Look::Tinted, 3, 8},
      {30, Look::Icon, 3, 9}, {30, Look::Tinted, 6, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(look_name(c.look)) + " at " + std::to_string(c.text_size));
    const float s = tollix_app::ui_scale(c.text_size);
    Screen screen(on_page(button_of(c.look, true, th, s), th), {300, 120});
    // The page's margin of 10 puts the button's corner at (10, 10), so this point is 2 inside its
    // box.
    screen.move_to({12, 12});  // under the pointer, so a ghost button shows its box
    const Drawing d = drawn(screen);
    const auto box = button_fill(d);
    ASSERT_TRUE(box);
    Rect content;
    // The padding is measured from what the button holds: the picture's rectangle for an icon, the
    // text's bounds for the other two.
    if (c.look == Look::Icon) {
      ASSERT_EQ(d.pictures.size(), 1u);
      content = d.pictures[0].rect;
      EXPECT_NEAR(content.width, 16 * s, kTolerance) << "the icon is 16 × s";
    } else {
      const auto label = screen.find_text("Open");
      ASSERT_TRUE(label);
      content = *label;
      // The text's bounds are a line high, 1.3 times the size: at a scale of 1 that is 20.8 for a
      // label of 16.
      EXPECT_NEAR(content.height, 1.3f * 16 * s, kTolerance) << "the label is 16 × s";
    }
    // The gap is taken on all four sides, so content that is off centre in its box fails even when
    // the total padding is right.
    EXPECT_NEAR(content.x - box->x, c.horizontal, kTolerance);
    EXPECT_NEAR(box->right() - content.right(), c.horizontal, kTolerance);
    EXPECT_NEAR(content.y - box->y, c.vertical, kTolerance);
    EXPECT_NEAR(box->bottom() - content.bottom(), c.vertical, kTolerance);
  }
}

TEST(ButtonLooks, EveryStateOfTheThreeLooks) {
  toolkit::testing::ensure_gui();
  const theme::ResolvedTheme th = theme::neon_retro();
  const float s = tollix_app::ui_scale(16);
  // The background's strength (none when absent), the label's or icon's, the outline's (none
  // when absent), and whether a press and release sends the message.
  const struct {
    Look look;
    State state;
    std::optional<float> background;
    float ink;
    std::optional<float> outline;
  } cases[] = {
      {Look::Icon, State::Active, std::nullopt, 1, std::nullopt},
      {Look::Icon, State::Hovered, 0.2f, 1, std::nullopt},
      {Look::Icon, State::Pressed, 0.2f, 1, std::nullopt},
      {Look::Icon, State::Disabled, std::nullopt, 0.35f, std::nullopt},
      {Look::Text, State::Active, std::nullopt, 1, std::nullopt},
      {Look::Text, State::Hovered, 0.2f, 1, std::nullopt},
      {Look::Text, State::Pressed, 0.2f, 1, std::nullopt},
      {Look::Text, State::Disabled, std::nullopt, 0.35f, std::nullopt},
      {Look::Tinted, State::Active, 0.12f, 1, 1},
      {Look::Tinted, State::Hovered, 0.25f, 1, 1},
      {Look::Tinted, State::Pressed, 0.25f, 1, 1},
      {Look::Tinted, State::Disabled, std::nullopt, 0.35f, 0.35f},
  };
  for (const auto& c : cases) {
    // One name labels the failure trace and the saved picture, for example button-tinted-hovered.
    const std::string name = std::string("button-") + look_name(c.look) + "-" + state_name(c.state);
    SCOPED_TRACE(name);
    const bool enabled = c.state != State::Disabled;
    Screen screen(on_page(button_of(c.look, enabled, th, s), th), {120, 60});
    // A disabled button is looked at under the pointer: it shows no tint even there.
    if (c.state != State::Active) screen.move_to({14, 14});
    // The button is held down while it is drawn and photographed; the release comes after, so the
    // pressed look is seen before the press ends.
    if (c.state == State::Pressed) screen.press();
    const Drawing d = drawn(screen);
    const auto box = button_fill(d);
    // Checks both ways: a missing background fails, and so does one painted where the table has
    // none.
    EXPECT_EQ(box.has_value(), c.background.has_value());
    // The check above does not stop the test, so both sides are tested again before either is
    // read.
    if (box && c.background) {
      EXPECT_TRUE(same_rgb(d.fills[1].color, th.accent));
      EXPECT_NEAR(d.fills[1].color.a, *c.background, kTolerance);
    }
    // An icon button has no text and the others no picture, so the ink comes from a different
    // list. at(0) throws if the icon was not drawn, instead of reading past the end.
    const Color ink =
        c.look == Look::Icon ? picture_color(d.pictures.at(0)) : text_run(d, "Open")->color;
    EXPECT_TRUE(same_rgb(ink, th.accent));
    EXPECT_NEAR(ink.a, c.ink, kTolerance);
    // The ghost looks must record no stroke at all; the tinted one keeps its outline even when
    // disabled, faded to 0.35 like its label.
    EXPECT_EQ(d.strokes.empty(), !c.outline.has_value());
    if (c.outline && !d.strokes.empty()) {
      EXPECT_TRUE(same_rgb(d.strokes[0].color, th.accent));
      EXPECT_NEAR(d.strokes[0].color.a, *c.outline, kTolerance);
    }
    zqm_ui::testing::save_shot(screen.image(), name + ".png");
    // A press turns into a message only once it is released over the button, which completes the
    // Pressed case.
    if (c.state == State::Pressed) screen.release();
    // The disabled button gets a full click, so the zero expected below means it ignored one. The
    // Active and Hovered cases expect zero because nothing was pressed.
    if (c.state == State::Disabled) screen.click({14, 14});
    EXPECT_EQ(screen.messages().size(), c.state == State::Pressed ? 1u : 0u);
  }
}

TEST(SwitchLook, TrackKnobAndRimForOnOffAndHovered) {
  toolkit::testing::ensure_gui();
  const theme::ResolvedTheme th = theme::neon_retro();
  // `track` is the strength of the track's fill. It follows the pointer and not the value: 0.12 at
  // rest and 0.25 under the pointer, whether on or off.
  const struct {
    const char* shot;
    bool on;
    bool hovered;
    float track;
  } cases[] = {
      {"switch-on.png", true, false, 0.12f},
      {"switch-on-hovered.png", true, true, 0.25f},
      {"switch-off.png", false, false, 0.12f},
      {"switch-off-hovered.png", false, true, 0.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    // Text size 14 gives the toggler a track 16 high.
    auto toggle = toolkit::toggler<WorkbenchMessage>("Check for updates", c.on)
                      .on_toggle([](bool) { return pressed(); })
                      .size(14)
                      .toggler_style(view_styles::switch_look(th.accent, th.muted, th.surface_2));
    // The page gives its texts the theme's colour, which the label inherits.
    Screen screen(Element(toolkit::container(Element(std::move(toggle)))
                              .padding(toolkit::Padding::all(10))
                              .width(toolkit::Length::fill())
                              .height(toolkit::Length::fill())
                              .style({.background = theme::to_toolkit(th.bg),
                                      .text_color = theme::to_toolkit(th.fg)})),
                  {220, 40});
    // 6 right of the margin and 10 below it, which is over the toggler.
    if (c.hovered) screen.move_to({16, 20});
    const Drawing d = drawn(screen);
    // The indexes used below rest on this order and count, so a wrong count ends the test here.
    ASSERT_EQ(d.fills.size(), 3u) << "the page, the track and the knob";
    // One colour paints the track, its border and the knob; turning the switch off swaps it for
    // the muted one in all three.
    const theme::Color lit = c.on ? th.accent : th.muted;
    const Rect track = d.fills[1].rect, knob = d.fills[2].rect;
    EXPECT_EQ(track.height, 16);
    EXPECT_TRUE(same_rgb(d.fills[1].color, lit));
    EXPECT_NEAR(d.fills[1].color.a, c.track, kTolerance);
    EXPECT_TRUE(same_rgb(d.fills[2].color, lit));
    EXPECT_NEAR(d.fills[2].color.a, 1, kTolerance);
    // 2.4 is 0.15 of the track's 16; rounded to 2 and taken off twice it leaves 16 − 4 = 12 for
    // the knob.
    EXPECT_EQ(knob.width, 12) << "a gap of round(2.4) on each side";
    EXPECT_EQ(knob.y - track.y, 2);
    // The gap is measured at the end where the knob rests: the right when on, the left when off.
    EXPECT_EQ(c.on ? track.right() - knob.right() : knob.x - track.x, 2);
    ASSERT_EQ(d.strokes.size(), 2u);
    EXPECT_TRUE(same_rgb(d.strokes[0].color, lit)) << "the track's border";
    EXPECT_TRUE(same_rgb(d.strokes[1].color, th.surface_2)) << "the knob's rim in every state";
    ASSERT_TRUE(text_run(d, "Check for updates"));
    EXPECT_TRUE(same_rgb(text_run(d, "Check for updates")->color, th.fg))
        << "the label keeps the inherited text colour";
    zqm_ui::testing::save_shot(screen.image(), c.shot);
  }
}

// A text input the form rows hold, `id` to find it.
toolkit::TextInput<WorkbenchMessage> input(std::string id, std::string value,
                                           const theme::ResolvedTheme& th, float s) {
  // Returned as a text input and not as an Element, so that callers can still set its padding or
  // width. The placeholder is the same for each input made here.
  return std::move(toolkit::text_input<WorkbenchMessage>("Machine name", std::move(value))
                       .id(std::move(id))
                       .size(14 * s)
                       .style({.background = theme::to_toolkit(th.surface),
                               .border = {theme::to_toolkit(th.border), 1, toolkit::Radius::all(3)},
                               .text = theme::to_toolkit(th.fg),
                               .placeholder = theme::to_toolkit(th.muted)}));
}

Element labelled(const theme::ResolvedTheme& th, float s, std::string label,
                 std::optional<std::string_view> help, std::string id) {
  // The label cell comes first and the input 12 after it; that 12 is the last term of the sum for
  // `controls` in the mock-up test. The input starts empty, so its placeholder shows.
  return Element(toolkit::row<WorkbenchMessage>(
                     ui::form_row(th, s, label, th.fg, help),
                     input(std::move(id), "", th, s).padding(toolkit::Padding::all(5 * s)))
                     .spacing(12)
                     .align(toolkit::Alignment::Center));
}

TEST(FormRows, AFormMockUpWhoseControlsLineUp) {
  toolkit::testing::ensure_gui();
  const theme::ResolvedTheme th = theme::neon_retro();
  const float s = tollix_app::ui_scale(16);
  std::vector<settings::CategoryEntry> categories;
  // The name is turned into a string before it is compared, because == on two char pointers would
  // compare addresses and not letters.
  for (const char* name : {"General", "Editor", "Machine", "Project", "Target"})
    categories.push_back({name, std::string(name) == "Machine", pressed()});
  // Each kind of row the form builders offer stands in one column, so their controls can be
  // compared and seen in one picture.
  auto form =
      toolkit::column<WorkbenchMessage>()
          .spacing(10)
          .width(toolkit::Length::fill())
          .push(labelled(th, s, "Machine name", std::nullopt, "plain"))
          .push(labelled(th, s, "Address", "The machine's **host name** or IP address.", "helped"))
          .push(ui::form_pick_list_row(th, "Kind", "What the machine is.",
                                       {"C64 Ultimate", "MEGA65", "Apollo"}, "MEGA65", s,
                                       tollix_app::view_messages::new_machine_kind_chosen))
          .push(settings::form_value_row(th, s, "Text size", std::nullopt, "16",
                                         {{"Smaller", pressed()}, {"Larger", pressed()}}))
          .push(ui::clearable_input(input("query", "needle", th, s), true, pressed(), th.muted,
                                    5 * s, 8 * s, s));
  // The list's width of 140 × s and the spacing of 16 both go into the expected position of the
  // controls below.
  auto page = toolkit::row<WorkbenchMessage>(
                  settings::category_button(std::move(categories), th.fg, th.accent, 140 * s, s),
                  std::move(form))
                  .spacing(16);
  Screen screen(on_page(Element(std::move(page)), th, 12), {720, 300});
  const auto plain = screen.find("plain");
  const auto helped = screen.find("helped");
  ASSERT_TRUE(plain && helped);
  // From the left: the page's margin, the category list, the gap, the label cell and the row's
  // spacing. At a scale of 1 that is 12 + 140 + 16 + 140 + 12 = 320.
  const float controls = 12 + 140 * s + 16 + 140 * s + 12;
  EXPECT_NEAR(plain->x, controls, kTolerance) << "140 × s of label cell without help";
  EXPECT_NEAR(helped->x, controls, kTolerance) << "and with it";
  const Drawing d = drawn(screen);
  ASSERT_TRUE(text_run(d, "MEGA65") && text_run(d, "16"));
  EXPECT_NEAR(text_run(d, "MEGA65")->baseline.x, controls + 8 * s, kTolerance)
      << "the drop-down starts where the inputs do, its text 8 × s in";
  EXPECT_TRUE(same_rgb(text_run(d, "16")->color, th.accent_2));
  // Two rows have a help text, so two marks are drawn; the one examined is the first.
  const Drawing::TextRun* mark = text_run(d, "?");
  ASSERT_TRUE(mark) << "the help tips' mark";
  EXPECT_EQ(mark->font.family, "Hack");
  EXPECT_EQ(mark->font.weight, toolkit::Weight::Bold);
  EXPECT_NEAR(mark->size, 11 * s, kTolerance);
  zqm_ui::testing::save_shot(screen.image(), "form-mockup.png");
}

TEST(FormRows, ThePickListShowsTheChoiceAndSendsTheChosenText) {
  toolkit::testing::ensure_gui();
  const theme::ResolvedTheme th = theme::neon_retro();
  // "Vampire" is not among the options: the closed field must show the current text as it stands,
  // even when the list cannot offer it.
  const struct {
    const char* current;
    const char* shown;
  } cases[] = {{"MEGA65", "MEGA65"}, {"Vampire", "Vampire"}};
  for (const auto& c : cases) {
    Screen screen(
        ui::form_pick_list_row(th, "Kind", std::nullopt, {"C64 Ultimate", "MEGA65"}, c.current, 1,
                               tollix_app::view_messages::new_machine_kind_chosen),
        {500, 200});
    const Drawing closed = drawn(screen);
    const Drawing::TextRun* field = text_run(closed, c.shown);
    ASSERT_TRUE(field) << "shown also when it is none of the options";
    // Points are taken from the text's baseline: 2 to the right and 4 up lands on the letters,
    // wherever the row was laid out.
    screen.click({field->baseline.x + 2, field->baseline.y - 4});
    // The list is there only after the click, so a second recording is needed; the first stays in
    // place because `field` points into it.
    const Drawing open = drawn(screen);
    const Drawing::TextRun* option = text_run(open, "C64 Ultimate");
    ASSERT_TRUE(option) << "the list opened";
    screen.click({option->baseline.x + 2, option->baseline.y - 4});
    const auto sent = screen.messages();
    ASSERT_EQ(sent.size(), 1u);
    // The choice is wrapped twice, first as a machine edit and then as the choice of a kind, and
    // carries the option's text rather than its place in the list.
    const auto* edit = std::get_if<message::MachineEdit>(&sent[0]);
    ASSERT_TRUE(edit);
    const auto* kind = std::get_if<tollix_app::machine_edit::ChooseNewKind>(&edit->edit);
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->label, "C64 Ultimate");
  }
}

// `from` moved `t` of the way toward `to`.
theme::Color toward(theme::Color from, theme::Color to, float t) {
  // A straight mix of each channel that keeps the alpha of `from`. With 0.2 and 1.0 at 0.12 a
  // channel becomes 0.2 + 0.8 × 0.12 = 0.296.
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a};
}

TEST(FormRows, TheDropDownLookAtRestHoveredAndOpen) {
  toolkit::testing::ensure_gui();
  const theme::ResolvedTheme th = theme::neon_retro();
  enum class At : std::uint8_t { Rest, Hovered, Open };
  // The accent is mixed into the field's own colour, 0.12 under the pointer and 0.18 when open.
  // `border` is a share of the accent's alpha. The handle is a triangle pointing down, and
  // pointing up while the list is open.
  const struct {
    const char* shot;
    At at;
    theme::Color background;
    float border;
    const char* handle;
    theme::Color handle_color;
  } cases[] = {
      {"drop-down-rest.png", At::Rest, th.surface_2, 0.35f, "\u25BE", th.muted},
      {"drop-down-hovered.png", At::Hovered, toward(th.surface_2, th.accent, 0.12f), 1, "\u25BE",
       th.accent},
      {"drop-down-open.png", At::Open, toward(th.surface_2, th.accent, 0.18f), 1, "\u25B4",
       th.accent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    Screen screen(on_page(ui::form_pick_list_row(
                              th, "Kind", std::nullopt, {"C64 Ultimate", "MEGA65", "Apollo"},
                              "MEGA65", 1, tollix_app::view_messages::new_machine_kind_chosen),
                          th),
                  {420, 160});
    // A first recording, made before the pointer moves, tells where the field is. The resting case
    // gets no pointer at all.
    const Drawing before = drawn(screen);
    const Drawing::TextRun* field = text_run(before, "MEGA65");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->font.family, "Hack");
    EXPECT_NEAR(field->size, 14, kTolerance);
    if (c.at == At::Hovered) screen.move_to({field->baseline.x + 2, field->baseline.y - 4});
    if (c.at == At::Open) screen.click({field->baseline.x + 2, field->baseline.y - 4});
    const Drawing d = drawn(screen);
    // The page is the first fill and the field's box the second; an open list may add more after
    // them, hence "at least two".
    ASSERT_GE(d.fills.size(), 2u);
    const Color box = d.fills[1].color;
    EXPECT_TRUE(same_rgb(box, c.background));
    ASSERT_FALSE(d.strokes.empty());
    EXPECT_TRUE(same_rgb(d.strokes[0].color, th.accent));
    EXPECT_NEAR(d.strokes[0].color.a, c.border * th.accent.a, kTolerance);
    const Drawing::TextRun* handle = text_run(d, c.handle);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(same_rgb(handle->color, c.handle_color));
    EXPECT_NEAR(handle->size, 12.6f, kTolerance) << "0.9 of the text";
    zqm_ui::testing::save_shot(screen.image(), c.shot);
  }
}

TEST(FormRows, ALongOpenListKeepsInsideTheWindowWithTheThemedScrollBar) {
  toolkit::testing::ensure_gui();
  const theme::ResolvedTheme th = theme::neon_retro();
  std::vector<std::string> kinds;
  // Twelve options in a window 200 high would have less than 17 each, too little for them to fit,
  // so the list has to scroll.
  for (int i = 0; i < 12; ++i) kinds.push_back("kind " + std::to_string(i));
  Screen screen(ui::form_pick_list_row(th, "Kind", std::nullopt, kinds, "kind 0", 1,
                                       tollix_app::view_messages::new_machine_kind_chosen),
                {500, 200});
  const auto drawing = drawn(screen);
  const Drawing::TextRun* field = text_run(drawing, "kind 0");
  ASSERT_TRUE(field);
  screen.click({field->baseline.x + 2, field->baseline.y - 4});
  // The open list is the one overlay, and its bounds are what must stay between 0 and 200.
  ASSERT_EQ(screen.ui().overlay_bounds().size(), 1u);
  const Rect list = screen.ui().overlay_bounds()[0];
  EXPECT_GE(list.y, 0);
  EXPECT_LE(list.bottom(), 200 + kTolerance);
  // The expected colour comes from the same theme function that styles scroll bars, so a change of
  // theme moves both sides of the comparison together.
  const Color idle =
      theme::scrollbar_style(theme::widget_palette(th), {}).vertical_rail.scroller_color;
  const Drawing d = drawn(screen);
  // The scroller's place among the fills is left open: one fill of exactly that colour is enough.
  EXPECT_TRUE(
      std::any_of(d.fills.begin(), d.fills.end(), [&](const auto& f) { return f.color == idle; }));
}

TEST(FormRows, AValueRowWhoseButtonsDoNotFitContinuesBelowAtTheLeft) {
  toolkit::testing::ensure_gui();
  const theme::ResolvedTheme th = theme::neon_retro();
  const float s = tollix_app::ui_scale(16);
  // With the page's margin of 10 on either side the row has 580 in the wide case and 440 in the
  // narrow one.
  const struct {
    const char* shot;
    float width;
    bool wraps;
  } cases[] = {{"value-row-wide.png", 600, false}, {"value-row-narrow.png", 460, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    Screen screen(on_page(settings::form_value_row(
                              th, s, "Projects folder", std::nullopt, "/home/ada/Projects",
                              {{"Change\u2026", pressed()}, {"Reset", pressed()}}),
                          th),
                  {c.width, 120});
    const Drawing d = drawn(screen);
    // Both buttons have the tinted look, which paints a box at rest, so they can be located
    // without the pointer over them.
    ASSERT_EQ(d.fills.size(), 3u) << "the page and the two tinted buttons";
    const Rect first = d.fills[1].rect, second = d.fills[2].rect;
    // The second button moves down alone, and it starts at the page's margin, under the label, not
    // under the first button.
    if (c.wraps) {
      EXPECT_NEAR(second.y, first.bottom() + 6, kTolerance) << "6 below the first line";
      EXPECT_NEAR(second.x, 10, kTolerance) << "at the left";
    } else {
      // On one line the buttons share a top edge and stand 12 apart.
      EXPECT_NEAR(second.y, first.y, kTolerance);
      EXPECT_NEAR(second.x, first.right() + 12, kTolerance);
    }
    zqm_ui::testing::save_shot(screen.image(), c.shot);
    ASSERT_TRUE(screen.click_text("Reset"));
    EXPECT_EQ(screen.messages().size(), 1u);
  }
}

TEST(ClearableInput, TheCrossTakesItsRoomAtTheRightAndClears) {
  toolkit::testing::ensure_gui();
  const theme::ResolvedTheme th = theme::neon_retro();
  const float s = tollix_app::ui_scale(16);
  // The paddings are given in pixels and are not scaled here, unlike the cross, which is 12 × s.
  const float v = 5, h = 8;
  // `right` is the padding expected at the input's right. With the cross it is a padding, the
  // cross and another padding: at a scale of 1, 8 + 12 + 8 = 28 instead of 8.
  const struct {
    bool shown;
    float right;
  } cases[] = {{false, h}, {true, 2 * h + 12 * s}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown ? "shown" : "hidden");
    // Shrinking makes the input as wide as its content, so its paddings can be worked out from its
    // width; in an input that fills the row they could not.
    auto field = input("query", "needle", th, s).width(toolkit::Length::shrink());
    Screen screen(
        ui::clearable_input(std::move(field), c.shown, message::Noop{}, th.muted, v, h, s),
        {400, 60});
    const auto bounds = screen.find("query");
    ASSERT_TRUE(bounds);
    // Measured with the font and size the input draws with; another size would shift the padding
    // derived from it.
    const float text = screen.measurer().advance(toolkit::Font{}, 14 * s, "needle");
    // The input is as wide as its text, its two paddings and the caret's pixel.
    EXPECT_NEAR(bounds->width - text - 1 - h, c.right, kTolerance);
    const Drawing d = drawn(screen);
    ASSERT_EQ(d.pictures.size(), c.shown ? 1u : 0u);
    // Without the cross there is nothing more to measure or click.
    if (!c.shown) continue;
    const Rect cross = d.pictures[0].rect;
    EXPECT_NEAR(cross.width, 12 * s, kTolerance);
    EXPECT_NEAR(bounds->right() - cross.right(), h, kTolerance);
    EXPECT_NEAR(picture_color(d.pictures[0]).a, th.muted.a * 0.7f, kTolerance);
    // The message given to the builder must come back unchanged; the cross itself does not touch
    // the text.
    screen.click({cross.x + cross.width / 2, cross.y + cross.height / 2});
    const auto sent = screen.messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<message::Noop>(sent[0]));
  }
}

TEST(CategoryList, OnlyTheSelectedEntryIsTinted) {
  toolkit::testing::ensure_gui();
  const theme::ResolvedTheme th = theme::neon_retro();
  const std::vector<std::string> names = {"General", "Editor", "Machine"};
  // Two passes: the second entry selected, then none.
  for (const std::optional<std::size_t> selected :
       {std::optional<std::size_t>(1), std::optional<std::size_t>()}) {
    SCOPED_TRACE(selected ? names[*selected] : "none");
    std::vector<settings::CategoryEntry> entries;
    // An empty optional equals no index, so the second pass marks no entry. The index also travels
    // in the message, which lets the end of the test tell which entry was clicked.
    for (std::size_t i = 0; i < names.size(); ++i)
      entries.push_back({names[i], selected == i, message::ShowSidebarPanel{std::uint8_t(i)}});
    // The list stands in the window without a page around it, so the selected entry's tint is the
    // first and only fill.
    Screen screen(settings::category_button(std::move(entries), th.fg, th.accent, 140, 1),
                  {300, 200});
    const Drawing d = drawn(screen);
    ASSERT_EQ(d.fills.size(), selected ? 1u : 0u);
    for (std::size_t i = 0; i < names.size(); ++i) {
      const Drawing::TextRun* label = text_run(d, names[i]);
      ASSERT_TRUE(label);
      EXPECT_TRUE(same_rgb(label->color, selected == i ? th.accent : th.fg)) << names[i];
    }
    if (selected) {
      EXPECT_TRUE(same_rgb(d.fills[0].color, th.accent));
      EXPECT_NEAR(d.fills[0].color.a, 0.18f, kTolerance);
      EXPECT_NEAR(d.fills[0].rect.width, 140, kTolerance) << "the entry fills the list";
    }
    // "Machine" is selected in neither pass, so this is a press on an untinted entry, and its
    // index is 2.
    ASSERT_TRUE(screen.click_text("Machine"));
    const auto sent = screen.messages();
    ASSERT_EQ(sent.size(), 1u);
    const auto* shown = std::get_if<message::ShowSidebarPanel>(&sent[0]);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->panel, 2);
  }
}

TEST(Chips, SearchOptionChipsAndTheirTips) {
  toolkit::testing::ensure_gui();
  const theme::ResolvedTheme th = theme::neon_retro();
  const float s = tollix_app::ui_scale(16);
  // The last chip is pushed to the right edge, where a tip laid out from the chip's left could run
  // out of the window.
  const struct {
    const char* label;
    const char* tip;
    bool on;
    search::SearchMessage sends;
    bool at_right_edge;
  } cases[] = {
      {"Aa", "Match case", true, search::search_message::ToggleMatchCase{}, false},
      {"ab", "Whole word", false, search::search_message::ToggleWholeWord{}, false},
      {".*", "Regular expression", false, search::search_message::ToggleRegex{}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto chip = toolkit::container(search::option_chip(th, s, c.label, c.tip, c.on, c.sends))
                    .width(toolkit::Length::fill())
                    .align_x(c.at_right_edge ? toolkit::Alignment::End : toolkit::Alignment::Start);
    // No margin here, so the chip at the end touches the window's edge at 200.
    Screen screen(on_page(Element(std::move(chip)), th, 0), {200, 80});
    const auto at = screen.find_text(c.label);
    ASSERT_TRUE(at);
    screen.move_to({at->x + 1, at->y + 1});
    EXPECT_EQ(screen.interaction(), toolkit::Interaction::Pointer);
    // This recording is replaced further down, so no pointer into it is kept; each check looks its
    // text up anew.
    Drawing d = drawn(screen);
    EXPECT_TRUE(same_rgb(text_run(d, c.label)->color, c.on ? th.accent : th.muted));
    EXPECT_EQ(text_run(d, c.label)->font.family, "Hack");
    EXPECT_NEAR(text_run(d, c.label)->size, 12 * s, kTolerance);
    EXPECT_EQ(d.fills.size(), c.on ? 2u : 1u) << "the chip is filled only while on";
    EXPECT_FALSE(text_run(d, c.tip)) << "no tip before 350 ms";
    // The screen's clock is moved by hand to just past the delay, so the test does not wait. The
    // pointer then shifts by one but stays on the chip.
    screen.advance(std::chrono::milliseconds(360));
    screen.redraw();
    screen.move_to({at->x + 2, at->y + 1});
    d = drawn(screen);
    ASSERT_TRUE(text_run(d, c.tip)) << "the tip after its delay";
    EXPECT_GT(text_run(d, c.tip)->baseline.y, at->bottom()) << "below the chip";
    // The right end of the tip's text is its start plus its width, measured in the font and size
    // it was drawn with.
    const float tip_end =
        text_run(d, c.tip)->baseline.x +
        screen.measurer().advance(text_run(d, c.tip)->font, text_run(d, c.tip)->size, c.tip);
    EXPECT_LE(tip_end, 200) << "kept inside the window";
    zqm_ui::testing::save_shot(screen.image(), std::string("search-chip-") + (c.on ? "on" : "off") +
                                                   (c.at_right_edge ? "-at-edge" : "") + ".png");
    screen.click({at->x + 1, at->y + 1});
    const auto sent = screen.messages();
    ASSERT_EQ(sent.size(), 1u);
    const auto* m = std::get_if<message::Search>(&sent[0]);
    ASSERT_TRUE(m);
    // Only the kind of message is compared, which is enough because each chip in the table sends a
    // different one.
    EXPECT_EQ(m->message.index(), c.sends.index());
  }
}

// The Docs tab's search row: typing, the cross and the button all send the field's text.
TEST(DocsSearchRow, TypingClearingAndSearchingSendTheQuery) {
  toolkit::testing::ensure_gui();
  const theme::ResolvedTheme th = theme::neon_retro();
  const float s = tollix_app::ui_scale(16);
  // Pulls out the queries in the order they were sent and skips other kinds of message, so the
  // comparisons below concern the search alone.
  const auto query_of = [](std::vector<WorkbenchMessage> sent) -> std::vector<std::string> {
    std::vector<std::string> out;
    for (auto& m : sent)
      if (auto* edited = std::get_if<message::DocsSearchEdited>(&m)) out.push_back(edited->query);
    return out;
  };
  for (const std::string query : {"", "vic"}) {
    SCOPED_TRACE('"' + query + '"');
    Screen screen(on_page(sidebar::docs_search_row(th, s, query), th, 0), {280, 44});
    // The field is found by the id the sidebar gives it, which holds whether it shows a query or
    // the placeholder.
    const auto field = screen.find(std::string(sidebar::kDocsSearchId));
    ASSERT_TRUE(field);
    const Drawing d = drawn(screen);
    if (query.empty()) {
      const Drawing::TextRun* placeholder = text_run(d, "Search documentation\u2026");
      ASSERT_TRUE(placeholder);
      EXPECT_NEAR(placeholder->size, 12 * s, kTolerance);
      EXPECT_NEAR(placeholder->color.a, th.fg.a * 0.45f, kTolerance);
    } else {
      ASSERT_TRUE(text_run(d, query));
      EXPECT_NEAR(text_run(d, query)->size, 12 * s, kTolerance);
    }
    ASSERT_TRUE(text_run(d, "Search"));
    EXPECT_NEAR(text_run(d, "Search")->size, 16 * s, kTolerance);
    EXPECT_TRUE(same_rgb(text_run(d, "Search")->color, th.accent));
    ASSERT_EQ(d.pictures.size(), query.empty() ? 0u : 1u) << "the cross only over a query";
    zqm_ui::testing::save_shot(screen.image(),
                               query.empty() ? "docs-search-empty.png" : "docs-search-query.png");

    // The click gives the field the focus and End puts the caret behind the text, so the x is
    // appended: "vic" becomes "vicx".
    screen.click({field->x + 4, field->y + field->height / 2});
    screen.key(toolkit::NamedKey::End);
    screen.type("x");
    EXPECT_EQ(query_of(screen.messages()), std::vector<std::string>{query + "x"})
        << "each keystroke sends the whole text";
    ASSERT_TRUE(screen.click_text("Search"));
    // The button sends the query the row was built with and not the typed text, since nothing here
    // rebuilds the row from the edit. The earlier edit is not in the list again: messages() hands
    // over what came since the last call.
    EXPECT_EQ(query_of(screen.messages()), std::vector<std::string>{query});
    if (query.empty()) continue;
    // The position comes from the recording made before typing; the cross sits at the right of the
    // field and does not move with the text.
    const Rect cross = d.pictures[0].rect;
    EXPECT_NEAR(cross.width, 12 * s, kTolerance);
    EXPECT_NEAR(picture_color(d.pictures[0]).a, th.fg.a * 0.7f, kTolerance);
    screen.click({cross.x + cross.width / 2, cross.y + cross.height / 2});
    EXPECT_EQ(query_of(screen.messages()), std::vector<std::string>{""});
  }
}

}  // namespace view_helpers_test
