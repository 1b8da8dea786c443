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
// The key floor runs, beside the window and vim in xterm on the 200-line file, a bare X client
// and a bare Qt widget that only answer keys (`--bare-xcb`, `--bare-qt`): what the display and
// Qt cost a key before any program's own work.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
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
#include <unordered_map>
#include <vector>

#include "platform/src/files.hpp"
#include "toolkit/qt/src/host.hpp"
#include "toolkit/qt/testing/paint_watch.hpp"
#include "toolkit/qt/testing/private_display.hpp"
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
  if (!until_painted(qt, [] { return true; }, 10s)) f.error = "the window never painted";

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
    until_painted(qt, [] { return true; }, 2s);
    std::vector<double> keys;
    for (int k = 0; k < kKeys && f.error.empty(); ++k) {
      // Let colouring ticks and other follow-ups settle so each key starts from rest.
      until_painted(qt, [] { return false; }, 100ms);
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
  const auto at = until_painted(qt, [] { return true; }, 10s);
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
  if (!until_painted(qt, [] { return true; }, 10s)) return 1;
  toolkit::Proxy<editor_program::Message>(window->runtime().inbox())
      .send(editor_program::Message{
          editor_app::EditorMessage{editor_app::message::OpenPicked{std::filesystem::path(path)}}});
  QApplication::exec();
  std::_Exit(0);
}

// The floor under a key on this display: two windows that only answer keys, watched as the
// window and vim are. A bare X client fills a band of its window on every other key; a bare Qt
// widget repaints the same band through Qt's own repaint. What a key costs them is what the
// display, and then Qt, cost any program before it does its own work.
constexpr int kFloorWidth = 1024, kFloorHeight = 768;
constexpr std::int16_t kBandX = 20, kBandY = 20;
constexpr std::uint16_t kBandWidth = 600, kBandHeight = 20;

// Each key flips the band: the first (the insert-mode key) leaves it blank, the next fills it,
// the one after clears it, as typing a character and taking it back do.
bool band_filled(int keys) {
  return keys >= 2 && keys % 2 == 0;
}

int bare_xcb_child() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 1;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t w = xcb_generate_id(c);
  const std::uint32_t values[] = {screen->white_pixel,
                                  XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, kFloorWidth, kFloorHeight, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  const xcb_gcontext_t ink = xcb_generate_id(c), paper = xcb_generate_id(c);
  xcb_create_gc(c, ink, w, XCB_GC_FOREGROUND, &screen->black_pixel);
  xcb_create_gc(c, paper, w, XCB_GC_FOREGROUND, &screen->white_pixel);
  xcb_map_window(c, w);
  xcb_flush(c);
  int keys = 0;
  const xcb_rectangle_t band{kBandX, kBandY, kBandWidth, kBandHeight};
  const xcb_rectangle_t block{20, 100, 400, 300};  // something to show once mapped
  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
    const int type = e->response_type & 0x7f;
    std::free(e);
    if (type == XCB_EXPOSE) {
      xcb_poly_fill_rectangle(c, w, ink, 1, &block);
      xcb_poly_fill_rectangle(c, w, band_filled(keys) ? ink : paper, 1, &band);
    } else if (type == XCB_KEY_PRESS) {
      ++keys;
      xcb_poly_fill_rectangle(c, w, band_filled(keys) ? ink : paper, 1, &band);
    }
    xcb_flush(c);
  }
  return 0;
}

class BareWidget final : public QWidget {
 public:
  BareWidget() { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.fillRect(e->rect(), Qt::white);
    p.fillRect(QRect(20, 100, 400, 300), Qt::black);
    if (band_filled(keys_)) p.fillRect(QRect(kBandX, kBandY, kBandWidth, kBandHeight), Qt::black);
  }
  void keyPressEvent(QKeyEvent*) override {
    ++keys_;
    repaint(kBandX, kBandY, kBandWidth, kBandHeight);
  }

 private:
  int keys_ = 0;
};

int bare_qt_child() {
  qt_app();
  BareWidget w;
  w.resize(kFloorWidth, kFloorHeight);
  w.show();
  QApplication::exec();
  std::_Exit(0);
}

using Image = std::vector<std::uint32_t>;

// The most common colour: the background.
std::uint32_t background_of(const Image& image) {
  std::unordered_map<std::uint32_t, std::size_t> counts;
  for (const std::uint32_t v : image) ++counts[v];
  std::uint32_t best = 0;
  std::size_t most = 0;
  for (const auto& [v, n] : counts)
    if (n > most) best = v, most = n;
  return best;
}

// How much of what `want` draws on its background `now` shows, from 0 to 1.
double shown(const Image& now, const Image& want, std::uint32_t background) {
  if (now.size() != want.size()) return 0;
  std::size_t ink = 0, same = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] == background) continue;
    ++ink;
    same += now[i] == want[i];
  }
  return ink == 0 ? 1 : static_cast<double>(same) / static_cast<double>(ink);
}

// How much of what differs between `from` and `to` `now` shows as `to`, from 0 to 1.
double moved(const Image& now, const Image& from, const Image& to) {
  if (now.size() != to.size()) return 0;
  std::size_t differ = 0, there = 0;
  for (std::size_t i = 0; i < to.size(); ++i) {
    if (from[i] == to[i]) continue;
    ++differ;
    there += now[i] == to[i];
  }
  return differ == 0 ? 0 : static_cast<double>(there) / static_cast<double>(differ);
}

constexpr double kShown = 0.95;
constexpr int kXtermKeys = 8;  // per open: x and BackSpace by turns
constexpr std::uint32_t kKeyI = 0x69, kKeyX = 0x78, kBackSpace = 0xff08;

// A program's run on the display: its open and its keys.
struct Run {
  double open_ms = -1;
  std::vector<double> keys;
  std::string error;
};

// What a settled first run of a program learnt: its first screen, and the band of the first
// line with and without the typed key.
struct Learnt {
  Image screen;
  std::uint32_t background = 0;
  int band_y = 0, band_height = 0, width = 0;
  Image band_before, band_after;
};

class SideBySide {
 public:
  SideBySide(toolkit::testing::Watcher& x, std::vector<std::string> env)
      : x_(x), env_(std::move(env)) {}

  // The screen once it has stopped changing (a blinking caret aside).
  Image settled(xcb_window_t w, int width, int height) {
    Image last = x_.pixels(w, 0, 0, width, height);
    for (int calm = 0, tries = 0; calm < 3 && tries < 200; ++tries) {
      std::this_thread::sleep_for(300ms);
      Image now = x_.pixels(w, 0, 0, width, height);
      calm = similar(now, last) ? calm + 1 : 0;
      last = std::move(now);
    }
    return last;
  }

  // One run of `argv`: spawn, the window, the first screen, then keys. With `learn`, what the
  // timed runs wait for is found instead.
  Run run(const std::vector<std::string>& argv, Learnt& learnt, bool learn) {
    Run r;
    x_.forget();
    const auto spawned = Clock::now();
    toolkit::testing::Child child(argv, env_);
    if (!child.started()) return fail(r, "could not start " + argv[0]);
    const auto end = spawned + 120s;
    const auto window = x_.mapped(300, 4000, end);
    if (!window) return fail(r, argv[0] + " showed no window");
    const auto size = x_.size(*window);
    if (!size) return fail(r, argv[0] + "'s window went away");
    const auto [width, height] = *size;
    if (learn) {
      learnt.screen = settled(*window, width, height);
      learnt.background = background_of(learnt.screen);
      learnt.width = width;
    } else {
      for (;;) {
        if (Clock::now() > end) return fail(r, argv[0] + " never showed the file");
        const Image now = x_.pixels(*window, 0, 0, width, height);
        if (shown(now, learnt.screen, learnt.background) >= kShown) break;
      }
      r.open_ms = ms(Clock::now() - spawned);
      settled(*window, width, height);
    }
    // Insert mode; keys at the start of the first line.
    x_.focus(*window);
    std::this_thread::sleep_for(200ms);
    if (!x_.type(kKeyI)) return fail(r, "the display's keyboard has no i");
    settled(*window, width, height);
    if (learn) {
      x_.type(kKeyX);
      const Image after = settled(*window, width, height);
      x_.type(kBackSpace);
      // What the key and its taking back change by turns (a "modified" mark stays once shown),
      // and of that the band of rows changed most: the first line's.
      const Image back = settled(*window, width, height);
      std::vector<std::size_t> changed(static_cast<std::size_t>(height));
      for (std::size_t i = 0; i < after.size(); ++i)
        changed[i / static_cast<std::size_t>(width)] += after[i] != back[i];
      constexpr int kBand = 32;
      int first = -1;
      std::size_t most = 0;
      for (int y = 0; y + kBand <= height; ++y) {
        std::size_t sum = 0;
        for (int row = y; row < y + kBand; ++row) sum += changed[static_cast<std::size_t>(row)];
        if (sum > most) most = sum, first = y;
      }
      if (first < 0) return fail(r, argv[0] + " did not show a typed key");
      learnt.band_y = first;
      learnt.band_height = kBand;
      const auto band = [&](const Image& image) {
        const auto from = image.begin() + static_cast<std::ptrdiff_t>(first) * width;
        return Image(from, from + static_cast<std::ptrdiff_t>(learnt.band_height) * width);
      };
      learnt.band_before = band(back);
      learnt.band_after = band(after);
      return r;
    }
    for (int k = 0; k < kXtermKeys; ++k) {
      std::this_thread::sleep_for(100ms);  // each key from rest
      const bool typing = k % 2 == 0;
      const Image& from = typing ? learnt.band_before : learnt.band_after;
      const Image& to = typing ? learnt.band_after : learnt.band_before;
      const auto typed = Clock::now();
      x_.type(typing ? kKeyX : kBackSpace);
      for (;;) {
        if (Clock::now() - typed > 10s) return fail(r, argv[0] + " never showed a typed key");
        const Image now = x_.pixels(*window, 0, learnt.band_y, width, learnt.band_height);
        if (moved(now, from, to) >= kShown) break;
      }
      r.keys.push_back(ms(Clock::now() - typed));
    }
    return r;
  }

 private:
  static bool similar(const Image& a, const Image& b) {
    if (a.size() != b.size() || a.empty()) return false;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
    return differ * 1000 <= a.size();
  }
  static Run fail(Run& r, std::string error) {
    r.error = std::move(error);
    return r;
  }

  toolkit::testing::Watcher& x_;
  std::vector<std::string> env_;
};

// Each program's median open and key when `programs` take turns on one private display,
// `rounds` times over.
struct Figures {
  double open_ms = -1, key_ms = -1;
};
struct SideFigures {
  std::vector<Figures> programs;
  std::string error;
};

SideFigures measure_side_by_side(const std::vector<std::vector<std::string>>& programs,
                                 int rounds) {
  SideFigures f;
  toolkit::testing::PrivateDisplay display;
  if (display.name().empty()) {
    f.error = "Xvfb did not start";
    return f;
  }
  toolkit::testing::Watcher x(display.name());
  if (!x.ok()) {
    f.error = "cannot connect to the private display";
    return f;
  }
  const std::vector<std::string> env = toolkit::testing::environment_on(display.name(), {});
  SideBySide side(x, env);
  std::vector<Learnt> learnt(programs.size());
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const Run r = side.run(programs[i], learnt[i], true);
    if (!r.error.empty()) {
      f.error = r.error;
      return f;
    }
  }
  std::vector<std::vector<double>> opens(programs.size()), keys(programs.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const Run r = side.run(programs[i], learnt[i], false);
      if (!r.error.empty()) {
        f.error = r.error;
        return f;
      }
      opens[i].push_back(r.open_ms);
      keys[i].insert(keys[i].end(), r.keys.begin(), r.keys.end());
    }
  }
  for (std::size_t i = 0; i < programs.size(); ++i)
    f.programs.push_back({median(opens[i]), median(keys[i])});
  return f;
}

std::vector<std::string> self_with(const char* flag, std::optional<std::string> path = {}) {
  std::vector<std::string> argv{std::filesystem::read_symlink("/proc/self/exe"), flag};
  if (path) argv.push_back(*path);
  return argv;
}

std::vector<std::string> vim_in_xterm(const std::string& path) {
  return {"/usr/bin/xterm",
          "-geometry",
          "120x40",
          "-fa",
          "Hack",
          "-fs",
          "10",
          "-e",
          "vim",
          "-u",
          "NONE",
          "-N",
          "-n",
          "-i",
          "NONE",
          "--cmd",
          "set backspace=2",
          path};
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

// The 200-line file's key beside the floor under it: the window, the bare Qt widget, the bare
// X client and vim in xterm taking turns. The window's key over the bare Qt widget's is the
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
    ->Arg(static_cast<std::int64_t>(bench_files::Shape::SmallFile))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--first-frame") == 0)
    return first_frame_child(std::atoll(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "--xvfb-window") == 0) return xvfb_window_child(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "--bare-qt") == 0) return bare_qt_child();
  if (argc == 2 && std::strcmp(argv[1], "--bare-xcb") == 0) return bare_xcb_child();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
