// The Qt host: one window that feeds Qt's input to the loop, paints the tree, keeps the
// loop's timers and wakes it when workers hand results back. Closing the window is only a
// request the application answers.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/qt/src/fonts.hpp"
#include "toolkit/src/display_list.hpp"
#include "toolkit/src/runtime.hpp"

class QTimer;
class QFileDialog;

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
  Clipboard* clipboard() override { return &clipboard_; }
  void set_input_method(const std::optional<InputMethodRequest>& request) override;
  void pick(const FileDialog& dialog, PathsSink done) override;
  bool shows_frames() const override { return true; }

  // Told after every paint of the window, with the area painted, in a paint event of Qt's or
  // out of one (a frame painted straight into the picture); benchmarks watch frames with it.
  void set_paint_listener(std::function<void(const QRegion&)> listener) {
    paint_listener_ = std::move(listener);
  }

  // The pickers shown now, for tests that answer them.
  std::vector<QFileDialog*> open_dialogs() const;

  // Before the window is shown: makes its native window and its picture now, while the server
  // still answers at once, and the picture's pages on a thread of its own, so that the first
  // frame neither waits for the server to make the picture nor takes a fault for each page.
  void prepare_picture();
  // After the boot: frames draw the window's background alone until the program's first screen
  // is complete (Program::first_screen_ready), or for kFirstScreenWait at most.
  void hold_first_screen();
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  bool focusNextPrevChild(bool) override { return false; }  // Tab belongs to the tree
  bool event(QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  // Records what the tree draws now into the list; a frame's list is recorded over the one on
  // screen, so kept parts copy their drawing from it.
  void record_into(DisplayList& list, bool over_shown) const;
  // Records what the tree draws now and marks where it differs from what is on screen.
  void record_frame();
  // A frame is wanted: recorded on the loop's next turn, and only its changed area painted.
  void post_frame();
  // Shows a wanted frame: straight into the window's picture where it can, else through Qt,
  // at once for a typed key (`now`) and when Qt paints next for the rest.
  void run_frame(bool now);
  // Paints `area` of the frame on screen into the window's picture and shows it at once,
  // outside Qt's paint events; false, with nothing done, where the picture is not one this
  // window can paint so.
  bool paint_now(const QRegion& area);
  // Before the window is first painted: paints `area` of the frame on screen into the window's
  // picture while the server maps the window, so that the glyphs it needs are made by the time
  // the window is exposed, and Qt's first paint has only to send it.
  void paint_ahead(const QRegion& area);
  // Paints `area` of the frame on screen into the window's picture `picture`; Qt's painter,
  // for what it must draw itself, opens on `device`.
  void paint_area(QPaintDevice& device, QImage& picture, const QRegion& area);
  void key_event(QKeyEvent* e, bool pressed);
  // The pointer's place a button's event carries, as a move unless the pointer stands there.
  void pointer_at(const QPointF& position);
  void set_modifiers(Modifiers m);
  void tell_input_method();

  // The CLIPBOARD selection of the system.
  class SystemClipboard final : public Clipboard {
   public:
    std::optional<std::string> read() const override;
    void write(std::string text) override;
  };
  SystemClipboard clipboard_;
  Modifiers modifiers_;
  std::optional<Qt::CursorShape> cursor_shape_;  // the one set last
  std::optional<InputMethodRequest> input_method_;
  bool input_method_moved_ = false;  // Qt hears of it once the frame is painted
  std::vector<QFileDialog*> dialogs_;
  WindowSettings settings_;
  std::unique_ptr<Runtime> runtime_;
  std::map<std::uint64_t, QTimer*> timers_;
  QTimer* redraw_timer_;
  Instant redraw_at_{};
  bool shown_ = false;
  // What the window shows wherever `stale_` does not reach, and the tree's generation it was
  // recorded at.
  DisplayList shown_frame_;
  DisplayList spare_frame_;  // the frame before's, emptied for the next recording
  std::uint64_t shown_generation_ = ~std::uint64_t{0};
  QRegion stale_;
  bool frame_posted_ = false;
  bool typed_ = false;    // a key was typed since the last frame
  bool painted_ = false;  // a frame has been painted for the screen
  // What paint_ahead painted: the picture, the area, and where frames recorded since differ.
  struct Ahead {
    const uchar* bits = nullptr;
    QSize size;
    QRegion area;
    QRegion changed;
  };
  std::optional<Ahead> ahead_;
  std::function<void(const QRegion&)> paint_listener_;
  // Until the program's first screen is complete, frames draw the background alone (see
  // Program::first_screen_ready); at most for kFirstScreenWait after the window is opened.
  bool holding_ = false;
  void release_first_screen();
  static constexpr std::chrono::milliseconds kFirstScreenWait{250};
  void warm_glyphs();
  bool warming_ = false;
  // The measurer's warming generation when warming last found nothing to make: until it
  // changes, a frame starts no warming (an idle tick's frame would wake the loop once more).
  std::optional<std::size_t> warmed_at_;
  // Waits for prepare_picture's thread: before anything paints or goes.
  void picture_prepared();
  std::thread picture_pages_;
  // Where the window's picture went out to the screen since the loop was last idle. Qt's X
  // picture makes a paint that writes where the server may still be reading wait for the
  // server first (a round trip); that wait is taken while idle, not by the next key's frame.
  void sent_out(const QRegion& area);
  QRegion sent_;
  static constexpr std::chrono::milliseconds kSentSettle{16};
  static constexpr std::size_t kWarmGlyphs = 8;  // a slice of about a quarter millisecond
};

// The part of the primary screen a window may take (the screen less its panels and docks), in
// logical pixels; none before the application is made or without a screen.
std::optional<Size> available_screen_size();
// `wanted`, made no larger than `room` along either axis; as it is without a room.
Size within(Size wanted, std::optional<Size> room);

// Creates the window, boots the program and shows it; the caller's QApplication::exec()
// then runs the one event loop. The embedded fonts are registered once the window is idle.
std::unique_ptr<HostWindow> open_window(Program& program, const WindowSettings& settings);

// Made by a program before its QApplication: reads the system's font configuration on a thread
// of its own while Qt starts, so the window's fonts find it read. Waits for the thread as it
// goes.
class EarlyFontConfig {
 public:
  EarlyFontConfig();
  ~EarlyFontConfig();
  EarlyFontConfig(const EarlyFontConfig&) = delete;
  EarlyFontConfig& operator=(const EarlyFontConfig&) = delete;

 private:
  std::thread thread_;
};

// Lays the tree out for the size and paints it into an image (offscreen, no window).
QImage render(UserInterface& ui, const Cursor& cursor, Color background = Color::white(),
              Color text_color = Color::black(), qreal device_pixel_ratio = 1);

}  // namespace toolkit::qt
