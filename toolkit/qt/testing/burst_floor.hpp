// The floor under a burst of typed keys: a bare Qt widget that takes each key into a line of
// text and repaints that line once, after the keys already waiting, as a program that handles
// keys faster than frames does. What 200 keys cost it is what Qt and the display cost any
// program for them; what a window costs beyond that is its own.
#pragma once

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace toolkit::testing {

namespace burst_floor {

inline constexpr int kWidth = 1024, kHeight = 768;
inline constexpr int kLineX = 20, kLineY = 20, kLineWidth = 900, kLineHeight = 24;

// The first line of a file, as the windows measured beside it show one.
inline const QString kFirstLine = QStringLiteral("start  lda #$00        ; the border goes black");

class TextWidget final : public QWidget {
 public:
  TextWidget() {
    setAttribute(Qt::WA_OpaquePaintEvent);
    font_.setPixelSize(15);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.fillRect(e->rect(), Qt::white);
    p.fillRect(QRect(20, 100, 400, 300), Qt::black);  // something to show once mapped
    p.setFont(font_);
    p.setPen(Qt::black);
    p.drawText(QRect(kLineX, kLineY, kLineWidth, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
               line_);
  }

  void keyPressEvent(QKeyEvent* e) override {
    // The first key stands for the one that enters insert mode; then keys edit at the caret.
    if (!inserting_) {
      inserting_ = true;
      return;
    }
    if (e->key() == Qt::Key_Backspace) {
      if (caret_ > 0) line_.remove(--caret_, 1);
    } else if (!e->text().isEmpty() && e->text().front().isPrint()) {
      line_.insert(caret_, e->text());
      caret_ += e->text().size();
    } else {
      return;
    }
    // One repaint of the line for every key already waiting, on the loop's next turn.
    if (posted_) return;
    posted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          posted_ = false;
          repaint(kLineX, kLineY, kLineWidth, kLineHeight);
        },
        Qt::QueuedConnection);
  }

 private:
  QFont font_{QStringLiteral("Hack")};
  QString line_ = kFirstLine;
  qsizetype caret_ = 0;
  bool inserting_ = false;
  bool posted_ = false;
};

}  // namespace burst_floor

// The widget, as a program's main (on the platform its environment names).
inline int bare_qt_text_main() {
  static int argc = 1;
  static char name[] = "bare-qt-text";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  burst_floor::TextWidget w;
  w.resize(burst_floor::kWidth, burst_floor::kHeight);
  w.show();
  QApplication::exec();
  std::_Exit(0);
}

}  // namespace toolkit::testing
