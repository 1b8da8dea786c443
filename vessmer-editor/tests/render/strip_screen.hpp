// An editor window reduced to its tab strip, with the drag ghost and the colour picker in the
// layer above it, driven like the editor program drives it: every input event goes to the
// widgets first, then to the editor as a window event when no widget captured it; every
// message goes through
// `editor_app::update`; the view is rebuilt after the messages of an event, and the widget
// operations of their tasks (scrolling, focus) then run on the new tree.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/task.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/messages/strip_messages.hpp"
#include "vessmer-editor/src/render/color_picker.hpp"
#include "vessmer-editor/src/render/tab_strip.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace strip_test {

using namespace std::chrono_literals;
using editor_app::EditorApp;
using editor_app::EditorMessage;
using editor_render::Element;
using toolkit::Point;
using toolkit::Rect;
namespace m = editor_app::message;

// A window of the given font size showing, after its first untitled tab, one tab per path.
inline EditorApp strip_app(const std::vector<const char*>& paths, float font_size = 15) {
  EditorApp app = app_fixture::window();
  app.theme = theme::neon_retro();
  app.font_size = font_size;
  for (const char* path : paths)
    app_fixture::open_tab(app, app_fixture::add_document(app, editor_app::Path(path)));
  app.tabs.activate(0);
  return app;
}

// The titles of the tabs in list order, a group's members marked with its name:
// "a.s Group 1:b.s c.s".
inline std::string tab_list(const EditorApp& app) {
  std::string out;
  for (std::size_t i = 0; i < app.tabs.tabs.size(); ++i) {
    if (!out.empty()) out += ' ';
    const auto& group = app.tabs.tabs[i].group;
    if (group && (i == 0 || app.tabs.tabs[i - 1].group != group))
      out += app.tabs.find_group(*group)->name + ":";
    out += editor_render::strip_tab_title(app, i).value_or("?");
  }
  return out;
}

class StripScreen final : public toolkit::TaskRunner {
 public:
  explicit StripScreen(EditorApp& app, toolkit::Size window = {1024, 160})
      : app_(app), window_(window) {
    toolkit::testing::ensure_gui();
    app_fixture::resize(app_, window.width, window.height);
    auto first = view();
    root_ = &first.widget();
    screen_ = std::make_unique<toolkit::testing::Screen<EditorMessage>>(std::move(first), window);
  }

  // The editor's own window layers: the strip at the top, the ghost and the picker above.
  toolkit::Element<EditorMessage> view() const {
    auto layers =
        toolkit::stack<EditorMessage>(toolkit::container(editor_render::tab_strip_view(app_))
                                          .width(toolkit::Length::fill())
                                          .height(toolkit::Length::fill())
                                          .background(theme::to_toolkit(app_.theme.bg)));
    if (auto ghost = editor_render::drag_ghost_view(app_)) layers.push(std::move(*ghost));
    if (auto picker = editor_render::color_picker_view(app_)) layers.push(std::move(*picker));
    return layers;
  }

  // Pointer input: the widgets' messages, then, as the editor program's listener does, the
  // event for the editor when no widget took it. A move also becomes the pointer position the
  // strip's drags and the picker's anchor are measured from.
  void move_to(Point p) { deliver(screen_->move_to(p), EditorMessage{m::PointerMoved{p}}); }
  void press(toolkit::MouseButton button = toolkit::MouseButton::Left) {
    deliver(screen_->press(button), window_event(toolkit::mouse::ButtonPressed{button}));
  }
  void release(toolkit::MouseButton button = toolkit::MouseButton::Left) {
    deliver(screen_->release(button), window_event(toolkit::mouse::ButtonReleased{button}));
    // The next press is a fresh one, never the second of a double click.
    screen_->advance(1s);
  }
  void click(Point p, toolkit::MouseButton button = toolkit::MouseButton::Left) {
    move_to(p);
    press(button);
    release(button);
  }
  void double_click(Point p) {
    move_to(p);
    press();
    deliver(screen_->release(), window_event(toolkit::mouse::ButtonReleased{}));
    screen_->advance(100ms);
    press();
    release();
  }
  void wheel(toolkit::ScrollDelta delta) {
    deliver(screen_->wheel(delta), window_event(toolkit::mouse::WheelScrolled{delta}));
  }
  // Each character as one key press: to the focused field first, then to the editor.
  void type(std::string_view text) {
    for (char c : text) {
      const std::string one(1, c);
      deliver(screen_->key(toolkit::Key::character(one), {}, one),
              key_event(toolkit::Key::character(one), one));
    }
  }
  void key(toolkit::NamedKey named) {
    deliver(screen_->key(named), key_event(toolkit::Key::named(named), std::nullopt));
  }
  // A message as a widget or the host's timer sends it.
  void send(EditorMessage message) {
    queue_.push_back(std::move(message));
    process();
  }

  // The messages the widgets sent for the last event, in the order they came.
  const std::vector<EditorMessage>& last_messages() const { return last_; }

  std::optional<Rect> find_text(std::string_view text) { return screen_->find_text(text); }
  Rect text_at(std::string_view text) {
    const auto found = screen_->find_text(text);
    EXPECT_TRUE(found) << "no text \"" << text << "\" in view";
    return found.value_or(Rect{});
  }
  std::optional<Rect> find(const toolkit::WidgetId& id) { return screen_->find(id); }

  float strip_offset() {
    struct Read final : toolkit::Operation {
      std::optional<toolkit::Vector> got;
      void scrollable(toolkit::ScrollTarget& t, const toolkit::WidgetId* id, const Rect&,
                      const Rect&) override {
        if (id != nullptr && *id == editor_app::kTabStripScrollable) got = t.offset();
      }
    } read;
    screen_->ui().operate(read);
    EXPECT_TRUE(read.got) << "no tab strip scrollable";
    return read.got.value_or(toolkit::Vector{}).x;
  }

  toolkit::Widget& root() { return *root_; }
  const toolkit::Node& root_node() { return screen_->ui().root_node(); }
  void rebuild() {
    auto v = view();
    root_ = &v.widget();
    screen_->rebuild(std::move(v));
  }
  void save(const std::string& name) {
    EXPECT_TRUE(zqm_ui::testing::save_shot(screen_->image(), std::string("strip/") + name)) << name;
  }
  QImage image() { return screen_->image(); }

  // The application loop's side of tasks.
  void operate(std::unique_ptr<toolkit::Operation> op, toolkit::ValueSink done) override {
    operations_.emplace_back(std::move(op), std::move(done));
  }
  void spawn(std::function<std::any()> job, toolkit::ValueSink done) override { done(job()); }
  void exit() override {}

 private:
  static EditorMessage key_event(toolkit::Key key, std::optional<std::string> text) {
    toolkit::KeyPressed pressed{key,  key, {}, toolkit::KeyLocation::Standard, {}, std::move(text),
                                false};
    return m::Event{editor_app::InputEvent{std::move(pressed)}};
  }
  template <class E>
  static EditorMessage window_event(E event) {
    return m::Event{editor_app::InputEvent{toolkit::Event{toolkit::MouseEvent{event}}}};
  }

  // The widgets' messages, then the editor's own event unless a widget captured it (a move is
  // never captured).
  void deliver(toolkit::EventStatus status, EditorMessage event) {
    last_ = screen_->messages();
    for (auto& message : last_) queue_.push_back(message);
    if (status != toolkit::EventStatus::Captured || std::holds_alternative<m::PointerMoved>(event))
      queue_.push_back(std::move(event));
    process();
  }

  void process() {
    while (!queue_.empty() || !operations_.empty()) {
      bool updated = false;
      while (!queue_.empty()) {
        EditorMessage next = std::move(queue_.front());
        queue_.pop_front();
        std::move(editor_app::update(app_, std::move(next))).start(*this, [this](std::any v) {
          queue_.push_back(std::any_cast<EditorMessage>(std::move(v)));
        });
        updated = true;
      }
      if (updated) rebuild();
      auto ops = std::exchange(operations_, {});
      for (auto& [op, done] : ops) {
        while (op) {
          screen_->ui().operate(*op);
          toolkit::Operation::Outcome outcome = op->finish();
          if (outcome.value) done(std::move(*outcome.value));
          op = std::move(outcome.chain);
        }
      }
    }
  }

  EditorApp& app_;
  toolkit::Size window_;
  std::unique_ptr<toolkit::testing::Screen<EditorMessage>> screen_;
  toolkit::Widget* root_ = nullptr;
  std::deque<EditorMessage> queue_;
  std::vector<std::pair<std::unique_ptr<toolkit::Operation>, toolkit::ValueSink>> operations_;
  std::vector<EditorMessage> last_;
};

}  // namespace strip_test
