/*
 * Checks a guard widget that takes the text away from key presses made with the command modifier
 * and passes events on otherwise unchanged. The table test asks the predicate first, then sends
 * the same event through a guard around a recorder and compares what arrived. The second test
 * guards a real text field and, after each step, copies the reported value back and rebuilds the
 * view, as an application loop would.
 */
#include "zqm-core/src/ui/command_text_guard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/src/flex.hpp"
#include "toolkit/src/simulator.hpp"
#include "toolkit/src/text_input.hpp"
#include "zqm-core/tests/ui/recorder.hpp"

namespace command_text_guard_test {

using command_text_guard::CommandTextGuard;
using toolkit::Event;
using toolkit::Key;
using toolkit::KeyPressed;
using toolkit::Modifiers;
using zqm_ui::testing::Recorder;

constexpr Modifiers kNone{};
constexpr Modifiers kCtrl{.control = true};
constexpr Modifiers kCtrlShift{.shift = true, .control = true};
constexpr Modifiers kCtrlAlt{.control = true, .alt = true};
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kLogo{.logo = true};
constexpr Modifiers kAlt{.alt = true};

// Physical key, location and a set repeat flag are the same in every press, and the table test
// checks that they come out again. A text of nullopt and an empty text are different inputs.
Event press(std::string key, Modifiers m, std::optional<std::string> text) {
  KeyPressed p{Key::character(key),
               Key::character(key),
               {38},
               toolkit::KeyLocation::Left,
               m,
               std::move(text),
               true};
  return Event{toolkit::KeyboardEvent{p}};
}

TEST(CommandTextGuard, WhichEventsLoseTheirText) {
  struct Case {
    const char* what;
    Event event;
    // Chooses the command modifier: Control when true, Logo when false. Ctrl+S therefore loses its
    // "s" with true and keeps it with false.
    bool ctrl_is_command;
    // Concerns the text only; the event itself is delivered in either case.
    bool suppressed;
  } cases[] = {
      {"ctrl+s", press("s", kCtrl, "s"), true, true},
      {"ctrl+shift+s", press("S", kCtrlShift, "S"), true, true},
      {"ctrl+alt+q is altgr and types", press("q", kCtrlAlt, "@"), true, false},
      {"shift+a", press("A", kShift, "A"), true, false},
      {"plain key", press("a", kNone, "a"), true, false},
      {"alt alone", press("a", kAlt, "a"), true, false},
      {"logo with ctrl as command", press("s", kLogo, "s"), true, false},
      {"ctrl without text", press("x", kCtrl, std::nullopt), true, false},
      {"ctrl with empty text", press("x", kCtrl, ""), true, false},
      {"logo+s with logo as command", press("s", kLogo, "s"), false, true},
      {"ctrl+s with logo as command", press("s", kCtrl, "s"), false, false},
      {"key release",
       Event{toolkit::KeyboardEvent{
           toolkit::KeyReleased{Key::character("s"), Key::character("s"), {}, {}, kCtrl}}},
       true, false},
      {"modifiers changed", Event{toolkit::KeyboardEvent{toolkit::ModifiersChanged{kCtrl}}}, true,
       false},
      {"mouse", Event{toolkit::MouseEvent{toolkit::mouse::ButtonPressed{}}}, true, false},
      {"input method commit", Event{toolkit::InputMethodEvent{toolkit::input_method::Commit{"s"}}},
       true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(command_text_guard::suppresses(c.event, c.ctrl_is_command), c.suppressed);

    // Declared before the simulator because the recorder inside it writes through this pointer.
    std::vector<Event> seen;
    toolkit::Simulator sim(
        CommandTextGuard<int>(Recorder(&seen, {100, 20}), c.ctrl_is_command).into_widget());
    sim.event(c.event);
    // Exactly one event must arrive: the guard neither swallows nor doubles any of these.
    ASSERT_EQ(seen.size(), 1u);
    const auto* original = toolkit::event_as<KeyPressed>(c.event);
    const auto* got = toolkit::event_as<KeyPressed>(seen[0]);
    // For anything but a key press only the kind of event is compared, as there is no text to
    // lose.
    if (original == nullptr) {
      EXPECT_EQ(seen[0].index(), c.event.index());
      continue;
    }
    ASSERT_NE(got, nullptr);
    // Everything but the text arrives as it was pressed.
    EXPECT_EQ(got->key, original->key);
    EXPECT_EQ(got->modified_key, original->modified_key);
    EXPECT_EQ(got->physical_key, original->physical_key);
    EXPECT_EQ(got->location, original->location);
    EXPECT_EQ(got->modifiers, original->modifiers);
    EXPECT_EQ(got->repeat, original->repeat);
    // An empty text is not suppressed and must arrive as an empty string, not as nullopt.
    EXPECT_EQ(got->text, c.suppressed ? std::nullopt : original->text);
  }
}

struct Edited {
  std::string value;
};

// A guarded text field in a row, fed back its own value as the application would.
struct Field {
  std::string value;
  toolkit::Element<Edited> view() const {
    // The final true makes Control the command modifier. The id is what the focus operation looks
    // for.
    return toolkit::row<Edited>(CommandTextGuard<Edited>(
        toolkit::text_input<Edited>("name", value).id("rename").on_input([](std::string s) {
          return Edited{std::move(s)};
        }),
        true));
  }
};

TEST(CommandTextGuard, AGuardedFieldStillTypesAndHandlesItsKeys) {
  Field field;
  toolkit::ViewSimulator<Edited> sim(field.view());
  // The rebuild must follow the copying, or the field would show the old value and the next key
  // would edit that.
  auto settle = [&] {
    for (auto& m : sim.messages()) field.value = m.value;
    sim.rebuild(field.view());
  };
  // Operations reach the field through the guard, and its state survives rebuilds.
  auto focus = toolkit::operation::focus("rename");
  sim.ui().operate(*focus);
  for (const char* c : {"a", "b"}) {
    sim.type(c);
    settle();
  }
  sim.key(Key::character("A"), kShift, "A");
  settle();
  EXPECT_EQ(field.value, "abA");
  // Had the text come through, the value would now be "abAs".
  sim.key(Key::character("s"), kCtrl, "s");
  settle();
  EXPECT_EQ(field.value, "abA");
  // Ctrl+A still reaches the field as a key, so the next character replaces everything.
  sim.key(Key::character("a"), kCtrl, "a");
  // If the guard had swallowed Ctrl+A, nothing would be selected and this would give "abAz".
  sim.type("z");
  settle();
  EXPECT_EQ(field.value, "z");
}

}  // namespace command_text_guard_test
