// The background half of the read client: the supervisor, the answer readers, the reaper,
// and the client's start and shutdown.
#include "platform/src/environment.hpp"
#include "vessmer-editor/src/fs_agent/client.hpp"
#include "vessmer-editor/src/fs_agent/frame.hpp"
#include "vessmer-editor/src/fs_agent/scratch.hpp"
#include "vessmer-editor/src/fs_agent/threads.hpp"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <new>

namespace fs_agent {

namespace {

// Raises `exiting` and hands the helper over; when the reaper is gone the helper is dropped
// (its group is killed and reaped) and the count goes back down.
void hand_to_reaper(platform::Sender<HelperProcess>& retirement, SharedCells& cells,
                    HelperProcess helper) {
  cells.exiting.fetch_add(1);
  if (retirement.send(std::move(helper))) cells.exiting.fetch_sub(1);
}

std::optional<HelperProcess> take_slot(SharedCells& cells) {
  std::lock_guard lock(cells.slot_mutex);
  return std::exchange(cells.helper_slot, std::nullopt);
}

void post(SupervisorState& state, ClientEvent event) {
  state.events.send(std::move(event));
}

void fail_submit(SupervisorState& state, std::uint64_t id, std::string text) {
  post(state,
       ClientEvent{ClientEvent::ReadFailed{id, FsErrorKind::HelperUnavailable, std::move(text)}});
}

// Writes one frame. SIGPIPE is blocked on this thread; a write to a helper that has gone
// leaves one pending, which is taken here so it never reaches the process.
std::expected<void, frame::HelperFrameError> write_frame(int fd, const HelperRequest& request) {
  auto written = frame::write_request(fd, request);
  if (!written && written.error().kind == frame::HelperFrameError::Kind::Io &&
      written.error().os_code == EPIPE) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    timespec zero{};
    sigtimedwait(&pipe_signal, nullptr, &zero);
  }
  return written;
}

// Why a helper could not be started: the detail of a start failure (`start_failed`), or a
// refusal that is no start failure (the client closing meanwhile).
struct NotStarted {
  std::string text;
  bool start_failed = true;
};

// Starts helper n and installs it as the current input.
std::optional<NotStarted> start_helper(SupervisorState& state) {
  const std::uint64_t n = ++state.started;
  const std::string scratch = scratch_dir_path(n);
  if (!state.program_path.starts_with('/')) return NotStarted{"the program path is not absolute"};
  platform::process::Command command;
  command.program = state.program_path;
  command.arguments = {"--zqm-fs-helper"};
  command.environment.set(kScratchVariable, scratch);
  command.input = platform::process::Stream::Pipe;
  command.output = platform::process::Stream::Pipe;
  command.error = platform::process::Stream::Inherit;
  auto child = platform::process::spawn(command);
  if (!child) return NotStarted{child.error().message};
  platform::UniqueFd input = child->take_input();
  platform::UniqueFd output = child->take_output();
  if (!input || !output) {
    child->kill_group();
    HelperProcess dropped{std::move(*child), scratch, n};  // reaped as it is dropped
    return NotStarted{"its pipes could not be opened"};
  }
  HelperProcess helper{std::move(*child), scratch, n};
  auto reader =
      start_thread("zqm-fs-reader-" + std::to_string(n),
                   [events = state.events, commands = state.commands, n,
                    fd = std::make_shared<platform::UniqueFd>(std::move(output))]() mutable {
                     read_answers(std::move(events), std::move(commands), n, std::move(*fd));
                   });
  if (!reader) {
    hand_to_reaper(state.retirement, *state.cells, std::move(helper));
    input.reset();
    return NotStarted{"no thread to read its answers: " + reader.error()};
  }
  {
    std::unique_lock lock(state.cells->slot_mutex);
    if (state.cells->closing.load()) {
      lock.unlock();
      hand_to_reaper(state.retirement, *state.cells, std::move(helper));
      input.reset();
      return NotStarted{"the read was abandoned while its helper was starting", false};
    }
    state.cells->helper_slot = std::move(helper);
  }
  state.current_input.emplace(n, std::move(input));
  post(state, ClientEvent{ClientEvent::HelperStarted{}});
  return std::nullopt;
}

bool slot_holds(SharedCells& cells, std::uint64_t n) {
  std::lock_guard lock(cells.slot_mutex);
  return cells.helper_slot && cells.helper_slot->number == n;
}

// Makes sure a helper is the current input, starting one when there is none; why not when
// there is none and none could be started.
std::optional<NotStarted> ensure_helper(SupervisorState& state) {
  if (state.current_input && !slot_holds(*state.cells, state.current_input->first)) {
    state.current_input.reset();
  }
  if (state.current_input) return std::nullopt;
  if (state.cells->closing.load()) return NotStarted{"the editor is shutting down", false};
  if (auto old = take_slot(*state.cells)) {
    hand_to_reaper(state.retirement, *state.cells, std::move(*old));
  }
  if (state.cells->exiting.load() >= kMaxExiting) {
    return NotStarted{"too many read helpers are still waiting to exit", false};
  }
  return start_helper(state);
}

void handle_submit(SupervisorState& state, HelperRequest request) {
  const std::uint64_t id = request.id;
  if (auto not_started = ensure_helper(state)) {
    fail_submit(state, id,
                not_started->start_failed ? report_start_failure(state, not_started->text)
                                          : std::move(not_started->text));
    return;
  }
  auto written = write_frame(state.current_input->second.get(), request);
  if (written) {
    post(state, ClientEvent{ClientEvent::Written{id, state.current_input->first}});
    return;
  }
  post(state, ClientEvent{
                  ClientEvent::ReadFailed{id, FsErrorKind::HelperStopped, written.error().text()}});
  // The helper sees its input end and stops; its reader reports the loss.
  state.current_input.reset();
}

}  // namespace

std::string report_start_failure(SupervisorState& state, const std::string& detail) {
  std::string text = "the read helper could not be started (" + state.program_path + "): " + detail;
  post(state, ClientEvent{ClientEvent::HelperStartFailed{text}});
  return text;
}

void supervise(SupervisorState state, platform::Receiver<ClientCommand> commands) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

  sweep_scratch_dirs();
  while (auto command = commands.recv()) {
    if (state.cells->closing.load()) break;
    if (std::holds_alternative<ClientCommand::Shutdown>(command->value)) break;
    if (auto* retire = std::get_if<ClientCommand::Retire>(&command->value)) {
      std::optional<HelperProcess> retired;
      {
        std::lock_guard lock(state.cells->slot_mutex);
        if (state.cells->helper_slot && state.cells->helper_slot->number == retire->helper) {
          retired = std::exchange(state.cells->helper_slot, std::nullopt);
        }
      }
      if (retired) hand_to_reaper(state.retirement, *state.cells, std::move(*retired));
      if (state.current_input && state.current_input->first == retire->helper) {
        state.current_input.reset();
      }
      continue;
    }
    if (std::holds_alternative<ClientCommand::Prepare>(command->value)) {
      // A helper that could not be started is left to the first read to report.
      static_cast<void>(ensure_helper(state));
      continue;
    }
    handle_submit(state, std::move(std::get<ClientCommand::Submit>(command->value).request));
  }
  // Dropping the state closes the current input, which ends the current helper.
}

void read_answers(platform::Sender<ClientEvent> events, platform::Sender<ClientCommand> commands,
                  std::uint64_t helper, platform::UniqueFd output) {
  frame::BufferedFdInput input(output.get(), kAnswerBuffer);
  wire::Bytes body;
  std::string message;
  while (true) {
    auto next = frame::read_answer(input, body);
    if (!next) {
      message = "the read helper's answers stopped making sense: " + next.error().text();
      break;
    }
    if (std::holds_alternative<frame::EndOfStream>(*next)) {
      message = kHelperStoppedText;
      break;
    }
    try {
      if (events.send(ClientEvent{ClientEvent::Answer{std::move(std::get<HelperAnswer>(*next))}})) {
        return;  // the client is gone; the output closes as we leave
      }
    } catch (const std::bad_alloc&) {
      // An answer that cannot be handed on is lost with the helper, which the client replaces.
      message = "the read helper's answers stopped making sense: " +
                frame::HelperFrameError::io(ENOMEM).text();
      break;
    }
  }
  // Retire first: reads sent after the client handles the loss reach a new helper.
  commands.send(ClientCommand{ClientCommand::Retire{helper}});
  events.send(ClientEvent{ClientEvent::HelperLost{helper, std::move(message)}});
}

void reap_helpers(platform::Receiver<HelperProcess> retired, std::shared_ptr<SharedCells> cells) {
  while (auto helper = retired.recv()) {
    (void)helper->child.wait();
    remove_scratch_dir(helper->scratch);
    cells->exiting.fetch_sub(1);
    helper.reset();
  }
}

std::string helper_program() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
  // The program name as given, but only an absolute one: a bare name would be looked up.
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::string first;
  std::getline(cmdline, first, '\0');
  return first.starts_with('/') ? first : std::string();
}

std::unique_ptr<ReadClient> start(std::string program_path) {
  auto [command_sender, command_receiver] = platform::Channel<ClientCommand>::make(kCommandQueue);
  auto [event_sender, event_receiver] = platform::Channel<ClientEvent>::make();
  auto [retire_sender, retire_receiver] = platform::Channel<HelperProcess>::make();
  ClientLinks links;
  links.commands = command_sender;
  links.events = std::move(event_receiver);
  links.retirement = retire_sender;
  auto cells = links.cells;

  auto reaper = start_thread(
      "zqm-fs-reaper",
      [cells, receiver = std::make_shared<platform::Receiver<HelperProcess>>(
                  std::move(retire_receiver))] { reap_helpers(std::move(*receiver), cells); });
  if (!reaper) {
    links.failure = "no thread for the read helper's reaper: " + reaper.error();
    return std::make_unique<ReadClient>(std::move(links));
  }
  SupervisorState state;
  state.events = event_sender;
  state.commands = command_sender;
  state.retirement = retire_sender;
  state.program_path = std::move(program_path);
  state.cells = cells;
  auto supervisor = start_thread(
      "zqm-fs-supervisor",
      [state = std::make_shared<SupervisorState>(std::move(state)),
       receiver = std::make_shared<platform::Receiver<ClientCommand>>(
           std::move(command_receiver))] { supervise(std::move(*state), std::move(*receiver)); });
  if (!supervisor) links.failure = "no thread for the read helper: " + supervisor.error();
  return std::make_unique<ReadClient>(std::move(links));
}

void prepare_helper(ReadClient& client) {
  ClientCommand prepare{ClientCommand::Prepare{}};
  (void)client.commands.try_send(prepare);  // a full queue already has reads to start one
}

void retire_helper(ReadClient& client) {
  if (!client.cells) return;
  if (auto helper = take_slot(*client.cells)) {
    hand_to_reaper(client.retirement, *client.cells, std::move(*helper));
  }
}

void shut_down(ReadClient& client) {
  if (client.shut) return;
  client.shut = true;
  if (client.cells) client.cells->closing.store(true);
  retire_helper(client);
  ClientCommand shutdown{ClientCommand::Shutdown{}};
  (void)client.commands.try_send(shutdown);
  client.commands.reset();
  client.events.reset();
  client.retirement.reset();
}

}  // namespace fs_agent
