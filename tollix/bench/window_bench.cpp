// The workbench window's speed, in one run.
//
// Start: the real `tollix` program and a bare Qt window program, each spawned on a private X
// server (Xvfb) and watched the same way from outside: the time from the spawn until a pixel
// in the middle of its window shows the colour of its painted frame. The colour is learnt from
// a first, settled run of each; the figures are medians of warm runs.
//
// Editing: the workbench in the Qt host (offscreen) with its real helper process, a project
// whose entry is a 70,000-line ACME source: a typed key until its painted frame shows it, and
// an idle tick's update, view, layout and paint.
//
// The Settings dialog's Target page of an Amiga target: its view with both previews, its
// layout and its drawing, as every redraw of the open dialog runs them.
//
// Search in Files on a project of 50,000 files (1 GB), from Enter in the Search tab's input to
// the painted frame that lists the hits, beside rg at its default threads.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/src/files.hpp"
#include "tollix/bench/search_tree.hpp"
#include "tollix/src/app/dispatch/boot.hpp"
#include "tollix/src/app/dispatch/subscription.hpp"
#include "tollix/src/app/settings/settings_pages.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/tests/app/acme_source.hpp"
#include "toolkit/qt/src/host.hpp"
#include "toolkit/qt/testing/paint_watch.hpp"
#include "toolkit/qt/testing/private_display.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "toolkit/src/simulator.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/fs_agent/helper/helper.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kStarts = 7;
constexpr int kKeys = 15;
constexpr int kTicks = 200;

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// ---- start to first frame, seen from outside on a private X server ----

using toolkit::testing::Child;
using toolkit::testing::PrivateDisplay;
using toolkit::testing::Watcher;

struct Program {
  std::string name;
  std::vector<std::string> argv;
};

constexpr int kSampleX = 512;
constexpr int kSampleY = 400;

// One start: spawn, the window mapped, then the sample pixel until it shows `colour` (or, with
// none given, the pixel once the window has settled). The time, and the colour seen.
struct Start {
  double first_frame_ms = -1;
  std::uint32_t colour = 0;
};

std::optional<Start> one_start(Watcher& x, const Program& program,
                               const std::vector<std::string>& env,
                               std::optional<std::uint32_t> colour) {
  x.forget();
  const auto spawned = Clock::now();
  Child child(program.argv, env);
  if (!child.started()) return std::nullopt;
  const auto end = spawned + 10s;
  const auto window = x.mapped(1024, end);
  if (!window) return std::nullopt;
  if (!colour) {
    std::this_thread::sleep_for(1500ms);
    const auto settled = x.pixel(*window, kSampleX, kSampleY);
    if (!settled) return std::nullopt;
    return Start{-1, *settled};
  }
  while (Clock::now() < end) {
    if (x.pixel(*window, kSampleX, kSampleY) == colour)
      return Start{ms(Clock::now() - spawned), *colour};
  }
  return std::nullopt;
}

struct StartFigures {
  double tollix_ms = -1;
  double bare_ms = -1;
  std::string error;
};

StartFigures measure_starts() {
  StartFigures f;
  PrivateDisplay display;
  if (display.name().empty()) {
    f.error = "Xvfb did not start";
    return f;
  }
  Watcher x(display.name());
  if (!x.ok()) {
    f.error = "cannot connect to the private display";
    return f;
  }
  auto home = platform::files::make_private_folder("window-bench-home");
  if (!home) {
    f.error = "no temporary home";
    return f;
  }
  const std::string runtime = *home + "/runtime";
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  // The program's own home and runtime folder, on the private display.
  std::vector<std::string> env = toolkit::testing::environment_on(
      display.name(), {"HOME=", "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
                       "XDG_STATE_HOME=", "XDG_CACHE_HOME="});
  env.push_back("HOME=" + *home);
  env.push_back("XDG_RUNTIME_DIR=" + runtime);

  const Program programs[] = {{"tollix", {TOLLIX_EXE}}, {"bare", {BARE_WINDOW_EXE}}};
  std::uint32_t colours[2] = {};
  for (int i = 0; i < 2; ++i) {
    const auto settled = one_start(x, programs[i], env, std::nullopt);  // also warms the caches
    if (!settled) {
      f.error = programs[i].name + " showed no window";
      break;
    }
    colours[i] = settled->colour;
  }
  std::vector<double> times[2];
  // Interleaved, so that both see the same machine.
  for (int run = 0; run < kStarts && f.error.empty(); ++run) {
    for (int i = 0; i < 2; ++i) {
      if (auto s = one_start(x, programs[i], env, colours[i])) {
        times[i].push_back(s->first_frame_ms);
      } else {
        f.error = programs[i].name + " never painted its frame";
        break;
      }
    }
  }
  f.tollix_ms = median(times[0]);
  f.bare_ms = median(times[1]);
  static_cast<void>(platform::files::remove_tree(*home));
  return f;
}

// ---- the full window on a large file, in this process, offscreen ----

using tollix_app::Workbench;
using tollix_app::WorkbenchMessage;
using WorkbenchApplication = toolkit::Application<Workbench, WorkbenchMessage>;

using toolkit::testing::PaintWatch;
using toolkit::testing::post_key;
using toolkit::testing::post_press;
using toolkit::testing::post_release;
using toolkit::testing::until_painted;

PaintWatch& qt_app() {
  return toolkit::testing::paint_watch_app("window-bench", true);
}

// The booted workbench with a project "game" whose entry is main.asm in `folder`, set as
// opening it would.
std::pair<Workbench, tollix_app::Task> boot_with_project(const std::filesystem::path& folder) {
  auto [wb, task] = tollix_app::boot({"tollix"});
  tollix_test::set_acme_project(wb, folder);
  return {std::move(wb), std::move(task)};
}

struct EditFigures {
  double open_ms = 0;
  double key_ms = 0;
  double key_max_ms = 0;
  double tick_ms = 0;
  double tick_max_ms = 0;
  std::string error;
};

EditFigures measure_editing(const std::filesystem::path& folder) {
  EditFigures f;
  PaintWatch& qt = qt_app();
  WorkbenchApplication application([&] { return boot_with_project(folder); }, tollix_app::update,
                                   tollix_app::view, tollix_app::subscription);
  application.on_frame_shown(tollix_app::frame_shown);  // as the program's entry sets it
  const auto opened = Clock::now();
  auto window = toolkit::qt::open_window(application, {.size = {1024, 768}, .title = "Tollix"});
  qt.watch(window.get());
  const Workbench& wb = application.state();
  const auto loaded = [&] { return tollix_test::entry_loaded(wb, folder); };
  if (auto at = until_painted(qt, loaded, 60s)) {
    f.open_ms = ms(*at - opened);
  } else {
    f.error = "the entry was not painted in time";
  }

  // Insert mode, then keys typed at the start of the first line, each to its painted frame.
  if (f.error.empty()) {
    post_key(*window, Qt::Key_I, "i");
    until_painted(
        qt, [] { return true; }, 2s);
    std::vector<double> keys;
    for (int k = 0; k < kKeys && f.error.empty(); ++k) {
      // Follow-ups of the last key settle first, so each key starts from rest.
      until_painted(
          qt, [] { return false; }, 100ms);
      const std::string want(static_cast<std::size_t>(k + 1), 'x');
      const auto typed = Clock::now();
      post_press(*window, Qt::Key_X, "x");
      const auto at = until_painted(
          qt,
          [&] {
            const auto* text = editor_app::focused_document(*wb.editor).text();
            return text != nullptr && text->line_string(0).rfind(want, 0) == 0;
          },
          10s);
      post_release(*window, Qt::Key_X, "x");
      if (!at) {
        f.error = "a typed key was never painted";
        break;
      }
      keys.push_back(ms(*at - typed));
    }
    f.key_ms = median(keys);
    f.key_max_ms = keys.empty() ? 0 : *std::max_element(keys.begin(), keys.end());
  }

  // Idle ticks: the message through the loop (update, subscriptions, view, layout), then the
  // frame painted at once.
  if (f.error.empty()) {
    const auto end = Clock::now() + 20s;
    while (Clock::now() < end && !(wb.idle_ticks >= tollix_app::kIdleAfterTicks &&
                                   tollix_app::file_services_idle(wb.files)))
      until_painted(
          qt, [] { return false; }, 50ms);
    if (wb.idle_ticks < tollix_app::kIdleAfterTicks) f.error = "the workbench never became idle";
  }
  if (f.error.empty()) {
    std::vector<double> ticks;
    for (int t = 0; t < kTicks; ++t) {
      const auto start = Clock::now();
      window->runtime().send(toolkit::AnyMessage(WorkbenchMessage{tollix_app::message::Tick{}}));
      window->repaint();
      ticks.push_back(ms(Clock::now() - start));
    }
    f.tick_ms = median(ticks);
    f.tick_max_ms = *std::max_element(ticks.begin(), ticks.end());
  }
  qt.watch(nullptr);
  window.reset();
  return f;
}

void BM_WorkbenchWindow(benchmark::State& state) {
  auto made = platform::files::make_private_folder("window-bench");
  if (!made) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = *made;
  std::ofstream(folder / "main.asm", std::ios::binary) << tollix_test::acme_source();
  for (auto _ : state) {
    const StartFigures starts = measure_starts();
    if (!starts.error.empty()) {
      state.SkipWithError(starts.error.c_str());
      break;
    }
    const EditFigures edit = measure_editing(folder);
    if (!edit.error.empty()) {
      state.SkipWithError(edit.error.c_str());
      break;
    }
    auto& c = state.counters;
    c["start_ms"] = starts.tollix_ms;
    c["bare_start_ms"] = starts.bare_ms;
    c["start_ratio"] = starts.tollix_ms / starts.bare_ms;
    c["open_70k_ms"] = edit.open_ms;
    c["key_ms"] = edit.key_ms;
    c["key_max_ms"] = edit.key_max_ms;
    c["idle_tick_ms"] = edit.tick_ms;
    c["idle_tick_max_ms"] = edit.tick_max_ms;
  }
  static_cast<void>(platform::files::remove_tree(folder.string()));
}
BENCHMARK(BM_WorkbenchWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Search in Files, from the query to its painted rows, beside rg ----

// The workbench in the Qt host (offscreen) with the tree of search_tree.hpp as its project (a
// short main.asm at its top as the entry): the Search tab shown with the query typed, then Enter
// until the frame that lists the hits has been painted, and `rg` at its default threads as a
// whole process in the same rounds, each first in turn. The answer reaches the window on the
// next tick, which comes every 33 ms while a search runs.
//
// Measured on the build machine (15 cores shared with other builds, load 21), medians of 9
// rounds, the window / rg: rare 126 / 143 ms, 0.84 x; caseless 132 / 229 ms, 0.56 x; common
// (1,515 rows) 99 / 115 ms, 0.84 x. One sitting before (load 20 to 25) gave 0.88, 0.49 and
// 0.71 x; three with the job handing out runs of 8 files instead of 32 gave 0.93 to 1.02 x for
// the rare literal and 0.94 to 1.04 x for the common one. Of the window's time, the wait for the
// tick is 16 ms on average, and a frame of 1,515 rows takes 8 ms more than one of 30.
constexpr int kSearchRounds = 9;

void BM_SearchInFilesWindow(benchmark::State& state) {
  const search_tree::Query& query = search_tree::kQueries[state.range(0)];
  search_tree::Tree& t = search_tree::tree();
  if (!t.made || !(std::ofstream(t.root / "main.asm") << "  rts\n")) {
    state.SkipWithError("the tree could not be made");
    return;
  }
  PaintWatch& qt = qt_app();
  WorkbenchApplication application([&] { return boot_with_project(t.root); }, tollix_app::update,
                                   tollix_app::view, tollix_app::subscription);
  application.on_frame_shown(tollix_app::frame_shown);
  auto window = toolkit::qt::open_window(application, {.size = {1024, 768}, .title = "Tollix"});
  qt.watch(window.get());
  const Workbench& wb = application.state();
  const auto settle = [&](std::chrono::milliseconds time) {
    until_painted(
        qt, [] { return false; }, time);
  };
  if (!until_painted(
          qt, [&] { return tollix_test::entry_loaded(wb, t.root); }, 60s)) {
    state.SkipWithError("the entry was not painted in time");
    return;
  }
  const auto send = [&](WorkbenchMessage message) {
    window->runtime().send(toolkit::AnyMessage(std::move(message)));
  };
  // The Search tab with its input focused, the query typed and its options set.
  send(WorkbenchMessage{tollix_app::message::SearchInFiles{}});
  send(WorkbenchMessage{
      tollix_app::message::Search{search::search_message::QueryEdited{query.pattern}}});
  if (query.options.match_case)
    send(WorkbenchMessage{tollix_app::message::Search{search::search_message::ToggleMatchCase{}}});
  settle(500ms);
  // Enter in the input until the frame after the answer with every hit is painted.
  const auto search_once = [&]() -> double {
    const std::uint64_t started = wb.search.generation;
    const auto pressed = Clock::now();
    post_key(*window, Qt::Key_Return, "\r");
    const auto at = until_painted(
        qt,
        [&] {
          return wb.search.generation == started + 1 && !wb.search.running && wb.search.results &&
                 wb.search.results->second.hits.size() == query.hits;
        },
        60s);
    return at ? ms(*at - pressed) : -1;
  };
  if (search_once() < 0 || search_tree::ripgrep_ms(query, t.root, false) < 0) {
    state.SkipWithError("a search did not find every needle");
    return;
  }
  for (auto _ : state) {
    std::vector<double> ours;
    std::vector<double> rg;
    std::vector<double> ratio;
    for (int round = 0; round < kSearchRounds; ++round) {
      double times[2] = {};
      for (int k = 0; k < 2; ++k) {
        settle(100ms);  // the last frame and tick of the run before settle first
        const int which = (round + k) % 2;
        times[which] = which == 0 ? search_once() : search_tree::ripgrep_ms(query, t.root, false);
      }
      if (times[0] < 0 || times[1] < 0) {
        state.SkipWithError("a search did not find every needle");
        return;
      }
      ours.push_back(times[0]);
      rg.push_back(times[1]);
      ratio.push_back(times[0] / times[1]);
    }
    double load[1] = {};
    ::getloadavg(load, 1);
    auto& c = state.counters;
    c["window_ms"] = median(ours);
    c["rg_ms"] = median(rg);
    c["ratio"] = median(ratio);
    c["load"] = load[0];
  }
  state.SetLabel(query.name);
  qt.watch(nullptr);
  window.reset();
}
BENCHMARK(BM_SearchInFilesWindow)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- the Settings dialog's Target page, drawn as each frame draws it ----

// An Amiga target run on FS-UAE, so that both previews are computed: each validates the
// form, asks the adapter and reads the shared setup file. One iteration is the whole page's
// view, its layout and its drawing, unclipped by the dialog's scrolling frame; a frame has 16 ms.
void BM_TargetPageDraw(benchmark::State& state) {
  auto made = platform::files::make_private_folder("target-page-bench");
  if (!made) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = *made;
  auto [wb, task] = tollix_app::boot({"tollix"});
  project::Target target = tollix_test::amiga_target("amiga");
  target.run_arguments = "-map game.map";
  wb.project =
      project::OpenProject{folder, project::ProjectManifest{1, "game", "amiga", {target}, {}}};
  wb.active_target = "amiga";
  // A shared setup file that exists and names the tools, so that each read parses one.
  wb.shared_setup_path = folder / "shared-setup.json";
  std::ofstream(wb.shared_setup_path)
      << R"({"machines": [], "defaults": {}, "tools": {"vasm": {"program": "/opt/vasm/vasmm68k_mot"},)"
      << R"( "fs-uae": {"program": "/usr/bin/fs-uae", "drawer": "/home/user/Amiga/Deploy"}}})";
  settings::open_with_setup(wb, 4, {});
  if (!wb.settings || !wb.settings->target_form) {
    state.SkipWithError("the Target page did not open");
    return;
  }
  toolkit::Simulator screen(settings::target_page_view(wb).into_widget(), {1024, 2400});
  {
    // Both previews are lines the page draws; a page that shows an error instead is not the
    // page to time.
    toolkit::RecordingPainter painter;
    screen.ui().draw(painter, screen.cursor());
    const auto drawn = [&](std::string_view start) {
      return std::ranges::any_of(painter.texts,
                                 [&](const auto& run) { return run.text.starts_with(start); });
    };
    if (!drawn("Runs on Amiga: main -map game.map") || !drawn("Runs: ")) {
      state.SkipWithError("the previews did not both succeed");
      return;
    }
  }
  for (auto _ : state) {
    screen.rebuild(settings::target_page_view(wb).into_widget());
    toolkit::RecordingPainter painter;
    screen.ui().draw(painter, screen.cursor());
    benchmark::DoNotOptimize(painter.texts.size());
  }
  static_cast<void>(platform::files::remove_tree(folder.string()));
}
BENCHMARK(BM_TargetPageDraw)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
  // The workbench's file services start this program as their helper.
  if (fs_helper::is_helper_invocation(std::span<char* const>(argv, static_cast<std::size_t>(argc))))
    std::_Exit(fs_helper::main());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  search_tree::remove_tree();
  std::_Exit(0);  // the helpers end with their pipes
}
