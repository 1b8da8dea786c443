// For benchmarks of real windows beside their peers on a private X server: programs spawned
// by turns and watched from outside the same way (their window's pixels read until they show
// a learnt screen, keys typed through XTest), and the floor under a key (two bare windows that
// only answer keys).
#pragma once

#include <stdlib.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "toolkit/qt/testing/private_display.hpp"

namespace toolkit::testing {

namespace side_by_side_detail {

using namespace std::chrono_literals;

inline double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace side_by_side_detail

// ---- the floor under a key ----
//
// Two windows that only answer keys, watched as the programs are. A bare X client fills a band
// of its window on every other key; a bare Qt widget repaints the same band through Qt's own
// repaint. What a key costs them is what the display, and then Qt, cost any program before it
// does its own work.
inline constexpr int kFloorWidth = 1024, kFloorHeight = 768;
inline constexpr std::int16_t kBandX = 20, kBandY = 20;
inline constexpr std::uint16_t kBandWidth = 600, kBandHeight = 20;

// Each key flips the band: the first (the insert-mode key) leaves it blank, the next fills it,
// the one after clears it, as typing a character and taking it back do.
inline bool band_filled(int keys) {
  return keys >= 2 && keys % 2 == 0;
}

// The bare X client, as a program's main.
inline int bare_xcb_main() {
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

// The bare Qt widget, as a program's main (on the platform its environment names).
inline int bare_qt_main() {
  static int argc = 1;
  static char name[] = "bare-qt";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  BareWidget w;
  w.resize(kFloorWidth, kFloorHeight);
  w.show();
  QApplication::exec();
  std::_Exit(0);
}

// ---- programs by turns, watched from outside ----

using Image = std::vector<std::uint32_t>;

// The most common colour: the background.
inline std::uint32_t background_of(const Image& image) {
  std::unordered_map<std::uint32_t, std::size_t> counts;
  for (const std::uint32_t v : image) ++counts[v];
  std::uint32_t best = 0;
  std::size_t most = 0;
  for (const auto& [v, n] : counts)
    if (n > most) best = v, most = n;
  return best;
}

// How much of what `want` draws on its background `now` shows, from 0 to 1.
inline double shown(const Image& now, const Image& want, std::uint32_t background) {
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
inline double moved(const Image& now, const Image& from, const Image& to) {
  if (now.size() != to.size()) return 0;
  std::size_t differ = 0, there = 0;
  for (std::size_t i = 0; i < to.size(); ++i) {
    if (from[i] == to[i]) continue;
    ++differ;
    there += now[i] == to[i];
  }
  return differ == 0 ? 0 : static_cast<double>(there) / static_cast<double>(differ);
}

// Whether anything is drawn: more than one colour.
inline bool inked(const Image& image) {
  return std::ranges::any_of(image, [&](std::uint32_t v) { return v != image.front(); });
}

inline constexpr double kShown = 0.95;
inline constexpr int kXtermKeys = 8;  // per open: x and BackSpace by turns
inline constexpr std::uint32_t kKeyI = 0x69, kKeyX = 0x78, kKeyY = 0x79, kBackSpace = 0xff08;

// The keys of a burst of `count` (even, at least 2): x and BackSpace by turns, then x and y,
// so that only the last key's frame shows what the burst ends with.
inline std::vector<std::uint32_t> burst_keys(int count) {
  std::vector<std::uint32_t> keys;
  for (int k = 0; k + 2 < count; k += 2) keys.insert(keys.end(), {kKeyX, kBackSpace});
  keys.insert(keys.end(), {kKeyX, kKeyY});
  return keys;
}

// A program's run on the display: its open and its keys.
struct Run {
  double open_ms = -1;
  // The first frame seen with anything drawn: when, and how much of the settled first screen
  // it already showed (1: it was that screen).
  double first_ink_ms = -1;
  double first_ink_shown = -1;
  std::vector<double> keys;
  double burst_ms = -1;  // from the first key of a burst until the screen shows its last
  std::string error;
};

// What a settled first run of a program learnt: its first screen, and the band of the first
// line with and without the typed key, and as a burst leaves it.
struct Learnt {
  Image screen;
  std::uint32_t background = 0;
  int band_y = 0, band_height = 0, width = 0;
  Image band_before, band_after, band_burst;
};

// What each run of the programs does after its open.
struct Drill {
  int keys = kXtermKeys;  // single keys, each from rest
  int burst = 0;          // then one burst of this many keys (0: none)
};

class SideBySide {
 public:
  // With `fresh_home`, each run gets a home and runtime folder of its own, removed after it.
  SideBySide(Watcher& x, std::vector<std::string> env, bool fresh_home = false)
      : x_(x), env_(std::move(env)), fresh_home_(fresh_home) {}

  // The screen once it has stopped changing (a blinking caret aside).
  Image settled(xcb_window_t w, int width, int height) {
    using namespace std::chrono_literals;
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
  Run run(const std::vector<std::string>& argv, Learnt& learnt, bool learn, Drill drill = {}) {
    using namespace std::chrono_literals;
    using side_by_side_detail::ms;
    Run r;
    Home home(fresh_home_);
    std::vector<std::string> env = env_;
    for (const std::string& v : home.env()) env.push_back(v);
    x_.forget();
    const auto spawned = Clock::now();
    Child child(argv, env);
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
        const double seen = shown(now, learnt.screen, learnt.background);
        if (r.first_ink_ms < 0 && inked(now)) {
          r.first_ink_ms = ms(Clock::now() - spawned);
          r.first_ink_shown = seen;
        }
        if (seen >= kShown) break;
      }
      r.open_ms = ms(Clock::now() - spawned);
      settled(*window, width, height);
    }
    if (drill.keys == 0 && drill.burst == 0) return r;
    // Insert mode; keys at the start of the first line.
    x_.focus(*window);
    std::this_thread::sleep_for(200ms);
    if (!x_.type(kKeyI)) return fail(r, "the display's keyboard has no i");
    settled(*window, width, height);
    const auto band = [&](const Image& image) {
      const auto from = image.begin() + static_cast<std::ptrdiff_t>(learnt.band_y) * width;
      return Image(from, from + static_cast<std::ptrdiff_t>(learnt.band_height) * width);
    };
    if (learn) {
      x_.type(kKeyX);
      const Image after = settled(*window, width, height);
      x_.type(kBackSpace);
      // What the key and its taking back change by turns (a "modified" mark stays once shown),
      // and of that the band of rows changed most: the first line's.
      const Image taken_back = settled(*window, width, height);
      std::vector<std::size_t> changed(static_cast<std::size_t>(height));
      for (std::size_t i = 0; i < after.size(); ++i)
        changed[i / static_cast<std::size_t>(width)] += after[i] != taken_back[i];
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
      learnt.band_before = band(taken_back);
      learnt.band_after = band(after);
      if (drill.burst > 0) {
        x_.type_all(burst_keys(drill.burst));
        learnt.band_burst = band(settled(*window, width, height));
      }
      return r;
    }
    for (int k = 0; k < drill.keys; ++k) {
      std::this_thread::sleep_for(100ms);  // each key from rest
      const bool typing = k % 2 == 0;
      const Image& from = typing ? learnt.band_before : learnt.band_after;
      const Image& to = typing ? learnt.band_after : learnt.band_before;
      const auto typed = Clock::now();
      x_.type(typing ? kKeyX : kBackSpace);
      if (!until_band(*window, width, learnt, from, to, typed))
        return fail(r, argv[0] + " never showed a typed key");
      r.keys.push_back(ms(Clock::now() - typed));
    }
    if (drill.burst > 0) {
      // From the state the single keys left (an even number of them takes every key back).
      const Image from = drill.keys % 2 == 0 ? learnt.band_before : learnt.band_after;
      std::this_thread::sleep_for(300ms);
      const auto typed = Clock::now();
      x_.type_all(burst_keys(drill.burst));
      if (!until_band(*window, width, learnt, from, learnt.band_burst, typed))
        return fail(r, argv[0] + " never showed the end of a burst of keys");
      r.burst_ms = ms(Clock::now() - typed);
    }
    return r;
  }

 private:
  // A home and runtime folder of a run's own, or nothing.
  class Home {
   public:
    explicit Home(bool make) {
      if (!make) return;
      std::string path = (std::filesystem::temp_directory_path() / "side-by-side-XXXXXX").string();
      if (::mkdtemp(path.data()) == nullptr) return;
      path_ = path;
      std::filesystem::create_directory(path_ / "runtime");
      std::filesystem::permissions(path_ / "runtime", std::filesystem::perms::owner_all);
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;
    ~Home() {
      std::error_code ignored;
      if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    std::vector<std::string> env() const {
      if (path_.empty()) return {};
      return {"HOME=" + path_.string(), "XDG_RUNTIME_DIR=" + (path_ / "runtime").string()};
    }

   private:
    std::filesystem::path path_;
  };

  bool until_band(xcb_window_t window, int width, const Learnt& learnt, const Image& from,
                  const Image& to, Clock::time_point typed) {
    using namespace std::chrono_literals;
    for (;;) {
      if (Clock::now() - typed > 10s) return false;
      const Image now = x_.pixels(window, 0, learnt.band_y, width, learnt.band_height);
      if (moved(now, from, to) >= kShown) return true;
    }
  }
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

  Watcher& x_;
  std::vector<std::string> env_;
  bool fresh_home_ = false;
};

// Each program's medians when `programs` take turns on one private display, `rounds` times
// over, after a settled first run of each.
struct Figures {
  double open_ms = -1, key_ms = -1, first_ink_ms = -1, burst_ms = -1;
  double first_ink_shown = -1;  // the lowest of the runs
};
struct SideFigures {
  std::vector<Figures> programs;
  std::string error;
};

// `dropped` names variables of this process's environment the programs do not get (with
// `fresh_home`, each run's own home replaces HOME and XDG_RUNTIME_DIR).
inline SideFigures measure_side_by_side(const std::vector<std::vector<std::string>>& programs,
                                        int rounds, Drill drill = {}, bool fresh_home = false,
                                        const std::vector<std::string>& dropped = {}) {
  using side_by_side_detail::median;
  SideFigures f;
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
  std::vector<std::string> env = environment_on(display.name(), {});
  std::erase_if(env, [&](const std::string& v) {
    if (fresh_home && (v.starts_with("HOME=") || v.starts_with("XDG_RUNTIME_DIR="))) return true;
    return std::ranges::any_of(dropped, [&](const std::string& d) { return v.starts_with(d); });
  });
  SideBySide side(x, env, fresh_home);
  std::vector<Learnt> learnt(programs.size());
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const Run r = side.run(programs[i], learnt[i], true, drill);
    if (!r.error.empty()) {
      f.error = r.error;
      return f;
    }
  }
  const std::size_t n = programs.size();
  std::vector<std::vector<double>> opens(n), keys(n), inks(n), bursts(n);
  std::vector<double> lowest(n, 1);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < n; ++i) {
      const Run r = side.run(programs[i], learnt[i], false, drill);
      if (!r.error.empty()) {
        f.error = r.error;
        return f;
      }
      opens[i].push_back(r.open_ms);
      inks[i].push_back(r.first_ink_ms);
      lowest[i] = std::min(lowest[i], r.first_ink_shown);
      keys[i].insert(keys[i].end(), r.keys.begin(), r.keys.end());
      if (r.burst_ms >= 0) bursts[i].push_back(r.burst_ms);
    }
  }
  for (std::size_t i = 0; i < n; ++i)
    f.programs.push_back(
        {median(opens[i]), median(keys[i]), median(inks[i]), median(bursts[i]), lowest[i]});
  return f;
}

// vim in xterm, as the peer of a window that edits a file.
inline std::vector<std::string> vim_in_xterm(const std::string& path) {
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

}  // namespace toolkit::testing
