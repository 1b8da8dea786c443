// One frame of a full editor screen at a small font: 100 rows of 50 coloured spans
// (5,000 text spans), built, diffed, laid out and painted into a raster image.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <string>

#include "toolkit/qt/src/fonts.hpp"
#include "toolkit/qt/src/host.hpp"
#include "toolkit/qt/src/painter.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/display_list.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/user_interface.hpp"

namespace {

using namespace toolkit;

constexpr int kRows = 100;
constexpr int kSpans = 50;
constexpr float kSize = 11;
constexpr Size kWindow{2200, 1500};

const Color kPalette[] = {Color::rgb8(0xe6, 0xe6, 0xf0), Color::rgb8(0x4f, 0xc3, 0xf7),
                          Color::rgb8(0xff, 0x9e, 0x64), Color::rgb8(0x9e, 0xce, 0x6a),
                          Color::rgb8(0xbb, 0x9a, 0xf7)};

// `frame` changes every span; `typed` only one span in the middle row, as a key typed there.
Element<Never> screen(int frame, int typed = 0) {
  auto rows = column<Never>();
  for (int r = 0; r < kRows; ++r) {
    auto line = row<Never>();
    for (int s = 0; s < kSpans; ++s) {
      const int edit = r == kRows / 2 && s == kSpans / 2 ? typed : 0;
      std::string word = std::to_string((r * kSpans + s + frame + edit) % 1000);
      word.resize(4, ' ');
      line.push(text(std::move(word))
                    .family("Hack")
                    .size(kSize)
                    .line_height(1.3f)
                    .no_wrap()
                    .weight((s % 7) == 0 ? Weight::Bold : Weight::Normal)
                    .color(kPalette[(r + s) % 5]));
    }
    rows.push(std::move(line));
  }
  return container(std::move(rows)).width(Length::fill()).height(Length::fill()).padding(8);
}

void ensure_app() {
  if (QGuiApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
  qt::register_embedded_fonts();
}

void BM_ViewOnly(benchmark::State& state) {
  for (auto _ : state) {
    auto e = screen(0);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_ViewOnly)->Unit(benchmark::kMillisecond);

void BM_RebuildAndLayout(benchmark::State& state) {
  ensure_app();
  UserInterface ui(qt::measurer(), kWindow);
  ui.rebuild(screen(0).into_widget());
  int frame = 0;
  for (auto _ : state) ui.rebuild(screen(++frame).into_widget());
}
BENCHMARK(BM_RebuildAndLayout)->Unit(benchmark::kMillisecond);

void BM_Paint(benchmark::State& state) {
  ensure_app();
  UserInterface ui(qt::measurer(), kWindow);
  ui.rebuild(screen(0).into_widget());
  QImage img(int(kWindow.width), int(kWindow.height), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&img);
    p.fillRect(img.rect(), Qt::black);
    qt::QtPainter painter(p, qt::measurer());
    ui.draw(painter, Cursor::unavailable());
  }
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond);

void BM_FullFrame(benchmark::State& state) {
  ensure_app();
  UserInterface ui(qt::measurer(), kWindow);
  ui.rebuild(screen(0).into_widget());
  QImage img(int(kWindow.width), int(kWindow.height), QImage::Format_ARGB32_Premultiplied);
  int frame = 0;
  for (auto _ : state) {
    ui.rebuild(screen(++frame).into_widget());
    QPainter p(&img);
    p.fillRect(img.rect(), Qt::black);
    qt::QtPainter painter(p, qt::measurer());
    ui.draw(painter, Cursor::unavailable());
  }
  state.counters["spans"] = kRows * kSpans;
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond);

// A key typed into one span: the frame recorded, compared with the last one, and only the
// changed area painted from the recording, as the window does. Beside BM_FullFrame.
void BM_TypedFrame(benchmark::State& state) {
  ensure_app();
  UserInterface ui(qt::measurer(), kWindow);
  ui.rebuild(screen(0).into_widget());
  QImage img(int(kWindow.width), int(kWindow.height), QImage::Format_ARGB32_Premultiplied);
  const Rect all{0, 0, kWindow.width, kWindow.height};
  DisplayList shown(all);
  ui.draw(shown, Cursor::unavailable());
  int typed = 0;
  double painted = 0;
  for (auto _ : state) {
    ui.rebuild(screen(0, ++typed).into_widget());
    DisplayList next(all);
    next.reserve_like(shown);
    ui.draw(next, Cursor::unavailable());
    const std::vector<Rect> areas = damage(shown, next);
    QRegion region;
    for (const Rect& r : areas) {
      region += QRect(int(std::floor(r.x)), int(std::floor(r.y)),
                      int(std::ceil(r.right()) - std::floor(r.x)),
                      int(std::ceil(r.bottom()) - std::floor(r.y)));
      painted += double(r.width) * r.height;
    }
    QPainter p(&img);
    p.setClipRegion(region);
    qt::QtPainter painter(p, qt::measurer());
    next.replay(painter, areas);
    shown = std::move(next);
  }
  state.counters["painted_share"] =
      painted / double(state.iterations()) / (kWindow.width * kWindow.height);
}
BENCHMARK(BM_TypedFrame)->Unit(benchmark::kMillisecond);

// The glyph masks a window's first frames make, with a fresh face each time: a line of every
// printable ASCII character drawn into a window's picture at one size (the masks of the quarter
// steps it falls on), then, with `1`, the idle warming of the other steps.
void BM_GlyphMasks(benchmark::State& state) {
  ensure_app();
  const float size = 14;
  std::string line;
  for (char c = 0x20; c < 0x7f; ++c) line += c;
  QImage picture(1600, 40, QImage::Format_RGB32);
  std::size_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto measurer = std::make_unique<qt::QtTextMeasurer>();
    const qt::Face& face = measurer->primary(Font::monospace());
    state.ResumeTiming();
    {
      qt::QtPainter painter(picture, picture, QRegion(picture.rect()), *measurer);
      painter.draw_text({4.25f, 24}, line, Font::monospace(), size, Color::white());
    }
    made += line.size();
    if (state.range(0) != 0) {
      std::size_t budget = line.size();
      face.warm_masks(budget);
      made += 3 * line.size();
    }
    state.PauseTiming();
    measurer.reset();
    state.ResumeTiming();
  }
  state.counters["masks"] = benchmark::Counter(double(made), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlyphMasks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
