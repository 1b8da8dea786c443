// The File Manager's pane over a host folder of 100,000 entries: one frame (the view built,
// laid out and painted offscreen with the embedded font) with the listing at its top, its
// middle and its end; a wheel step and a cursor step each with its frame; and opening the
// folder (listing it through the local provider, handing the rows to the pane and drawing the
// first frame) beside `LC_ALL=C ls -lan` of it, the two taking turns as the listing bench's do.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/files.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/views/root.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace {

constexpr int kEntries = 100000;

// Files of a few bytes, one in ten a folder, one in a hundred a link.
class Folder {
 public:
  Folder() {
    path_ = platform::files::make_private_folder("fm-views-bench").value_or("");
    if (path_.empty()) return;
    for (int i = 0; i < kEntries; ++i) {
      const std::string name = path_ + "/part-" + std::to_string(i * 7919 % kEntries) +
                               (i % 10 == 0  ? ""
                                : i % 3 == 0 ? ".prg"
                                             : ".asm");
      if (i % 10 == 0) {
        ::mkdir(name.c_str(), 0700);
      } else if (i % 100 == 1) {
        ::symlink("part-1.asm", name.c_str());
      } else {
        platform::UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        (void)::write(fd.get(), "lda #$00\n", 9);
      }
    }
  }
  ~Folder() {
    if (!path_.empty()) (void)platform::files::remove_tree(path_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const Folder& folder() {
  static Folder f;
  return f;
}

using Message = app::FileManagerMessage;

toolkit::Element<Message> drawn(const app::FileManager& fm) {
  view::Root r = view::root(fm);
  auto layers = toolkit::stack<Message>().push(std::move(r.base));
  if (r.overlay) layers = std::move(layers).push(std::move(*r.overlay));
  return layers;
}

// A File Manager showing the folder on its left side and a small one on its right, and its
// screen.
struct Shown {
  app::FileManager fm;
  std::unique_ptr<toolkit::testing::Screen<Message>> screen;

  Shown() {
    fm.theme = theme::neon_retro();
    local::LocalProvider provider({"local"});
    auto location = provider.location({{"local"}, folder().path()});
    if (!location) return;
    fm.left = pane::make(*location);
    fm.right = pane::make(*location);
    auto rows = provider.list(location->id);
    if (!rows) return;
    pane::apply_listing(fm.right, {rows->begin(), rows->begin() + 40});
    pane::apply_listing(fm.left, std::move(*rows));
    screen = std::make_unique<toolkit::testing::Screen<Message>>(
        drawn(fm), toolkit::Size{fm.layout_size[0], fm.layout_size[1]});
  }
  // One frame: the view of the state as it stands, laid out and painted; the three parts'
  // times are kept.
  std::vector<double> view_ms, layout_ms, paint_ms;
  void frame() {
    auto start = std::chrono::steady_clock::now();
    auto tree = drawn(fm);
    auto built = std::chrono::steady_clock::now();
    screen->rebuild(std::move(tree));
    auto laid = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(toolkit::testing::paint(*screen));
    auto painted = std::chrono::steady_clock::now();
    using ms = std::chrono::duration<double, std::milli>;
    view_ms.push_back(ms(built - start).count());
    layout_ms.push_back(ms(laid - built).count());
    paint_ms.push_back(ms(painted - laid).count());
  }
  void report(benchmark::State& state) {
    state.counters["view_ms"] = bench_peer::median(view_ms);
    state.counters["layout_ms"] = bench_peer::median(layout_ms);
    state.counters["paint_ms"] = bench_peer::median(paint_ms);
  }
  void scroll_to(float y) {
    auto op = toolkit::operation::scroll_to("fm-pane-tree-scroll-left", {0, y});
    screen->ui().operate(*op);
  }
};

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Where the listing stands: 0 top, 1 middle, 2 end.
void frame_at(benchmark::State& state) {
  Shown shown;
  if (!shown.screen) return state.SkipWithError("cannot list the folder");
  const float where[] = {0, 0.5f, 1};
  const float y = where[state.range(0)] * 1e9f;
  shown.scroll_to(y == 0 ? 0 : (state.range(0) == 1 ? 20.5f * kEntries / 2 : y));
  for (auto _ : state) shown.frame();
  shown.report(state);
}
BENCHMARK(frame_at)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void wheel_step(benchmark::State& state) {
  Shown shown;
  if (!shown.screen) return state.SkipWithError("cannot list the folder");
  shown.scroll_to(20.5f * kEntries / 2);
  float down = -1;
  for (auto _ : state) {
    shown.screen->wheel_id("fm-pane-tree-scroll-left",
                           {toolkit::ScrollDelta::Unit::Lines, 0, down});
    down = -down;
    shown.frame();
  }
  shown.report(state);
}
BENCHMARK(wheel_step)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void cursor_step(benchmark::State& state) {
  Shown shown;
  if (!shown.screen) return state.SkipWithError("cannot list the folder");
  pane::select_only(shown.fm.left, shown.fm.left.entries[kEntries / 2].id);
  std::int64_t direction = 1;
  for (auto _ : state) {
    pane::move_cursor(shown.fm.left, direction);
    direction = -direction;
    shown.frame();
  }
  shown.report(state);
}
BENCHMARK(cursor_step)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void open_beside_ls(benchmark::State& state) {
  if (folder().path().empty()) return state.SkipWithError("cannot make the folder");
  ::setenv("LC_ALL", "C", 1);
  toolkit::testing::ensure_gui();
  std::vector<double> ours, theirs;
  bool ours_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == ours_first) {
        const auto start = std::chrono::steady_clock::now();
        app::FileManager fm;
        fm.theme = theme::neon_retro();
        local::LocalProvider provider({"local"});
        auto location = provider.location({{"local"}, folder().path()});
        if (!location) return state.SkipWithError("cannot open the folder");
        auto rows = provider.list(location->id);
        if (!rows) return state.SkipWithError("cannot list the folder");
        fm.left = pane::make(*location);
        pane::apply_listing(fm.left, std::move(*rows));
        toolkit::testing::Screen<Message> screen(drawn(fm), {fm.layout_size[0], fm.layout_size[1]});
        benchmark::DoNotOptimize(toolkit::testing::paint(screen));
        ours.push_back(ms_since(start));
      } else {
        auto ran = bench_peer::run("ls", {"-lan", folder().path()});
        if (!ran || ran->exit_code != 0) return state.SkipWithError("ls failed");
        theirs.push_back(ran->ms);
      }
    }
    ours_first = !ours_first;
  }
  const double ours_ms = bench_peer::median(ours);
  const double ls_ms = bench_peer::median(theirs);
  state.counters["ours_ms"] = ours_ms;
  state.counters["ls_ms"] = ls_ms;
  state.counters["ratio"] = ls_ms > 0 ? ours_ms / ls_ms : 0;
}
BENCHMARK(open_beside_ls)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

}  // namespace
