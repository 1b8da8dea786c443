#include "toolkit/qt/src/host.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWheelEvent>

#include "toolkit/qt/src/painter.hpp"

namespace toolkit::qt {

namespace {

MouseButton button_of(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton:
      return MouseButton::Left;
    case Qt::RightButton:
      return MouseButton::Right;
    case Qt::MiddleButton:
      return MouseButton::Middle;
    case Qt::BackButton:
      return MouseButton::Back;
    case Qt::ForwardButton:
      return MouseButton::Forward;
    default:
      return MouseButton::Other;
  }
}

Qt::CursorShape shape_of(Interaction i) {
  switch (i) {
    case Interaction::None:
    case Interaction::Idle:
      return Qt::ArrowCursor;
    case Interaction::Pointer:
      return Qt::PointingHandCursor;
    case Interaction::Text:
      return Qt::IBeamCursor;
    case Interaction::Grab:
      return Qt::OpenHandCursor;
    case Interaction::Grabbing:
      return Qt::ClosedHandCursor;
    case Interaction::Crosshair:
      return Qt::CrossCursor;
    case Interaction::NotAllowed:
      return Qt::ForbiddenCursor;
    case Interaction::ResizingHorizontally:
      return Qt::SizeHorCursor;
    case Interaction::ResizingVertically:
      return Qt::SizeVerCursor;
    case Interaction::Move:
      return Qt::SizeAllCursor;
  }
  return Qt::ArrowCursor;
}

Point logical(const QPointF& p) {
  return {float(p.x()), float(p.y())};
}

}  // namespace

HostWindow::HostWindow(Program& program, const WindowSettings& settings)
    : settings_(settings), redraw_timer_(new QTimer(this)) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setWindowTitle(QString::fromStdString(settings.title));
  if (!settings.icon_png.empty()) {
    QPixmap icon;
    if (icon.loadFromData(settings.icon_png.data(), uint(settings.icon_png.size()), "PNG"))
      setWindowIcon(QIcon(icon));
  }
  resize(int(settings.size.width), int(settings.size.height));
  redraw_timer_->setSingleShot(true);
  redraw_timer_->setTimerType(Qt::PreciseTimer);
  connect(redraw_timer_, &QTimer::timeout, this, [this] { update(); });
  runtime_ = std::make_unique<Runtime>(program, *this, measurer(), settings.size);
}

HostWindow::~HostWindow() {
  runtime_.reset();
  for (auto& [id, t] : timers_) delete t;
}

void HostWindow::start_timer(std::uint64_t id, std::chrono::nanoseconds interval) {
  auto* t = new QTimer(this);
  t->setTimerType(Qt::PreciseTimer);
  t->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(interval));
  connect(t, &QTimer::timeout, this, [this, id] { runtime_->timer_fired(id); });
  timers_[id] = t;
  t->start();
}

void HostWindow::stop_timer(std::uint64_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  it->second->deleteLater();
  timers_.erase(it);
}

void HostWindow::request_redraw(const RedrawRequest& when) {
  if (when.kind == RedrawRequest::Kind::NextFrame) {
    update();
  } else if (when.kind == RedrawRequest::Kind::At) {
    // An earlier pending request is kept.
    if (redraw_timer_->isActive() && redraw_at_ <= when.at) return;
    redraw_at_ = when.at;
    auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(when.at - Clock::now());
    redraw_timer_->start(std::max(delay, std::chrono::milliseconds(0)));
  }
}

void HostWindow::set_interaction(Interaction interaction) {
  setCursor(QCursor(shape_of(interaction)));
}

void HostWindow::wake() {
  // Called from worker threads: the drain runs queued on the window's thread.
  QMetaObject::invokeMethod(
      this, [this] { runtime_->drain(); }, Qt::QueuedConnection);
}

void HostWindow::exit() {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

void HostWindow::paint_into(QPainter& p) {
  p.fillRect(QRectF(0, 0, width(), height()), to_qcolor(settings_.background));
  QtPainter painter(p, measurer());
  runtime_->draw(painter, settings_.text_color);
}

void HostWindow::paintEvent(QPaintEvent*) {
  // Widgets waiting for a moment (a tip's delay) advance on the redraw before the frame.
  runtime_->dispatch(WindowEvent{window::RedrawRequested{Clock::now()}});
  QPainter p(this);
  paint_into(p);
}

QImage HostWindow::snapshot(qreal dpr) {
  QImage img(QSize(int(width() * dpr), int(height() * dpr)), QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  QPainter p(&img);
  paint_into(p);
  return img;
}

void HostWindow::mouseMoveEvent(QMouseEvent* e) {
  runtime_->dispatch(MouseEvent{mouse::CursorMoved{logical(e->position())}});
}

void HostWindow::mousePressEvent(QMouseEvent* e) {
  runtime_->dispatch(MouseEvent{mouse::CursorMoved{logical(e->position())}});
  runtime_->dispatch(MouseEvent{mouse::ButtonPressed{button_of(e->button())}});
}

void HostWindow::mouseReleaseEvent(QMouseEvent* e) {
  runtime_->dispatch(MouseEvent{mouse::CursorMoved{logical(e->position())}});
  runtime_->dispatch(MouseEvent{mouse::ButtonReleased{button_of(e->button())}});
}

// Qt replaces the second press of a double click with this event; it is still a press.
void HostWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  mousePressEvent(e);
}

void HostWindow::wheelEvent(QWheelEvent* e) {
  ScrollDelta d;
  if (!e->pixelDelta().isNull()) {
    d = {ScrollDelta::Unit::Pixels, float(e->pixelDelta().x()), float(e->pixelDelta().y())};
  } else {
    // 120 eighths of a degree are one line.
    d = {ScrollDelta::Unit::Lines, float(e->angleDelta().x()) / 120,
         float(e->angleDelta().y()) / 120};
  }
  runtime_->dispatch(MouseEvent{mouse::WheelScrolled{d}});
}

void HostWindow::enterEvent(QEnterEvent* e) {
  runtime_->dispatch(MouseEvent{mouse::CursorEntered{}});
  runtime_->dispatch(MouseEvent{mouse::CursorMoved{logical(e->position())}});
}

void HostWindow::leaveEvent(QEvent*) {
  runtime_->dispatch(MouseEvent{mouse::CursorLeft{}});
}

void HostWindow::resizeEvent(QResizeEvent*) {
  runtime_->dispatch(WindowEvent{window::Resized{{float(width()), float(height())}}});
}

void HostWindow::focusInEvent(QFocusEvent*) {
  runtime_->dispatch(WindowEvent{window::Focused{}});
}
void HostWindow::focusOutEvent(QFocusEvent*) {
  runtime_->dispatch(WindowEvent{window::Unfocused{}});
}

void HostWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  runtime_->dispatch(WindowEvent{window::CloseRequested{}});
}

std::unique_ptr<HostWindow> open_window(Program& program, const WindowSettings& settings) {
  register_embedded_fonts();
  auto w = std::make_unique<HostWindow>(program, settings);
  w->runtime().boot();
  w->show();
  return w;
}

QImage render(UserInterface& ui, const Cursor& cursor, Color background, Color text_color,
              qreal dpr) {
  Size s = ui.window();
  QImage img(QSize(int(std::ceil(s.width * dpr)), int(std::ceil(s.height * dpr))),
             QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  QPainter p(&img);
  p.fillRect(QRectF(0, 0, s.width, s.height), to_qcolor(background));
  QtPainter painter(p, measurer());
  ui.draw(painter, cursor, text_color);
  return img;
}

}  // namespace toolkit::qt
