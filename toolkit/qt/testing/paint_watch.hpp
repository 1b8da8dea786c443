// For benchmarks of a real window in this process: the Qt application that tells when a paint
// of the watched window has finished, the loop run until a wanted paint, and typed keys.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>

#include "toolkit/qt/src/host.hpp"

namespace toolkit::testing {

class PaintWatch final : public QApplication {
 public:
  using QApplication::QApplication;
  std::function<void()> painted;

  // Watches the paints of `window` (none: stops watching).
  void watch(toolkit::qt::HostWindow* window) {
    if (window_ != nullptr) window_->set_paint_listener({});
    window_ = window;
    if (window_ != nullptr) {
      window_->set_paint_listener([this](const QRegion&) {
        if (painted) painted();
      });
    }
  }

 private:
  toolkit::qt::HostWindow* window_ = nullptr;
};

// The process's one application, made on first use. `force_offscreen` overrides a platform
// the caller's environment names; otherwise offscreen is only the default.
inline PaintWatch& paint_watch_app(const char* program, bool force_offscreen) {
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(program), nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", force_offscreen ? 1 : 0);
  static PaintWatch* app = new PaintWatch(argc, argv);
  return *app;
}

// Runs the loop until `done` holds after a paint; the paint's end, or nothing in time.
inline std::optional<std::chrono::steady_clock::time_point> until_painted(
    PaintWatch& qt, const std::function<bool()>& done, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> at;
  qt.painted = [&] {
    if (!at && done()) at = Clock::now();
  };
  const auto end = Clock::now() + limit;
  QEventLoop loop;
  QTimer tick;  // wakes the wait now and then to look at the clock
  tick.start(50);
  while (!at && Clock::now() < end) loop.processEvents(QEventLoop::WaitForMoreEvents);
  qt.painted = {};
  return at;
}

// A key pressed, and let go. A timed key is let go after its frame, as in typing (where the
// release comes tens of milliseconds later) and as a terminal, which sends no release, has it.
inline void post_press(QWidget& window, Qt::Key key, const QString& text) {
  QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
}
inline void post_release(QWidget& window, Qt::Key key, const QString& text) {
  QCoreApplication::postEvent(&window,
                              new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}
inline void post_key(QWidget& window, Qt::Key key, const QString& text) {
  post_press(window, key, text);
  post_release(window, key, text);
}
// A burst of 200 keys waiting at once: x and Backspace 99 times, then x and y, which leave "xy"
// at the caret.
inline void post_burst(QWidget& window) {
  for (int k = 0; k < 99; ++k) {
    post_key(window, Qt::Key_X, "x");
    post_key(window, Qt::Key_Backspace, "");
  }
  post_key(window, Qt::Key_X, "x");
  post_key(window, Qt::Key_Y, "y");
}

}  // namespace toolkit::testing
