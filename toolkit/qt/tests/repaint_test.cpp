// The window repaints only where a frame's drawing changed, straight into its picture: what it
// holds after every frame must be exactly what painting the whole frame gives.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/qt/src/host.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/lazy.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/subscription.hpp"
#include "toolkit/src/text_widget.hpp"

namespace toolkit {
namespace repaint_test {

struct Step {
  int to;
};

// Each scene differs from the one before it in one way.
Element<Step> scene(int n) {
  auto lines = column<Step>();
  // A title of two lines moves every kept line below it down, in the same places of the tree
  // with the same keys.
  lines.push(text(n == 1   ? "A title, edited"
                  : n == 6 ? "A title\nof two lines"
                           : "A title")
                 .font(Font::monospace())
                 .size(15));
  for (int i = 0; i < 12; ++i) {
    if (n == 2 && i == 4) lines.push(text("an inserted line").font(Font::monospace()).size(15));
    Color c = i % 2 ? Color::rgb(0.6f, 0.1f, 0.1f) : Color::rgb(0.1f, 0.1f, 0.6f);
    const bool green = (n == 3 && i == 7) || (n == 7 && i == 2);  // 7: under the card
    if (green) c = Color::rgb(0, 0.5f, 0);
    // Kept lines copy their drawing from the frame before while their key and place stay.
    const std::string words = "line " + std::to_string(i) + " with some words on it";
    const FontStyle style = i % 3 ? FontStyle::Normal : FontStyle::Italic;
    lines.push(lazy<Step>(
        words + (green ? " green" : ""), Sizing{},
        [=] {
          return text(words).font(Font{"Hack", Weight::Normal, style}).size(15).color(c);
        },
        true));
  }
  const float box_x = n == 4 ? 120.25f : 20;
  lines.push(
      row<Step>(space(px(box_x), px(20)),
                container(space(px(40.3f), px(20))).style({.background = Color::rgb(1, 0.8f, 0)})));
  // Half-pixel padding puts every edge between pixels, where antialiasing shows.
  Element<Step> page(container(std::move(lines)).padding(6.5f));
  if (n != 5 && n != 7) return page;
  // A card drawn over part of the page.
  return Element<Step>(
      stack<Step>(std::move(page),
                  container(container(text("over it").font(Font::monospace()).size(15))
                                .padding(8)
                                .style({.background = Color::rgb(0.9f, 0.9f, 1),
                                        .border = {Color::rgb(0, 0, 0.5f), 1, Radius::all(6)}}))
                      .padding(Padding{60, 0, 0, 90})));
}

// The areas of Qt's paint events.
struct QtPaints : QObject {
  std::vector<QRegion> regions;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(e)->region());
    return false;
  }
};

struct ToolkitRepaint : ::testing::Test {
  Application<int, Step> app{
      [] {
        return std::pair{0, Task<Step>::none()};
      },
      [](int& s, Step m) {
        s = m.to;
        return Task<Step>::none();
      },
      [](const int& s) { return scene(s); },
      [](const int&) {
        // A typed digit shows that scene.
        return subscription::listen_with(
            "digits", [](const Event& e, EventStatus) -> std::optional<Step> {
              const auto* key = std::get_if<KeyboardEvent>(&e);
              const auto* pressed = key ? std::get_if<KeyPressed>(key) : nullptr;
              if (pressed == nullptr || !pressed->text || pressed->text->size() != 1 ||
                  !std::isdigit((*pressed->text)[0]))
                return std::nullopt;
              return Step{(*pressed->text)[0] - '0'};
            });
      }};
  std::unique_ptr<qt::HostWindow> window;
  std::vector<QRegion> painted;  // every paint's area, in Qt's paint events or out of them
  QtPaints qt_paints;
  void SetUp() override {
    testing::ensure_gui();
    window = qt::open_window(app, {.size = {320, 300}, .title = "repaint test"});
    settle();
    window->set_paint_listener([this](const QRegion& area) { painted.push_back(area); });
    window->installEventFilter(&qt_paints);
  }
  void settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  // What the window's backing store holds, as the screen would show it.
  QImage held() {
    return window->screen()
        ->grabWindow(window->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  QImage whole() { return window->snapshot().convertToFormat(QImage::Format_RGB32); }
};

TEST_F(ToolkitRepaint, EveryFrameHoldsWhatAWholePaintGivesAndSmallChangesPaintLittle) {
  const QImage first = held();
  ASSERT_FALSE(first.isNull());
  ASSERT_EQ(first, whole());
  struct Case {
    int scene;
    double most_painted;  // of the window's area
  };
  // Each change, then back to the start, so it is also undone.
  for (Case c : std::vector<Case>{{1, 0.35},
                                  {0, 0.35},
                                  {3, 0.35},
                                  {0, 0.35},
                                  {4, 0.35},
                                  {0, 0.35},
                                  {5, 0.5},
                                  {0, 0.5},
                                  {2, 1},
                                  {0, 1},
                                  {6, 1},
                                  {0, 1}}) {
    painted.clear();
    qt_paints.regions.clear();
    window->runtime().send(AnyMessage(Step{c.scene}));
    settle();
    const QImage now = held();
    const QImage expected = whole();
    EXPECT_EQ(now, expected) << "scene " << c.scene;
    if (now != expected) {
      now.save(QString::fromStdString("repaint-held-" + std::to_string(c.scene) + ".png"));
      expected.save(QString::fromStdString("repaint-whole-" + std::to_string(c.scene) + ".png"));
    }
    ASSERT_FALSE(painted.empty()) << "scene " << c.scene;
    long area = 0;
    for (const QRegion& r : painted)
      for (const QRect& rect : r) area += long(rect.width()) * rect.height();
    EXPECT_LE(double(area), c.most_painted * 320 * 300) << "scene " << c.scene;
    // Straight into the window's picture: Qt's request for a paint would wait behind every
    // other event the loop holds.
    EXPECT_TRUE(qt_paints.regions.empty()) << "scene " << c.scene;
  }
  // A frame that draws the same as the last paints nothing.
  painted.clear();
  window->runtime().send(AnyMessage(Step{0}));
  settle();
  EXPECT_TRUE(painted.empty());
}

// A typed key's frame is painted on the loop's next turn, outside Qt's paint events, once the
// events already waiting are handled: keys typed faster than frames are made share one frame.
// Each holds what a whole paint gives.
TEST_F(ToolkitRepaint, KeysAlreadyWaitingShareOneFrame) {
  ASSERT_EQ(held(), whole());
  const auto post_key = [&](int n) {
    const QString digit = QString::number(n);
    QCoreApplication::postEvent(
        window.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_0 + n, Qt::NoModifier, digit));
    QCoreApplication::postEvent(
        window.get(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_0 + n, Qt::NoModifier, digit));
  };
  // 5 to 7 changes a line under the card: the card's rounded edges are drawn again by Qt's
  // painter, which must keep to the line's band.
  for (int n : {1, 0, 3, 5, 7, 5, 0, 2, 6, 0}) {
    painted.clear();
    qt_paints.regions.clear();
    post_key(n);
    QCoreApplication::sendPostedEvents();  // the key
    ASSERT_EQ(app.state(), n);
    EXPECT_TRUE(painted.empty()) << "scene " << n;
    QCoreApplication::sendPostedEvents();  // the next turn: its frame
    EXPECT_EQ(painted.size(), 1u) << "scene " << n;
    EXPECT_EQ(held(), whole()) << "scene " << n;
    EXPECT_TRUE(qt_paints.regions.empty()) << "scene " << n;
  }
  painted.clear();
  for (int n : {3, 5, 7, 2, 6}) post_key(n);
  settle();
  EXPECT_EQ(app.state(), 6);
  EXPECT_EQ(painted.size(), 1u) << "one frame for the five keys waiting";
  EXPECT_EQ(held(), whole());
}

}  // namespace repaint_test
}  // namespace toolkit
