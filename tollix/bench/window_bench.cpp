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
// Beside vim in xterm on a private X server, `tollix FOLDER` opening a project of ACME sources
// whose entry is the file: at rest (the CPU time and the wakeups of the program and its helper
// over 10 s, once the tick has slowed down, and their resident memory then), a burst of 200 keys
// typed back to back (until the screen shows the last), the start to the settled first screen
// (and whether the first frame painted already was it) beside the workbench's own empty start,
// and a key on each shape of file beside the floor under it (a bare Qt widget that only
// repaints a band on each key). Programs take turns, each run with a home folder of its own.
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
#include <QMouseEvent>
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

#include "platform/bench/peer_run.hpp"
#include "platform/src/files.hpp"
#include "tollix/bench/search_tree.hpp"
#include "tollix/src/app/dispatch/boot.hpp"
#include "tollix/src/app/dispatch/subscription.hpp"
#include "tollix/src/app/file_manager/fm_bridge.hpp"
#include "tollix/src/app/message.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/settings/settings_pages.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/autodocs/catalogue.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/tests/app/acme_source.hpp"
#include "toolkit/qt/src/host.hpp"
#include "toolkit/qt/testing/burst_floor.hpp"
#include "toolkit/qt/testing/paint_watch.hpp"
#include "toolkit/qt/testing/private_display.hpp"
#include "toolkit/qt/testing/side_by_side.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "toolkit/src/simulator.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/fs_agent/helper/helper.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-text/bench/file_shapes.hpp"
#include "vessmer-text/src/context/grammar/grammar.hpp"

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
using toolkit::testing::post_burst;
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
  // A first start on this machine would greet with the setup chooser, which holds the keys.
  wb.setup_chooser.reset();
  return {std::move(wb), std::move(task)};
}

struct EditFigures {
  double open_ms = 0;
  double key_ms = 0;
  double key_max_ms = 0;
  double tick_ms = 0;
  double tick_max_ms = 0;
  double tick_views = 0;  // of the idle ticks, those that built the view again
  double burst_ms = 0;
  double burst_frames = 0;
  double built_tick_ms = 0;
  std::string error;
};

EditFigures measure_editing(const std::filesystem::path& folder) {
  EditFigures f;
  PaintWatch& qt = qt_app();
  WorkbenchApplication application([&] { return boot_with_project(folder); }, tollix_app::update,
                                   tollix_app::view, tollix_app::subscription);
  // As the program's entry sets them.
  application.on_frame_shown(tollix_app::frame_shown);
  application.on_view_kept(tollix_app::view_kept);
  application.on_layout_kept(tollix_app::layout_kept);
  application.on_subscriptions_kept(tollix_app::subscriptions_kept);
  application.on_first_screen_ready(tollix_app::first_screen_ready);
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

  // Bursts: 200 keys waiting at once (x and BackSpace by turns, then x and y), until the frame
  // that shows the last; the frames painted meanwhile.
  if (f.error.empty()) {
    std::vector<double> bursts, frames;
    for (int b = 0; b < 5 && f.error.empty(); ++b) {
      until_painted(
          qt, [] { return false; }, 100ms);
      // At the caret, after the keys typed above.
      std::string want = editor_app::focused_document(*wb.editor).text()->line_string(0);
      want.insert(static_cast<std::size_t>(kKeys), "xy");
      int painted = 0;
      window->set_paint_listener([&](const QRegion&) {
        ++painted;
        if (qt.painted) qt.painted();
      });
      const auto typed = Clock::now();
      post_burst(*window);
      const auto at = until_painted(
          qt,
          [&] { return editor_app::focused_document(*wb.editor).text()->line_string(0) == want; },
          10s);
      qt.watch(window.get());
      if (!at) {
        f.error = "a burst of keys was never painted";
        break;
      }
      bursts.push_back(ms(*at - typed));
      frames.push_back(painted);
      post_key(*window, Qt::Key_Backspace, "");
      post_key(*window, Qt::Key_Backspace, "");
    }
    f.burst_ms = median(bursts);
    f.burst_frames = median(frames);
  }

  // Idle ticks: the message through the loop (the update, then, unless the tick found nothing,
  // the subscriptions, view and layout), then the frame it asked for, if any, painted.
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
    const std::size_t builds = window->runtime().view_builds();
    for (int t = 0; t < kTicks; ++t) {
      const auto start = Clock::now();
      window->runtime().send(toolkit::AnyMessage(WorkbenchMessage{tollix_app::message::Tick{}}));
      QCoreApplication::sendPostedEvents();
      ticks.push_back(ms(Clock::now() - start));
    }
    f.tick_views = static_cast<double>(window->runtime().view_builds() - builds);
    f.tick_ms = median(ticks);
    f.tick_max_ms = *std::max_element(ticks.begin(), ticks.end());
    // The same tick when it builds the view again, as every tick did before a tick that finds
    // nothing kept the tree: the counter below the slow tick's threshold.
    std::vector<double> built;
    for (int t = 0; t < kTicks; ++t) {
      application.state().idle_ticks = 0;
      const auto start = Clock::now();
      window->runtime().send(toolkit::AnyMessage(WorkbenchMessage{tollix_app::message::Tick{}}));
      QCoreApplication::sendPostedEvents();
      built.push_back(ms(Clock::now() - start));
    }
    f.built_tick_ms = median(built);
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
    c["idle_tick_views"] = edit.tick_views;
    c["burst_200_ms"] = edit.burst_ms;
    c["burst_200_frames"] = edit.burst_frames;
    c["built_tick_ms"] = edit.built_tick_ms;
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

// ---- the File Manager tab on a folder of 100,000 entries, beside ls ----

// The workbench in the Qt host (offscreen) with a project of 100,000 empty files beside its
// main.asm: Window ▸ File Manager until the frame that shows the left pane's listing of the
// folder is painted, the pane made afresh each round, beside `LC_ALL=C ls -lan` of the folder as
// a whole process (started through `env`) in the same rounds, each first in turn. Then, in the
// same window, keys typed into the entry (the large ACME source the editor's own figures above
// type into) until their frames show them, and clicks on two rows of
// the pane by turns until their frames show the row as the cursor: first with the press carrying
// the pointer onto the row, then with the pointer resting on the row before the click.
//
// Measured on the build machine (15 cores shared with other builds, load 8 to 11), medians of
// 5 rounds: the listing painted in 321 ms, ls in 502 ms, 0.68 x (0.59 x in a second sitting).
// A click took 3.1 ms to its frame (3.5 ms in the second), a key into the entry 0.55 ms: 5.6 x
// (6.3 x). While the pane walked all 100,000 rows on the press and on each view pass, a click
// took 14.4 ms (16.1 ms) in the same sittings.
// Later, two runs each by turns in one sitting (load 4 to 7), the key 0.58 to 0.69 ms: a click
// that carries the pointer took 3.6 and 3.8 ms and built the view 4 times (a move and a press,
// a move and a release) while a click's move to where the pointer stood and a release that ends
// nothing built it too, and every build laid out 32 rows beyond the listing's screen and each
// row afresh; without them it takes 1.5 and 1.7 ms with 2 builds, 2.5 x and 2.4 x the key, and
// from a resting pointer 1.0 and 1.2 ms with 1 build (3.4 and 3.6 ms before), 1.7 x. What is
// left is the one view built for the press: the workbench's view and the pane's toolbars,
// bands and status lines made and laid out again around the two rows that changed.
// A profile of the clicks then: the view's build 29 %, its layout 22 %, the tree's diff and
// the old tree's release 13 %, the frame's recording 10 % and its paint 15 %; the pane made 60 %
// of the build, its toolbars' buttons and tips a quarter of it. With the toolbars, the location
// bands, the listings' header and ".." rows and the Explorer's action bar kept while they show
// the same, two runs each by turns in one sitting (load 2.4 to 3.4, the key 0.76 to 0.84 ms): a
// click 1.59 and 1.90 ms against 1.84 and 2.16 ms before, 2.1 and 2.3 x the key (2.2 and 2.7 x),
// from a resting pointer 1.27 and 1.32 ms against 1.47 and 1.47 ms, 1.7 and 1.6 x (1.8 x).
// A profile of the clicks after that: of the view's build, the pane 36 % (its listings' windows
// and rows a quarter of that, its notices panel nearly as much), the bottom panel's bar and Search
// body 18 %, the menu bar 15 %, the sidebar 11 % (its panel tabs two thirds of it), the tab
// strip 10 %; the layout built the two rows that changed. With the sidebar's panel tabs, the
// bottom panel's bar, the closed menu bar, the Search query row, the pane's notices panel and
// its Swap sides column kept as well, two runs each by turns in one sitting (load 2.9 to 4.9):
// a click 0.94 and 0.88 ms against 1.09 and 1.07 ms before, from a resting pointer 0.73 and
// 0.71 ms against 0.88 and 0.88 ms; but the key builds the same workbench view around the
// editor and fell with it, 0.40 and 0.41 ms against 0.52 and 0.48 ms, so the click stays 2.4
// and 2.2 x the key (2.1 and 2.2 x before), 1.9 and 1.7 x from rest (1.7 and 1.8 x).
// A profile of 400 clicks then: the press 43 % (the move it carries 17 %), the frame 43 % (its
// recording 16 %, its paint 21 %, of which borders stroked again 6 %); the
// view's builds 27 % (the build 11 %, its layout 14 %, the tree's diff 7 %), the tree's event
// walks 16 %, the subscriptions asked again 7 %, the updates 6 %. Nothing of a click walked the
// 100,000 entries but the first click after an open, which indexes the rows once. With the press
// meeting the tree its move left while the move only shades rows, the pane's timers kept while
// they stay, and a frame's ring left out of a repaint inside it, two runs each by turns in one
// sitting (load 3.4 to 1.2): a click 0.76 and 0.75 ms with one build, against 0.94 and 0.99 ms
// with two, from a resting pointer 0.73 and 0.72 ms against 0.80 and 0.80 ms; the key 0.46 and
// 0.38 ms (0.44 and 0.44 ms), so 1.65 and 1.97 x the key (2.12 and 2.22 x), 1.58 and 1.88 x from
// rest (1.80 and 1.79 x).
// A profile of 240 clicks then: the frame's recording 24 % (most of it kept parts drawn again
// because the press reached them, every row of the listing among them), its paint 18 % (the
// rows' rounded backgrounds through Qt's painter half of it), the tree's event walks 18 %, the
// view's build, layout and diff 35 % (the two marked rows built whole 5 %). With the pointer's
// events passing by the parts made only of widgets that draw, rounded and see-through fills
// painted straight into the picture, kept parts whose widgets draw the same whatever the
// pointer kept as plain ones (the listing's file rows), and a row's cells kept apart from its
// marks, two runs each by turns in one sitting (load 2.3 to 2.8): a click 0.57 and 0.58 ms
// against 0.71 and 0.68 ms, from a resting pointer 0.54 and 0.55 ms against 0.65 and 0.62 ms;
// the key 0.41 and 0.41 ms (0.38 and 0.41 ms), so 1.38 and 1.42 x the key (1.86 and 1.67 x),
// 1.30 and 1.35 x from rest (1.69 and 1.52 x). What a click costs then: the press 43 % (the
// move it carries 10 %), the frame 50 % (its recording 26 %, of which the toolbars' buttons and
// other kept parts with widget state drawn again after the press, its paint 17 %, of which the
// fills under the two rows 10 %), the tree's event walks 18 %, the view's build and layout 25 %.
// With the kept parts whose buttons, fields, tips and scroll strips all ask for a redraw when an
// event changes what they show copied after events that asked for none while the pointer stays
// off them (the pane's toolbars among them), two runs each by turns in one sitting (load 3.7 to
// 0.3): a click 0.58 and 0.57 ms against 0.62 and 0.64 ms, from a resting pointer 0.50 and
// 0.57 ms against 0.59 and 0.60 ms; the key 0.42 and 0.46 ms (0.42 and 0.43 ms), so 1.37 and
// 1.23 x the key (1.46 and 1.48 x), 1.18 and 1.23 x from rest (1.40 and 1.39 x).
// Counted in instructions then (40 clicks from a resting pointer against 40 keys, under callgrind),
// a click's frame took 283,000 against a key's 256,000: its paint 184,000 (the fills under the two
// rows 102,000, most of it the cursor row's see-through shade blended pixel by pixel over the
// listing's one colour), its comparison with the frame on screen 30,000 (every call of the pane
// compared again from both ends, the ones copied from that frame too), its recording 41,000. What
// it repaints is what changed, the two rows (345 by 52 pixels), as the key repaints its line and
// the status line's place (2,000 to 10,000 pixels as the line grows); nothing outside them is
// filled or drawn, and the window's picture is not copied. With a see-through row over one colour
// blended once, and the comparison passing the copied calls at the lists' ends a run at a time, a
// click's frame takes 227,000 (its paint 152,000, its comparison 6,000) and a key's 253,000; the
// press with its view build and the release take 246,000 against about 125,000 for the key's event,
// update and build, so what a click costs beyond a key is no longer its frame. On a machine loaded
// by other builds the times move more than that: two runs each by turns in one sitting (load 8.4 to
// 9.6), a click 0.53 and 0.48 ms against 0.55 and 0.54 ms before, from a resting pointer 0.44 and
// 0.51 ms against 0.46 and 0.48 ms, the key 0.30 and 0.30 ms (0.25 and 0.29 ms), so 1.77 and 1.60 x
// the key (2.21 and 1.91 x), 1.45 and 1.68 x from rest (1.82 and 1.69 x); in the next (load 11.2 to
// 7.1) a click 0.57 and 0.60 ms against 0.46 and 0.54 ms, from rest 0.51 and 0.47 ms against 0.51
// and 0.46 ms, the key 0.37 and 0.33 ms (0.29 and 0.27 ms), 1.51 and 1.81 x (1.59 and 2.00 x), 1.36
// and 1.42 x from rest (1.76 and 1.68 x).
// Counted in instructions then (callgrind, 20 keys and 20 clicks of each kind in one run): a
// click from rest 554,000 against the key's 332,000, a click that carries the pointer 616,000;
// of a click from rest, the view's build, layout and diff 155,000 against the key's 68,000, its
// layout 99,000 against 24,000, three quarters of that both listings' rows made again (each
// row's key of about 500 bytes written twice, its kept part made and diffed against the last)
// though a click changes the marks of two. With the windowed column keeping a row whose key
// stays whole (its widget, state and layout) and the listing writing each row's key once into
// one string kept from row to row, an entry's plain values and the theme's colours in one
// append each: a click from rest 500,000 instructions (its view pass 110,000, the rows' layout
// 40,000 against 77,000), a click that carries the pointer 568,000, the key 335,000, so 1.49 x
// the key from rest (1.67 x) and 1.70 x (1.86 x). Timed on a machine shared with other builds
// and tests (load 4 to 15, the bench's cores among those others used), ten runs each by turns
// in four sittings, the first before the rows' keys took an entry's plain values in one append:
// a click 0.44 to 0.56 ms, median 0.52, against 0.45 to 0.58 ms, median 0.56; from a resting
// pointer 0.42 to 0.55 ms, median 0.49, against 0.46 to 0.60 ms, median 0.51; the key 0.27 to
// 0.43 ms either way, so the ratios moved less than the runs scattered. What a click from rest
// spends now: the press's and the release's walks of the tree and the interaction query about
// 85,000 instructions, the update 14,000, the view pass 110,000 (of which the rows' keys 12,000
// and the two rows built again 13,000), the frame 282,000 (its recording 84,000, its paint
// 184,000).
// With the pointer's events and the search for the pointer's shape passing by the parts the
// pointer is off in which no widget holds a press, a hover, a focus, an open list or a tip's
// delay (a part covering what sticks out of it), and the search for floating layers passing by
// the parts that hold none, three runs each by turns in one sitting (load 8.4 to 12.5): a click
// 0.49, 0.53 and 0.51 ms against 0.55, 0.51 and 0.54 ms before, from a resting pointer 0.39,
// 0.49 and 0.49 ms against 0.52, 0.50 and 0.55 ms; the key 0.32, 0.36 and 0.32 ms (0.35, 0.27
// and 0.36 ms), so 1.50, 1.48 and 1.58 x the key (1.56, 1.88 and 1.50 x), 1.20, 1.37 and
// 1.53 x from rest (1.47, 1.82 and 1.54 x); a sitting before at load 14 to 15 gave a click 0.54
// and 0.54 ms against 0.56 and 0.57 ms. A profile of 800 clicks then, the first click's index
// of the rows left out: a press 0.26 ms of processor time, its release 0.02 ms; of the press,
// the view's build 31 %, its layout 27 %, the tree's diff 13 %, the updates 17 % (the File
// Manager's 4 %, the editor hearing the pointer's event 4 %), the move it carries 15 %, the
// tree's event walks 7 % (most of it the row's messages made and mapped) and the pointer's
// shape 2 % (6 % while the layers were still searched in every part).
// With all three together (the pointer's walks, the frame's fills and comparison, the rows kept
// by their keys), against the tree before them, three runs each by turns in one sitting on two
// cores of their own (load 3.3 to 0.3): a click 0.46, 0.48 and 0.46 ms against 0.57, 0.55 and
// 0.52 ms, from a resting pointer 0.45, 0.44 and 0.46 ms against 0.50, 0.52 and 0.49 ms; the key
// 0.22, 0.32 and 0.32 ms (0.28, 0.37 and 0.28 ms), so 2.06, 1.49 and 1.42 x the key (2.04, 1.49
// and 1.88 x), 2.05, 1.36 and 1.42 x from rest (1.80, 1.42 and 1.79 x). Counted in instructions
// (callgrind, 18 of each, the bench's busy tick firing inside the slowed windows counted too), a
// key 416,000 (413,000 before), a click from rest 490,000 (663,000), a click carrying the pointer
// 561,000 (779,000): a click costs a quarter less, and still about one and a half keys.
// A click's own work then, without the tick's (callgrind, a click from rest): the press 160,000
// (its view pass 129,000, against the key's 82,000: the two listings laid out again 37,000 of it,
// the rows' keys 12,000 and the two marked rows built and compared again 14,000 of that; the tree's
// walk 10,000, the updates 15,000 and the pointer's shape 4,000), the release 15,000 (the walk
// 10,000 and the shape 4,000 again), the frame 235,000 against the key's 195,000 (the fills under
// the two rows 85,000 against 43,000). The editor hearing the pointer's events behind the pane is
// 2,000 a click from rest and 4,000 a click carrying the pointer. With the pointer's shape after a
// press or a release looked up when the frame is shown, as after a key, so that a press and its
// release before one frame ask for it once (a move and the wheel still at once), the shape's
// lookups are 2,400 and 2,600 a click from rest against 10,800 and 10,400, and 8,000 and 8,300 a
// click carrying the pointer against 16,000 and 16,200 (two runs each); with the tick's work, which
// lands in the slowed windows by chance, a key 415,000 (415,000), a click from rest 502,000 and
// 498,000 (496,000 and 498,000) and one carrying the pointer 534,000 and 547,000 (531,000 and
// 534,000), without it 412,000 and 416,000 (427,000 and 416,000), 444,000 and 451,000 (449,000 and
// 452,000): the rest of a click scatters by as much from run to run as the lookups it no longer
// makes. Timed, two runs each by turns in each of three sittings on four cores of their own, builds
// and tests on the others: at load 13.8 to 11.4 a click 0.43 and 0.43 ms against 0.48 and 0.47 ms,
// from a resting pointer 0.41 and 0.40 ms against 0.46 and 0.46 ms, the key 0.33 and 0.34 ms (0.38
// and 0.29 ms), so 1.32 and 1.26 x the key (1.27 and 1.61 x), 1.25 and 1.17 x from rest (1.23 and
// 1.58 x); at load 10.0 to 6.3 a click 0.49 and 0.45 ms against 0.43 and 0.47 ms, from rest 0.47
// and 0.43 ms against 0.43 and 0.46 ms, the key 0.36 and 0.29 ms (0.27 and 0.35 ms); at load 6.5 to
// 5.4 a click 0.44 and 0.43 ms against 0.44 and 0.46 ms, from rest 0.46 and 0.42 ms against 0.42
// and 0.38 ms, the key 0.35 and 0.33 ms (0.32 and 0.36 ms), 1.26 and 1.33 x (1.39 and 1.28 x), 1.31
// and 1.28 x from rest (1.31 and 1.07 x). The medians of the six, a click 0.435 ms against 0.465,
// from rest 0.425 against 0.445, the key 0.335 either way: the runs scatter more than the 2 % of a
// click's own instructions this takes away.
// With the button let go after the clicked row's frame, as the typed key is let go after its own
// (a hand's release comes tens of milliseconds after the press, and until now the release ran
// inside the click it timed), the window's fills setting their rows eight pixels a step and
// comparing a row with one colour sixteen at a time, their edges' coverage rounded without a
// library call, and a rounded fill's corners keeping the cuts of their pixels by radius and place
// within a pixel (the listing's rows put their shades at the same places), counted under callgrind
// (18 of each, the first left out): a click's paint 128,000 instructions against 152,000 (its
// fills 46,000 against 70,000), the release's 15,600 no longer in it; the key's paint 94,000
// against 118,000 (its fills 34,000 against 49,000), so the key's paint gains as much as
// the click's. The totals move more with the timers that land in the slowed windows than with this:
// a click from rest 474,000 (473,000), one carrying the pointer 512,000 (546,000), the key 515,000
// (416,000), the last with the glyphs' warming, 81,000, firing inside its windows; without the
// timers' share a click from rest 392,000 (412,000) and one carrying the pointer 407,000 (444,000).
// Timed on two cores of their own, two runs each by turns at load 6.3 to 9.2: a click 0.42 and
// 0.50 ms against 0.47 and 0.47 ms, from a resting pointer 0.39 and 0.43 ms against 0.48 and
// 0.47 ms, the key 0.33 and 0.31 ms (0.38 and 0.28 ms), so 1.26 and 1.61 x the key (1.23 and
// 1.69 x), 1.15 and 1.38 x from rest (1.26 and 1.70 x); three runs each at load 5.8 to 2.4, with
// the corners' cuts kept too: a click 0.43, 0.46 and 0.48 ms against 0.47, 0.44 and 0.45 ms, from
// rest 0.38, 0.44 and 0.42 ms against 0.44, 0.44 and 0.43 ms, the key 0.31, 0.28 and 0.32 ms (0.38,
// 0.28 and 0.39 ms), 1.36, 1.63 and 1.50 x (1.26, 1.61 and 1.17 x), 1.20, 1.56 and 1.30 x from rest
// (1.19, 1.61 and 1.11 x). The key's own time moves by a third from run to run of one binary, far
// more than what this takes from either. What a click still pays that a key does not: the two
// listings laid out again on the press (about 27,000 a build: each row's key written and compared,
// 6,000 a listing, and the two marked rows built and diffed again, 7,000 each), and the repaint
// of two whole rows (345 by 52 pixels: the ground, the cursor's shade and every cell's text again,
// its glyphs 57,000 against the key's 29,000 for its line).
// The keys went into a one-line entry ("  rts") until then, a file no one edits and the
// cheapest screen a key can repaint; the editor's own figures above type into the large ACME
// source. Typed into that source here too, eight runs each on two idle cores (load 0.1 to 0.2),
// six of them by turns with the one-line entry: the key 0.39 to 0.44 ms against 0.31 to 0.41 ms,
// a click 0.39 to 0.47 ms, so 0.88 to 1.11 x the key, median 0.99 (1.03 to 1.27 x, median 1.15,
// beside the one-line entry), from a resting pointer 0.81 to 1.01 x, median 0.94 (0.94 to
// 1.15 x, median 1.04). A click and a key cost the same to within what the runs scatter.
constexpr int kPaneEntries = 100000;
constexpr int kPaneRounds = 5;
constexpr int kPaneClicks = 20;
// The first row of the left list below the pane's top: below its toolbar, its column header and
// the ".." row.
constexpr float kPaneRowY = 134;
// How long the window rests before each timed key and each timed click. The same for both: the
// rest changes what an event costs (a key after 100 ms took 0.28 ms here, after 600 ms 0.40),
// and a click needs more than the double-click time since the one before.
constexpr auto kPaneRest = std::chrono::milliseconds(600);

// A click's press and its release. A timed click is let go after its frame, as a typed key is
// and as a hand's click is, whose release comes tens of milliseconds after the press.
void post_button_press(QWidget& window, QPointF at) {
  QCoreApplication::postEvent(
      &window, new QMouseEvent(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier));
}
void post_button_release(QWidget& window, QPointF at) {
  QCoreApplication::postEvent(
      &window, new QMouseEvent(QEvent::MouseButtonRelease, at, at, at, Qt::LeftButton, Qt::NoButton,
                               Qt::NoModifier));
}

double ls_ms(const std::filesystem::path& folder) {
  const auto ran = bench_peer::run("env", {"LC_ALL=C", "ls", "-lan", folder.string()});
  if (!ran || ran->exit_code != 0) return -1;
  // The total line and one line for each entry, "." and ".." among them.
  const auto lines = std::count(ran->output.begin(), ran->output.end(), '\n');
  return lines >= kPaneEntries ? ran->ms : -1;
}

void BM_FileManagerPaneWindow(benchmark::State& state) {
  auto made = platform::files::make_private_folder("window-bench-pane");
  if (!made) return state.SkipWithError("no temporary folder");
  const std::filesystem::path folder = *made;
  std::ofstream(folder / "main.asm", std::ios::binary) << tollix_test::acme_source();
  for (int i = 0; i < kPaneEntries; ++i) {
    const std::string name = (folder / ("game-" + std::to_string(100000 + i) + ".prg")).string();
    platform::UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  }
  PaintWatch& qt = qt_app();
  WorkbenchApplication application([&] { return boot_with_project(folder); }, tollix_app::update,
                                   tollix_app::view, tollix_app::subscription);
  application.on_frame_shown(tollix_app::frame_shown);
  application.on_view_kept(tollix_app::view_kept);
  application.on_layout_kept(tollix_app::layout_kept);
  application.on_subscriptions_kept(tollix_app::subscriptions_kept);
  application.on_first_screen_ready(tollix_app::first_screen_ready);
  auto window = toolkit::qt::open_window(application, {.size = {1024, 768}, .title = "Tollix"});
  qt.watch(window.get());
  Workbench& wb = application.state();
  const auto settle = [&](std::chrono::milliseconds time) {
    until_painted(
        qt, [] { return false; }, time);
  };
  const auto fail = [&](const char* why) {
    state.SkipWithError(why);
    qt.watch(nullptr);
    window.reset();
    static_cast<void>(platform::files::remove_tree(folder.string()));
  };
  if (!until_painted(
          qt, [&] { return tollix_test::entry_loaded(wb, folder); }, 60s))
    return fail("the entry was not painted in time");
  const auto fm_of = [&]() -> const app::FileManager* {
    return wb.file_manager_pane ? wb.file_manager_pane->embedded() : nullptr;
  };
  const auto listed = [&] {
    const app::FileManager* fm = fm_of();
    return fm && std::holds_alternative<pane::Ready>(fm->left.listing) &&
           fm->left.entries.size() > static_cast<std::size_t>(kPaneEntries);
  };
  const auto open_once = [&]() -> double {
    // The pane of the last round goes, as a project change drops it.
    tollix_app::next_file_manager_generation(wb);
    const auto asked = Clock::now();
    window->runtime().send(
        toolkit::AnyMessage(WorkbenchMessage{tollix_app::message::OpenFileManager{}}));
    const auto at = until_painted(qt, listed, 120s);
    return at ? ms(*at - asked) : -1;
  };

  // Keys into the entry, each to its painted frame, before the tab is opened.
  std::vector<double> keys;
  post_key(*window, Qt::Key_I, "i");
  settle(500ms);
  for (int k = 0; k < kPaneClicks; ++k) {
    settle(kPaneRest);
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
    if (!at) return fail("a typed key was never painted");
    keys.push_back(ms(*at - typed));
  }
  post_key(*window, Qt::Key_Escape, "\x1b");

  for (auto _ : state) {
    std::vector<double> ours, ls, ratio;
    for (int round = 0; round < kPaneRounds; ++round) {
      double times[2] = {};
      for (int k = 0; k < 2; ++k) {
        settle(200ms);
        const int which = (round + k) % 2;
        times[which] = which == 0 ? open_once() : ls_ms(folder);
      }
      if (times[0] < 0) return fail("the pane's listing was never painted");
      if (times[1] < 0) return fail("ls did not list the folder");
      ours.push_back(times[0]);
      ls.push_back(times[1]);
      ratio.push_back(times[0] / times[1]);
    }
    const fm_bridge::PaneRectangle r = fm_bridge::pane_rectangle(wb);
    const QPointF rows[] = {{r.x + 120, r.y + kPaneRowY}, {r.x + 120, r.y + kPaneRowY + 26}};
    // Each click from rest, and far enough from the click before that the two make no double
    // press: first with the press carrying the pointer onto the row, then with the pointer moved
    // there before, as a hand's pointer comes to rest on a row before it clicks.
    std::vector<double> clicks[2], click_views[2];
    for (int k = 0; k < 2 * kPaneClicks; ++k) {
      const int moved_first = k / kPaneClicks;
      const QPointF at_row = rows[k % 2];
      if (moved_first)
        QCoreApplication::postEvent(
            window.get(), new QMouseEvent(QEvent::MouseMove, at_row, at_row, at_row, Qt::NoButton,
                                          Qt::NoButton, Qt::NoModifier));
      settle(kPaneRest);
      const std::optional<provider::EntryId> before = fm_of()->left.cursor;
      const std::size_t builds = window->runtime().view_builds();
      const auto clicked = Clock::now();
      post_button_press(*window, at_row);
      const auto at = until_painted(
          qt, [&] { return fm_of()->left.cursor && fm_of()->left.cursor != before; }, 10s);
      post_button_release(*window, at_row);
      if (!at) return fail("a clicked row was never painted as the cursor");
      clicks[moved_first].push_back(ms(*at - clicked));
      click_views[moved_first].push_back(
          static_cast<double>(window->runtime().view_builds() - builds));
    }
    double load[1] = {};
    ::getloadavg(load, 1);
    auto& c = state.counters;
    c["open_100k_ms"] = median(ours);
    c["ls_lan_ms"] = median(ls);
    c["open_ratio"] = median(ratio);
    c["click_ms"] = median(clicks[0]);
    c["editor_key_ms"] = median(keys);
    c["click_key_ratio"] = median(clicks[0]) / median(keys);
    c["rest_click_ms"] = median(clicks[1]);
    c["rest_click_key_ratio"] = median(clicks[1]) / median(keys);
    // The views a click built until its frame was painted.
    c["click_views"] = median(click_views[0]);
    c["rest_click_views"] = median(click_views[1]);
    c["load"] = load[0];
  }
  qt.watch(nullptr);
  window.reset();
  static_cast<void>(platform::files::remove_tree(folder.string()));
}
BENCHMARK(BM_FileManagerPaneWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- beside vim in xterm, as users start them ----

using toolkit::testing::Drill;
using toolkit::testing::measure_side_by_side;
using toolkit::testing::SideFigures;
using toolkit::testing::vim_in_xterm;

// A project folder in a private folder of its own, gone with the value: a C64 ACME target whose
// entry, main.asm, is `text`.
struct ProjectOnDisk {
  std::filesystem::path folder;
  std::filesystem::path entry;
  explicit ProjectOnDisk(const std::string& text) {
    auto made = platform::files::make_private_folder("window-bench-project");
    if (!made) return;
    folder = *made;
    entry = folder / "main.asm";
    std::ofstream(folder / "vessmer-project.json")
        << R"({"version": 1, "name": "bench", "default_target": "c64", "targets": [{"name": "c64",)"
        << R"( "machine": "c64", "language": "6502-acme-assembly", "dialect": "acme",)"
        << R"( "toolchain": "acme", "run_target": "vice-x64sc", "entry": "main.asm"}]})";
    std::ofstream(entry, std::ios::binary) << text;
  }
  ProjectOnDisk(const ProjectOnDisk&) = delete;
  ProjectOnDisk& operator=(const ProjectOnDisk&) = delete;
  ~ProjectOnDisk() {
    if (!folder.empty()) static_cast<void>(platform::files::remove_tree(folder.string()));
  }
  bool made() const { return !folder.empty(); }
};

// The workbench measured: the one built beside this benchmark, or the program that
// TOLLIX_BENCH_PROGRAM names (an earlier build kept to compare with).
std::string tollix_program() {
  const char* other = std::getenv("TOLLIX_BENCH_PROGRAM");
  return other != nullptr && *other != 0 ? other : TOLLIX_EXE;
}

std::vector<std::string> tollix_with(const std::filesystem::path& folder) {
  return {tollix_program(), folder.string()};
}

// Variables of this process's environment a program on the private display does not get: its
// settings and data live in the run's own home.
const std::vector<std::string> kOwnHome = {
    "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_STATE_HOME=", "XDG_CACHE_HOME="};

// The process and its descendants, by the parent each names in /proc.
std::vector<pid_t> process_tree(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> parents;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string all;
    std::getline(stat, all);
    const auto close = all.rfind(')');
    char state = 0;
    long parent = 0;
    if (close == std::string::npos ||
        std::sscanf(all.c_str() + close + 1, " %c %ld", &state, &parent) != 2)
      continue;
    parents.emplace_back(static_cast<pid_t>(std::stol(name)), static_cast<pid_t>(parent));
  }
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i)
    for (const auto& [pid, parent] : parents)
      if (parent == tree[i]) tree.push_back(pid);
  return tree;
}

// What a process tree has used so far: CPU time (every thread's time on a CPU) and wakeups
// (every thread's voluntary switches: each is a sleep the thread was woken from); and what it
// holds now (the resident size of each process).
struct Usage {
  double cpu_ms = 0;
  double wakeups = 0;
  std::vector<double> rss_mib;  // in the tree's order
  // The proportional size: shared pages (the libraries the helper maps too) counted once over
  // the processes that map them.
  double pss_mib = 0;
  // The anonymous pages (heaps, stacks, the relocated parts of the libraries): what no other
  // process shares, and what would go to swap.
  double anon_mib = 0;
};

Usage usage_of(const std::vector<pid_t>& tree) {
  Usage u;
  for (const pid_t pid : tree) {
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(proc / "task", error)) {
      std::ifstream schedstat(task.path() / "schedstat");
      double on_cpu_ns = 0;
      if (schedstat >> on_cpu_ns) u.cpu_ms += on_cpu_ns / 1e6;
      std::ifstream status(task.path() / "status");
      for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.wakeups += std::stod(line.substr(24));
    }
    std::ifstream status(proc / "status");
    double rss = 0;
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) rss = std::stod(line.substr(6)) / 1024;
    u.rss_mib.push_back(rss);
    std::ifstream rollup(proc / "smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
      if (line.rfind("Pss:", 0) == 0) u.pss_mib += std::stod(line.substr(4)) / 1024;
      if (line.rfind("Anonymous:", 0) == 0) u.anon_mib += std::stod(line.substr(10)) / 1024;
    }
  }
  return u;
}

struct RestFigures {
  double cpu_ms = -1, wakeups = -1, rss_mib = -1, main_rss_mib = -1, pss_mib = -1, anon_mib = -1;
};

// One program at rest: spawned with a home of its own, its window mapped, `settle` later its
// use over `span`.
std::optional<RestFigures> rest_once(toolkit::testing::Watcher& x, std::vector<std::string> env,
                                     const std::vector<std::string>& argv,
                                     std::chrono::seconds settle, std::chrono::seconds span) {
  auto home = platform::files::make_private_folder("window-bench-home");
  if (!home) return std::nullopt;
  std::filesystem::create_directory(*home + "/runtime");
  std::filesystem::permissions(*home + "/runtime", std::filesystem::perms::owner_all);
  env.push_back("HOME=" + *home);
  env.push_back("XDG_RUNTIME_DIR=" + *home + "/runtime");
  std::optional<RestFigures> figures;
  {
    x.forget();
    toolkit::testing::Child child(argv, env);
    if (child.started() && x.mapped(300, 4000, Clock::now() + 60s)) {
      std::this_thread::sleep_for(settle);
      const std::vector<pid_t> tree = process_tree(child.pid());
      const Usage before = usage_of(tree);
      std::this_thread::sleep_for(span);
      const Usage after = usage_of(tree);
      double rss = 0;
      for (const double r : after.rss_mib) rss += r;
      figures = RestFigures{after.cpu_ms - before.cpu_ms,
                            after.wakeups - before.wakeups,
                            rss,
                            after.rss_mib.front(),
                            after.pss_mib,
                            after.anon_mib};
    }
  }
  static_cast<void>(platform::files::remove_tree(*home));
  return figures;
}

// At rest with the project open, beside vim in xterm on its entry and a bare Qt window woken by
// a timer as often as the workbench's slow tick; `state.range(0)` is the entry's length in lines.
void BM_RestBesideVimInXterm(benchmark::State& state) {
  const ProjectOnDisk project(tollix_test::acme_source(static_cast<std::size_t>(state.range(0))));
  if (!project.made()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  constexpr int kPairs = 5;
  for (auto _ : state) {
    toolkit::testing::PrivateDisplay display;
    toolkit::testing::Watcher x(display.name());
    if (display.name().empty() || !x.ok()) {
      state.SkipWithError("no private display");
      break;
    }
    std::vector<std::string> env = toolkit::testing::environment_on(
        display.name(), {"HOME=", "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
                         "XDG_STATE_HOME=", "XDG_CACHE_HOME="});
    // Third, the floor under the tick: a bare Qt window whose timer wakes it as often and does
    // nothing.
    const std::vector<std::string> programs[] = {tollix_with(project.folder),
                                                 vim_in_xterm(project.entry.string()),
                                                 {BARE_WINDOW_EXE, "--tick", "500"}};
    std::vector<double> cpu[3], wakeups[3], rss[3], main_rss[3], pss[3], anon[3], helper[3];
    bool failed = false;
    for (int pair = 0; pair < kPairs && !failed; ++pair) {
      for (int i = 0; i < 3; ++i) {
        // The tick slows down 3 s after the last activity.
        const auto f = rest_once(x, env, programs[i], 6s, 10s);
        if (!f) {
          failed = true;
          break;
        }
        cpu[i].push_back(f->cpu_ms);
        wakeups[i].push_back(f->wakeups);
        rss[i].push_back(f->rss_mib);
        main_rss[i].push_back(f->main_rss_mib);
        pss[i].push_back(f->pss_mib);
        anon[i].push_back(f->anon_mib);
        helper[i].push_back(f->rss_mib - f->main_rss_mib);
      }
    }
    if (failed) {
      state.SkipWithError("a program showed no window");
      break;
    }
    auto& c = state.counters;
    c["win_cpu_10s_ms"] = median(cpu[0]);
    c["win_wakeups_10s"] = median(wakeups[0]);
    c["win_rss_MiB"] = median(rss[0]);
    c["win_main_rss_MiB"] = median(main_rss[0]);
    c["win_pss_MiB"] = median(pss[0]);
    c["vim_pss_MiB"] = median(pss[1]);
    // The helper's resident size is mostly the program's and Qt's library pages that the window
    // maps too: the sum of the two resident sizes counts those twice, the proportional one once.
    c["win_helper_rss_MiB"] = median(helper[0]);
    c["win_anon_MiB"] = median(anon[0]);
    c["vim_anon_MiB"] = median(anon[1]);
    c["pss_ratio"] = median(pss[0]) / median(pss[1]);
    c["vim_cpu_10s_ms"] = median(cpu[1]);
    c["vim_wakeups_10s"] = median(wakeups[1]);
    c["vim_rss_MiB"] = median(rss[1]);
    c["cpu_ratio"] = median(cpu[0]) / median(cpu[1]);
    c["rss_ratio"] = median(rss[0]) / median(rss[1]);
    c["bare_tick_cpu_10s_ms"] = median(cpu[2]);
    c["bare_tick_wakeups_10s"] = median(wakeups[2]);
    // What a tick costs the workbench's tree, and how much of it is more than Qt's own wakeup.
    c["win_cpu_per_wakeup_ms"] = median(cpu[0]) / median(wakeups[0]);
    c["bare_cpu_per_wakeup_ms"] = median(cpu[2]) / median(wakeups[2]);
    c["win_over_bare_per_tick_ms"] = (median(cpu[0]) - median(cpu[2])) / median(wakeups[0]);
  }
}
BENCHMARK(BM_RestBesideVimInXterm)
    ->Arg(200)
    ->Arg(5000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 200 keys typed back to back into the 200-line entry, until the screen shows the last, beside
// the floor under them (a bare Qt widget that takes each key into a line of text and repaints
// it once the keys waiting are handled) and vim in xterm, taking turns. The window's time over
// the floor's is its own work; the floor's is what Qt and the display cost any program.
//
// Measured on the build machine (fifteen cores shared, load 4.4 to 9.4), three runs each taking
// turns with the build before: 7.2 to 7.3 ms against vim's 3.4 to 4.3 (1.70 to 2.14 x), where
// the loop asked every typed key for the subscriptions again and every update built a new set
// of open documents and read the lines its colouring asks for: 7.8 to 10.7 ms (2.28 to 2.72 x).
//
// With the floor beside them (load 3.1 to 4.8, two runs each, taking turns with the build
// before): the floor 4.0 to 4.5 ms (one run 6.4), vim 5.1 to 5.6; the window 8.3 and 9.6 ms,
// 3.2 to 3.9 over the floor (1.59 and 1.73 x vim), where the rope counted and compared each
// key's leaf byte by byte and every key laid out its pane's rows and the tab strip: 8.6 and
// 9.3 ms, 4.6 and 4.8 over the floor (1.70 and 1.75 x). Qt and the display take about half of
// the window's time for 200 keys, as much as vim's whole; the rest is the window's own work.
void BM_BurstBesideVimInXterm(benchmark::State& state) {
  const ProjectOnDisk project(tollix_test::acme_source(200));
  if (!project.made()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  for (auto _ : state) {
    const SideFigures f = measure_side_by_side(
        {tollix_with(project.folder),
         {std::filesystem::read_symlink("/proc/self/exe").string(), "--bare-qt-text"},
         vim_in_xterm(project.entry.string())},
        5, Drill{.keys = 0, .burst = 200}, true, kOwnHome);
    if (!f.error.empty()) {
      state.SkipWithError(f.error.c_str());
      break;
    }
    const double win = f.programs[0].burst_ms, qt = f.programs[1].burst_ms,
                 vim = f.programs[2].burst_ms;
    auto& c = state.counters;
    c["win_burst_ms"] = win;
    c["bare_qt_burst_ms"] = qt;
    c["vim_burst_ms"] = vim;
    c["burst_ratio"] = win / vim;
    c["floor_ratio"] = win / qt;
    c["bare_qt_ratio"] = qt / vim;
    // The window's own share: what it spends beyond the floor.
    c["win_over_floor_ms"] = win - qt;
  }
}
BENCHMARK(BM_BurstBesideVimInXterm)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same burst in this process, offscreen, on the 200-line entry: 200 keys waiting at once,
// until the frame that shows the last; many rounds, so that a profile of this process sees the
// keys' own work rather than a start. `us_per_key` is a burst's time over its keys: 12.5 to 14
// on the build machine, 34 before the three changes named above; in the later sitting, by
// turns, 21.7 to 23.0 against 23.3 to 25.5 before the rope, the rows and the strip changes.
void BM_BurstInThisProcess(benchmark::State& state) {
  const ProjectOnDisk project(tollix_test::acme_source(200));
  if (!project.made()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  PaintWatch& qt = qt_app();
  WorkbenchApplication application([&] { return boot_with_project(project.folder); },
                                   tollix_app::update, tollix_app::view, tollix_app::subscription);
  application.on_frame_shown(tollix_app::frame_shown);
  application.on_view_kept(tollix_app::view_kept);
  application.on_layout_kept(tollix_app::layout_kept);
  application.on_subscriptions_kept(tollix_app::subscriptions_kept);
  application.on_first_screen_ready(tollix_app::first_screen_ready);
  auto window = toolkit::qt::open_window(application, {.size = {1024, 768}, .title = "Tollix"});
  qt.watch(window.get());
  const Workbench& wb = application.state();
  const auto settle = [&](std::chrono::milliseconds time) {
    until_painted(
        qt, [] { return false; }, time);
  };
  if (!until_painted(
          qt, [&] { return tollix_test::entry_loaded(wb, project.folder); }, 60s)) {
    state.SkipWithError("the entry was not painted in time");
    return;
  }
  post_key(*window, Qt::Key_I, "i");
  settle(300ms);
  const auto line = [&] { return editor_app::focused_document(*wb.editor).text()->line_string(0); };
  std::vector<double> bursts, frames;
  for (auto _ : state) {
    for (int round = 0; round < 40; ++round) {
      settle(30ms);
      const std::string want = "xy" + line();
      int painted = 0;
      window->set_paint_listener([&](const QRegion&) {
        ++painted;
        if (qt.painted) qt.painted();
      });
      const auto typed = Clock::now();
      post_burst(*window);
      const auto at = until_painted(
          qt, [&] { return line() == want; }, 10s);
      qt.watch(window.get());
      if (!at) {
        state.SkipWithError("a burst of keys was never painted");
        break;
      }
      bursts.push_back(ms(*at - typed));
      frames.push_back(painted);
      // Back to the start of the line, as the next round expects it.
      post_key(*window, Qt::Key_Backspace, "");
      post_key(*window, Qt::Key_Backspace, "");
    }
  }
  auto& c = state.counters;
  c["burst_200_ms"] = median(bursts);
  c["us_per_key"] = median(bursts) * 1000 / 200;
  c["frames"] = median(frames);
  qt.watch(nullptr);
  window.reset();
}
BENCHMARK(BM_BurstInThisProcess)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The start of `tollix FOLDER` on the 200-line entry to its settled first screen, beside vim in
// xterm on the entry and the workbench's own start with no project; `first_ink_shown` is how
// much of its settled screen the first frame seen already showed (1: the first frame was it).
void BM_FirstScreenBesideVimInXterm(benchmark::State& state) {
  const ProjectOnDisk project(tollix_test::acme_source(200));
  if (!project.made()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  for (auto _ : state) {
    const SideFigures f = measure_side_by_side(
        {tollix_with(project.folder), vim_in_xterm(project.entry.string()), {tollix_program()}}, 7,
        Drill{.keys = 0, .burst = 0}, true, kOwnHome);
    if (!f.error.empty()) {
      state.SkipWithError(f.error.c_str());
      break;
    }
    const auto &win = f.programs[0], &vim = f.programs[1], &empty = f.programs[2];
    auto& c = state.counters;
    c["win_screen_ms"] = win.open_ms;
    c["win_first_ink_ms"] = win.first_ink_ms;
    c["win_first_ink_shown"] = win.first_ink_shown;
    c["vim_screen_ms"] = vim.open_ms;
    c["empty_start_ms"] = empty.open_ms;
    c["screen_ratio"] = win.open_ms / vim.open_ms;
    c["over_empty_ms"] = win.open_ms - empty.open_ms;
  }
}
BENCHMARK(BM_FirstScreenBesideVimInXterm)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A key on each shape of entry beside the floor under it (a bare Qt widget that only repaints
// a band on each key) and vim in xterm, taking turns.
void BM_KeyFloorInXterm(benchmark::State& state) {
  const bench_files::ShapeInfo& shape =
      bench_files::kShapes[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(shape.name));
  const ProjectOnDisk project(bench_files::shape_text(shape.shape));
  if (!project.made()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  for (auto _ : state) {
    const SideFigures f = measure_side_by_side(
        {tollix_with(project.folder),
         {std::filesystem::read_symlink("/proc/self/exe").string(), "--bare-qt"},
         vim_in_xterm(project.entry.string())},
        5, Drill{}, true, kOwnHome);
    if (!f.error.empty()) {
      state.SkipWithError(f.error.c_str());
      break;
    }
    const double win = f.programs[0].key_ms, qt = f.programs[1].key_ms, vim = f.programs[2].key_ms;
    auto& c = state.counters;
    c["win_key_ms"] = win;
    c["bare_qt_key_ms"] = qt;
    c["vim_key_ms"] = vim;
    c["floor_ratio"] = win / qt;
    c["key_ratio"] = win / vim;
    c["bare_qt_ratio"] = qt / vim;
  }
}
void each_shape(benchmark::internal::Benchmark* b) {
  for (std::size_t shape = 0; shape < bench_files::kShapes.size(); ++shape)
    b->Arg(static_cast<std::int64_t>(shape));
}
BENCHMARK(BM_KeyFloorInXterm)
    ->Apply(each_shape)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- what the parts of a workbench at rest hold ----

// This process's resident size and the anonymous part of it, in MiB.
struct Resident {
  double rss = 0, anon = 0;
};
Resident resident_now() {
  Resident r;
  std::ifstream rollup("/proc/self/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.rfind("Rss:", 0) == 0) r.rss = std::stod(line.substr(4)) / 1024;
    if (line.rfind("Anonymous:", 0) == 0) r.anon = std::stod(line.substr(10)) / 1024;
  }
  return r;
}

// In this process, one after another, what each part adds to the resident size: the fonts (the
// measurer's faces with the sizes a workbench draws warmed, and the faces registered with Qt),
// the Docs catalogue of a C64 ACME target, and the grammars of the general languages (all of
// them, as a project of every kind would load them; an assembly project loads none). The
// helper's part is measured beside the program at rest (BM_RestBesideVimInXterm).
void BM_MemoryParts(benchmark::State& state) {
  qt_app();
  for (auto _ : state) {
    const Resident start = resident_now();
    const auto& measurer = toolkit::qt::measurer();
    for (const float size : {12.0f, 13.0f, 15.0f, 16.0f})
      for (const toolkit::Font& font :
           {toolkit::Font::monospace(), toolkit::Font{"Hack", toolkit::Weight::Bold, {}},
            toolkit::Font{"Hack", toolkit::Weight::Normal, toolkit::FontStyle::Italic}})
        benchmark::DoNotOptimize(measurer.advance(font, size, "The quick brown fox 0123456789"));
    while (measurer.warm_masks(64)) {
    }
    const Resident faces = resident_now();
    toolkit::qt::register_embedded_fonts();
    const Resident fonts = resident_now();
    const docs::Catalogue catalogue = autodocs::load_catalogue(project::ActiveTarget{
        std::filesystem::temp_directory_path(), tollix_test::acme_target("c64"), nullptr, {}});
    const Resident docs = resident_now();
    std::vector<vessmer_text::grammar::GrammarPtr> grammars;
    for (const char* key : {"bash", "css", "html", "javascript", "json", "perl", "php", "python",
                            "rust", "yaml", "c"})
      if (auto g = vessmer_text::grammar::load(key)) grammars.push_back(*g);
    const Resident loaded = resident_now();
    auto& c = state.counters;
    c["fonts_MiB"] = fonts.rss - start.rss;
    c["fonts_anon_MiB"] = fonts.anon - start.anon;
    c["fonts_registered_MiB"] = fonts.rss - faces.rss;
    c["docs_MiB"] = docs.rss - fonts.rss;
    c["docs_anon_MiB"] = docs.anon - fonts.anon;
    c["docs_documents"] = static_cast<double>(catalogue->size());
    c["grammars_MiB"] = loaded.rss - docs.rss;
    c["grammars_loaded"] = static_cast<double>(grammars.size());
  }
}
BENCHMARK(BM_MemoryParts)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  if (argc == 2 && std::strcmp(argv[1], "--bare-qt") == 0) return toolkit::testing::bare_qt_main();
  if (argc == 2 && std::strcmp(argv[1], "--bare-qt-text") == 0)
    return toolkit::testing::bare_qt_text_main();
  // The workbench's file services start this program as their helper.
  if (fs_helper::is_helper_invocation(std::span<char* const>(argv, static_cast<std::size_t>(argc))))
    std::_Exit(fs_helper::main());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  search_tree::remove_tree();
  // _Exit flushes nothing: without this the report is lost whenever the output is a file or a
  // pipe rather than a terminal.
  std::fflush(nullptr);
  std::_Exit(0);  // the helpers end with their pipes
}
