#include "vessmer-editor/src/program/program.hpp"

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/src/invariant.hpp"
#include "platform/src/process.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/syntax_port.hpp"
#include "vessmer-editor/src/app/syntax_requests.hpp"
#include "vessmer-editor/src/program/file_access.hpp"
#include "vessmer-editor/src/program/window_view.hpp"
#include "vessmer-editor/src/render/tab_strip.hpp"

namespace editor_program {
namespace {

using editor_app::EditorMessage;

Task lift(editor_app::Task task) {
  return std::move(task).map([](EditorMessage m) { return Message{std::move(m)}; });
}

// A window of its own is another process: closing this window leaves it open.
void open_new_window(State& state) {
  const NewWindows& windows = state.new_windows;
  auto started = windows.program.empty() || !windows.launch
                     ? std::unexpected(std::string("this program's own file is not known"))
                     : windows.launch(windows.program, {});
  if (!started) {
    state.app.status = editor_app::StatusLine{"Could not open a new window: " + started.error(),
                                              editor_app::kToneFailure};
  }
}

// After the editor's update, the file access: what arrived goes to the editor, what it queued
// goes out, and refusals come straight back, until nothing is left to route.
Task with_file_access(State& state, Task task, std::vector<EditorMessage> arrived) {
  std::vector<Task> tasks;
  tasks.push_back(std::move(task));
  for (;;) {
    for (auto& m : arrived) tasks.push_back(lift(editor_app::update(state.app, std::move(m))));
    arrived = state.files->route(state.app);
    if (arrived.empty()) break;
  }
  // New Window starts another process; the other requests need a host that holds more than
  // this one window (a workspace, host tabs), and none is bound here.
  const auto request = std::exchange(state.app.host_request, std::nullopt);
  if (request && std::holds_alternative<editor_app::host_request::NewWindow>(*request))
    open_new_window(state);
  return Task::batch(std::move(tasks));
}

bool is_left_release(const toolkit::Event& event) {
  const auto* released = toolkit::event_as<toolkit::mouse::ButtonReleased>(event);
  return released != nullptr && released->button == toolkit::MouseButton::Left;
}

}  // namespace

State::State(editor_app::EditorApp a, std::unique_ptr<FileAccess> f)
    : app(std::move(a)), files(std::move(f)) {}
State::State(State&&) noexcept = default;
State& State::operator=(State&&) noexcept = default;
State::~State() = default;

std::expected<void, std::string> launch_detached(const std::string& program,
                                                 const std::vector<std::string>& arguments) {
  platform::process::Command command{.program = program, .arguments = arguments};
  command.output = platform::process::Stream::Inherit;
  command.error = platform::process::Stream::Inherit;
  command.kill_on_close = false;
  command.own_session = true;
  auto child = platform::process::spawn(command);
  if (!child) return std::unexpected(std::move(child.error().message));
  return {};  // the dropped handle leaves it running
}

std::pair<State, Task> boot(std::string helper_program) {
  return boot(std::make_unique<FileAccess>(std::move(helper_program)));
}

std::pair<State, Task> boot(std::unique_ptr<FileAccess> files) {
  auto blank = vessmer_text::TextDocument::create("");
  ZQM_INVARIANT(blank.has_value(), "an empty text is a document");
  // The helper loads while the window makes its first frame, so a file opened at once is read
  // without waiting for it.
  files->prepare_helper();
  // The colouring workers start once the frame a request was made for is shown.
  State state(
      editor_app::new_app(std::move(*blank), std::nullopt,
                          editor_app::start_syntax_service(editor_app::SyntaxWakes::AfterFrame)),
      std::move(files));
  editor_app::load_config_or_default(state.app);
  // The settings are written through as the workbench writes them, but this window is the
  // editor's own application, with its own About and licence pages.
  state.app.offers_legal_pages = true;
  return {std::move(state), Task::none()};
}

Task update(State& state, Message message) {
  if (auto* m = std::get_if<EditorMessage>(&message))
    return with_file_access(state, lift(editor_app::update(state.app, std::move(*m))), {});
  if (std::holds_alternative<AnswersArrived>(message))
    return with_file_access(state, Task::none(), state.files->collect());
  static_cast<void>(editor_app::request_syntax(state.app));
  return Task::none();
}

toolkit::Element<Message> view(const State& state) {
  return window_view(state.app).map([](EditorMessage m) { return Message{std::move(m)}; });
}

editor_app::InputEvent input_event(toolkit::Event event) {
  if (auto* keyboard = std::get_if<toolkit::KeyboardEvent>(&event))
    return std::visit([](auto& key) { return editor_app::InputEvent{std::move(key)}; }, *keyboard);
  return editor_app::InputEvent{std::move(event)};
}

toolkit::Subscription<Message> subscription(const State& state) {
  using namespace toolkit;
  std::vector<Subscription<Message>> wanted;
  // What no widget took; the frame's redraw is the loop's own and would only ask for another.
  // A left release goes on even where a widget took it: it ends the drags under way, which
  // would otherwise follow the pointer with no button held. A key's release changes nothing
  // in the editor: as a message it would only build the view again right after the key's
  // frame, while that frame is on its way to the screen.
  wanted.push_back(subscription::listen_with(
      "editor-input", [](const Event& event, EventStatus status) -> std::optional<Message> {
        if (status == EventStatus::Captured && !is_left_release(event)) return std::nullopt;
        if (event_as<window::RedrawRequested>(event)) return std::nullopt;
        if (event_as<KeyReleased>(event)) return std::nullopt;
        return Message{EditorMessage{editor_app::message::Event{input_event(event)}}};
      }));
  const editor_app::EditorApp& app = state.app;
  if (editor_app::drag_scroll_speed(app) != 0) {
    wanted.push_back(subscription::every(kDragScrollInterval).map([](Instant) {
      return Message{EditorMessage{editor_app::message::DragScrollTick{}}};
    }));
  }
  if (app.wheel.glide.pending != 0) {
    wanted.push_back(subscription::every(kWheelGlideInterval).map([](Instant) {
      return Message{EditorMessage{editor_app::message::ScrollAnimationTick{}}};
    }));
  }
  // The tab strip scrolls by itself while a drag rests in one of its edge zones.
  if (const auto step = editor_render::strip_edge_scroll_step(app)) {
    const float dx = *step;
    wanted.push_back(subscription::every(editor_render::kStripEdgeScrollPeriod)
                         .map(std::to_string(dx), [dx](Instant) {
                           return Message{EditorMessage{editor_app::message::ScrollTabStrip{dx}}};
                         }));
  }
  // Folders still being listed are graded loading at 250 ms and slow at 1.5 s.
  if (app.workspace && !app.workspace->loading_levels.empty()) {
    wanted.push_back(subscription::every(kExplorerTickInterval).map([](Instant) {
      return Message{EditorMessage{editor_app::message::ExplorerPoll{}}};
    }));
  }
  if (editor_app::syntax_pending(app)) {
    wanted.push_back(
        subscription::every(kSyntaxInterval).map([](Instant) { return Message{SyntaxTick{}}; }));
  }
  return Subscription<Message>::batch(std::move(wanted));
}

EditorProgram::EditorProgram(std::string helper_program, NewWindows new_windows)
    : files_(std::make_unique<FileAccess>(helper_program)),
      new_windows_(std::move(new_windows)),
      application_(
          [this, helper = std::move(helper_program)] {
            // A second boot starts its file access afresh.
            auto booted = boot(files_ ? std::move(files_) : std::make_unique<FileAccess>(helper));
            booted.first.new_windows = new_windows_;
            booted_ = true;
            link(booted.first);
            return booted;
          },
          update, view, subscription) {
  application_.on_frame_shown([](State& state) {
    if (state.app.syntax) state.app.syntax->frame_shown();
  });
  files_->prepare_helper();
}

EditorProgram::~EditorProgram() = default;

void EditorProgram::connect(toolkit::Runtime& runtime) {
  loop_.emplace(runtime.inbox());
  if (booted_) link(application_.state());
}

void EditorProgram::disconnect() {
  loop_.reset();
  if (booted_) link(application_.state());
}

void EditorProgram::link(State& state) {
  if (!loop_) {
    state.files->on_answers({});
    if (state.app.syntax) state.app.syntax->on_ready({});
    return;
  }
  state.files->on_answers([proxy = *loop_] { proxy.send(AnswersArrived{}); });
  // Colours come in as soon as they are worked out: a typed character shows in its colour a
  // moment after it shows at all, not a tick later.
  if (state.app.syntax) state.app.syntax->on_ready([proxy = *loop_] { proxy.send(SyntaxTick{}); });
}

}  // namespace editor_program
