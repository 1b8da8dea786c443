/*
 * Drives text fields, file picking, the clipboard, overlays and toggles through simulated input
 * and compares the resulting state, messages and geometry. Most text field tests go through a
 * small running application: a dispatched key makes the field publish its whole new text, the
 * update stores it, and the next view hands it back to the field. Two tests replace that loop with
 * a bare view simulator to control when, or whether, the text comes back. The later tests run
 * their own application or simulator, or call the placement and word functions directly with
 * tables of worked positions.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "toolkit/src/flex.hpp"
#include "toolkit/src/overlay.hpp"
#include "toolkit/src/platform_tasks.hpp"
#include "toolkit/src/simulator.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/toggles.hpp"

namespace toolkit {
namespace text_input_test {

using namespace std::chrono_literals;

// Carries the whole text after an edit, not the change, so an owner can store it without knowing
// the caret or the selection.
struct Edited {
  std::string value;
};
struct Submitted {};
using Msg = std::variant<Edited, Submitted>;

// The owner's copy of the field's text. The view is built from it, so an edit that is not stored
// here is not handed back to the field.
struct Field {
  std::string value;
  int submits = 0;
  bool secure = false;
};

// A field inside a running loop, so that every edit comes back as the next value.
struct Harness {
  // Half of the text size per character: 0.5 times size 10 gives the 5-pixel cells that the click
  // and caret positions rely on.
  FixedCellMeasurer cells{0.5f};
  TestHost host;
  Application<Field, Msg> app{
      [] {
        // Focus is requested as the boot task, so a test can send keys at once without clicking
        // the field first.
        return std::pair{Field{}, task::focus<Msg>("f")};
      },
      [](Field& s, Msg m) {
        if (auto* e = std::get_if<Edited>(&m)) s.value = e->value;
        if (std::holds_alternative<Submitted>(m)) ++s.submits;
        return Task<Msg>::none();
      },
      [](const Field& s) -> Element<Msg> {
        // With no padding and 5-pixel cells, the edge before character n lies at x = 5n; changing
        // the size or the padding shifts every click position and the expected caret position.
        return column(text_input<Msg>("name", s.value)
                          .id("f")
                          .secure(s.secure)
                          .size(10)
                          .padding(Padding::all(0))
                          .on_input([](std::string v) { return Msg(Edited{std::move(v)}); })
                          .on_submit(Submitted{}));
      }};
  // Declared after the application, host and measurer because members are initialised in
  // declaration order and this one is built from them. The window is 40 high, which leaves empty
  // room below the field for a click that removes focus.
  Runtime rt{app, host, cells, {200, 40}};
  Harness() {
    host.attach(rt);
    rt.boot();
  }
  // The text is separate from the key: named keys and plain Ctrl chords pass none, while a test
  // may pass some together with modifiers to check whether it is inserted.
  void key(Key k, Modifiers m = {}, std::optional<std::string> t = std::nullopt) {
    rt.dispatch(KeyboardEvent{KeyPressed{k, k, {}, KeyLocation::Standard, m, std::move(t), false}});
  }
  void type(const std::string& s) {
    // Walks bytes, so it suits ASCII only; a multi-byte character must go through key() whole or
    // it would arrive in pieces.
    for (char c : s) key(Key::character(std::string(1, c)), {}, std::string(1, c));
  }
  void named(NamedKey n, Modifiers m = {}) { key(Key::named(n), m); }
  void ctrl(char c) { key(Key::character(std::string(1, c)), {.control = true}); }
  // Each character is 5 pixels wide at size 10.
  void click_at(float x, float y = 5) {
    // The press and release carry no position of their own, so the move has to come first to put
    // the pointer where the click should land.
    rt.dispatch(MouseEvent{mouse::CursorMoved{{x, y}}});
    rt.dispatch(MouseEvent{mouse::ButtonPressed{}});
    rt.dispatch(MouseEvent{mouse::ButtonReleased{}});
  }
  const std::string& value() { return app.state().value; }
};

TEST(ToolkitTextInput, TypingSelectingAndClipboardChords) {
  struct Case {
    const char* what;
    std::function<void(Harness&)> act;
    const char* value;
    const char* clipboard;
  };
  const std::vector<Case> cases = {
      {"typing inserts at the caret", [](Harness& h) { h.type("abc"); }, "abc", ""},
      {"AltGr (Ctrl+Alt) types its character",
       [](Harness& h) {
         h.type("a");
         // Control and Alt together still insert the text, whereas Control alone inserts nothing
         // even when the key event carries text, as EnterSubmitsAndChordsTypeNothing checks.
         h.key(Key::character("q"), {.control = true, .alt = true}, "@");
       },
       "a@", ""},
      {"backspace and delete remove one character",
       [](Harness& h) {
         h.type("abcd");
         h.named(NamedKey::ArrowLeft);
         h.named(NamedKey::ArrowLeft);
         // The caret stands between b and c after the two left arrows: Backspace takes b, then
         // Delete takes c, leaving "ad".
         h.named(NamedKey::Backspace);
         h.named(NamedKey::Delete);
       },
       "ad", ""},
      {"shift+arrows select and typing replaces the selection",
       [](Harness& h) {
         h.type("hello");
         h.named(NamedKey::ArrowLeft, {.shift = true});
         h.named(NamedKey::ArrowLeft, {.shift = true});
         // The selection is "lo": "p" replaces it to give "help", and "!" then goes in at the
         // caret.
         h.type("p!");
       },
       "help!", ""},
      {"ctrl+a then ctrl+x cuts everything",
       [](Harness& h) {
         h.type("cut me");
         h.ctrl('a');
         h.ctrl('x');
       },
       "", "cut me"},
      {"copy leaves the text and paste inserts it at the caret",
       [](Harness& h) {
         h.type("ab");
         h.named(NamedKey::Home);
         h.named(NamedKey::End, {.shift = true});
         h.ctrl('c');
         // End without Shift drops the selection and leaves the caret after "ab", so the paste
         // adds to the text and gives "abab".
         h.named(NamedKey::End);
         h.ctrl('v');
       },
       "abab", "ab"},
      {"a pasted line break is dropped",
       [](Harness& h) {
         // Only the inserted text loses the line break; the clipboard keeps "x\ny", which the case
         // also checks.
         h.host.clip.write("x\ny");
         h.ctrl('v');
       },
       "xy", "x\ny"},
      {"ctrl+shift+V pastes as ctrl+v does",
       [](Harness& h) {
         h.host.clip.write("Q");
         h.key(Key::character("V"), {.shift = true, .control = true});
       },
       "Q", "Q"},
      {"a click places the caret between characters",
       [](Harness& h) {
         h.type("abcd");
         h.click_at(11);  // between b and c
         h.type("-");
       },
       "ab-cd", ""},
      {"a double click selects the word under the pointer",
       [](Harness& h) {
         h.type("one two three");
         // x = 22 falls in the cell from 20 to 25, the "t" of "two". The host's clock is not
         // advanced between the two clicks, so they count as a double click.
         h.click_at(22);
         h.click_at(22);
         h.type("2");
       },
       "one 2 three", ""},
      {"multi-byte characters move as one",
       [](Harness& h) {
         h.key(Key::character("é"), {}, "é");
         h.key(Key::character("日"), {}, "日");
         // Removes all three UTF-8 bytes of the last character and leaves the two bytes of "é";
         // stepping by single bytes would leave a broken sequence.
         h.named(NamedKey::Backspace);
       },
       "é", ""},
  };
  for (const auto& c : cases) {
    // A fresh harness for each case keeps text, caret, selection and clipboard from leaking into
    // the next one.
    Harness h;
    c.act(h);
    EXPECT_EQ(h.value(), c.value) << c.what;
    // A clipboard that was never written reads as no value and is compared as "", so an empty
    // expectation covers both.
    EXPECT_EQ(h.host.clip.read().value_or(""), c.clipboard) << c.what;
  }
}

TEST(ToolkitTextInput, SecureFieldNeverCopies) {
  Harness h;
  // Set directly on the state without a message, so the field learns of it from a view built
  // later, which the typing brings about before the chords are sent.
  h.app.state().secure = true;
  h.type("hunter2");
  h.ctrl('a');
  h.ctrl('c');
  h.ctrl('x');
  EXPECT_EQ(h.value(), "hunter2");
  // Stricter than comparing with an empty string: neither Ctrl+C nor Ctrl+X may have written
  // anything at all.
  EXPECT_FALSE(h.host.clip.read());
}

TEST(ToolkitTextInput, EnterSubmitsAndChordsTypeNothing) {
  Harness h;
  h.type("x");
  h.key(Key::character("s"), {.control = true}, "s");
  h.named(NamedKey::Enter);
  EXPECT_EQ(h.value(), "x");
  EXPECT_EQ(h.app.state().submits, 1);
}

// The owner may hand back the edited value only after several keys: the field must keep
// working on the value it holds, never past its end.
TEST(ToolkitTextInput, KeysBeforeTheValueComesBackStayInsideTheValue) {
  std::vector<std::string> published;
  // The simulator gets one fixed element and is never rebuilt, so the field goes on holding "ab"
  // while its edits pile up as messages.
  ViewSimulator<Msg> sim(text_input<Msg>("", "ab").id("f").on_input(
      [](std::string v) { return Msg(Edited{std::move(v)}); }));
  sim.click(Point{1, 5});
  sim.key(NamedKey::End);
  sim.type("xyz");
  sim.key(NamedKey::Backspace);
  sim.key(NamedKey::ArrowLeft, {.shift = true});
  sim.type("w");
  for (const Msg& m : sim.messages()) published.push_back(std::get<Edited>(m).value);
  // Without this the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(published.empty());
  // One character inserted into "ab" makes three bytes, so a longer text than four would mean that
  // edits had built on a value the field was never given.
  for (const std::string& v : published) EXPECT_LE(v.size(), 4u) << v;
}

// A key's release comes before the owner hands the edited value back; it must not move the
// caret the press placed.
TEST(ToolkitTextInput, TypingWithTheValueHandedBackAfterEachKey) {
  std::string value;
  // Captures the text by reference, so each call builds a field from the newest value.
  auto view = [&] {
    return text_input<Msg>("", value).id("f").on_input(
        [](std::string v) { return Msg(Edited{std::move(v)}); });
  };
  ViewSimulator<Msg> sim(view());
  sim.click(Point{1, 5});
  for (const char* t : {"a", "b", "c"}) {
    sim.type(t);
    // Later messages overwrite earlier ones, so the value ends as the newest edit.
    for (const Msg& m : sim.messages()) value = std::get<Edited>(m).value;
    sim.rebuild(view());
  }
  // A caret that fell back to the start after each rebuild would give "cba" instead.
  EXPECT_EQ(value, "abc");
}

TEST(ToolkitTextInput, PreeditIsAskedForAtTheCaretAndCommitInserts) {
  Harness h;
  h.type("ab");
  // The host's input method request is checked only after a redraw has been dispatched, and the
  // later steps of this test do the same.
  h.rt.dispatch(WindowEvent{window::RedrawRequested{}});
  ASSERT_TRUE(h.host.input_method);
  EXPECT_EQ(h.host.input_method->cursor.x, 10);  // after two 5-pixel cells
  EXPECT_EQ(h.host.input_method->purpose, InputPurpose::Normal);
  EXPECT_FALSE(h.host.input_method->preedit);

  // The pair counts bytes: the two characters take three bytes each, so {6, 6} is an empty
  // selection at the end of the composed text.
  h.rt.dispatch(
      InputMethodEvent{input_method::Preedit{"にほ", std::pair<std::size_t, std::size_t>{6, 6}}});
  h.rt.dispatch(WindowEvent{window::RedrawRequested{}});
  ASSERT_TRUE(h.host.input_method && h.host.input_method->preedit);
  EXPECT_EQ(h.host.input_method->preedit->text, "にほ");
  EXPECT_EQ(h.value(), "ab");  // composing changes nothing yet

  h.rt.dispatch(InputMethodEvent{input_method::Commit{"日本"}});
  h.rt.dispatch(WindowEvent{window::RedrawRequested{}});
  EXPECT_EQ(h.value(), "ab日本");
  ASSERT_TRUE(h.host.input_method);
  EXPECT_FALSE(h.host.input_method->preedit);

  // Unfocused, nothing asks for the input method.
  h.click_at(50, 30);
  h.rt.dispatch(WindowEvent{window::RedrawRequested{}});
  EXPECT_FALSE(h.host.input_method);
}

TEST(ToolkitTextInput, WordBoundaries) {
  struct Case {
    const char* text;
    std::size_t at;
    // A half-open byte range: end is one past the last byte of the word.
    std::size_t begin, end;
  };
  // A position just after a word still belongs to it: 3 in "abc def" gives 0 to 3, and 7, the end
  // of the text, gives 4 to 7. In "a, b" position 2 touches no word, so the space alone is
  // returned. An underscore joins a word, and "é日x" spans 2 + 3 + 1 = 6 bytes.
  const Case cases[] = {
      {"", 0, 0, 0},        {"abc def", 1, 0, 3},       {"abc def", 3, 0, 3},
      {"abc def", 4, 4, 7}, {"abc def", 7, 4, 7},       {"a, b", 1, 0, 1},
      {"a, b", 2, 2, 3},    {"snake_case x", 2, 0, 10}, {"é日x y", 2, 0, 6},
  };
  for (const auto& c : cases) {
    auto [b, e] = word_at(c.text, c.at);
    EXPECT_EQ(b, c.begin) << c.text << " @" << c.at;
    EXPECT_EQ(e, c.end) << c.text << " @" << c.at;
  }
}

TEST(ToolkitPlatformTasks, PickerAnswersOnceAndClipboardRoundTrips) {
  struct S {
    std::vector<std::string> got;
  };
  using M = std::string;
  FixedCellMeasurer cells;
  TestHost host;
  Application<S, M> app(
      [] {
        return std::pair{S{},
                         task::pick_file("Open", "/tmp")
                             .map([](std::optional<std::filesystem::path> p) {
                               // An empty path means that the dialog was dismissed; it becomes a
                               // message too, so the program hears of either outcome.
                               return M(p ? p->string() : "cancelled");
                             })
                             .and_also(task::write_clipboard<M>("copied"))
                             .and_also(task::read_clipboard().map(
                                 [](std::optional<std::string> t) { return t.value_or("-"); }))};
      },
      [](S& s, M m) {
        s.got.push_back(m);
        return Task<M>::none();
      },
      [](const S&) -> Element<M> { return column<M>(); });
  Runtime rt(app, host, cells, {100, 100});
  rt.boot();
  ASSERT_EQ(host.pickers.size(), 1u);
  EXPECT_EQ(host.pickers[0].dialog.title, "Open");
  EXPECT_EQ(host.pickers[0].dialog.kind, PickKind::OpenFile);
  EXPECT_EQ(host.pickers[0].dialog.start_folder, std::filesystem::path("/tmp"));
  // The write sends no message of its own; "copied" is what the read found, which shows that the
  // read ran after the write. The picker is still open and holds up neither.
  EXPECT_EQ(app.state().got, (std::vector<std::string>{"copied"}));
  host.pickers[0].answer({"/tmp/a.prg"});
  EXPECT_EQ(app.state().got, (std::vector<std::string>{"copied", "/tmp/a.prg"}));
}

// A box of 40x20 that shows an overlay list of 60x50 under itself.
class Dropdown final : public Widget {
 public:
  const char* name() const override { return "dropdown"; }
  Sizing size() const override { return {px(40), px(20)}; }
  Node layout(Tree&, LayoutContext&, const Limits& l) override {
    return sized(l, px(40), px(20), {40, 20});
  }
  void draw(const Tree&, DrawContext&, Layout) const override {}
  std::unique_ptr<Overlay> overlay(Tree&, Layout layout, Vector) override {
    struct List final : Overlay {
      Rect anchor;
      Node layout(LayoutContext&, Size window) override {
        // The position is worked out from the window's size at each layout, so the list can flip
        // or shift when there is no room below the anchor.
        return Node({60, 50}).moved_to(place_in_window({60, 50}, anchor, window, Side::Below));
      }
      void draw(DrawContext&, Layout) const override {}
      EventStatus on_event(EventContext& ctx, Layout l, const Event& e) override {
        // A press outside the list is left to others; one inside is captured and publishes a
        // std::string, the type the test must take back out.
        if (event_as<mouse::ButtonPressed>(e) && ctx.cursor.is_over(l.bounds())) {
          ctx.shell.publish(AnyMessage(std::string("list")));
          return EventStatus::Captured;
        }
        return EventStatus::Ignored;
      }
      Interaction mouse_interaction(Layout l, const Cursor& c, const Rect&) const override {
        return c.is_over(l.bounds()) ? Interaction::Pointer : Interaction::None;
      }
    };
    auto o = std::make_unique<List>();
    // Must be set before the overlay is returned, because its layout places the list relative to
    // this rectangle.
    o->anchor = layout.bounds();
    return o;
  }
};

TEST(ToolkitOverlay, PlacedInsideTheWindowAtEveryEdge) {
  const Size window{200, 100};
  struct Case {
    const char* where;
    Rect anchor;
    Side side;
    Point at;
  };
  // The popup is 60x50 in a 200x100 window. An anchor at y 75 ends at 95, and 95 + 50 passes 100,
  // so the popup goes above at 75 - 50 = 25. At y 40 neither side fits (60 + 50 = 110, 40 - 50 =
  // -10), so it is clamped to 100 - 50 = 50 and overlaps the anchor. Across the other axis it is
  // only shifted: x 180 becomes 200 - 60 = 140.
  const Case cases[] = {
      {"room below", {10, 10, 40, 20}, Side::Below, {10, 30}},
      {"bottom edge flips above", {10, 75, 40, 20}, Side::Below, {10, 25}},
      {"top edge flips below", {10, 5, 40, 20}, Side::Above, {10, 25}},
      {"right edge pushed left", {180, 10, 40, 20}, Side::Below, {140, 30}},
      {"left edge pushed right", {-30, 10, 40, 20}, Side::Below, {0, 30}},
      {"right side flips left", {170, 10, 30, 20}, Side::Right, {110, 10}},
      {"left side flips right", {5, 10, 30, 20}, Side::Left, {35, 10}},
      {"fits neither side: clamped", {10, 40, 40, 20}, Side::Below, {10, 50}},
      {"bottom corner", {190, 95, 10, 5}, Side::Below, {140, 45}},
  };
  for (const auto& c : cases) {
    Point p = place_in_window({60, 50}, c.anchor, window, c.side);
    EXPECT_EQ(p, c.at) << c.where;
    EXPECT_GE(p.x, 0) << c.where;
    EXPECT_GE(p.y, 0) << c.where;
    EXPECT_LE(p.x + 60, window.width) << c.where;
    EXPECT_LE(p.y + 50, window.height) << c.where;
  }
  // Larger than the window: the top-left corner.
  EXPECT_EQ(place_in_window({300, 300}, {50, 50, 5, 5}, window, Side::Below), (Point{0, 0}));
}

TEST(ToolkitOverlay, OverlaysGetEventsFirstAndHideThePointerFromTheTree) {
  std::vector<std::unique_ptr<Widget>> kids;
  Simulator sim(std::make_unique<Dropdown>(), {200, 100});
  ASSERT_EQ(sim.ui().overlay_bounds().size(), 1u);
  EXPECT_EQ(sim.ui().overlay_bounds()[0], (Rect{0, 20, 60, 50}));
  // The point is below the 20-pixel-high box but inside the list, which spans y 20 to 70, so only
  // the overlay can have captured it.
  EXPECT_EQ(sim.click({30, 40}), EventStatus::Captured);
  auto m = sim.take_messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(std::move(m[0]).take<std::string>(), "list");
  sim.move_to({30, 40});
  EXPECT_EQ(sim.interaction(), Interaction::Pointer);
  // Beyond the list's right edge at 60 and its bottom edge at 70, so nothing captures the click.
  EXPECT_EQ(sim.click({150, 90}), EventStatus::Ignored);
}

TEST(ToolkitToggles, AClickPublishesTheOtherStateAndADisabledOneNothing) {
  struct Case {
    const char* what;
    bool toggler;
    bool checked;
    bool enabled;
    // The expected messages: one with the opposite of the checked state, or none when disabled.
    std::vector<bool> published;
  };
  const Case cases[] = {
      {"unchecked checkbox", false, false, true, {true}},
      {"checked checkbox", false, true, true, {false}},
      {"toggler on", true, true, true, {false}},
      {"disabled toggler", true, false, false, {}},
  };
  for (const auto& c : cases) {
    auto t = c.toggler ? toggler<bool>("Wrap", c.checked) : checkbox<bool>("Wrap", c.checked);
    // Having a handler is what enables the control; the disabled case simply leaves it out.
    if (c.enabled) t.on_toggle([](bool v) { return v; });
    ViewSimulator<bool> sim(Element<bool>(std::move(t)));
    // Clicking the label must work as a click on the control, and the label must be found even
    // when the control is disabled.
    ASSERT_TRUE(sim.click_text("Wrap")) << c.what;
    EXPECT_EQ(sim.messages(), c.published) << c.what;
    sim.move_to({2, 2});
    EXPECT_EQ(sim.interaction(), c.enabled ? Interaction::Pointer : Interaction::NotAllowed)
        << c.what;
  }
}

}  // namespace text_input_test
}  // namespace toolkit
