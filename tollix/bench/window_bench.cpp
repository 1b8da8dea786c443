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
#include "tollix/src/app/boot.hpp"
#include "tollix/src/app/subscription.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/tests/app/acme_source.hpp"
#include "toolkit/qt/src/host.hpp"
#include "toolkit/qt/testing/paint_watch.hpp"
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

// A child process in a group of its own, killed with its group when dropped.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> vars;
    for (const auto& e : env) vars.push_back(const_cast<char*>(e.c_str()));
    vars.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, args[0], &actions, &attr, args.data(), vars.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ <= 0) return;
    killpg(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool started() const { return pid_ > 0; }
  bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

// Xvfb on a free display number, which it writes to the pipe once it accepts clients.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> argv{"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                  "1280x1024x24", "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const bool ok = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (!ok) {
      pid_ = -1;
      close(fds[0]);
      return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char buffer[32];
    while (poll(&p, 1, 10000) > 0) {
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
      if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (!number.empty()) name_ = ":" + number;
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  ~PrivateDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Watches the display for a newly mapped top-level window and reads its pixels.
class Watcher {
 public:
  explicit Watcher(const std::string& display) {
    c_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
    ok_ = true;
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  ~Watcher() {
    if (c_) xcb_disconnect(c_);
  }
  bool ok() const { return ok_; }

  // Drops the notices of earlier windows.
  void forget() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
  }
  // The first window mapped on the root that is `width` wide, or nothing in time.
  std::optional<xcb_window_t> mapped(int width, Clock::time_point end) {
    while (Clock::now() < end) {
      xcb_generic_event_t* e = xcb_poll_for_event(c_);
      if (!e) {
        pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
        poll(&p, 1, 1);
        continue;
      }
      std::optional<xcb_window_t> found;
      if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
        const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
        auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, m->window), nullptr);
        if (g && g->width == width) found = m->window;
        std::free(g);
      }
      std::free(e);
      if (found) return found;
    }
    return std::nullopt;
  }
  // The pixel of the window at the point, as 0xRRGGBB; nothing when it cannot be read.
  std::optional<std::uint32_t> pixel(xcb_window_t w, int x, int y) {
    auto* image =
        xcb_get_image_reply(c_,
                            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, static_cast<int16_t>(x),
                                          static_cast<int16_t>(y), 1, 1, ~0u),
                            nullptr);
    if (!image) return std::nullopt;
    std::optional<std::uint32_t> value;
    if (xcb_get_image_data_length(image) >= 4) {
      std::uint32_t v = 0;
      std::memcpy(&v, xcb_get_image_data(image), 4);
      value = v & 0xffffff;
    }
    std::free(image);
    return value;
  }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  bool ok_ = false;
};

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
  std::vector<std::string> env;
  // This process's environment without what names a display, a home or a platform.
  constexpr std::string_view kReplaced[] = {
      "DISPLAY=",       "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY=",
      "HOME=",          "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME=",
      "XDG_DATA_HOME=", "XDG_STATE_HOME=",  "XDG_CACHE_HOME="};
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    if (std::ranges::none_of(kReplaced, [&](std::string_view r) { return v.starts_with(r); }))
      env.emplace_back(v);
  }
  env.push_back("DISPLAY=" + display.name());
  env.push_back("QT_QPA_PLATFORM=xcb");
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

}  // namespace

int main(int argc, char** argv) {
  // The workbench's file services start this program as their helper.
  if (fs_helper::is_helper_invocation(std::span<char* const>(argv, static_cast<std::size_t>(argc))))
    std::_Exit(fs_helper::main());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::_Exit(0);  // the helpers end with their pipes
}
