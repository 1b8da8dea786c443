// The editor program in the toolkit's real loop, on a test host with a simulated clock: input
// goes in as the window would send it, and the test can wait for the loop's inbox to be rung.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "toolkit/src/simulator.hpp"
#include "toolkit/src/text.hpp"
#include "vessmer-editor/src/program/program.hpp"

namespace program_test {

class Loop {
 public:
  explicit Loop(editor_program::Application& application)
      : application_(application),
        runtime_(application, host, cells_, editor_program::kWindowSize) {
    host.attach(runtime_);
  }

  void boot() {
    runtime_.boot();
    window(toolkit::window::Resized{editor_program::kWindowSize});
  }

  toolkit::EventStatus event(const toolkit::Event& e) { return runtime_.dispatch(e); }
  template <class E>
  void window(E e) {
    event(toolkit::WindowEvent{std::move(e)});
  }
  template <class E>
  void mouse(E e) {
    event(toolkit::MouseEvent{std::move(e)});
  }
  void key(toolkit::Key key, toolkit::Modifiers modifiers = {},
           std::optional<std::string> text = std::nullopt) {
    event(toolkit::KeyboardEvent{
        toolkit::KeyPressed{key, key, {}, toolkit::KeyLocation::Standard, modifiers, text, false}});
    event(toolkit::KeyboardEvent{
        toolkit::KeyReleased{key, key, {}, toolkit::KeyLocation::Standard, modifiers}});
  }
  void key(toolkit::NamedKey named) { key(toolkit::Key::named(named)); }
  void type(std::string_view text) {
    for (char c : text) key(toolkit::Key::character(std::string(1, c)), {}, std::string(1, c));
  }

  // Lets the loop take what was rung into its inbox (the test's thread waits for the ring)
  // until `done` holds; false when it does not in time.
  template <class F>
  bool drain_until(F done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      if (host.woken.exchange(false)) {
        runtime_.drain();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return true;
  }

  editor_app::EditorApp& app() { return application_.state().app; }
  editor_program::State& state() { return application_.state(); }
  toolkit::Runtime& runtime() { return runtime_; }

  toolkit::TestHost host;

 private:
  editor_program::Application& application_;
  toolkit::FixedCellMeasurer cells_;
  toolkit::Runtime runtime_;
};

}  // namespace program_test
