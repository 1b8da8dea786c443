// The smallest Qt window program the workbench's start is compared with: one window of the
// workbench's size and title kind, painted in one colour, running until it is killed. With
// `--tick MS` a timer wakes it every MS milliseconds and does nothing: what a wakeup of Qt's own
// loop costs, under the workbench's tick at rest.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>

namespace {

class Plain final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x20, 0x60, 0xa0));
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  Plain window;
  window.setWindowTitle("Bare window");
  window.resize(1024, 768);
  window.show();
  QTimer tick;
  if (argc == 3 && std::strcmp(argv[1], "--tick") == 0) {
    QObject::connect(&tick, &QTimer::timeout, [] {});
    tick.start(std::atoi(argv[2]));
  }
  return QApplication::exec();
}
