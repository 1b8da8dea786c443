// The Qt host: one window that feeds Qt's input to the loop, paints the tree, keeps the
// loop's timers and wakes it when workers hand results back. Closing the window is only a
// request the application answers.
#pragma once

#include <QImage>
#include <QWidget>

#include <map>
#include <memory>
#include <span>
#include <string>

#include "toolkit/qt/src/fonts.hpp"
#include "toolkit/src/runtime.hpp"

class QTimer;

namespace toolkit::qt {

struct WindowSettings {
  Size size{1024, 768};
  std::string title = {};
  std::span<const unsigned char> icon_png =
      {};  // empty, or a PNG; one that fails to decode is skipped
  Color background = Color::white();
  Color text_color = Color::black();
};

class HostWindow final : public QWidget, public Host {
 public:
  HostWindow(Program& program, const WindowSettings& settings);
  ~HostWindow() override;

  Runtime& runtime() { return *runtime_; }
  // Paints the current tree into an image of the window's logical size.
  QImage snapshot(qreal device_pixel_ratio = 1);

  Instant now() const override { return Clock::now(); }
  void start_timer(std::uint64_t id, std::chrono::nanoseconds interval) override;
  void stop_timer(std::uint64_t id) override;
  void request_redraw(const RedrawRequest& when) override;
  void set_interaction(Interaction interaction) override;
  void wake() override;
  void exit() override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void paint_into(QPainter& p);
  WindowSettings settings_;
  std::unique_ptr<Runtime> runtime_;
  std::map<std::uint64_t, QTimer*> timers_;
  QTimer* redraw_timer_;
  Instant redraw_at_{};
};

// Creates the window, boots the program and shows it; the caller's QApplication::exec()
// then runs the one event loop. Registers the embedded fonts first.
std::unique_ptr<HostWindow> open_window(Program& program, const WindowSettings& settings);

// Lays the tree out for the size and paints it into an image (offscreen, no window).
QImage render(UserInterface& ui, const Cursor& cursor, Color background = Color::white(),
              Color text_color = Color::black(), qreal device_pixel_ratio = 1);

}  // namespace toolkit::qt
