/*
 * Paints text inputs, toggles, tinted pictures and floating tips into offscreen screens and saves
 * the result as one PNG, with a few checks on the input method and on where the overlays land.
 * demo_view() builds the whole tree, and the test calls it twice because each screen takes over
 * the tree it is given. One screen then gets a double click and the other a pre-edit, and the two
 * images are joined side by side. The ids given to field() are how the test finds its targets.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/overlay.hpp"
#include "toolkit/src/picture.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/toggles.hpp"

#ifndef TOOLKIT_DEMO2_PNG
// The fallback is a relative path, so without a definition from the build the picture lands in the
// working directory.
#define TOOLKIT_DEMO2_PNG "demo2.png"
#endif

namespace toolkit {
namespace demo2_test {

// Carries nothing: the widgets need a message type, but no code here reads the messages they make.
struct Msg {};
const Color kBg = Color::rgb8(0x1e, 0x1f, 0x29);
const Color kSurface = Color::rgb8(0x2a, 0x2c, 0x3a);
const Color kFg = Color::rgb8(0xe6, 0xe6, 0xf0);
const Color kMuted = Color::rgb8(0x8a, 0x8c, 0xa0);
const Color kAccent = Color::rgb8(0x4f, 0xc3, 0xf7);

TextInputStyle dark() {
  return {.background = kSurface,
          .border = {kMuted.with_alpha(0.5f), 1, Radius::all(4)},
          .focused_border = kAccent,
          .text = kFg,
          .placeholder = kMuted,
          .caret = kAccent,
          .selection = kAccent.with_alpha(0.35f)};
}

// A note that floats over the tree, placed beside its anchor inside the window.
class Tip final : public Widget {
 public:
  explicit Tip(Side side) : side_(side) {}
  const char* name() const override { return "tip"; }
  Sizing size() const override { return {px(16), px(16)}; }
  // Asks for the same 16 by 16 that size() reports, so change the two together.
  Node layout(Tree&, LayoutContext&, const Limits& l) override {
    return sized(l, px(16), px(16), {16, 16});
  }
  void draw(const Tree&, DrawContext& ctx, Layout layout) const override {
    ctx.painter.fill_rect(layout.bounds(), Radius::all(8), kAccent);
  }
  // The anchor is copied into the box by value, so the note keeps its own rectangle and holds no
  // reference to the layout it came from.
  std::unique_ptr<Overlay> overlay(Tree&, Layout layout, Vector) override {
    struct Box final : Overlay {
      Rect anchor;
      Side side;
      Node layout(LayoutContext&, Size window) override {
        // The window's size goes in beside the anchor and the side, which is what lets a note near
        // an edge be moved inside. The test checks the outcome through overlay_bounds().
        return Node({150, 40}).moved_to(place_in_window({150, 40}, anchor, window, side, 4));
      }
      void draw(DrawContext& ctx, Layout l) const override {
        const Rect b = l.bounds();
        // Painted back to front: the fill has to come after the shadow to cover its inner part,
        // and the border and text after the fill.
        ctx.painter.draw_shadow(b, Radius::all(4), {Color::black().with_alpha(0.5f), {0, 2}, 6});
        ctx.painter.fill_rect(b, Radius::all(4), kSurface);
        ctx.painter.stroke_border(b, Radius::all(4), 1, kAccent);
        ctx.painter.draw_text({b.x + 8, b.y + 25}, "overlay in window", Font::monospace(), 12, kFg);
      }
    };
    auto o = std::make_unique<Box>();
    o->anchor = layout.bounds();
    o->side = side_;
    return o;
  }

 private:
  Side side_;
};

ToggleStyle toggle_style() {
  return {.background = kSurface, .accent = kAccent, .mark = kBg, .border = kMuted, .text = kFg};
}
// The handler matters as much as the look: the last checkbox in demo_view() gets the style without
// on_toggle, and stands for the disabled state.
Toggle<Msg> toggle(Toggle<Msg> t) {
  return std::move(t).style(toggle_style()).size(13).on_toggle([](bool) { return Msg{}; });
}

// The test works out a click position from the monospace font, the size of 15 and the 8 px of
// sideways padding, so a change to these moves its target.
Element<Msg> field(std::string id, std::string placeholder, std::string value,
                   bool secure = false) {
  return text_input<Msg>(std::move(placeholder), std::move(value))
      .id(std::move(id))
      .secure(secure)
      .font(Font::monospace())
      .size(15)
      .padding(Padding::symmetric(6, 8))
      .style(dark())
      .on_input([](std::string) { return Msg{}; });
}

// A folder outline drawn with the current colour, as icon sets ship them.
constexpr std::string_view kFolder =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" )"
    R"(fill="none" stroke="currentColor" stroke-width="2" stroke-linejoin="round">)"
    R"(<path d="M20 20a2 2 0 0 0 2-2V8a2 2 0 0 0-2-2h-7.9a2 2 0 0 1-1.69-.9L9.6 3.9A2 2 0 0 0 )"
    R"(7.93 3H4a2 2 0 0 0-2 2v13a2 2 0 0 0 2 2Z"/></svg>)";

Element<Msg> icons() {
  // kFolder has static storage, so the bytes passed here stay valid for the whole run.
  PictureHandle folder =
      svg_from_bytes({reinterpret_cast<const unsigned char*>(kFolder.data()), kFolder.size()});
  return row(picture(folder).size(20, 20).tint(kAccent), picture(folder).size(20, 20).tint(kFg),
             picture(folder).size(28, 28).tint(kAccent).opacity(0.4f),
             text("SVG pictures: tint, opacity, fixed size").size(13).color(kMuted))
      .spacing(10)
      .align(Alignment::Center);
}

Element<Msg> demo_view() {
  auto label = [](std::string s) { return text(std::move(s)).size(12).color(kMuted).no_wrap(); };
  auto view =
      container(
          column(label("empty, with a placeholder"), field("empty", "Search files…", ""),
                 label("a word selected by double click"), field("sel", "", "select one word here"),
                 label("composing through the input method"), field("ime", "", "Compose: "),
                 label("secure"), field("pw", "", "hunter2", true),
                 row(toggle(checkbox<Msg>("Checked", true)), toggle(checkbox<Msg>("Off", false)),
                     toggle(toggler<Msg>("On", true)), toggle(toggler<Msg>("Off", false)),
                     checkbox<Msg>("Disabled", true).style(toggle_style()))
                     .spacing(14),
                 icons(),
                 row(Element<Msg>(std::make_unique<Tip>(Side::Right)),
                     text("tips placed at the window's edges").color(kFg).size(13))
                     .spacing(8))
              .spacing(6)
              .width(Length::fill()))
          .padding(16)
          .width(Length::fill())
          .height(Length::fill())
          .style({.background = kBg, .text_color = kFg});
  // A second layer as large as the window, with its tip in the bottom right corner. Only 6 px are
  // left below the tip and the note is 40 high, so the side asked for has no room and the
  // placement has to move it.
  auto corner = container(Element<Msg>(std::make_unique<Tip>(Side::Below)))
                    .width(Length::fill())
                    .height(Length::fill())
                    .padding(6)
                    .align_x(Alignment::End)
                    .align_y(Alignment::End);
  return stack<Msg>(std::move(view), std::move(corner));
}

// Only one field holds the focus at a time, so the demo is two states side by side: a word
// selected by double click, and a composition at the caret.
TEST(ToolkitDemo, NewWidgetsPaintedOffscreen) {
  testing::ensure_gui();  // the picture decoder comes with the GUI set-up
  const Size window{420, 400};
  testing::Screen<Msg> selecting(demo_view(), window);
  auto sel = selecting.find("sel");
  ASSERT_TRUE(sel);
  // Aims at the middle of the tenth character: 8 px of padding, then nine and a half cells of
  // about 9.03 px each. In "select one word here" that is the last letter of "one".
  Point word{sel->x + 8 + 9.5f * 9.03f, sel->center().y};
  // Two clicks at the same point make the double click.
  selecting.click(word);
  selecting.click(word);

  testing::Screen<Msg> composing(demo_view(), window);
  auto ime = composing.find("ime");
  ASSERT_TRUE(ime);
  // Four pixels inside the right edge is beyond the short text, so the caret goes to its end.
  composing.click({ime->right() - 4, ime->center().y});
  // The pair counts UTF-8 bytes: "ça va" has five characters but six bytes, so {6, 6} is an empty
  // range at its end.
  composing.event(
      InputMethodEvent{input_method::Preedit{"ça va", std::pair<std::size_t, std::size_t>{6, 6}}});
  // The focused input asks for the input method during a redraw, so input_method() is read only
  // after one.
  composing.redraw();
  ASSERT_TRUE(composing.input_method());
  EXPECT_GE(composing.input_method()->cursor.x, ime->x);
  EXPECT_TRUE(composing.input_method()->preedit);

  for (const Rect& r : composing.ui().overlay_bounds()) {
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.right(), window.width);
    EXPECT_LE(r.bottom(), window.height);
  }
  QImage left = selecting.image(), right = composing.image();
  // Leaves a black gutter of 4 px: for images 420 wide the canvas is 844 wide and the right one
  // starts at 424.
  QImage both(left.width() * 2 + 4, left.height(), QImage::Format_ARGB32_Premultiplied);
  both.fill(Qt::black);
  QPainter p(&both);
  p.drawImage(0, 0, left);
  p.drawImage(left.width() + 4, 0, right);
  // Painting has to end before the image is read for saving.
  p.end();
  EXPECT_TRUE(both.save(TOOLKIT_DEMO2_PNG, "PNG"));
}

}  // namespace demo2_test
}  // namespace toolkit
