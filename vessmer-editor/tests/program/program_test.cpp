// The editor program: what it boots with, which timers it keeps and when, and the window's
// input reaching the editor through the toolkit's own loop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>

#include "toolkit/src/recording_painter.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/key_routing.hpp"
#include "vessmer-editor/src/app/messages/window_messages.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/src/keyhelp/menus.hpp"
#include "vessmer-editor/src/program/file_access.hpp"
#include "vessmer-editor/tests/program/loop.hpp"
#include "vessmer-editor/tests/program/played_client.hpp"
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

// An application over a window of the test's making instead of the blank one, and over a
// read client of the test's when one is given.
editor_program::Application application_over(
    EditorApp app, std::unique_ptr<fs_agent::ReadClient> client = nullptr) {
  auto made = std::make_shared<EditorApp>(std::move(app));
  auto reads = std::make_shared<std::unique_ptr<fs_agent::ReadClient>>(std::move(client));
  return editor_program::Application(
      [made, reads] {
        auto files = *reads ? std::make_unique<editor_program::FileAccess>(std::move(*reads))
                            : std::make_unique<editor_program::FileAccess>(kNoHelper);
        return std::pair{editor_program::State(std::move(*made), std::move(files)),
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

// What the input listener passes on: everything no widget took but a key's release, and of
// what a widget took only a left release, which ends the drags under way.
TEST(ProgramSubscription, OfWhatAWidgetTookOnlyALeftReleaseGoesOn) {
  using toolkit::EventStatus;
  using toolkit::MouseButton;
  namespace mouse = toolkit::mouse;
  const auto of = [](toolkit::MouseEvent e) { return toolkit::Event{e}; };
  toolkit::KeyPressed x;
  x.key = toolkit::Key::character("x");
  x.text = "x";
  toolkit::KeyReleased x_up;
  x_up.key = x.key;
  const auto key = [](toolkit::KeyboardEvent e) { return toolkit::Event{e}; };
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
      {"a free key press", key(x), EventStatus::Ignored, true},
      {"a free key release", key(x_up), EventStatus::Ignored, false},
      {"a free change of modifiers", key(toolkit::ModifiersChanged{{.shift = true}}),
       EventStatus::Ignored, true},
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

TEST_F(ProgramLoop, TheViewMenuOpensTheEditorsOwnAboutPage) {
  editor_program::EditorProgram program(kNoHelper);
  Loop loop(program.application());
  loop.boot();
  std::optional<EditorMessage> about;
  for (const auto& menu : editor_menu::menu_entries(loop.app())) {
    if (menu.title != "View") continue;
    for (const auto& entry : menu.entries) {
      const auto* item = std::get_if<menu::MenuItem<EditorMessage>>(&entry);
      if (item != nullptr && item->label == "About Vessmer Editor") about = item->message;
    }
  }
  ASSERT_TRUE(about.has_value());
  (void)editor_app::update(loop.app(), std::move(*about));
  EXPECT_EQ(loop.app().legal_dialog, editor_app::kLegalAbout);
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

// Two panes side by side, the left one focused: a wheel notch scrolls the pane under the
// pointer when that is the focused one, and nothing when it is the other one.
TEST_F(ProgramLoop, AWheelOverTheUnfocusedPaneScrollsNoPane) {
  EditorApp app = app_fixture::window(numbered_lines(200));
  app_fixture::run(app, m::MenuAction{43});  // split left and right
  auto application = application_over(std::move(app));
  Loop loop(application);
  loop.boot();
  const editor_app::PaneId focused = editor_app::focused_leaf(loop.app()).id;
  const auto tops = [&] {
    std::map<editor_app::PaneId, std::pair<std::size_t, float>> out;
    editor_app::for_each_leaf(*loop.app().tabs.active_tab_mut().content.tree(),
                              [&](const editor_app::EditorPane& pane) {
                                out[pane.id] = {pane.top_line, pane.row_offset};
                              });
    return out;
  };
  ASSERT_EQ(tops().size(), 2u);
  // The pointer over a point of each half, as the panes report it.
  const auto point_over = [&](bool focused_pane) {
    for (const float x : {256.0f, 768.0f}) {
      loop.mouse(toolkit::mouse::CursorMoved{{x, 300}});
      const auto& under = loop.app().pane_under_pointer;
      if (under && (under->pane == focused) == focused_pane) return true;
    }
    return false;
  };
  const auto notches = [&] {
    for (int i = 0; i < 5; ++i) {
      loop.mouse(toolkit::mouse::WheelScrolled{{toolkit::ScrollDelta::Unit::Lines, 0, -1}});
      loop.host.advance(8ms);
    }
    for (int i = 0; i < 60; ++i) loop.host.advance(8ms);
  };

  const auto before = tops();
  ASSERT_TRUE(point_over(false));
  notches();
  EXPECT_EQ(tops(), before) << "over the unfocused pane";
  EXPECT_EQ(loop.runtime().running_timers(), 0u) << "the glide stopped";

  ASSERT_TRUE(point_over(true));
  notches();
  const auto after = tops();
  EXPECT_GT(after.at(focused).first, before.at(focused).first) << "over the focused pane";
  for (const auto& [id, top] : after) {
    if (id != focused) {
      EXPECT_EQ(top, before.at(id)) << "the other pane";
    }
  }
}

// What the window sends its helper: the reads submitted since the last look.
std::vector<fs_agent::HelperRequest> submissions(Background& background) {
  std::vector<fs_agent::HelperRequest> out;
  while (auto command = background.commands.try_recv()) {
    if (const auto* submit = std::get_if<fs_agent::ClientCommand::Submit>(&command->value))
      out.push_back(submit->request);
  }
  return out;
}

// A file sent to the window before its loop has run (as the workbench sends a project's entry
// file, or a benchmark a picked one, before the first frame): its read goes out with that first
// update, and its answer, whenever it comes, fills the pane it was asked for; a later open into
// that pane wins, and the answer of a tab closed meanwhile is dropped.
TEST_F(ProgramLoop, AFileSentBeforeTheLoopRanOpensWhenItsAnswerComes) {
  using editor_app::Path;
  namespace window = toolkit::window;
  const Path file = "/w/prog.asm", other = "/w/other.asm";
  const std::map<Path, std::string> kFiles{{file, "lda #1\n"}, {other, "rts\n"}};
  const auto send = [](Loop& loop, EditorMessage m) {
    toolkit::Proxy<Message>(loop.runtime().inbox()).send(Message{std::move(m)});
    loop.runtime().drain();
  };
  const struct {
    const char* name;
    std::function<void(Loop&)> meanwhile;  // after the read went out, before any answer
    std::optional<Path> shown;             // the file the first tab's pane shows at the end
    std::size_t tabs;
  } cases[] = {
      {"nothing else", [](Loop&) {}, file, 1},
      {"the window shown, sized and focused",
       [](Loop& loop) {
         loop.window(window::Opened{});
         loop.window(window::Resized{editor_program::kWindowSize});
         loop.window(window::Focused{});
       },
       file, 1},
      {"another tab opened", [&](Loop& loop) { send(loop, m::NewTab{}); }, file, 2},
      {"its tab closed",
       [&](Loop& loop) {
         send(loop, m::NewTab{});
         send(loop, m::CloseTab{0});
       },
       std::nullopt, 1},
      {"a second file sent to the same pane", [&](Loop& loop) { send(loop, m::OpenPicked{other}); },
       other, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Played played = played_client();
    auto application = application_over(app_fixture::window(""), std::move(played.client));
    Loop loop(application);
    // Before the runtime boots nothing reads the inbox; the bell rings into it from then on.
    loop.runtime().boot();
    application.state().files->on_answers(
        [proxy = toolkit::Proxy<Message>(loop.runtime().inbox())] {
          proxy.send(Message{editor_program::AnswersArrived{}});
        });
    send(loop, m::OpenPicked{file});
    const auto first = submissions(played.background);
    ASSERT_EQ(first.size(), 1u);
    c.meanwhile(loop);

    // Every read answered, and whatever else the window asks next (the checks that follow a
    // load), until it waits for nothing.
    const auto serve = [&](const fs_agent::HelperRequest& request) {
      const Path asked(wire_path::into_path(*request.body.path()));
      const auto found = kFiles.find(asked);
      if (request.body.kind == fs_agent::HelperRequestKind::Read && found != kFiles.end())
        played.background.answer_content(request, found->second);
      else
        played.background.answer_not_found(request);
    };
    // The helper may answer a later read first.
    const std::size_t builds = loop.runtime().view_builds();
    for (const auto& request : submissions(played.background)) serve(request);
    serve(first[0]);
    ASSERT_TRUE(loop.drain_until([&] {
      for (const auto& request : submissions(played.background)) serve(request);
      return loop.runtime().view_builds() > builds && loop.app().pending_reads.empty() &&
             application.state().files->idle();
    }));
    loop.window(window::Resized{editor_program::kWindowSize});

    const EditorApp& app = loop.app();
    ASSERT_EQ(app.tabs.tabs.size(), c.tabs);
    const editor_app::PaneTree* tree = app.tabs.tabs[0].content.tree();
    ASSERT_NE(tree, nullptr);
    const auto& document =
        app.documents.at(panel::find_leaf(*tree, panel::leaf_ids(*tree).front())->document);
    EXPECT_EQ(document.path, c.shown);
    if (c.shown) {
      EXPECT_TRUE(std::holds_alternative<editor_app::load_state::Loaded>(document.load_state));
      EXPECT_EQ(document.text()->text().to_string(), kFiles.at(*c.shown));
    }
    for (const auto& [id, held] : app.documents)
      EXPECT_TRUE(editor_app::any_tab_shows(app, id)) << "a document no tab shows: " << id;
  }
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

// Keys that come faster than frames are each handled in full and share the frame after them
// (the tree is built once, for it): what they leave is what the same keys typed one frame each
// leave, the text, the caret, the undo steps and, once the service has answered, the colouring.
TEST_F(ProgramLoop, ABurstOfKeysLeavesWhatTheSameKeysOneFrameEachLeave) {
  struct Left {
    std::string text;
    std::size_t caret = 0;
    std::vector<std::string> undone;  // the text after each undo step, back to the start
    std::vector<vessmer_text::HighlightSpan> colours;
    std::size_t builds = 0;
  };
  const auto type = [](bool one_frame_each) {
    auto application = application_over(
        editor_app::new_app(app_fixture::text_of("start  lda #0\n  sta $d020\nloop  jmp loop\n"),
                            editor_app::Path("/src/prog.asm")));
    Loop loop(application);
    loop.host.frames = true;
    loop.boot();
    const auto frame = [&] {
      toolkit::RecordingPainter painter;
      loop.runtime().draw(painter);
      loop.runtime().frame_shown();
    };
    frame();
    const std::size_t builds = loop.runtime().view_builds();
    const auto keys = [&](std::string_view typed) {
      for (const char c : typed) {
        loop.type(std::string_view(&c, 1));
        if (one_frame_each) frame();
      }
    };
    const auto named = [&](toolkit::NamedKey k) {
      loop.key(k);
      if (one_frame_each) frame();
    };
    keys("Go");
    for (int i = 0; i < 40; ++i) {
      keys("x");
      named(toolkit::NamedKey::Backspace);
    }
    keys("  inc $d020 ; border");
    named(toolkit::NamedKey::Enter);
    keys("\"");
    named(toolkit::NamedKey::Escape);
    keys("kx");
    frame();
    Left left;
    left.builds = loop.runtime().view_builds() - builds;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (editor_app::syntax_pending(loop.app()) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(1ms);
      loop.host.advance(16ms);
    }
    EXPECT_FALSE(editor_app::syntax_pending(loop.app())) << "the colouring never came";
    vessmer_text::TextDocument& document = *editor_app::focused_document_mut(loop.app()).text();
    left.text = document.rope().to_string();
    left.caret = editor_app::focused_leaf(loop.app()).caret().value;
    left.colours = document.spans_in({}, vessmer_text::CharOffset{document.len_chars()})
                       .value_or(std::vector<vessmer_text::HighlightSpan>{});
    while (document.undo()) left.undone.push_back(document.rope().to_string());
    return left;
  };
  const Left burst = type(false);
  const Left single = type(true);
  // The quote is paired; Escape, k and x take the n of the line above out again.
  EXPECT_NE(burst.text.find("  ic $d020 ; border\n  \"\""), std::string::npos) << burst.text;
  EXPECT_EQ(burst.text, single.text);
  EXPECT_EQ(burst.caret, single.caret);
  EXPECT_EQ(burst.undone, single.undone);
  EXPECT_FALSE(burst.colours.empty());
  EXPECT_EQ(burst.colours, single.colours);
  EXPECT_EQ(burst.builds, 1u) << "one tree for the frame after the keys";
  EXPECT_GT(single.builds, 100u);
}

// New Window starts this program again, once and with no arguments, from the menu and from its
// chord alike; the workspace requests wait for a host that binds a workspace, which this
// window does not, so they start nothing.
TEST_F(ProgramLoop, NewWindowStartsTheProgramAgainAndNothingElseStartsAnything) {
  namespace request = editor_app::host_request;
  struct Case {
    const char* name;
    std::function<void(Loop&)> ask;
    std::size_t launches;
  };
  const auto sent = [](EditorMessage m) {
    return
        [m](Loop& loop) { (void)editor_program::update(loop.state(), editor_program::Message{m}); };
  };
  // What the editor asked for, routed by the next update (here the helper's answers, of which
  // there are none).
  const auto asked = [](editor_app::HostRequest r) {
    return [r](Loop& loop) {
      loop.app().host_request = r;
      (void)editor_program::update(loop.state(), editor_program::AnswersArrived{});
    };
  };
  const Case cases[] = {
      {"the File menu's New Window", sent(m::MenuAction{0}), 1},
      {"its chord",
       [](Loop& loop) {
         loop.event(toolkit::KeyboardEvent{editor_app::parse_chord("Ctrl+Shift+Alt+N")});
       },
       1},
      {"switch workspace", asked(request::SwitchWorkspace{2}), 0},
      {"new workspace", asked(request::NewWorkspace{}), 0},
      {"rename workspace", asked(request::RenameWorkspace{"games"}), 0},
      {"attach a folder", asked(request::AttachRoot{"/tmp"}), 0},
      {"detach a folder", asked(request::DetachRoot{1}), 0},
      {"move a folder", asked(request::MoveRoot{1, -1}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::vector<std::string>>> launched;
    editor_program::EditorProgram program(
        kNoHelper, {"/opt/tollix/vessmer-editor-window",
                    [&](const std::string& p, const std::vector<std::string>& a) {
                      launched.emplace_back(p, a);
                      return std::expected<void, std::string>{};
                    }});
    Loop loop(program.application());
    loop.boot();
    c.ask(loop);
    ASSERT_EQ(launched.size(), c.launches);
    for (const auto& [launched_program, arguments] : launched) {
      EXPECT_EQ(launched_program, "/opt/tollix/vessmer-editor-window");
      EXPECT_TRUE(arguments.empty());
    }
    EXPECT_FALSE(loop.app().host_request) << "carried out or dropped, never left for later";
    EXPECT_FALSE(loop.app().status) << "a window that opens says nothing";
  }
}

TEST_F(ProgramLoop, AWindowThatCannotStartSaysWhyOnTheStatusLine) {
  struct Case {
    const char* name;
    editor_program::NewWindows windows;
    std::string status;
  };
  const Case cases[] = {
      {"the start fails",
       {"/opt/tollix/vessmer-editor-window",
        [](const std::string&, const std::vector<std::string>&) {
          return std::expected<void, std::string>(std::unexpect, "too many processes");
        }},
       "Could not open a new window: too many processes"},
      {"the program's file was not found at start",
       {},
       "Could not open a new window: this program's own file is not known"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor_program::EditorProgram program(kNoHelper, c.windows);
    Loop loop(program.application());
    loop.boot();
    (void)editor_program::update(loop.state(),
                                 editor_program::Message{EditorMessage{m::MenuAction{0}}});
    EXPECT_EQ(loop.app().status, (editor_app::StatusLine{c.status, editor_app::kToneFailure}));
  }
}

// The new window is a session leader of its own, so neither this window closing nor the
// terminal it was started from going away takes it along; a program that cannot start is
// reported in one line.
TEST_F(ProgramLoop, ADetachedLaunchRunsInASessionOfItsOwn) {
  const auto out = home_ / "session";
  ASSERT_TRUE(editor_program::launch_detached(
      "/bin/sh", {"-c", "cut -d' ' -f1,6 /proc/$$/stat > \"$0.part\" && mv \"$0.part\" \"$0\"",
                  out.string()}));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  long pid = 0;
  long session = 0;
  ASSERT_TRUE(std::ifstream(out) >> pid >> session) << "the program did not run";
  EXPECT_EQ(session, pid);
  EXPECT_NE(session, static_cast<long>(::getsid(0)));

  const auto missing = editor_program::launch_detached(home_.string() + "/absent", {});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().find("absent") != std::string::npos) << missing.error();
  EXPECT_EQ(missing.error().find('\n'), std::string::npos) << missing.error();
}

}  // namespace program_test
