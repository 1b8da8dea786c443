// A private X server for benchmarks that watch real windows from outside: Xvfb on a free
// display, child programs in process groups of their own, and a connection that sees windows
// mapped, reads their pixels and types into them as a keyboard would (XTest).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace toolkit::testing {

using Clock = std::chrono::steady_clock;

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
  pid_t pid() const { return pid_; }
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
    return mapped(width, width, end);
  }
  // The first window mapped on the root from `least` to `most` wide.
  std::optional<xcb_window_t> mapped(int least, int most, Clock::time_point end) {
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
        if (g && g->width >= least && g->width <= most) found = m->window;
        std::free(g);
      }
      std::free(e);
      if (found) return found;
    }
    return std::nullopt;
  }
  // The window's size, or nothing.
  std::optional<std::pair<int, int>> size(xcb_window_t w) {
    auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
    if (!g) return std::nullopt;
    const std::pair<int, int> wh{g->width, g->height};
    std::free(g);
    return wh;
  }
  // The pixels of a rectangle of the window, row by row as 0xRRGGBB; empty when they cannot
  // be read (the window is gone).
  std::vector<std::uint32_t> pixels(xcb_window_t w, int x, int y, int width, int height) {
    auto* image =
        xcb_get_image_reply(c_,
                            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, static_cast<int16_t>(x),
                                          static_cast<int16_t>(y), static_cast<uint16_t>(width),
                                          static_cast<uint16_t>(height), ~0u),
                            nullptr);
    std::vector<std::uint32_t> out;
    if (!image) return out;
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (static_cast<std::size_t>(xcb_get_image_data_length(image)) >= count * 4) {
      out.resize(count);
      std::memcpy(out.data(), xcb_get_image_data(image), count * 4);
      for (std::uint32_t& v : out) v &= 0xffffff;
    }
    std::free(image);
    return out;
  }
  // Gives the window the keyboard, the pointer in it as a user's would be.
  void focus(xcb_window_t w) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, 40, 40, 0);
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    sync();
  }
  // Presses and releases the key that types `keysym` (no modifiers), as the keyboard would;
  // false when the server's keyboard has no such key.
  bool type(std::uint32_t keysym) {
    const auto code = keycode(keysym);
    if (!code) return false;
    xcb_test_fake_input(c_, XCB_KEY_PRESS, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c_);
    return true;
  }

  // The keys one after another as fast as the connection takes them, each pressed and let go;
  // false when the keyboard lacks one (then nothing is typed).
  bool type_all(const std::vector<std::uint32_t>& keysyms) {
    std::vector<xcb_keycode_t> codes;
    std::vector<std::pair<std::uint32_t, xcb_keycode_t>> known;
    for (const std::uint32_t keysym : keysyms) {
      auto found =
          std::ranges::find(known, keysym, &std::pair<std::uint32_t, xcb_keycode_t>::first);
      if (found == known.end()) {
        const auto code = keycode(keysym);
        if (!code) return false;
        found = known.insert(known.end(), {keysym, *code});
      }
      codes.push_back(found->second);
    }
    for (const xcb_keycode_t code : codes) {
      xcb_test_fake_input(c_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
      xcb_test_fake_input(c_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_flush(c_);
    return true;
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
  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  std::optional<xcb_keycode_t> keycode(std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
    auto* map = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    if (!map) return std::nullopt;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    const int per = map->keysyms_per_keycode;
    std::optional<xcb_keycode_t> found;
    for (int k = 0; k < count && !found; ++k)
      if (syms[k * per] == keysym) found = static_cast<xcb_keycode_t>(first + k);
    std::free(map);
    return found;
  }

  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  bool ok_ = false;
};

// This process's environment for a program on `display`: what names another display or
// platform, and the variables starting with one of `dropped`, left out; the display, and Qt on
// X, put in.
inline std::vector<std::string> environment_on(const std::string& display,
                                               std::initializer_list<std::string_view> dropped) {
  std::vector<std::string> env;
  const auto drops = [&](std::string_view v) {
    for (const std::string_view own : {"DISPLAY=", "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY="})
      if (v.starts_with(own)) return true;
    return std::ranges::any_of(dropped, [&](std::string_view d) { return v.starts_with(d); });
  };
  for (char** e = environ; *e; ++e)
    if (!drops(*e)) env.emplace_back(*e);
  env.push_back("DISPLAY=" + display);
  env.push_back("QT_QPA_PLATFORM=xcb");
  return env;
}

}  // namespace toolkit::testing
