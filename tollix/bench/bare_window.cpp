// The smallest Qt window program the workbench's start is compared with: one window of the
// workbench's size and title kind, painted in one colour, running until it is killed.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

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
  return QApplication::exec();
}
