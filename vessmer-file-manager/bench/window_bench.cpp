// The File Manager's own window in the Qt host (offscreen), over a folder of 1,000 entries: a
// left click on a row until the painted frame shows that row as the cursor, beside a bare Qt
// widget in the same process that repaints itself on each click, what a click costs any Qt
// program before its own work. The clicks alternate between two rows, each from rest.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/files.hpp"
#include "toolkit/qt/testing/paint_watch.hpp"
#include "vessmer-file-manager/src/window/program.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kEntries = 1000;
constexpr int kClicks = 30;
// Two rows of the left list at the default text size, below its header and the ".." row.
constexpr QPointF kRows[] = {{200, 160}, {200, 186}};

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void post_click(QWidget& window, QPointF at) {
  QCoreApplication::postEvent(
      &window, new QMouseEvent(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier));
  QCoreApplication::postEvent(
      &window, new QMouseEvent(QEvent::MouseButtonRelease, at, at, at, Qt::LeftButton, Qt::NoButton,
                               Qt::NoModifier));
}

// Repaints itself in another colour on every press; the end of each paint is kept.
class BareWindow final : public QWidget {
 public:
  std::optional<Clock::time_point> painted;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override {
    ++presses;
    update();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), presses % 2 == 0 ? QColor(0x20, 0x60, 0xa0) : QColor(0x60, 0x20, 0xa0));
    painted = Clock::now();
  }
};

struct Figures {
  std::vector<double> ours, bare;
  std::string error;
};

Figures measure(const std::string& folder) {
  Figures f;
  auto& qt = toolkit::testing::paint_watch_app("fm-window-bench", true);
  fm_window::Application application(
      [&] { return fm_window::boot({.left = folder, .right = std::nullopt}); }, fm_window::update,
      fm_window::view, fm_window::subscription);
  application.on_view_kept(fm_window::view_kept);
  auto window = toolkit::qt::open_window(
      application, {.size = fm_window::kWindowSize, .title = fm_window::kWindowTitle});
  qt.watch(window.get());
  const app::FileManager& fm = application.state().fm;
  if (!toolkit::testing::until_painted(
          qt, [&] { return std::holds_alternative<pane::Ready>(fm.left.listing); }, 30s)) {
    f.error = "the folder was never listed";
  }
  for (int k = 0; k < kClicks && f.error.empty(); ++k) {
    // From rest, and far enough from the click before that the two make no double press.
    toolkit::testing::until_painted(
        qt, [] { return false; }, 600ms);
    const std::optional<provider::EntryId> before = fm.left.cursor;
    const auto clicked = Clock::now();
    post_click(*window, kRows[k % 2]);
    const auto at = toolkit::testing::until_painted(
        qt, [&] { return fm.left.cursor && fm.left.cursor != before; }, 10s);
    if (!at) {
      f.error = "a clicked row was never painted as the cursor";
      break;
    }
    f.ours.push_back(ms(*at - clicked));
  }
  qt.watch(nullptr);
  window.reset();

  BareWindow bare;
  bare.resize(static_cast<int>(fm_window::kWindowSize.width),
              static_cast<int>(fm_window::kWindowSize.height));
  bare.show();
  QEventLoop loop;
  for (int k = 0; k < kClicks && f.error.empty(); ++k) {
    const auto rest = Clock::now() + 100ms;
    while (Clock::now() < rest) loop.processEvents(QEventLoop::AllEvents, 10);
    bare.painted.reset();
    const auto clicked = Clock::now();
    post_click(bare, kRows[k % 2]);
    const auto end = clicked + 10s;
    while (!bare.painted && Clock::now() < end) loop.processEvents(QEventLoop::AllEvents, 10);
    if (!bare.painted) {
      f.error = "the bare window never painted a click";
      break;
    }
    f.bare.push_back(ms(*bare.painted - clicked));
  }
  return f;
}

void click_to_frame(benchmark::State& state) {
  const auto made = platform::files::make_private_folder("fm-window-bench");
  if (!made) return state.SkipWithError("cannot make the folder");
  const auto home = platform::files::make_private_folder("fm-window-bench-home");
  if (!home) return state.SkipWithError("cannot make a home folder");
  ::setenv("HOME", home->c_str(), 1);
  for (int i = 0; i < kEntries; ++i) {
    const std::string name = *made + "/game-" + std::to_string(10000 + i) + ".prg";
    platform::UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  }
  Figures all;
  for (auto _ : state) {
    Figures f = measure(*made);
    if (!f.error.empty()) {
      state.SkipWithError(f.error.c_str());
      break;
    }
    all.ours.insert(all.ours.end(), f.ours.begin(), f.ours.end());
    all.bare.insert(all.bare.end(), f.bare.begin(), f.bare.end());
  }
  if (!all.ours.empty() && !all.bare.empty()) {
    const double ours = bench_peer::median(all.ours), bare = bench_peer::median(all.bare);
    state.counters["click_ms"] = ours;
    state.counters["click_max_ms"] = *std::max_element(all.ours.begin(), all.ours.end());
    state.counters["bare_qt_click_ms"] = bare;
    state.counters["ratio"] = ours / bare;
  }
  (void)platform::files::remove_tree(*made);
  (void)platform::files::remove_tree(*home);
}
BENCHMARK(click_to_frame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
