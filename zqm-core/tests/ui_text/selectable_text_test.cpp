#include "zqm-core/src/ui/selectable_text.hpp"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <string>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "toolkit/src/simulator.hpp"

namespace selectable_text_test {

using namespace toolkit;
using selectable_text::selectable;

const Color kSelection = Color::rgb(0, 0, 1).with_alpha(0.35f);

// The text at (20, 10), size 10 in cells of 6 by 13, `width` wide when given.
std::unique_ptr<Widget> placed(std::vector<Span> spans, bool wrap = true,
                               std::optional<float> width = std::nullopt) {
  auto c = container(selectable(std::move(spans)).size(10).wrap(wrap).selection_color(kSelection))
               .padding(Padding{10, 0, 0, 20});
  if (width) c.width(px(20 + *width));
  return std::move(c).into_widget();
}

// The point in the left half of character `column` on `line`.
Point cell(int column, int line) {
  return {20 + 6.0f * float(column) + 1, 10 + 13.0f * float(line) + 5};
}

std::vector<Rect> selection_fills(Simulator& sim) {
  RecordingPainter p;
  sim.ui().draw(p, sim.cursor());
  std::vector<Rect> out;
  for (const auto& f : p.fills)
    if (f.color == kSelection) out.push_back(f.rect);
  return out;
}

void drag(Simulator& sim, Point from, Point to) {
  sim.move_to(from);
  sim.press();
  sim.move_to(to);
  sim.release();
}

EventStatus ctrl(Simulator& sim, std::string key, bool shift = false) {
  return sim.key(Key::character(std::move(key)), {.shift = shift, .control = true});
}

TEST(SelectableText, DragSelectsWholeCharactersAcrossWrappedLinesAndCtrlCCopiesThem) {
  Font bold = Font::monospace();
  bold.weight = Weight::Bold;
  // "héllo " / "wörld €uro": the second line starts at byte 7.
  Simulator sim(placed({{.text = "héllo ", .font = bold}, {.text = "wörld €uro"}}, true, 60));
  drag(sim, cell(1, 0), cell(3, 1));
  EXPECT_EQ(ctrl(sim, "c"), EventStatus::Captured);
  EXPECT_EQ(sim.clipboard().read(), "éllo wör");
  // One rectangle per span part and line: the rest of line one, the start of line two.
  EXPECT_EQ(selection_fills(sim), (std::vector<Rect>{{26, 10, 30, 13}, {20, 23, 18, 13}}));

  // Backwards, from inside "€" to the start of "ö": the same characters either way round.
  drag(sim, cell(6, 1), cell(1, 1));
  ctrl(sim, "c");
  EXPECT_EQ(sim.clipboard().read(), "örld ");
  // Right half of a character: the caret after it.
  drag(sim, {20 + 6 + 4, 15}, {20 + 6 * 8 + 4, 28});
  ctrl(sim, "c");
  EXPECT_EQ(sim.clipboard().read(), "llo wörld €ur");
}

TEST(SelectableText, DraggingPastAnEdgeSelectsUpToThatEdge) {
  Simulator sim(placed({{.text = "one\ntwo\nthree"}}, false));
  // Below the widget: into the last line at the pointer's column.
  drag(sim, cell(0, 0), {20 + 6 * 2 + 1, 300});
  ctrl(sim, "c");
  EXPECT_EQ(sim.clipboard().read(), "one\ntwo\nth");
  // Past the right edge, on the second line: up to the end of that line.
  drag(sim, cell(0, 1), {700, 10 + 13 + 5});
  ctrl(sim, "c");
  EXPECT_EQ(sim.clipboard().read(), "two");
  // A press on the third line puts the caret on the third line.
  drag(sim, cell(2, 2), cell(4, 2));
  ctrl(sim, "c");
  EXPECT_EQ(sim.clipboard().read(), "re");
}

TEST(SelectableText, ChordsWorkOnlyWhileFocusedAndFoldCase) {
  Simulator sim(placed({{.text = "abc"}, {.text = "déf"}}));
  sim.clipboard().write("before");
  EXPECT_EQ(ctrl(sim, "a"), EventStatus::Ignored);  // not focused
  EXPECT_EQ(ctrl(sim, "c"), EventStatus::Ignored);
  sim.click(cell(1, 0));
  // Focused with nothing selected: captured, nothing copied.
  EXPECT_EQ(ctrl(sim, "c"), EventStatus::Captured);
  EXPECT_EQ(sim.clipboard().read(), "before");
  EXPECT_EQ(ctrl(sim, "a"), EventStatus::Captured);
  EXPECT_EQ(selection_fills(sim).size(), 2u);  // one per span
  struct Case {
    Key key;
    Modifiers modifiers;
    EventStatus status;
    bool copies;
  };
  const Case cases[] = {
      {Key::character("C"), {.shift = true, .control = true}, EventStatus::Captured, true},
      {Key::character("C"), {.control = true}, EventStatus::Captured, true},  // Caps Lock
      {Key::character("c"), {.control = true, .alt = true}, EventStatus::Captured, true},
      {Key::character("c"), {}, EventStatus::Ignored, false},
      {Key::character("x"), {.control = true}, EventStatus::Ignored, false},
      {Key::character("cc"), {.control = true}, EventStatus::Ignored, false},
      {Key::named(NamedKey::Insert), {.control = true}, EventStatus::Ignored, false},
  };
  for (const Case& c : cases) {
    sim.clipboard().write("");
    EXPECT_EQ(sim.key(c.key, c.modifiers), c.status);
    EXPECT_EQ(sim.clipboard().read(), c.copies ? "abcdéf" : "");
  }
  // A press elsewhere clears the selection and the focus.
  sim.click({700, 500});
  EXPECT_TRUE(selection_fills(sim).empty());
  EXPECT_EQ(ctrl(sim, "c"), EventStatus::Ignored);
}

TEST(SelectableText, APressInOneTextClearsTheSelectionOfAnother) {
  auto two = [] {
    return column(selectable({{.text = "first"}}).size(10).selection_color(kSelection),
                  selectable({{.text = "second"}}).size(10).selection_color(kSelection))
        .into_widget();
  };
  Simulator sim(two());
  sim.click({1, 5});
  ctrl(sim, "a");
  EXPECT_EQ(selection_fills(sim), (std::vector<Rect>{{0, 0, 30, 13}}));
  drag(sim, {1, 18}, {13, 18});
  EXPECT_EQ(selection_fills(sim), (std::vector<Rect>{{0, 13, 12, 13}}));
  ctrl(sim, "c");
  EXPECT_EQ(sim.clipboard().read(), "se");
}

TEST(SelectableText, EmptyTextSelectsAndCopiesNothing) {
  // Focused while it still had text; an empty text has no area to press.
  Simulator sim(placed({{.text = "x"}}));
  sim.click(cell(0, 0));
  sim.rebuild(placed({{.text = ""}}));
  sim.clipboard().write("kept");
  EXPECT_EQ(ctrl(sim, "a"), EventStatus::Captured);
  EXPECT_TRUE(selection_fills(sim).empty());
  EXPECT_EQ(ctrl(sim, "c"), EventStatus::Captured);
  EXPECT_EQ(sim.clipboard().read(), "kept");
}

TEST(SelectableText, NewShorterSpansCutTheSelectionToACharacterBoundary) {
  Simulator sim(placed({{.text = "aé b"}}));
  sim.click(cell(0, 0));
  ctrl(sim, "a");
  // "a€": 4 bytes; the old end 5 is cut to 4, an end inside "€" would go back to its start.
  sim.rebuild(placed({{.text = "a€"}}));
  EXPECT_EQ(selection_fills(sim), (std::vector<Rect>{{20, 10, 12, 13}}));
  ctrl(sim, "c");
  EXPECT_EQ(sim.clipboard().read(), "a€");
  drag(sim, cell(0, 0), cell(3, 0));  // "aé " selected: bytes 0..4
  sim.rebuild(placed({{.text = "a€x"}}));
  ctrl(sim, "c");
  EXPECT_EQ(sim.clipboard().read(), "a€");
  sim.rebuild(placed({{.text = "xy€"}}));  // 4 falls inside "€" (2..5): back to 2
  ctrl(sim, "c");
  EXPECT_EQ(sim.clipboard().read(), "xy");
}

TEST(SelectableText, DrawsDecorationsThenSelectionThenGlyphs) {
  Simulator sim(placed({{.text = "ab"},
                        {.text = "code",
                         .highlight = SpanHighlight{Color::rgb(0, 1, 0), {}},
                         .padding = {1, 2, 3, 4}},
                        {.text = "link", .color = Color::rgb(1, 0, 0), .underline = true},
                        {.text = "gone", .strikethrough = true}}));
  sim.click(cell(0, 0));
  ctrl(sim, "a");
  RecordingPainter p;
  sim.ui().draw(p, sim.cursor());
  ASSERT_EQ(p.fills.size(), 3u + 4u);
  // The highlight grows by the padding.
  EXPECT_EQ(p.fills[0].rect, (Rect{20 + 12 - 4, 10 - 1, 24 + 6, 13 + 4}));
  EXPECT_EQ(p.fills[0].color, Color::rgb(0, 1, 0));
  // Underline: 0.08 of the size above the baseline, (13 - 10) / 2 + 10 below the top.
  EXPECT_FLOAT_EQ(p.fills[1].rect.y, 10 + 11.5f - 0.8f);
  EXPECT_EQ(p.fills[1].rect.x, 20 + 36);
  EXPECT_EQ(p.fills[1].rect.width, 24);
  EXPECT_EQ(p.fills[1].color, Color::rgb(1, 0, 0));
  EXPECT_FLOAT_EQ(p.fills[2].rect.y, 10 + 11.5f - 5);
  for (int i = 3; i < 7; ++i) EXPECT_EQ(p.fills[i].color, kSelection);
  ASSERT_FALSE(p.texts.empty());
  EXPECT_EQ(p.texts[0].text, "ab");
  // Nothing is drawn out of view.
  RecordingPainter none;
  Simulator far(placed({{.text = "x"}}), {10, 5});
  far.ui().draw(none, far.cursor());
  EXPECT_TRUE(none.texts.empty());
}

// The window's own input: Qt mouse and key events, and the system's CLIPBOARD selection.
TEST(SelectableTextOnScreen, DragAndCtrlCCopyMultiByteTextToTheClipboard) {
  toolkit::testing::ensure_gui();
  struct Nothing {};
  Application<int, Nothing> app{
      [] {
        return std::pair{0, Task<Nothing>::none()};
      },
      [](int&, Nothing) { return Task<Nothing>::none(); },
      [](const int&) {
        return Element<Nothing>(container(selectable({{.text = "Grüße, "}, {.text = "мир €5"}})
                                              .size(20)
                                              .font(Font::monospace()))
                                    .padding(10));
      },
      [](const int&) { return Subscription<Nothing>::none(); }};
  auto window = qt::open_window(app, {.size = {400, 80}});
  auto send = [&](QEvent&& e) { QCoreApplication::sendEvent(window.get(), &e); };
  const float cell = qt::measurer().advance(Font::monospace(), 20, "x");
  auto at = [&](float column) { return QPointF(10 + cell * column + 1, 20); };
  send(QMouseEvent(QEvent::MouseMove, at(2), at(2), Qt::NoButton, Qt::NoButton, Qt::NoModifier));
  send(QMouseEvent(QEvent::MouseButtonPress, at(2), at(2), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier));
  send(
      QMouseEvent(QEvent::MouseMove, at(10), at(10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
  send(QMouseEvent(QEvent::MouseButtonRelease, at(10), at(10), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier));
  QGuiApplication::clipboard()->setText("before", QClipboard::Clipboard);
  send(QKeyEvent(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QString(QChar(3))));
  EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Clipboard).toStdString(), "üße, мир");
  QImage shot = window->snapshot();
  toolkit::testing::save_if_failed(shot);
}

}  // namespace selectable_text_test
