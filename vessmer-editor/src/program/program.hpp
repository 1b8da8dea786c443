// The editor as a program of its own: one window booted with a blank buffer and the settings
// file, the editor's update with its file access routed after every message and New Window
// answered with another process of this program, the window's view, and the subscriptions for the
// window's input, the scrolling ticks and the answers of the helper, the writers and the syntax
// workers.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/src/runtime.hpp"
#include "vessmer-editor/src/app/app.hpp"

namespace editor_program {

class FileAccess;

inline constexpr const char* kWindowTitle = "Tollix 0.5.0-beta.7";
inline constexpr toolkit::Size kWindowSize{1024, 768};

// While a selection is dragged past a pane's edge, while the wheel still glides, and while a
// colouring job is out (its worker leaves the result for the next update to pick up).
inline constexpr std::chrono::milliseconds kDragScrollInterval{60};
inline constexpr std::chrono::milliseconds kWheelGlideInterval{8};
inline constexpr std::chrono::milliseconds kSyntaxInterval{16};
// Often enough that a listing crosses 250 ms and 1.5 s within a tenth of a second of it.
inline constexpr std::chrono::milliseconds kExplorerTickInterval{100};

// The helper or a writer has something for the window.
struct AnswersArrived {};
// Look again for colouring results.
struct SyntaxTick {};
using Message = std::variant<editor_app::EditorMessage, AnswersArrived, SyntaxTick>;

// Starts a program as a process of its own; the error is one line saying why it did not start.
using Launch = std::function<std::expected<void, std::string>(
    const std::string& program, const std::vector<std::string>& arguments)>;

// How New Window opens another window: this program started again, with no arguments.
struct NewWindows {
  std::string program;  // the running executable, read at start; empty: not known
  Launch launch;
};

// Starts the program in a session of its own that outlives this one, never killed with it;
// the platform layer reaps it once it ends while this one still runs.
[[nodiscard]] std::expected<void, std::string> launch_detached(
    const std::string& program, const std::vector<std::string>& arguments);

struct State {
  State(editor_app::EditorApp app, std::unique_ptr<FileAccess> files);
  State(State&&) noexcept;
  State& operator=(State&&) noexcept;
  ~State();

  editor_app::EditorApp app;
  std::unique_ptr<FileAccess> files;
  NewWindows new_windows;
};

using Task = toolkit::Task<Message>;

// `helper_program` is the absolute path of the program that serves as the filesystem helper.
[[nodiscard]] std::pair<State, Task> boot(std::string helper_program);
// The same over file access the caller started.
[[nodiscard]] std::pair<State, Task> boot(std::unique_ptr<FileAccess> files);
[[nodiscard]] Task update(State& state, Message message);
[[nodiscard]] toolkit::Element<Message> view(const State& state);
[[nodiscard]] toolkit::Subscription<Message> subscription(const State& state);

// The window's input as the editor takes it: keys as key events, the rest as toolkit events.
[[nodiscard]] editor_app::InputEvent input_event(toolkit::Event event);

using Application = toolkit::Application<State, Message>;

// The application, and its link to the loop it runs in: from `connect` on (before or after the
// loop boots it) the helper's answers and finished writes are rung into the loop's inbox.
// The file access starts with the program, before the loop boots it, so the helper loads while
// the host makes its window.
class EditorProgram {
 public:
  explicit EditorProgram(std::string helper_program, NewWindows new_windows = {});
  ~EditorProgram();
  EditorProgram(const EditorProgram&) = delete;
  EditorProgram& operator=(const EditorProgram&) = delete;

  Application& application() { return application_; }
  void connect(toolkit::Runtime& runtime);
  // Before the loop goes away: nothing rings into it any more.
  void disconnect();

 private:
  void link(State& state);

  std::optional<toolkit::Proxy<Message>> loop_;
  bool booted_ = false;
  std::unique_ptr<FileAccess> files_;  // until the boot takes it
  NewWindows new_windows_;
  Application application_;
};

}  // namespace editor_program
