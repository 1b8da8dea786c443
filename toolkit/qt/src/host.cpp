#include "toolkit/qt/src/host.hpp"

#include <fontconfig/fontconfig.h>

#include <QAbstractEventDispatcher>
#include <QBackingStore>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWheelEvent>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>

#include <QClipboard>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include "toolkit/qt/src/keys.hpp"
#include "toolkit/qt/src/painter.hpp"
#include "toolkit/qt/src/pictures.hpp"
#include "toolkit/src/platform_tasks.hpp"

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

bool runs_glib_loop() {
  const QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
  return loop != nullptr && loop->inherits("QEventDispatcherGlib");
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
  setAcceptDrops(true);
  setWindowTitle(QString::fromStdString(settings.title));
  if (!settings.icon_png.empty()) {
    QPixmap icon;
    if (icon.loadFromData(settings.icon_png.data(), uint(settings.icon_png.size()), "PNG"))
      setWindowIcon(QIcon(icon));
  }
  resize(int(settings.size.width), int(settings.size.height));
  redraw_timer_->setSingleShot(true);
  redraw_timer_->setTimerType(Qt::PreciseTimer);
  connect(redraw_timer_, &QTimer::timeout, this, [this] { post_frame(); });
  runtime_ = std::make_unique<Runtime>(program, *this, measurer(), settings.size);
}

HostWindow::~HostWindow() {
  picture_prepared();
  for (QFileDialog* d : dialogs_) {
    d->disconnect(this);
    d->deleteLater();
  }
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
    post_frame();
  } else if (when.kind == RedrawRequest::Kind::At) {
    // An earlier pending request is kept.
    if (redraw_timer_->isActive() && redraw_at_ <= when.at) return;
    redraw_at_ = when.at;
    auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(when.at - Clock::now());
    redraw_timer_->start(std::max(delay, std::chrono::milliseconds(0)));
  }
}

void HostWindow::set_interaction(Interaction interaction) {
  // Asked after every frame; the pointer's shape changes far less often, and Qt would tell the
  // server each time.
  const Qt::CursorShape shape = shape_of(interaction);
  if (shape == cursor_shape_) return;
  cursor_shape_ = shape;
  setCursor(QCursor(shape));
}

void HostWindow::wake() {
  // Called from worker threads: the drain runs queued on the window's thread.
  QMetaObject::invokeMethod(this, [this] { runtime_->drain(); }, Qt::QueuedConnection);
}

void HostWindow::exit() {
  // Not quit(): Qt's quit first asks every window to close, which this window refuses (a close
  // is a request to the application), so the loop would never end.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void HostWindow::record_into(DisplayList& list, bool over_shown) const {
  list.reset(Rect{0, 0, float(width()), float(height())});
  list.reserve_like(shown_frame_);
  // Kept parts of the view copy their drawing from the frame on screen.
  if (over_shown) list.set_previous(&shown_frame_);
  list.fill_rect(list.viewport(), {}, settings_.background);
  if (!holding_) runtime_->draw(list, settings_.text_color);
  list.set_previous(nullptr);
}

void HostWindow::hold_first_screen() {
  if (runtime_->first_screen_ready()) return;
  holding_ = true;
  QTimer::singleShot(kFirstScreenWait, this, [this] { release_first_screen(); });
}

void HostWindow::release_first_screen() {
  if (!holding_) return;
  holding_ = false;
  // The frame on show holds the background alone: the next one is recorded whole.
  shown_generation_ = ~std::uint64_t{0};
  post_frame();
}

namespace {

QRect outward(const Rect& r) {
  // Every pixel the rectangle touches, partly covered ones at its edges included.
  const int left = int(std::floor(r.x)), top = int(std::floor(r.y));
  const int right = int(std::ceil(r.right())), bottom = int(std::ceil(r.bottom()));
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The area's rectangles, as the recorded frame's replay takes them.
std::vector<Rect> rects_of(const QRegion& area) {
  std::vector<Rect> rects;
  for (const QRect& r : area)
    rects.push_back({float(r.x()), float(r.y()), float(r.width()), float(r.height())});
  return rects;
}

}  // namespace

void HostWindow::post_frame() {
  if (frame_posted_) return;
  frame_posted_ = true;
  // On the loop's next turn: after the events already waiting (a burst of typed keys, whose
  // changes then share one frame), and before any that come later.
  QMetaObject::invokeMethod(
      this, [this] { run_frame(std::exchange(typed_, false)); }, Qt::QueuedConnection);
}

void HostWindow::run_frame(bool now) {
  if (!frame_posted_) return;  // already shown
  frame_posted_ = false;
  if (holding_ && runtime_->first_screen_ready()) holding_ = false;
  record_frame();
  // The frame goes straight into the window's picture where it can; otherwise a typed key's
  // is painted at once and the rest when Qt paints next.
  if (!stale_.isEmpty() && !paint_now(stale_)) {
    if (!painted_) paint_ahead(stale_);
    if (now)
      repaint(stale_);
    else
      update(stale_);
  }
  tell_input_method();
  // What the frame replaced goes, and waiting work starts, now that the frame is recorded
  // (and a typed key's shown).
  runtime_->frame_shown();
  warm_glyphs();
}

void HostWindow::warm_glyphs() {
  // The glyphs of the sizes drawn so far are made a few at a time while the loop is idle, so
  // that a typed character meets its glyph made.
  if (warming_ || warmed_at_ == measurer().warming_generation()) return;
  warming_ = true;
  // A frame later the server has long read even a whole window's picture, so the wait is one
  // short round trip; at once it would hold the loop until the server had read it all.
  QTimer::singleShot(kSentSettle, this, [this] {
    warming_ = false;
    if (measurer().warm_masks(kWarmGlyphs)) {
      warm_glyphs();
      return;
    }
    // Then the embedded faces are registered for Qt's own widgets, which the window does not
    // draw with: before the first frame they would hold it up by a millisecond.
    register_embedded_fonts();
    warmed_at_ = measurer().warming_generation();
  });
}

void HostWindow::record_frame() {
  // Widgets waiting for a moment (a tip's delay) advance on the redraw before the frame.
  runtime_->dispatch(WindowEvent{window::RedrawRequested{Clock::now()}});
  // The two lists take turns, so a frame's recording reuses the memory of the one before.
  record_into(spare_frame_, true);
  for (const Rect& r : damage(shown_frame_, spare_frame_)) {
    stale_ += outward(r);
    if (ahead_) ahead_->changed += outward(r);
  }
  std::swap(shown_frame_, spare_frame_);
  shown_generation_ = runtime_->ui().generation();
}

void HostWindow::paint_area(QPaintDevice& device, QImage& picture, const QRegion& area) {
  // Plain fills and text go straight into the window's picture; Qt's painter opens only for
  // what needs it.
  QtPainter painter(device, picture, area, measurer());
  shown_frame_.replay(painter, rects_of(area));
}

void HostWindow::paint_ahead(const QRegion& area) {
  QBackingStore* store = backingStore();
  QWindow* window = windowHandle();
  if (store == nullptr || window == nullptr || !isWindow() || store->size() != size()) return;
  // A see-through window's picture is cleared where a paint begins.
  if (window->format().hasAlpha() || testAttribute(Qt::WA_TranslucentBackground)) return;
  QPaintDevice* device = store->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image) return;
  auto& picture = *static_cast<QImage*>(device);
  if (picture.devicePixelRatio() != 1 || picture.size() != size()) return;
  picture_prepared();
  picture.paintEngine()->setSystemClip(area);
  paint_area(picture, picture, area);
  picture.paintEngine()->setSystemClip(QRegion());
  ahead_ = Ahead{picture.constBits(), picture.size(), area, {}};
}

void HostWindow::paintEvent(QPaintEvent* e) {
  picture_prepared();
  if (shown_generation_ != runtime_->ui().generation()) record_frame();
  // The area Qt asks for is painted whole (an exposed window needs it); the rest of what
  // changed follows in a paint of its own.
  const QRegion area = e->region();
  QPaintDevice* picture = backingStore() != nullptr ? backingStore()->paintDevice() : nullptr;
  // Painted ahead already, where the picture is still the one painted, the paint covered the
  // area and no frame recorded since differs there; else painted whole, as any paint is.
  const auto* image = picture != nullptr && picture->devType() == QInternal::Image
                          ? static_cast<const QImage*>(picture)
                          : nullptr;
  const bool ahead = ahead_ && image != nullptr && image->constBits() == ahead_->bits &&
                     image->size() == ahead_->size && area.subtracted(ahead_->area).isEmpty() &&
                     !ahead_->changed.intersects(area);
  ahead_.reset();
  painted_ = true;
  if (ahead) {
    // Qt sends the picture as it is once the paint event returns.
  } else if (picture != nullptr && picture->devType() == QInternal::Image && isWindow()) {
    paint_area(*this, *static_cast<QImage*>(picture), area);
  } else {
    QPainter p(this);
    QtPainter painter(p, measurer());
    shown_frame_.replay(painter, rects_of(area));
  }
  stale_ -= area;
  if (!stale_.isEmpty()) update(stale_);
  tell_input_method();
  sent_out(area);  // Qt sends it once the paint event returns
  if (paint_listener_) paint_listener_(area);
}

void HostWindow::sent_out(const QRegion& area) {
  const bool waiting = !sent_.isEmpty();
  sent_ += area;
  if (waiting) return;
  // A frame later the server has long read even a whole window's picture, so the wait is one
  // short round trip; at once it would hold the loop until the server had read it all.
  QTimer::singleShot(kSentSettle, this, [this] {
    const QRegion area = std::exchange(sent_, QRegion());
    QBackingStore* store = backingStore();
    QWindow* window = windowHandle();
    if (store == nullptr || window == nullptr || !window->isExposed()) return;
    // Only X's picture waits so; and a see-through window's picture is cleared where a paint
    // begins, so only an opaque one may be opened without being painted.
    static const bool on_x = QGuiApplication::platformName() == QLatin1String("xcb");
    if (!on_x || window->format().hasAlpha() || testAttribute(Qt::WA_TranslucentBackground)) return;
    store->beginPaint(area);
    store->endPaint();
  });
}

bool HostWindow::paint_now(const QRegion& area) {
  // Qt's own round for a repaint (an update request, the repaint manager's walk, a paint
  // event) costs about as much as painting a typed character, and its request waits behind
  // every other event the loop holds (a file's answers, the server's events): a frame goes
  // straight into the window's picture and out to the screen instead. Exposes and resizes
  // still come as paint events.
  QBackingStore* store = backingStore();
  QWindow* window = windowHandle();
  if (store == nullptr || window == nullptr || !isWindow() || !isVisible() || !updatesEnabled() ||
      !window->isExposed() || store->size() != size())
    return false;
  const auto plain = [&](QPaintDevice* device) {
    // A picture of the window's own size in whole pixels, which this painter writes into.
    return device != nullptr && device->devType() == QInternal::Image &&
           static_cast<QImage*>(device)->devicePixelRatio() == 1 &&
           static_cast<QImage*>(device)->size() == size();
  };
  if (!plain(store->paintDevice())) return false;
  // Only a paint waits for the picture's pages: a frame made before the window is first
  // exposed (the boot's) goes to Qt's first paint without waiting.
  picture_prepared();
  store->beginPaint(area);
  QPaintDevice* device = store->paintDevice();  // a platform may hand out another buffer
  if (plain(device)) {
    auto& picture = *static_cast<QImage*>(device);
    // What Qt's painter draws keeps to the area, as in a paint event.
    picture.paintEngine()->setSystemClip(area);
    paint_area(picture, picture, area);
    picture.paintEngine()->setSystemClip(QRegion());
  } else if (device != nullptr) {
    // Some other picture after all: the whole frame, through Qt's painter.
    QPainter p(device);
    QtPainter painter(p, measurer());
    shown_frame_.replay(painter, shown_frame_.viewport());
  }
  store->endPaint();
  store->flush(area, window);
  painted_ = true;
  ahead_.reset();
  sent_out(area);
  stale_ -= area;
  // The input method hears where the caret went once the frame is out (run_frame tells it).
  if (paint_listener_) paint_listener_(area);
  return true;
}

QImage HostWindow::snapshot(qreal dpr) {
  QImage img(QSize(int(width() * dpr), int(height() * dpr)), QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  // Drawn as the window draws it, from the frame's recorded calls.
  DisplayList list;
  record_into(list, false);
  QPainter p(&img);
  QtPainter painter(p, measurer());
  list.replay(painter, list.viewport());
  return img;
}

void HostWindow::mouseMoveEvent(QMouseEvent* e) {
  runtime_->dispatch(MouseEvent{mouse::CursorMoved{logical(e->position())}});
}

void HostWindow::pointer_at(const QPointF& position) {
  // A button's event carries the pointer's place: a move first where it is somewhere else. Where
  // the pointer already stands, as after the moves Qt sends, a move would only make the
  // application build its view again for nothing, before the button's own event.
  const Point at = logical(position);
  if (runtime_->cursor().position != at) runtime_->dispatch(MouseEvent{mouse::CursorMoved{at}});
}

void HostWindow::mousePressEvent(QMouseEvent* e) {
  pointer_at(e->position());
  runtime_->dispatch(MouseEvent{mouse::ButtonPressed{button_of(e->button())}});
}

void HostWindow::mouseReleaseEvent(QMouseEvent* e) {
  pointer_at(e->position());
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

void HostWindow::showEvent(QShowEvent*) {
  if (shown_) return;  // shown again after being hidden: not a new window
  shown_ = true;
  runtime_->dispatch(WindowEvent{window::Opened{}});
}

void HostWindow::prepare_picture() {
  create();

  QBackingStore* store = backingStore();
  if (store == nullptr || picture_pages_.joinable()) return;
  // At the size Qt's repaint gives it, so that the first paint keeps this picture.
  if (store->size() != size()) store->resize(size());
  QPaintDevice* device = store->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image) return;
  const QImage& picture = *static_cast<const QImage*>(device);
  if (picture.constBits() == nullptr) return;
  const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const auto from = std::uintptr_t(picture.constBits()) & ~(page - 1);
  const auto to = std::uintptr_t(picture.constBits()) + std::uintptr_t(picture.sizeInBytes());
  try {
    // The pages are made as a write would make them; what they hold does not change.
    picture_pages_ = std::thread([from, length = to - from] {
      static_cast<void>(::madvise(reinterpret_cast<void*>(from), length, MADV_POPULATE_WRITE));
    });
  } catch (const std::system_error&) {
    // The first paint makes the pages itself, as it would without this.
  }
}

void HostWindow::picture_prepared() {
  if (picture_pages_.joinable()) picture_pages_.join();
}

void HostWindow::resizeEvent(QResizeEvent*) {
  // The picture's pages are still being made when the window is first shown: the tree is laid
  // out again meanwhile, and the paint that follows waits for them. Should Qt make the picture
  // anew, the thread made pages of the old one only (making a page changes nothing it holds).
  runtime_->dispatch(WindowEvent{window::Resized{{float(width()), float(height())}}});
}

void HostWindow::focusInEvent(QFocusEvent*) {
  runtime_->dispatch(WindowEvent{window::Focused{}});
  Qt::KeyboardModifiers q = QGuiApplication::queryKeyboardModifiers();
  set_modifiers({.shift = bool(q & Qt::ShiftModifier),
                 .control = bool(q & Qt::ControlModifier),
                 .alt = bool(q & Qt::AltModifier),
                 .logo = bool(q & Qt::MetaModifier)});
}
void HostWindow::focusOutEvent(QFocusEvent*) {
  runtime_->dispatch(WindowEvent{window::Unfocused{}});
  // Releases that happen elsewhere never reach us.
  set_modifiers({});
}

void HostWindow::set_modifiers(Modifiers m) {
  if (m == modifiers_) return;
  modifiers_ = m;
  runtime_->dispatch(KeyboardEvent{ModifiersChanged{m}});
}

void HostWindow::key_event(QKeyEvent* e, bool pressed) {
  QtKeyFields f{
      e->key(),         e->modifiers(), e->text(), e->nativeVirtualKey(), e->nativeScanCode(),
      e->isAutoRepeat()};
  KeyPressed p = translate_key(f);
  // Qt has no event of its own for the modifiers; they follow the modifier keys.
  set_modifiers(modifiers_after(p, pressed));
  if (pressed) {
    // What a typed key changed is painted at once when its frame runs, not when Qt paints next.
    typed_ = true;
    runtime_->dispatch(KeyboardEvent{p});
  } else {
    runtime_->dispatch(KeyboardEvent{released(p)});
  }
}

void HostWindow::keyPressEvent(QKeyEvent* e) {
  key_event(e, true);
}
void HostWindow::keyReleaseEvent(QKeyEvent* e) {
  key_event(e, false);
}

bool HostWindow::event(QEvent* e) {
  // Keys Qt would take for shortcuts or focus moves (Tab, a lone Alt, F10) reach the tree.
  if (e->type() == QEvent::ShortcutOverride) {
    e->accept();
    return true;
  }
  if (e->type() == QEvent::KeyPress) {
    keyPressEvent(static_cast<QKeyEvent*>(e));
    return true;
  }
  return QWidget::event(e);
}

void HostWindow::set_input_method(const std::optional<InputMethodRequest>& request) {
  if (request == input_method_) return;
  const bool was = input_method_.has_value();
  input_method_ = request;
  if (was == request.has_value()) {
    // The caret moved (or the field's purpose changed): what Qt asks for from now on is the
    // new place; the input method hears of it after the frame that shows the caret there.
    input_method_moved_ = true;
    return;
  }
  input_method_moved_ = false;
  setAttribute(Qt::WA_InputMethodEnabled, request.has_value());
  if (auto* im = QGuiApplication::inputMethod()) {
    im->update(Qt::ImQueryAll);
    if (hasFocus()) {
      if (request)
        im->show();
      else
        im->reset();
    }
  }
  // Qt reports no opening or closing of composition; the enabling is that moment.
  if (!was && request) runtime_->dispatch(InputMethodEvent{input_method::Opened{}});
  if (was && !request) runtime_->dispatch(InputMethodEvent{input_method::Closed{}});
}

void HostWindow::tell_input_method() {
  if (!input_method_moved_) return;
  input_method_moved_ = false;
  if (auto* im = QGuiApplication::inputMethod()) im->update(Qt::ImQueryAll);
}

QVariant HostWindow::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (!input_method_)
    return query == Qt::ImEnabled ? QVariant(false) : QWidget::inputMethodQuery(query);
  const Rect& c = input_method_->cursor;
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
      return QRectF(c.x, c.y, c.width, c.height).toAlignedRect();
    case Qt::ImHints:
      if (input_method_->purpose == InputPurpose::Secure)
        return int(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
      if (input_method_->purpose == InputPurpose::Terminal)
        return int(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
      return int(Qt::ImhNone);
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
      return 0;
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
      return QString();
    default:
      return QWidget::inputMethodQuery(query);
  }
}

void HostWindow::inputMethodEvent(QInputMethodEvent* e) {
  if (!e->commitString().isEmpty() || e->preeditString().isEmpty()) {
    // A commit, or an empty pre-edit that ends composing.
    if (!e->commitString().isEmpty())
      runtime_->dispatch(InputMethodEvent{input_method::Commit{e->commitString().toStdString()}});
    else
      runtime_->dispatch(InputMethodEvent{input_method::Preedit{{}, std::nullopt}});
  }
  if (!e->preeditString().isEmpty()) {
    const QString pre = e->preeditString();
    input_method::Preedit p{pre.toStdString(), std::nullopt};
    for (const auto& a : e->attributes()) {
      if (a.type != QInputMethodEvent::Cursor && a.type != QInputMethodEvent::TextFormat) continue;
      if (a.type == QInputMethodEvent::Cursor && a.length == 0) {
        // The caret inside the pre-edit, as an empty range in bytes.
        auto at = std::size_t(pre.left(a.start).toUtf8().size());
        p.selection = std::pair{at, at};
      }
    }
    runtime_->dispatch(InputMethodEvent{std::move(p)});
  }
  run_frame(true);
  e->accept();
}

void HostWindow::dragEnterEvent(QDragEnterEvent* e) {
  if (!e->mimeData()->hasUrls()) return;
  e->acceptProposedAction();
  for (const QUrl& u : e->mimeData()->urls())
    if (u.isLocalFile())
      runtime_->dispatch(WindowEvent{window::FileHovered{u.toLocalFile().toStdString()}});
}

void HostWindow::dragLeaveEvent(QDragLeaveEvent*) {
  runtime_->dispatch(WindowEvent{window::FilesHoveredLeft{}});
}

void HostWindow::dropEvent(QDropEvent* e) {
  if (!e->mimeData()->hasUrls()) return;
  e->acceptProposedAction();
  for (const QUrl& u : e->mimeData()->urls())
    if (u.isLocalFile())
      runtime_->dispatch(WindowEvent{window::FileDropped{u.toLocalFile().toStdString()}});
}

std::optional<std::string> HostWindow::SystemClipboard::read() const {
  const QClipboard* c = QGuiApplication::clipboard();
  if (c == nullptr) return std::nullopt;
  const QMimeData* data = c->mimeData(QClipboard::Clipboard);
  if (data == nullptr || !data->hasText()) return std::nullopt;
  return c->text(QClipboard::Clipboard).toStdString();
}

void HostWindow::SystemClipboard::write(std::string text) {
  if (QClipboard* c = QGuiApplication::clipboard())
    c->setText(QString::fromStdString(text), QClipboard::Clipboard);
}

void HostWindow::pick(const FileDialog& dialog, PathsSink done) {
  auto* d = new QFileDialog(this, QString::fromStdString(dialog.title));
  // GTK's picker answers only through GLib's loop.
  if (!runs_glib_loop()) d->setOption(QFileDialog::DontUseNativeDialog);
  if (dialog.start_folder) d->setDirectory(QString::fromStdString(dialog.start_folder->string()));
  switch (dialog.kind) {
    case PickKind::OpenFile:
      d->setFileMode(QFileDialog::ExistingFile);
      break;
    case PickKind::OpenFiles:
      d->setFileMode(QFileDialog::ExistingFiles);
      break;
    case PickKind::SaveFile:
      d->setFileMode(QFileDialog::AnyFile);
      d->setAcceptMode(QFileDialog::AcceptSave);
      if (dialog.proposed_name) d->selectFile(QString::fromStdString(*dialog.proposed_name));
      break;
    case PickKind::Folder:
      d->setFileMode(QFileDialog::Directory);
      d->setOption(QFileDialog::ShowDirsOnly);
      break;
  }
  dialogs_.push_back(d);
  // finished comes once, for accept and reject alike: one answer per picker.
  connect(d, &QFileDialog::finished, this, [this, d, done = std::move(done)](int result) {
    std::vector<std::filesystem::path> paths;
    if (result == QDialog::Accepted)
      for (const QString& f : d->selectedFiles()) paths.emplace_back(f.toStdString());
    std::erase(dialogs_, d);
    d->disconnect(this);
    d->deleteLater();
    done(std::move(paths));
  });
  d->open();
}

std::vector<QFileDialog*> HostWindow::open_dialogs() const {
  return dialogs_;
}

void HostWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  runtime_->dispatch(WindowEvent{window::CloseRequested{}});
}

namespace {

// Qt's accessibility bridge connects to the session bus when the first window is shown. Where no
// bus runs, that connection first tries to launch one, which costs milliseconds before the
// window can be drawn; made on a thread of its own while the window is built, the connection is
// there when the bridge asks for it. Offscreen windows have no bridge.
class EarlySessionBus {
 public:
  EarlySessionBus() {
    const QString platform = QGuiApplication::platformName();
    if (platform != "xcb" && !platform.startsWith("wayland")) return;
    try {
      thread_ = std::thread([] { static_cast<void>(QDBusConnection::sessionBus()); });
    } catch (const std::system_error&) {
      // The bridge connects by itself, as it would without this.
    }
  }
  EarlySessionBus(const EarlySessionBus&) = delete;
  EarlySessionBus& operator=(const EarlySessionBus&) = delete;
  ~EarlySessionBus() { wait(); }
  void wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace

EarlyFontConfig::EarlyFontConfig() {
  try {
    thread_ = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    // Qt reads the configuration itself, as it would without this.
  }
}

EarlyFontConfig::~EarlyFontConfig() {
  if (thread_.joinable()) thread_.join();
}

std::optional<Size> available_screen_size() {
  if (QGuiApplication::instance() == nullptr) return std::nullopt;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return std::nullopt;
  const QRect area = screen->availableGeometry();
  if (area.isEmpty()) return std::nullopt;
  return Size{float(area.width()), float(area.height())};
}

Size within(Size wanted, std::optional<Size> room) {
  if (!room) return wanted;
  return {std::min(wanted.width, room->width), std::min(wanted.height, room->height)};
}

std::unique_ptr<HostWindow> open_window(Program& program, const WindowSettings& settings) {
  EarlySessionBus bus;
  install_pictures();
  auto w = std::make_unique<HostWindow>(program, settings);
  w->prepare_picture();
  w->runtime().boot();
  w->hold_first_screen();
  bus.wait();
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
