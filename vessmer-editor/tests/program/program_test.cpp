// The editor program: what it boots with, which timers it keeps and when, and the window's
// input reaching the editor through the toolkit's own loop.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/program/file_access.hpp"
#include "vessmer-editor/tests/program/loop.hpp"
#include "vessmer-editor/tests/session/temp_home.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "vessmer-text/src/context/service.hpp"
#include "vessmer-text/src/context/syntax_result.hpp"

namespace program_test {

using namespace std::chrono_literals;
using editor_app::EditorApp;
using editor_app::EditorMessage;
using editor_program::Message;
using program_test::Loop;
namespace m = editor_app::message;

// No read is made in these tests: the helper is never started.
constexpr const char* kNoHelper = "/nonexistent/tollix";

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// An application over a window of the test's making instead of the blank one.
editor_program::Application application_over(EditorApp app) {
  auto made = std::make_shared<EditorApp>(std::move(app));
  return editor_program::Application(
      [made] {
        return std::pair{
            editor_program::State(std::move(*made),
                                  std::make_unique<editor_program::FileAccess>(kNoHelper)),
            editor_program::Task::none()};
      },
      editor_program::update, editor_program::view, editor_program::subscription);
}

// What each timer of the subscription sends, by its interval.
std::vector<std::pair<std::chrono::nanoseconds, std::string>> timers(
    const editor_program::State& state) {
  std::vector<std::pair<std::chrono::nanoseconds, std::string>> out;
  auto sub = editor_program::subscription(state);
  for (auto& recipe : sub.recipes()) {
    const auto* timer = std::get_if<toolkit::TimerRecipe>(&recipe.kind);
    if (timer == nullptr) continue;
    const auto sent = std::any_cast<Message>(timer->make(toolkit::Instant{}));
    std::string name = "syntax tick";
    if (const auto* editor = std::get_if<EditorMessage>(&sent)) {
      name = std::holds_alternative<m::DragScrollTick>(*editor)        ? "drag scroll tick"
             : std::holds_alternative<m::ScrollAnimationTick>(*editor) ? "wheel glide tick"
             : std::holds_alternative<m::ExplorerPoll>(*editor)        ? "explorer tick"
                                                                       : "other";
    }
    out.emplace_back(timer->interval, name);
  }
  return out;
}

TEST(ProgramSubscription, TimersRunOnlyWhileTheEditorWantsThem) {
  using Timers = std::vector<std::pair<std::chrono::nanoseconds, std::string>>;
  const struct {
    const char* name;
    void (*set_up)(EditorApp&);
    Timers expected;
  } cases[] = {
      {"an idle window", [](EditorApp&) {}, {}},
      {"a wheel glide with distance left",
       [](EditorApp& app) { app.wheel.glide.pending = 40; },
       {{8ms, "wheel glide tick"}}},
      {"a selection dragged above the pane",
       [](EditorApp& app) {
         app.drag_selecting = true;
         app.pointer_press = editor_app::PointerPress{editor_app::focused_leaf(app).id, 30, -20};
         app.drag_pointer_y = -20.0f;
       },
       {{60ms, "drag scroll tick"}}},
      {"a workspace bound, nothing being listed",
       [](EditorApp& app) { app.workspace.emplace(); },
       {}},
      {"a workspace with a folder being listed",
       [](EditorApp& app) {
         app.workspace.emplace();
         app.workspace->loading_levels["/w"] = 0;
       },
       {{100ms, "explorer tick"}}},
      {"a selection dragged inside the pane",
       [](EditorApp& app) {
         app.drag_selecting = true;
         app.pointer_press = editor_app::PointerPress{editor_app::focused_leaf(app).id, 30, 50};
         app.drag_pointer_y = 50.0f;
       },
       {}},
  };
  for (const auto& c : cases) {
    editor_program::State state(app_fixture::window(numbered_lines(100)), nullptr);
    c.set_up(state.app);
    EXPECT_EQ(timers(state), c.expected) << c.name;
  }
}

// What the input listener passes on: everything no widget took, and of what a widget took
// only a left release, which ends the drags under way.
TEST(ProgramSubscription, OfWhatAWidgetTookOnlyALeftReleaseGoesOn) {
  using toolkit::EventStatus;
  using toolkit::MouseButton;
  namespace mouse = toolkit::mouse;
  const auto of = [](toolkit::MouseEvent e) { return toolkit::Event{e}; };
  const struct {
    const char* name;
    toolkit::Event event;
    EventStatus status;
    bool passed;
  } cases[] = {
      {"a free left release", of(mouse::ButtonReleased{MouseButton::Left}), EventStatus::Ignored,
       true},
      {"a taken left release", of(mouse::ButtonReleased{MouseButton::Left}), EventStatus::Captured,
       true},
      {"a taken right release", of(mouse::ButtonReleased{MouseButton::Right}),
       EventStatus::Captured, false},
      {"a taken left press", of(mouse::ButtonPressed{MouseButton::Left}), EventStatus::Captured,
       false},
      {"a free left press", of(mouse::ButtonPressed{MouseButton::Left}), EventStatus::Ignored,
       true},
  };
  editor_program::State state(app_fixture::window(""), nullptr);
  auto sub = editor_program::subscription(state);
  const toolkit::ListenerRecipe* input = nullptr;
  for (auto& recipe : sub.recipes()) {
    if (std::ranges::find(recipe.key.parts, "editor-input") != recipe.key.parts.end())
      input = std::get_if<toolkit::ListenerRecipe>(&recipe.kind);
  }
  ASSERT_NE(input, nullptr);
  for (const auto& c : cases)
    EXPECT_EQ(input->make(c.event, c.status).has_value(), c.passed) << c.name;
}

class ProgramLoop : public session_test::TempHome {};

TEST_F(ProgramLoop, BootsABlankBufferWithTheSettingsFileAndWritesSettingsThrough) {
  write_config_text(R"({"font_size": 20})");
  editor_program::EditorProgram program(kNoHelper);
  Loop loop(program.application());
  loop.boot();
  EXPECT_TRUE(editor_app::is_blank(loop.app()));
  EXPECT_EQ(loop.app().font_size, 20);
  EXPECT_EQ(loop.app().persist_mode, 1);
}

TEST_F(ProgramLoop, KeysTypedIntoTheWindowEditTheBuffer) {
  editor_program::EditorProgram program(kNoHelper);
  Loop loop(program.application());
  loop.boot();
  loop.event(toolkit::KeyboardEvent{toolkit::ModifiersChanged{{.shift = true}}});
  loop.type("ihi");
  loop.key(toolkit::NamedKey::Escape);
  const EditorApp& app = loop.app();
  EXPECT_EQ(editor_app::focused_document(app).text()->text().to_string(), "hi");
  EXPECT_EQ(editor_app::focused_leaf(app).mode, editor_app::kModeNormal);
  EXPECT_FALSE(editor_app::is_blank(app));
}

// Escape on an open drop-down leaves its title holding the keyboard; a click into the text
// then lets the bar go, so the keys typed after it edit the text instead of vanishing.
TEST_F(ProgramLoop, AClickAfterEscapeOnAMenuGivesTheKeysBackToTheText) {
  editor_program::EditorProgram program(kNoHelper);
  Loop loop(program.application());
  loop.boot();
  loop.type("ihi");
  loop.key(toolkit::NamedKey::Escape);
  const EditorApp& app = loop.app();
  ASSERT_TRUE(app.show_menu_bar);
  const auto click = [&](float x, float y) {
    loop.mouse(toolkit::mouse::CursorMoved{{x, y}});
    loop.mouse(toolkit::mouse::ButtonPressed{});
    loop.mouse(toolkit::mouse::ButtonReleased{});
  };
  click(20, 10);  // the first title, "File"
  ASSERT_TRUE(std::holds_alternative<menu::Open>(app.menu));
  loop.key(toolkit::NamedKey::Escape);
  ASSERT_EQ(app.menu, menu::MenuState{menu::TitleFocused{0}});
  click(400, 300);  // in the text pane, below its two characters
  EXPECT_TRUE(std::holds_alternative<menu::Closed>(app.menu));
  loop.type("Ax");
  EXPECT_EQ(editor_app::focused_document(app).text()->text().to_string(), "hix");
}

TEST_F(ProgramLoop, TheFramesOwnRedrawDoesNotRunTheEditor) {
  editor_program::EditorProgram program(kNoHelper);
  Loop loop(program.application());
  loop.boot();
  const std::size_t builds = loop.runtime().view_builds();
  loop.window(toolkit::window::RedrawRequested{loop.host.now()});
  EXPECT_EQ(loop.runtime().view_builds(), builds);
}

TEST_F(ProgramLoop, ACloseRequestEndsTheProgramUnlessThereIsUnsavedWork) {
  for (const bool edited : {false, true}) {
    editor_program::EditorProgram program(kNoHelper);
    Loop loop(program.application());
    loop.boot();
    if (edited) loop.type("ix");
    loop.window(toolkit::window::CloseRequested{});
    EXPECT_EQ(loop.host.exited, !edited) << "edited " << edited;
    EXPECT_EQ(loop.app().pending_close.has_value(), edited) << "edited " << edited;
  }
}

TEST_F(ProgramLoop, TheWheelGlidesOnItsTickUntilAPixelScrollStopsIt) {
  auto application = application_over(app_fixture::window(numbered_lines(200)));
  Loop loop(application);
  loop.boot();
  EXPECT_EQ(loop.runtime().running_timers(), 0u);

  // No pointer over a pane: the wheel reaches the window.
  loop.mouse(toolkit::mouse::WheelScrolled{{toolkit::ScrollDelta::Unit::Lines, 0, -3}});
  EXPECT_EQ(loop.runtime().running_timers(), 1u);
  const auto before = std::pair{editor_app::focused_leaf(loop.app()).top_line,
                                editor_app::focused_leaf(loop.app()).row_offset};
  loop.host.advance(8ms);
  const auto after = std::pair{editor_app::focused_leaf(loop.app()).top_line,
                               editor_app::focused_leaf(loop.app()).row_offset};
  EXPECT_NE(after, before);

  loop.mouse(toolkit::mouse::WheelScrolled{{toolkit::ScrollDelta::Unit::Pixels, 0, -5}});
  EXPECT_EQ(loop.runtime().running_timers(), 0u);
}

// The service's own engines behind a gate the test opens.
class GatedEngines final : public vessmer_text::SyntaxEngines {
 public:
  std::expected<vessmer_text::SyntaxResult, std::string> run(
      const vessmer_text::SyntaxJob& job, std::chrono::steady_clock::time_point) override {
    {
      std::unique_lock lock(mutex_);
      opened_.wait(lock, [this] { return open_; });
    }
    return real_->run(job, std::chrono::steady_clock::now() + 5s);
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::shared_ptr<vessmer_text::SyntaxEngines> real_ = vessmer_text::default_syntax_engines();
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

TEST_F(ProgramLoop, AColouringResultIsPickedUpOnTheTickWithoutFurtherInput) {
  auto engines = std::make_shared<GatedEngines>();
  auto application = application_over(
      editor_app::new_app(app_fixture::text_of("lda #1\nrts\n"), editor_app::Path("/src/prog.asm"),
                          editor_app::start_syntax_service(engines, 5s)));
  Loop loop(application);
  loop.boot();
  const auto& text = *editor_app::focused_document(loop.app()).text();
  ASSERT_EQ(text.syntax_status().kind(), vessmer_text::SyntaxStatus::Kind::Pending);
  EXPECT_EQ(loop.runtime().running_timers(), 1u);

  engines->open();
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (text.syntax_status().kind() == vessmer_text::SyntaxStatus::Kind::Pending &&
         std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(1ms);
    loop.host.advance(16ms);
  }
  EXPECT_EQ(text.syntax_status().kind(), vessmer_text::SyntaxStatus::Kind::Ready);
  EXPECT_EQ(loop.runtime().running_timers(), 0u);
}

}  // namespace program_test
