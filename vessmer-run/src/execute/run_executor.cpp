#include "vessmer-run/src/execute/run_executor.hpp"

#include "vessmer-run/src/execute/execute.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/src/environment.hpp"
#include "platform/src/process.hpp"
#include "vessmer-run/src/deploy/deploy_folder.hpp"
#include "vessmer-run/src/execute/run_worker.hpp"
#include "vessmer-run/src/execute/task_scan.hpp"

namespace run {

class WorkerChannel {
 public:
  void send(RunReport report) {
    const std::scoped_lock lock(mutex_);
    report_ = std::move(report);
  }
  void sender_gone() {
    const std::scoped_lock lock(mutex_);
    sender_gone_ = true;
  }
  enum class Poll : std::uint8_t { Empty, Report, Closed };
  Poll take(std::optional<RunReport>& into) {
    const std::scoped_lock lock(mutex_);
    if (report_) {
      into = std::move(report_);
      report_.reset();
      return Poll::Report;
    }
    return sender_gone_ ? Poll::Closed : Poll::Empty;
  }

 private:
  std::mutex mutex_;
  std::optional<RunReport> report_;
  bool sender_gone_ = false;
};

RunExecutor::RunExecutor() = default;
RunExecutor::RunExecutor(RunExecutor&&) noexcept = default;
RunExecutor& RunExecutor::operator=(RunExecutor&&) noexcept = default;
RunExecutor::~RunExecutor() = default;

namespace {

namespace fs = std::filesystem;
namespace process = platform::process;

// A program that ends this soon after its start with a failure did not start as it should.
constexpr std::chrono::seconds kFailedStartWindow{3};

std::mutex refusal_mutex;
std::optional<std::string> worker_refusal;

// SIGKILL reaches the rest of the group at once, but they end on their own time; the next
// program should not start beside them. A stopped group is gone in microseconds, so the wait
// is bounded only against a process the kernel cannot end.
void end_group(process::Child& child) {
  child.kill_group();
  (void)child.wait();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (group_has_live_members(child.pid(), child.pid()) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Where the child will find its program, decided here: after the child enters the plan's
// working folder a relative path or a PATH entry would name something else.
platform::OsResult<std::string> locate(const std::string& program,
                                       const platform::Environment& parent) {
  if (program.empty() || program.find('/') == std::string::npos || program.front() == '/') {
    return process::resolve_program(program, parent);
  }
  std::error_code error;
  const fs::path here = fs::current_path(error);
  if (error) return platform::os_fail(error.value(), "cannot read the current folder");
  return process::resolve_program((here / program).native(), parent);
}

void drop_running_and_worker(RunExecutor& executor) {
  if (executor.running) stop_job_child(std::move(executor.running));
  executor.worker.reset();
}

std::expected<std::string, std::string> read_artifact(const fs::path& path) {
  auto refuse = [&](int error) {
    return std::unexpected("cannot read " + path.native() + ": " + platform::system_text(error));
  };
  const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return refuse(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return refuse(errno);
  if (!S_ISREG(info.st_mode)) return refuse(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  std::string bytes;
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return refuse(errno);
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

RunOutcome remote_form(RunExecutor& executor, Remote plan) {
  drop_running_and_worker(executor);
  auto bytes = read_artifact(plan.artifact);
  if (!bytes) return RunFailed{bytes.error()};
  auto channel = std::make_shared<WorkerChannel>();
  {
    const std::scoped_lock lock(refusal_mutex);
    if (worker_refusal) {
      std::string reason = std::move(*worker_refusal);
      worker_refusal.reset();
      return RunFailed{"cannot start the run worker: " + reason};
    }
  }
  // Claimed here, in the order the actions were started; waited for on the worker's thread.
  DeviceTurn turn = claim_device_turn(plan.label, plan.action);
  try {
    std::thread([channel, turn = std::move(turn), bytes = std::move(*bytes),
                 label = std::move(plan.label), action = std::move(plan.action)]() mutable {
      try {
        turn.wait();
        channel->send(worker(std::move(bytes), label, action));
      } catch (const std::exception& e) {
        channel->send(std::unexpected(label + ": " + e.what()));
      } catch (...) {
      }
      channel->sender_gone();
    }).detach();
  } catch (const std::system_error& e) {
    return RunFailed{std::string("cannot start the run worker: ") + e.code().message()};
  }
  executor.worker = std::move(channel);
  executor.result.reset();
  return Started{};
}

std::string image_name(const std::string& program) {
  const std::string name = fs::path(program).filename().native();
  return name.empty() ? program : name;
}

RunOutcome deploy_form(RunExecutor& executor, const Deploy& plan) {
  const fs::path name = plan.executable.filename();
  if (name.empty() || name == "." || name == "..") {
    return RunFailed{"artifact has no file name: " + plan.executable.native()};
  }
  auto line = deploy::deploy_line(plan.command);
  if (!line) return RunFailed{line.error()};
  std::error_code error;
  if (!fs::is_directory(plan.deploy_folder, error)) {
    return RunFailed{"the deploy directory does not exist: " + plan.deploy_folder.native() +
                     " \u2014 fix it in Settings \u25B8 Machine"};
  }
  const fs::path destination = plan.deploy_folder / name;
  if (auto copied = deploy::copy_executable(plan.executable, destination); !copied) {
    return RunFailed{copied.error()};
  }
  if (auto published = deploy::publish_deploy_file(plan.deploy_folder, *line); !published) {
    return RunFailed{published.error()};
  }
  const std::string emulator = image_name(plan.launch.program);
  if (image_running(emulator)) return AlreadyRunning{emulator, destination.native()};
  if (auto spawned = spawn_plan(executor, plan.launch); !spawned) {
    return RunFailed{spawned.error()};
  }
  return Started{};
}

}  // namespace

void stop_job_child(std::unique_ptr<JobChild> child) {
  if (child) end_group(*child);
}

void release_job_child(std::unique_ptr<JobChild> child) {
  if (child) end_group(*child);
}

std::expected<void, std::string> spawn_plan(RunExecutor& executor, const ProcessPlan& plan) {
  drop_running_and_worker(executor);
  platform::Environment environment = platform::Environment::current();
  auto refuse = [&](const std::string& why) {
    return std::unexpected("failed to start " + plan.program + ": " + why);
  };
  auto program = locate(plan.program, environment);
  if (!program) return refuse(program.error().message);
  for (const auto& [name, value] : plan.environment) environment.set(name, value);
  process::Command command{.program = std::move(*program),
                           .arguments = plan.arguments,
                           .working_folder = plan.working_folder.native(),
                           .environment = std::move(environment),
                           .input = process::Stream::Null,
                           .output = process::Stream::Null,
                           .error = process::Stream::Null,
                           .kill_on_close = true};
  auto child = process::spawn(command);
  if (!child) return refuse(child.error().message);
  executor.running = std::make_unique<JobChild>(std::move(*child));
  executor.running_name = image_name(plan.program);
  executor.running_since = std::chrono::steady_clock::now();
  return {};
}

RunOutcome execute_plan(RunExecutor& executor, RunPlan plan) {
  if (auto* spawn = std::get_if<Spawn>(&plan)) {
    if (auto started = spawn_plan(executor, spawn->process); !started) {
      return RunFailed{started.error()};
    }
    return Started{};
  }
  if (auto* remote = std::get_if<Remote>(&plan)) return remote_form(executor, std::move(*remote));
  return deploy_form(executor, std::get<Deploy>(plan));
}

void poll(RunExecutor& executor) {
  if (executor.running) {
    auto ended = executor.running->try_wait();
    if (ended && *ended) {
      release_job_child(std::move(executor.running));
      // Its streams go nowhere, so a program that fails as it starts (no display, no ROMs)
      // would otherwise look started; one that ran a while ended the way its user chose.
      const bool at_once =
          std::chrono::steady_clock::now() - executor.running_since < kFailedStartWindow;
      if (!(*ended)->succeeded() && at_once)
        executor.failed_start = executor.running_name + " exited at once: " + (*ended)->describe();
    }
  }
  if (executor.worker) {
    switch (executor.worker->take(executor.result)) {
      case WorkerChannel::Poll::Empty:
        break;
      case WorkerChannel::Poll::Report:
        executor.worker.reset();
        break;
      case WorkerChannel::Poll::Closed:
        executor.result = std::unexpected(std::string("the deploy ended without a result"));
        executor.worker.reset();
        break;
    }
  }
}

void stop(RunExecutor& executor) {
  drop_running_and_worker(executor);
}

void refuse_next_worker_for_tests(std::string reason) {
  const std::scoped_lock lock(refusal_mutex);
  worker_refusal = std::move(reason);
}

}  // namespace run
