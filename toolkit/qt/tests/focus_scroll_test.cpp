// Tab and Shift+Tab walking the focus through a list of inputs, and a vertical scroll that keeps
// a sideways one, driven through the Qt window by Qt's own key, mouse and wheel events.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/qt/src/host.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_input.hpp"

namespace toolkit {
namespace focus_scroll_test {

// Three inputs that a dialog would walk through, and one of another part of the window.
const std::array<std::string, 4> kInputs = {"first", "second", "third", "other"};

struct Edited {
  std::size_t input;
  std::string value;
};
struct Walk {
  bool backwards;
};
struct ScrollY {
  WidgetId id;
  float y;
};
using Msg = std::variant<Edited, Walk, ScrollY>;

struct State {
  std::vector<WidgetId> walked;  // the inputs Tab walks through
  std::array<std::string, 4> values;
};

Task<Msg> update(State& s, Msg m) {
  if (auto* e = std::get_if<Edited>(&m)) {
    s.values[e->input] = std::move(e->value);
    return Task<Msg>::none();
  }
  if (auto* w = std::get_if<Walk>(&m))
    return w->backwards ? task::focus_previous<Msg>(s.walked) : task::focus_next<Msg>(s.walked);
  auto& scroll = std::get<ScrollY>(m);
  return task::scroll_to_y<Msg>(scroll.id, scroll.y);
}

Element<Msg> view(const State& s) {
  auto col = column<Msg>().spacing(4);
  for (std::size_t i = 0; i < kInputs.size(); ++i)
    col.push(text_input<Msg>("", s.values[i])
                 .id(kInputs[i])
                 .on_input([i](std::string v) {
                   return Msg(Edited{i, std::move(v)});
                 })
                 .width(px(200)));
  // 800 by 800 of content in a 200 by 100 view: room to scroll both ways.
  col.push(scrollable(container(space(px(800), px(800))).id("content"))
               .direction(ScrollDirection::Both)
               .id("listing")
               .width(px(200))
               .height(px(100)));
  return Element<Msg>(std::move(col));
}

Subscription<Msg> keys(const State&) {
  return subscription::listen_with("tab", [](const Event& e, EventStatus) -> std::optional<Msg> {
    const auto* k = std::get_if<KeyboardEvent>(&e);
    const auto* p = k ? std::get_if<KeyPressed>(k) : nullptr;
    if (p == nullptr || p->key.as_named() == nullptr || *p->key.as_named() != NamedKey::Tab)
      return std::nullopt;
    return Msg(Walk{p->modifiers.shift});
  });
}

// Reads the scroll area's offset as the operations see it.
class ReadOffset final : public Operation {
 public:
  std::optional<Vector> offset;
  void scrollable(ScrollTarget& s, const WidgetId* id, const Rect&, const Rect&) override {
    if (id && *id == "listing") offset = s.offset();
  }
  bool changes_state() const override { return false; }
};

struct Window {
  Application<State, Msg> app;
  std::unique_ptr<qt::HostWindow> window;

  explicit Window(std::vector<WidgetId> walked)
      : app(
            [walked] {
              return std::pair{State{walked, {}}, Task<Msg>::none()};
            },
            update, view, keys) {
    testing::ensure_gui();
    window = qt::open_window(app, {.size = {320, 260}, .title = "focus and scroll"});
    QCoreApplication::processEvents();
  }
  void send(QEvent& e) {
    QCoreApplication::sendEvent(window.get(), &e);
    QCoreApplication::processEvents();
  }
  Rect bounds(const WidgetId& id) {
    auto op = operation::bounds(id);
    window->runtime().ui().operate(*op);
    auto value = op->finish().value;
    const auto r = value ? std::any_cast<std::optional<Rect>>(*value) : std::nullopt;
    EXPECT_TRUE(r) << id;
    return r.value_or(Rect{});
  }
  void click(const WidgetId& id) {
    const Point c = bounds(id).center();
    const QPointF at(c.x, c.y);
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    send(move);
    send(press);
    send(release);
  }
  // Tab, or Shift+Tab as Qt gives it: Backtab with Shift held.
  void tab(bool backwards) {
    QKeyEvent press(QEvent::KeyPress, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                    backwards ? Qt::ShiftModifier : Qt::NoModifier);
    send(press);
  }
  void type(const char* text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QString::fromUtf8(text));
    send(press);
  }
  // Which input took a typed key: its name, or "none".
  std::string typed_into() {
    std::string where = "none";
    for (std::size_t i = 0; i < kInputs.size(); ++i)
      if (app.state().values[i] == "x") where = where == "none" ? kInputs[i] : "several";
    return where;
  }
  Vector offset() {
    ReadOffset read;
    window->runtime().ui().operate(read);
    EXPECT_TRUE(read.offset);
    return read.offset.value_or(Vector{-1, -1});
  }
  void wheel(QPoint angle) {
    const Point c = bounds("listing").center();
    const QPointF at(c.x, c.y);
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    send(move);
    QWheelEvent w(at, at, QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    send(w);
  }
};

TEST(ToolkitFocusWalk, TabAndShiftTabWalkTheListAndWrap) {
  const std::vector<WidgetId> three = {"first", "second", "third"};
  struct Case {
    const char* what;
    std::vector<WidgetId> walked;
    std::optional<WidgetId> focused;  // clicked before the key
    bool backwards;
    std::string expected;  // the input a typed key then reaches
  } cases[] = {
      {"Tab from the first", three, "first", false, "second"},
      {"Tab from the last wraps to the first", three, "third", false, "first"},
      {"Shift+Tab from the first wraps to the last", three, "first", true, "third"},
      {"Shift+Tab from the middle", three, "second", true, "first"},
      {"Tab with nothing focused: the first", three, std::nullopt, false, "first"},
      {"Shift+Tab with nothing focused: the last", three, std::nullopt, true, "third"},
      {"Tab from an input outside the list: the first, and the other loses it", three, "other",
       false, "first"},
      {"Shift+Tab from outside the list: the last", three, "other", true, "third"},
      {"a list of one keeps it on Tab", {"second"}, "second", false, "second"},
      {"a list of one keeps it on Shift+Tab", {"second"}, "second", true, "second"},
      {"a list of one puts it there", {"second"}, "first", true, "second"},
      {"an empty list leaves the focus where it was", {}, "second", false, "second"},
      {"an empty list focuses nothing", {}, std::nullopt, true, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Window w(c.walked);
    if (c.focused) w.click(*c.focused);
    w.tab(c.backwards);
    w.type("x");
    EXPECT_EQ(w.typed_into(), c.expected);
  }
}

// Walking on from where the last key left the focus: two Tabs and a Shift+Tab over three inputs.
TEST(ToolkitFocusWalk, SuccessiveKeysWalkOnFromTheInputTheLastOneFocused) {
  Window w({"first", "second", "third"});
  w.tab(false);  // first
  w.tab(false);  // second
  w.tab(false);  // third
  w.tab(false);  // first again
  w.tab(true);   // third
  w.type("x");
  EXPECT_EQ(w.typed_into(), "third");
}

TEST(ToolkitScrollToY, AVerticalScrollKeepsTheSidewaysOffset) {
  struct Case {
    const char* what;
    WidgetId id;
    float y;
    std::optional<float> expected_y;  // none: unchanged; the content is 800 high in a view of 100
  } cases[] = {
      {"down into the content", "listing", 240, 240},
      {"back to the top", "listing", 0, 0},
      {"past the end stops at the end", "listing", 5000, 700},
      {"above the top stops at the top", "listing", -30, 0},
      {"an id of no scroll area scrolls nothing", "content", 240, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Window w({});
    w.wheel(QPoint(-240, -120));  // sideways and down, as a touchpad turns
    const Vector before = w.offset();
    ASSERT_GT(before.x, 0) << "the wheel scrolled sideways";
    ASSERT_GT(before.y, 0);
    w.window->runtime().send(AnyMessage(Msg(ScrollY{c.id, c.y})));
    const float expected_y = c.expected_y.value_or(before.y);
    const Vector after = w.offset();
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_FLOAT_EQ(after.y, expected_y);
    // What is drawn follows: the content's corner sits above and left of the view by the offsets.
    const Rect view = w.bounds("listing"), content = w.bounds("content");
    EXPECT_FLOAT_EQ(view.x - content.x, before.x);
    EXPECT_FLOAT_EQ(view.y - content.y, expected_y);
  }
}

}  // namespace focus_scroll_test
}  // namespace toolkit
