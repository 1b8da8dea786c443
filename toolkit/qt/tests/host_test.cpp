/*
 * Checks the Qt side of the toolkit: font widths, the exact pixels of borders, and windows that
 * are fed Qt events. The window tests open a HostWindow on a small Application, send events or
 * messages to it, and then read the state that the application's update function left behind.
 * Events sent directly take effect at once, while results of tasks and timers need the event loop,
 * so those tests pump it up to a deadline or run it. Tests that measure fonts or open a window
 * themselves call ensure_gui() first.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <variant>

#include "toolkit/qt/src/host.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/text_widget.hpp"

namespace toolkit {
namespace host_test {

using namespace std::chrono_literals;

// A column's position can be had by multiplication only if widths add up without rounding. At size
// 16.25 a cell is 16.25 * 1233 / 2048, about 9.783 px, and 80 characters have to measure about
// 782.67.
TEST(ToolkitFonts, MonospaceSpanOfNCharactersIsNCellsAtFractionalSizes) {
  testing::ensure_gui();
  const auto& m = qt::measurer();
  for (float size : {9.5f, 12.0f, 15.0f, 16.25f, 22.5f, 31.75f}) {
    for (Font font : {Font::monospace(), Font{"Hack", Weight::Bold, FontStyle::Normal},
                      Font{"Hack", Weight::Normal, FontStyle::Italic}}) {
      const float cell = m.advance(font, size, "x");
      // Hack's advance is 1233 of 2048 units, unhinted at every size.
      EXPECT_NEAR(cell, size * 1233.0f / 2048.0f, 1e-4f) << size;
      for (std::size_t n : {1u, 7u, 80u, 240u}) {
        std::string s;
        // Runs through 90 printable characters from '!' to 'z' and starts over, so 240 characters
        // go round more than twice. The space is not among them.
        for (std::size_t i = 0; i < n; ++i) s += char('!' + i % 90);
        EXPECT_NEAR(m.advance(font, size, s), float(n) * cell, 1e-3f) << size << " " << n;
      }
      // Each of these characters takes three bytes in UTF-8, so counting bytes would give nine
      // cells instead of three.
      EXPECT_NEAR(m.advance(font, size, "▸│▾"), 3 * cell, 1e-3f);
    }
  }
  // Characters Hack lacks come from a fallback face and still take room.
  EXPECT_GT(m.advance(Font::monospace(), 15, "⌘"), 0);
  FontMetrics fm = m.metrics(Font::monospace(), 15);
  EXPECT_GT(fm.ascent, 10);
  EXPECT_GT(fm.descent, 2);
}

TEST(ToolkitPainting, OnePixelBordersAndFillsLandOnTheirPixels) {
  struct M {};
  // The padding of 3 above and 4 to the left puts the inner box at (4, 3). Its space of 20 by 10
  // grows by 5 on each side to 30 by 20; the border is drawn inside that size and adds nothing to
  // it.
  auto tree = container(container(space(px(20), px(10)))
                            .padding(5)
                            .style({.background = Color::rgb(0, 1, 0),
                                    .border = {Color::rgb(1, 0, 0), 1, {}}}))
                  .padding(Padding{3, 0, 0, 4});
  testing::Screen<M> screen(Element<M>(std::move(tree)), {60, 40});
  QImage img = screen.image();
  struct Case {
    int x, y;
    QRgb expected;
  };
  // Pure colours make the comparison exact: a border line that straddled two pixels would blend
  // with its neighbours and match none of the three.
  const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), white = qRgb(255, 255, 255);
  // The box spans x 4..34 and y 3..23; its border is the outermost pixel ring.
  for (Case c : std::vector<Case>{{3, 10, white},
                                  {4, 10, red},
                                  {5, 10, green},
                                  {33, 10, red},
                                  {34, 10, white},
                                  {10, 3, red},
                                  {10, 4, green},
                                  {10, 22, red},
                                  {10, 23, white}}) {
    // The far edges are exclusive: x 33 is the last column of the border and x 34 is already
    // outside.
    EXPECT_EQ(img.pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}

struct Clicked {};
struct Closed {};
// Keeps the whole delta, so that a test can check its unit as well as its amount.
struct Wheel {
  ScrollDelta d;
};
// The result of the task that Go starts.
struct Worked {
  int v;
};
struct Go {};
struct Shown {};
using Msg = std::variant<Clicked, Closed, Wheel, Worked, Go, Shown>;
struct S {
  int shown = 0;
  int clicks = 0;
  int closes = 0;
  std::optional<ScrollDelta> wheel;
  // Zero means that no result has come yet, and the waiting loop tests for it, so the task has to
  // deliver some other value.
  int worked = 0;
};

// An application that records what reaches it, with a window opened on it. The window refers to
// the application, so app is declared first and is destroyed last.
struct ToolkitHost : ::testing::Test {
  Application<S, Msg> app{
      [] {
        return std::pair{S{}, Task<Msg>::none()};
      },
      [](S& s, Msg m) -> Task<Msg> {
        if (std::holds_alternative<Clicked>(m)) ++s.clicks;
        if (std::holds_alternative<Closed>(m)) ++s.closes;
        if (std::holds_alternative<Shown>(m)) ++s.shown;
        if (auto* w = std::get_if<Wheel>(&m)) s.wheel = w->d;
        if (auto* w = std::get_if<Worked>(&m)) s.worked = w->v;
        // The task's result does not come back here but in a later call, as a Worked message.
        if (std::holds_alternative<Go>(m)) return Task<Msg>::perform([] { return Msg(Worked{5}); });
        return Task<Msg>::none();
      },
      [](const S&) {
        // The container fills the window, so a wheel turned at (150, 80) reaches the mouse area
        // although the button covers only the top left corner.
        return Element<Msg>(mouse_area<Msg>(container(button(text("ok")).on_press(Msg(Clicked{})))
                                                .width(Length::fill())
                                                .height(Length::fill()))
                                .on_scroll([](ScrollDelta d) { return Msg(Wheel{d}); }));
      },
      [](const S&) {
        // Everything but the opening and the close request becomes Go, so any other event that
        // reaches this subscription is a message too, and starts a task.
        return subscription::events().map([](Event e) -> Msg {
          if (event_as<window::CloseRequested>(e)) return Closed{};
          if (event_as<window::Opened>(e)) return Shown{};
          return Go{};
        });
      }};
  std::unique_ptr<qt::HostWindow> window;
  void SetUp() override {
    testing::ensure_gui();
    window = qt::open_window(app, {.size = {200, 100}, .title = "toolkit test"});
  }
  // Delivers the event without queueing it: on return the window has handled it, and the state can
  // be checked at once. The event still belongs to the caller, who can read whether it was
  // accepted.
  void send(QEvent& e) { QCoreApplication::sendEvent(window.get(), &e); }
};

TEST_F(ToolkitHost, QtInputBecomesEventsAndTheWindowNeverClosesItself) {
  EXPECT_EQ(window->windowTitle(), "toolkit test");
  QPointF at(12, 12);
  QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  send(press);
  send(release);
  EXPECT_EQ(app.state().clicks, 1);

  // Qt counts 120 for one notch of a wheel, so -240 becomes -2 lines. The empty point before it is
  // the pixel delta; this event carries an angle only.
  QWheelEvent wheel(QPointF(150, 80), QPointF(150, 80), QPoint(), QPoint(0, -240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  send(wheel);
  ASSERT_TRUE(app.state().wheel);
  EXPECT_EQ(app.state().wheel->unit, ScrollDelta::Unit::Lines);
  EXPECT_FLOAT_EQ(app.state().wheel->y, -2);

  // The window turns the request down and passes it on as a message, which leaves the decision to
  // close with the program.
  QCloseEvent close;
  send(close);
  EXPECT_FALSE(close.isAccepted());
  EXPECT_EQ(app.state().closes, 1);
  EXPECT_TRUE(window->isVisible());
}

// A button's event where the pointer already stands is the button's alone; one elsewhere moves
// the pointer there first. Beside the button every event reaches the application, which builds
// its view once for each.
TEST_F(ToolkitHost, AButtonsEventMovesThePointerFirstOnlyWhereItIsNotYet) {
  // A move names no button as its cause, and a release lists the buttons still held, here none.
  const auto send_at = [&](QEvent::Type type, QPointF at) {
    const bool press = type == QEvent::MouseButtonPress;
    QMouseEvent e(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    send(e);
  };
  // Brings the pointer to where the first case presses. Without it that press would need a move of
  // its own and count two views.
  send_at(QEvent::MouseMove, {150, 80});
  struct Case {
    const char* what;
    QEvent::Type type;
    QPointF at;
    std::size_t views;
  };
  // The cases depend on their order, as each starts where the one before left the pointer: the
  // release at (170, 80) comes after a press at (160, 80) and needs a move, while the double click
  // that follows stands there already. Two views are one for the move and one for the button.
  const Case cases[] = {
      {"a press where the pointer stands", QEvent::MouseButtonPress, {150, 80}, 1},
      {"its release", QEvent::MouseButtonRelease, {150, 80}, 1},
      {"a press elsewhere", QEvent::MouseButtonPress, {160, 80}, 2},
      {"a release after the pointer moved on", QEvent::MouseButtonRelease, {170, 80}, 2},
      {"a double click's second press", QEvent::MouseButtonDblClick, {170, 80}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Compared as a difference, because opening the window and the earlier cases have built views
    // too. The loop is not pumped in between, so the count covers what the sent event does by
    // itself.
    const std::size_t before = window->runtime().view_builds();
    send_at(c.type, c.at);
    EXPECT_EQ(window->runtime().view_builds() - before, c.views);
    EXPECT_EQ(window->runtime().cursor().position, (Point{float(c.at.x()), float(c.at.y())}));
  }
}

// The pointer's shape follows what lies under it, and is told to Qt only when it changes: the
// frames in between (here, the pointer moving over the button) leave it alone.
TEST_F(ToolkitHost, ThePointersShapeIsSetOnlyWhenItChanges) {
  // Qt sends a widget a CursorChange event when its cursor is set, which makes the changes
  // countable from outside. Returning false lets each event go on to the window.
  struct CursorChanges : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      count += e->type() == QEvent::CursorChange;
      return false;
    }
  } changes;
  window->installEventFilter(&changes);
  const auto move_to = [&](QPointF at) {
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    send(move);
    // Gives the frame that follows a move its chance to run, so that a needless change made there
    // would be counted.
    QCoreApplication::processEvents();
  };
  move_to({12, 12});  // the button
  EXPECT_EQ(window->cursor().shape(), Qt::PointingHandCursor);
  // The number of changes so far is not fixed, only that it stays the same while the pointer
  // remains on the button.
  const int set = changes.count;
  EXPECT_GE(set, 1);
  for (float x : {13.0f, 14.0f, 15.0f}) move_to({x, 12});
  EXPECT_EQ(changes.count, set);
  move_to({150, 80});  // beside it
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  EXPECT_GT(changes.count, set);
  // The filter is a local object and the window outlives it, so it is taken off before it goes.
  window->removeEventFilter(&changes);
}

TEST_F(ToolkitHost, OpeningIsReportedOnceEvenWhenTheWindowIsShownAgain) {
  // SetUp has opened the window already, so the one report is in before this test begins.
  EXPECT_EQ(app.state().shown, 1);
  window->hide();
  window->show();
  EXPECT_EQ(app.state().shown, 1);
}

TEST_F(ToolkitHost, WorkerResultWakesTheLoop) {
  // Goes to the runtime directly, with no Qt event; update starts the task and the result is
  // awaited below.
  window->runtime().send(AnyMessage(Msg(Go{})));
  // Test-only pumping: the application itself never spins an event loop of its own.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  // Ends with the result or at the deadline, so a lost wake-up shows as a failed check instead of
  // a hang.
  while (app.state().worked == 0 && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(app.state().worked, 5);
  QImage snap = window->snapshot();
  EXPECT_EQ(snap.size(), QSize(200, 100));
}

// Until the program's first screen is complete the window shows its background alone: the first
// frame seen with anything on it is the settled one. A program that never says so is shown
// anyway, a moment later.
// A window's first size is capped, axis by axis, to the room the screen leaves; the screen's
// own room is known once the application is made.
TEST(ToolkitScreen, AWindowsSizeStaysWithinTheScreensAvailableArea) {
  // In the third case the axes part ways: 1100 fits into 1280 and stays, while 780 is cut to 720.
  // With no room known the wanted size passes through unchanged.
  const struct {
    Size wanted;
    std::optional<Size> room;
    Size got;
  } cases[] = {{{1100, 780}, Size{1024, 768}, {1024, 768}},
               {{1100, 780}, Size{1280, 1024}, {1100, 780}},
               {{1100, 780}, Size{1280, 720}, {1100, 720}},
               {{1100, 780}, std::nullopt, {1100, 780}}};
  for (const auto& c : cases) {
    const Size got = qt::within(c.wanted, c.room);
    EXPECT_EQ(got.width, c.got.width);
    EXPECT_EQ(got.height, c.got.height);
  }
  // The cases above are plain arithmetic; from here on a real screen is asked for, which needs the
  // GUI.
  testing::ensure_gui();
  const std::optional<Size> room = qt::available_screen_size();
  ASSERT_TRUE(room);
  EXPECT_GT(room->width, 0);
  EXPECT_GT(room->height, 0);
}

TEST(ToolkitHostFirstScreen, TheBackgroundAloneUntilTheFirstScreenIsComplete) {
  testing::ensure_gui();
  struct Ready {};
  // Compares each pixel with the top left one, so the background's colour need not be known. An
  // empty image counts as uniform.
  const auto uniform = [](const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != image.pixel(0, 0)) return false;
    return true;
  };
  // Asks done() once more after the loop, so a timeout comes back as false, and a condition met at
  // the last moment still counts.
  const auto pump_until = [](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      std::this_thread::sleep_for(1ms);
    }
    return done();
  };
  // The second run never sends Ready, so its text can appear only through the host's own time
  // limit, which has to fall within the 5 seconds of pump_until.
  for (const bool answers : {true, false}) {
    Application<bool, Ready> app{
        [] {
          return std::pair{false, Task<Ready>::none()};
        },
        [](bool& ready, Ready) {
          ready = true;
          return Task<Ready>::none();
        },
        [](const bool&) { return Element<Ready>(container(text("loaded").size(20)).padding(10)); }};
    // Set before the window opens, so that the very first frame is already held back.
    app.on_first_screen_ready([](const bool& ready) { return ready; });
    auto window = qt::open_window(app, {.size = {120, 60}, .title = "first screen"});
    QCoreApplication::processEvents();
    EXPECT_TRUE(uniform(window->snapshot())) << "the text is held back";
    if (answers) window->runtime().send(AnyMessage(Ready{}));
    EXPECT_TRUE(pump_until([&] { return !uniform(window->snapshot()); }))
        << (answers ? "once complete" : "after the bound");
  }
}

// Qt's own quit asks every window to close first, and ours refuse: the loop must end anyway.
TEST(ToolkitHostExit, AnExitEndsTheLoopWithoutAskingTheWindowToClose) {
  testing::ensure_gui();
  struct Quit {};
  // Needs no input: the starting task yields Quit, and update answers it with the exit task.
  Application<int, Quit> app{[] {
                               return std::pair{0, Task<Quit>::done(Quit{})};
                             },
                             [](int&, Quit) { return task::exit<Quit>(); },
                             [](const int&) { return Element<Quit>(text("bye")); }};
  auto window = qt::open_window(app, {.size = {100, 50}, .title = "exit test"});
  // A loop that does not end within seconds ends here, with another status.
  QTimer::singleShot(3000, [] { QCoreApplication::exit(7); });
  // The status tells the two endings apart: 0 from the exit task, 7 from the timer.
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(window->runtime().exit_requested());
}

// A window holding one text input, fed Qt's own input-method events.
struct ToolkitInputMethod : ::testing::Test {
  struct Typed {
    std::string value;
  };
  // The state is the text itself. Each edit comes back as Typed and view hands it to the input
  // again, so app.state() shows what has really been inserted.
  Application<std::string, Typed> app{
      [] {
        return std::pair{std::string("ab"), Task<Typed>::none()};
      },
      [](std::string& s, Typed t) -> Task<Typed> {
        s = std::move(t.value);
        return Task<Typed>::none();
      },
      [](const std::string& s) {
        return Element<Typed>(
            container(text_input<Typed>("", s)
                          .on_input([](std::string v) { return Typed{std::move(v)}; })
                          .font(Font::monospace())
                          .size(16)
                          .width(px(180)))
                .padding(10));
      },
      [](const std::string&) { return Subscription<Typed>::none(); }};
  std::unique_ptr<qt::HostWindow> window;
  void SetUp() override {
    testing::ensure_gui();
    window = qt::open_window(app, {.size = {200, 60}, .title = "ime test"});
  }
  void send(QEvent& e) { QCoreApplication::sendEvent(window.get(), &e); }
  // The frame's redraw event, where the focused input asks for the input method.
  void frame() { window->runtime().dispatch(WindowEvent{window::RedrawRequested{Clock::now()}}); }
  // Asks the way Qt does, with an event that the window fills in. A query left unanswered gives an
  // invalid value, which toBool() reads as false.
  QVariant query(Qt::InputMethodQuery q) {
    QInputMethodQueryEvent e(q);
    send(e);
    return e.value(q);
  }
};

TEST_F(ToolkitInputMethod, PreeditThenCommitInsertsTheComposedTextAtTheCaret) {
  EXPECT_FALSE(query(Qt::ImEnabled).toBool());  // nothing focused: no input method
  // Focus the input with the caret at its end.
  QPointF at(150, 25);
  // At x 150 the click is inside the input, which spans 10 to 190, and well past "ab", whose two
  // cells are about 9.6 px each.
  QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  send(press);
  send(release);
  // The click gives the focus, but the window learns that an input method is wanted only from this
  // frame.
  frame();
  ASSERT_TRUE(query(Qt::ImEnabled).toBool());
  const QRect caret = query(Qt::ImCursorRectangle).toRect();
  // Qt can ask through the query event or through this method, and both have to name the same
  // rectangle.
  const QRect caret_rect = window->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_EQ(caret, caret_rect);
  // Wide bounds around the expected place: 10 px of container padding and two cells come to about
  // 29, and the input's own padding is added to that.
  EXPECT_GT(caret.x(), 10);
  EXPECT_LT(caret.x(), 60);
  EXPECT_GT(caret.height(), 10);

  // Composing shows a pre-edit and changes nothing yet.
  QList<QInputMethodEvent::Attribute> attributes{{QInputMethodEvent::Cursor, 1, 0, QVariant()}};
  // The attribute places the cursor between the two characters. Qt counts UTF-16 units, where each
  // of them is one, while in UTF-8 each takes three bytes.
  QInputMethodEvent preedit(QString::fromUtf8("かん"), attributes);
  send(preedit);
  EXPECT_TRUE(preedit.isAccepted());
  EXPECT_EQ(app.state(), "ab");
  frame();
  EXPECT_TRUE(query(Qt::ImEnabled).toBool());

  // Has a commit string and an empty pre-edit, so it ends the composition and inserts the text in
  // one step.
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("漢"));
  send(commit);
  // Only the committed character is added; nothing of the pre-edit stays behind.
  EXPECT_EQ(app.state(), "ab漢");
  // The caret moved past the committed character.
  frame();
  EXPECT_GT(query(Qt::ImCursorRectangle).toRect().x(), caret.x());
}

}  // namespace host_test
}  // namespace toolkit
