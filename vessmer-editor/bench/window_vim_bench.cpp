// The editor's real window against vim on each shape of file users open (100 MB whose lines
// all start at column 0, none do, one does at the top, lines of 2,000 characters; and a file of
// 200 lines), side by side in one run. The window is the editor program in the Qt host
// (offscreen) with its real helper process: open to the first painted screen, a typed key to
// its painted frame, the peak resident size of the window with its helper, and start to first
// frame of a fresh process with no file.
// vim (`vim -u NONE`) runs in a pseudo-terminal: the file's first line seen on the terminal,
// a typed key until its echo, and its peak resident size.
//
// The start figure re-runs this program with `--first-frame <spawn time>`: that child is the
// program's own start (Qt, the editor, its helper, the window) and reports its first paint.
// The key floor runs, beside the window and vim in xterm on each shape, a bare X client and a
// bare Qt widget that only answer keys (`--bare-xcb`, `--bare-qt`): what the display and Qt
// cost a key before any program's own work.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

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
#include "toolkit/qt/src/host.hpp"
#include "toolkit/qt/testing/paint_watch.hpp"
#include "toolkit/qt/testing/private_display.hpp"
#include "toolkit/qt/testing/side_by_side.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "vessmer-editor/bench/big_file.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/program/program.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kKeys = 15;

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Peak resident size in bytes of a process from its status file (VmHWM).
std::size_t peak_of(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

// Starts this process's peak resident size again from its present size, so that a file
// measured after a larger one reports its own peak.
void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The helper this process started: a child whose command line names the helper switch.
std::optional<std::string> helper_pid() {
  const std::string self = std::to_string(getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string all;
    std::getline(stat, all);
    const auto close = all.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(all.c_str() + close + 1, " %c %ld", &state, &parent) != 2) continue;
    if (std::to_string(parent) != self) continue;
    std::ifstream cmd(entry.path() / "cmdline");
    std::string args((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
    if (args.find("--zqm-fs-helper") != std::string::npos) return pid;
  }
  return std::nullopt;
}

// ---- the window ----

using toolkit::testing::PaintWatch;
using toolkit::testing::post_key;
using toolkit::testing::post_press;
using toolkit::testing::post_release;
using toolkit::testing::until_painted;

PaintWatch& qt_app() {
  return toolkit::testing::paint_watch_app("window-vim-bench", false);
}

// What the window's tree draws, as one string of its text runs in drawing order.
std::string drawn_text(toolkit::qt::HostWindow& window) {
  toolkit::RecordingPainter recorder;
  window.runtime().draw(recorder, toolkit::Color::black());
  std::string all;
  for (const auto& run : recorder.texts) all += run.text;
  return all;
}

struct WindowFigures {
  double open_ms = 0;
  double key_ms = 0;      // median
  double key_max_ms = 0;  // the slowest
  std::size_t peak = 0;
  std::size_t helper_peak = 0;
  std::string error;
};

// The editor program in its window, as the program's entry opens it, watched for paints.
std::unique_ptr<toolkit::qt::HostWindow> open_watched(PaintWatch& qt,
                                                      editor_program::EditorProgram& editor) {
  auto window = toolkit::qt::open_window(
      editor.application(),
      {.size = editor_program::kWindowSize, .title = editor_program::kWindowTitle});
  qt.watch(window.get());
  editor.connect(window->runtime());
  return window;
}

WindowFigures measure_window(const std::string& path, std::string_view first_line) {
  WindowFigures f;
  reset_peak();
  PaintWatch& qt = qt_app();
  editor_program::EditorProgram editor(TOLLIX_EXE);
  auto window = open_watched(qt, editor);
  const editor_app::EditorApp& app = editor.application().state().app;
  if (!until_painted(
          qt, [] { return true; }, 10s))
    f.error = "the window never painted";

  const auto loaded = [&] {
    const auto& document = editor_app::focused_document(app);
    return document.path &&
           std::holds_alternative<editor_app::load_state::Loaded>(document.load_state);
  };
  // The picker's answer, as Ctrl+O's dialog gives it.
  const auto opened = Clock::now();
  toolkit::Proxy<editor_program::Message>(window->runtime().inbox())
      .send(editor_program::Message{
          editor_app::EditorMessage{editor_app::message::OpenPicked{std::filesystem::path(path)}}});
  if (auto at = until_painted(qt, loaded, 120s)) {
    f.open_ms = ms(*at - opened);
    const std::string screen = drawn_text(*window);
    if (screen.find(first_line) == std::string::npos)
      f.error = "the first screen does not show the file's first line";
  } else if (f.error.empty()) {
    f.error = "the file was not painted in time";
  }

  // Insert mode, then keys typed at the start of the first line, each to its painted frame.
  if (f.error.empty()) {
    post_key(*window, Qt::Key_I, "i");
    until_painted(
        qt, [] { return true; }, 2s);
    std::vector<double> keys;
    for (int k = 0; k < kKeys && f.error.empty(); ++k) {
      // Let colouring ticks and other follow-ups settle so each key starts from rest.
      until_painted(
          qt, [] { return false; }, 100ms);
      const std::string want(static_cast<std::size_t>(k + 1), 'x');
      const auto typed = Clock::now();
      post_press(*window, Qt::Key_X, "x");
      const auto at = until_painted(
          qt,
          [&] {
            const auto* text = editor_app::focused_document(app).text();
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
  f.peak = peak_of("self");
  if (auto pid = helper_pid()) f.helper_peak = peak_of(*pid);
  qt.watch(nullptr);
  editor.disconnect();
  window.reset();
  return f;
}

// The child of the start figure: the program's own start up to its first painted frame.
int first_frame_child(long long spawned_ns) {
  PaintWatch& qt = qt_app();
  editor_program::EditorProgram editor(TOLLIX_EXE);
  auto window = open_watched(qt, editor);
  const auto at = until_painted(
      qt, [] { return true; }, 10s);
  if (!at) return 1;
  const long long painted =
      std::chrono::duration_cast<std::chrono::nanoseconds>(at->time_since_epoch()).count();
  std::printf("%lld\n", painted - spawned_ns);
  std::fflush(stdout);
  std::_Exit(0);  // the helper ends with its pipe
}

std::optional<double> start_to_first_frame() {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const auto spawned = Clock::now();
  const std::string at = std::to_string(
      std::chrono::duration_cast<std::chrono::nanoseconds>(spawned.time_since_epoch()).count());
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  char flag[] = "--first-frame";
  std::vector<char*> argv{self.data(), flag, const_cast<char*>(at.c_str()), nullptr};
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (failed != 0) {
    close(out[0]);
    return std::nullopt;
  }
  std::string answer;
  char buffer[64];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.empty()) return std::nullopt;
  return std::stoll(answer) / 1e6;
}

// ---- vim ----

class Vim {
 public:
  explicit Vim(const std::string& path) {
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 120;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm", 1);
      execlp("vim", "vim", "-u", "NONE", path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Vim() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0; }

  // Reads the terminal until its output since the call holds `text`; when, or nothing.
  std::optional<Clock::time_point> until_seen(std::string_view text,
                                              std::chrono::milliseconds limit) {
    std::string seen;
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      if (!read_some(end, seen)) break;
      if (seen.find(text) != std::string::npos) return Clock::now();
    }
    return std::nullopt;
  }
  // Reads whatever comes for a while.
  void drain(std::chrono::milliseconds quiet) {
    std::string ignored;
    read_some(Clock::now() + quiet, ignored);
    while (read_some(Clock::now() + quiet, ignored)) ignored.clear();
  }
  void type(std::string_view keys) {
    while (!keys.empty()) {
      const ssize_t n = write(master_, keys.data(), keys.size());
      if (n <= 0) return;
      keys.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Waits for the end; the peak resident size in bytes.
  std::optional<std::size_t> wait_end(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    std::string ignored;
    while (Clock::now() < end) {
      int status = 0;
      rusage usage{};
      const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
      if (done == pid_) {
        reaped_ = true;
        return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
      }
      read_some(Clock::now() + 10ms, ignored);
      ignored.clear();
    }
    return std::nullopt;
  }

 private:
  bool read_some(Clock::time_point end, std::string& into) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) return false;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

struct VimFigures {
  double open_ms = 0;
  double key_ms = 0;
  double key_max_ms = 0;
  std::size_t peak = 0;
  std::string error;
};

VimFigures measure_vim(const std::string& path, std::string_view first_line) {
  VimFigures f;
  // The file's first screen, then :q.
  std::vector<double> opens;
  for (int run = 0; run < 3 && f.error.empty(); ++run) {
    const auto spawned = Clock::now();
    Vim vim(path);
    if (!vim.started()) {
      f.error = "vim did not start";
      break;
    }
    const auto seen = vim.until_seen(first_line, 60s);
    if (!seen) {
      f.error = "vim never showed the file";
      break;
    }
    opens.push_back(ms(*seen - spawned));
    vim.drain(50ms);
    vim.type(":q\r");
    if (!vim.wait_end(10s)) f.error = "vim did not quit";
  }
  f.open_ms = median(opens);
  if (!f.error.empty()) return f;

  // Keys typed at the start of the first line in Insert mode, each until its echo.
  Vim vim(path);
  if (!vim.until_seen(first_line, 60s)) {
    f.error = "vim never showed the file";
    return f;
  }
  vim.drain(100ms);
  vim.type("i");
  vim.drain(100ms);
  std::vector<double> keys;
  for (int k = 0; k < kKeys; ++k) {
    const auto typed = Clock::now();
    vim.type("x");
    const auto seen = vim.until_seen("x", 5s);
    if (!seen) {
      f.error = "vim never echoed a key";
      return f;
    }
    keys.push_back(ms(*seen - typed));
    vim.drain(100ms);
  }
  f.key_ms = median(keys);
  f.key_max_ms = *std::max_element(keys.begin(), keys.end());
  vim.type("\x1b:q!\r");
  if (auto peak = vim.wait_end(10s)) {
    f.peak = *peak;
  } else {
    f.error = "vim did not quit";
  }
  return f;
}

// ---- side by side on a private X server, both watched from outside the same way ----
//
// The window: this program run again with `--xvfb-window PATH`, the editor's window on the
// display with the file opened once its first frame is painted (as Ctrl+O's picker answers). vim:
// xterm running `vim -u NONE`. Each is spawned, and its window's pixels read until they show the
// file's first screen (its text, learnt from a settled first run); keys go through the X server
// (XTest) and each is timed to the pixels of the first line showing it. Pairs alternate the two
// programs so that both see the same machine.

int xvfb_window_child(const std::string& path) {
  // In the order of the program's entry.
  const toolkit::qt::EarlyFontConfig fonts;
  editor_program::EditorProgram editor(TOLLIX_EXE);
  PaintWatch& qt = qt_app();
  auto window = open_watched(qt, editor);
  // Once the window is up, as a picker's answer comes.
  if (!until_painted(
          qt, [] { return true; }, 10s))
    return 1;
  toolkit::Proxy<editor_program::Message>(window->runtime().inbox())
      .send(editor_program::Message{
          editor_app::EditorMessage{editor_app::message::OpenPicked{std::filesystem::path(path)}}});
  QApplication::exec();
  std::_Exit(0);
}

using toolkit::testing::Drill;
using toolkit::testing::Figures;
using toolkit::testing::measure_side_by_side;
using toolkit::testing::SideFigures;
using toolkit::testing::vim_in_xterm;

std::vector<std::string> self_with(const char* flag, std::optional<std::string> path = {}) {
  std::vector<std::string> argv{std::filesystem::read_symlink("/proc/self/exe"), flag};
  if (path) argv.push_back(*path);
  return argv;
}

// The benchmark's file of the shape `state.range(0)` names, in a private folder of its own, gone
// with the value.
struct ShapeFile {
  std::string folder;
  std::string path;
  const bench_files::ShapeInfo* shape = nullptr;
  ShapeFile() = default;
  ShapeFile(const ShapeFile&) = delete;
  ShapeFile& operator=(const ShapeFile&) = delete;
  ~ShapeFile() {
    if (!folder.empty()) (void)platform::files::remove_tree(folder);
  }
};

bool make_shape_file(benchmark::State& state, const char* name, ShapeFile& file) {
  auto made = platform::files::make_private_folder(name);
  if (!made) {
    state.SkipWithError("no temporary folder");
    return false;
  }
  file.folder = *made;
  file.shape = &bench_files::kShapes[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(file.shape->name));
  file.path = bench_files::make_shape_file(file.folder, file.shape->shape,
                                           std::string(file.shape->name) + ".asm");
  return true;
}

void BM_EditorWindowAgainstVimInXterm(benchmark::State& state) {
  ShapeFile file;
  if (!make_shape_file(state, "window-xterm-bench", file)) return;
  const std::string& path = file.path;
  for (auto _ : state) {
    const SideFigures f =
        measure_side_by_side({self_with("--xvfb-window", path), vim_in_xterm(path)}, 5);
    if (!f.error.empty()) {
      state.SkipWithError(f.error.c_str());
      break;
    }
    const Figures &window = f.programs[0], &vim = f.programs[1];
    auto& c = state.counters;
    c["win_key_ms"] = window.key_ms;
    c["vim_key_ms"] = vim.key_ms;
    c["key_ratio"] = window.key_ms / vim.key_ms;
    c["win_open_ms"] = window.open_ms;
    c["vim_open_ms"] = vim.open_ms;
    c["open_ratio"] = window.open_ms / vim.open_ms;
  }
}

// A key on each shape of file beside the floor under it: the window, the bare Qt widget, the
// bare X client and vim in xterm taking turns. The window's key over the bare Qt widget's is the
// window's own share; the bare widget's over the bare client's is Qt's.
void BM_KeyFloorInXterm(benchmark::State& state) {
  ShapeFile file;
  if (!make_shape_file(state, "key-floor-bench", file)) return;
  for (auto _ : state) {
    const SideFigures f =
        measure_side_by_side({self_with("--xvfb-window", file.path), self_with("--bare-qt"),
                              self_with("--bare-xcb"), vim_in_xterm(file.path)},
                             5);
    if (!f.error.empty()) {
      state.SkipWithError(f.error.c_str());
      break;
    }
    const double window = f.programs[0].key_ms, qt = f.programs[1].key_ms,
                 xcb = f.programs[2].key_ms, vim = f.programs[3].key_ms;
    auto& c = state.counters;
    c["win_key_ms"] = window;
    c["bare_qt_key_ms"] = qt;
    c["bare_xcb_key_ms"] = xcb;
    c["vim_key_ms"] = vim;
    c["key_ratio"] = window / vim;
    c["floor_ratio"] = window / qt;  // the window over the bare Qt widget
    c["bare_qt_ratio"] = qt / vim;
    c["bare_xcb_ratio"] = xcb / vim;
  }
}

void BM_EditorWindowAgainstVim(benchmark::State& state) {
  ShapeFile file;
  if (!make_shape_file(state, "window-vim-bench", file)) return;
  const std::string& path = file.path;
  const bench_files::ShapeInfo& shape = *file.shape;
  for (auto _ : state) {
    const VimFigures vim = measure_vim(path, shape.first_line_text);
    if (!vim.error.empty()) {
      state.SkipWithError(vim.error.c_str());
      break;
    }
    const WindowFigures window = measure_window(path, shape.first_line_text);
    if (!window.error.empty()) {
      state.SkipWithError(window.error.c_str());
      break;
    }
    std::vector<double> starts;
    static_cast<void>(start_to_first_frame());  // warms the caches
    for (int run = 0; run < 5; ++run)
      if (auto s = start_to_first_frame()) starts.push_back(*s);
    const double size = static_cast<double>(std::filesystem::file_size(path));
    // The window's memory is the window's and its helper's together.
    const std::size_t peak = window.peak + window.helper_peak;
    auto& c = state.counters;
    c["vim_open_ms"] = vim.open_ms;
    c["win_open_ms"] = window.open_ms;
    c["open_ratio"] = window.open_ms / vim.open_ms;
    c["vim_key_ms"] = vim.key_ms;
    c["vim_key_max_ms"] = vim.key_max_ms;
    c["win_key_ms"] = window.key_ms;
    c["win_key_max_ms"] = window.key_max_ms;
    c["key_ratio"] = window.key_ms / vim.key_ms;
    c["vim_peak_MB"] = static_cast<double>(vim.peak) / (1 << 20);
    c["win_peak_MB"] = static_cast<double>(peak) / (1 << 20);
    c["helper_peak_MB"] = static_cast<double>(window.helper_peak) / (1 << 20);
    c["win_peak_per_file"] = static_cast<double>(peak) / size;
    c["peak_ratio"] = static_cast<double>(peak) / static_cast<double>(vim.peak);
    c["win_start_ms"] = starts.empty() ? -1 : median(starts);
  }
}
void each_shape(benchmark::internal::Benchmark* b) {
  for (std::size_t shape = 0; shape < bench_files::kShapes.size(); ++shape)
    b->Arg(static_cast<std::int64_t>(shape));
}
BENCHMARK(BM_EditorWindowAgainstVim)
    ->Apply(each_shape)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_EditorWindowAgainstVimInXterm)
    ->Apply(each_shape)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_KeyFloorInXterm)
    ->Apply(each_shape)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--first-frame") == 0)
    return first_frame_child(std::atoll(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "--xvfb-window") == 0) return xvfb_window_child(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "--bare-qt") == 0) return toolkit::testing::bare_qt_main();
  if (argc == 2 && std::strcmp(argv[1], "--bare-xcb") == 0)
    return toolkit::testing::bare_xcb_main();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
