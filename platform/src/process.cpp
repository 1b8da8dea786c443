#include "platform/src/process.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

namespace platform::process {
namespace {

using Clock = std::chrono::steady_clock;

OsResult<std::string> check_executable(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return os_fail(errno, path);
  if (S_ISDIR(st.st_mode))
    return fail(OsErrorKind::IsAFolder, path + " is a folder, not a program");
  if (!S_ISREG(st.st_mode)) return fail(OsErrorKind::InvalidInput, path + " is not a regular file");
  if (::access(path.c_str(), X_OK) != 0) return os_fail(errno, "cannot execute " + path);
  return path;
}

// Descriptors 0 to 2 belong to the standard streams of the child; a descriptor we create there
// (because the parent had one closed) would be overwritten by the dup2 of another stream.
OsResult<UniqueFd> above_standard(int fd) {
  UniqueFd owned(fd);
  if (fd > 2) return owned;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (moved < 0) return os_fail(errno, "cannot move a descriptor");
  return UniqueFd(moved);
}

struct PipeEnds {
  UniqueFd read, write;
};

OsResult<PipeEnds> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return os_fail(errno, "cannot create a pipe");
  UniqueFd read_end(fds[0]), write_end(fds[1]);
  auto r = above_standard(read_end.release());
  if (!r) return std::unexpected(r.error());
  auto w = above_standard(write_end.release());
  if (!w) return std::unexpected(w.error());
  return PipeEnds{std::move(*r), std::move(*w)};
}

// The child's end of one standard stream and the parent's end when it is a pipe.
struct StreamEnds {
  UniqueFd child, parent;
};

OsResult<StreamEnds> prepare_stream(Stream mode, bool child_reads) {
  StreamEnds ends;
  if (mode == Stream::Inherit) return ends;
  if (mode == Stream::Null) {
    int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0) return os_fail(errno, "cannot open /dev/null");
    auto lifted = above_standard(fd);
    if (!lifted) return std::unexpected(lifted.error());
    ends.child = std::move(*lifted);
    return ends;
  }
  if (mode == Stream::Memory) {
    int fd = ::memfd_create("tollix-stream", MFD_CLOEXEC);
    if (fd < 0) return os_fail(errno, "cannot create an in-memory file");
    auto lifted = above_standard(fd);
    if (!lifted) return std::unexpected(lifted.error());
    int again = ::fcntl(lifted->get(), F_DUPFD_CLOEXEC, 3);
    if (again < 0) return os_fail(errno, "cannot create an in-memory file");
    ends.child = std::move(*lifted);
    ends.parent = UniqueFd(again);
    return ends;
  }
  auto pipe = make_pipe();
  if (!pipe) return std::unexpected(pipe.error());
  ends.child = std::move(child_reads ? pipe->read : pipe->write);
  ends.parent = std::move(child_reads ? pipe->write : pipe->read);
  return ends;
}

enum class Step : int { Setup = 1, Folder, Execute };
struct ChildFailure {
  int step;
  int error;
};

// The child runs in its parent's memory and on a stack the address sanitizer knows nothing of:
// what it runs is left uninstrumented, since the sanitizer's bookkeeping (the stack it unpoisons
// before a call that does not return) is the parent thread's and would report a false error.
#define TOLLIX_CHILD_CODE __attribute__((no_sanitize("address")))

[[noreturn]] TOLLIX_CHILD_CODE void report_and_exit(int status_fd, Step step) {
  ChildFailure failure{static_cast<int>(step), errno};
  ssize_t ignored = ::write(status_fd, &failure, sizeof failure);
  (void)ignored;
  ::_exit(127);
}

// What a starting child needs, made by the parent before the child runs.
struct ChildStart {
  const char* path;
  char** argv;
  char** envp;
  const char* folder;        // none: the parent's
  int input, output, error;  // -1: inherited
  int status;                // reports a failed step; closed by a successful execve
  bool death_signal;
  bool own_session;
  bool limit_file_size;
  rlimit file_size;
  pid_t parent;
};

// The child between its start and the program: it shares the parent's memory and writes
// nothing there (only to its own stack), and makes only system calls.
TOLLIX_CHILD_CODE int run_child(void* arg) {
  const ChildStart& c = *static_cast<const ChildStart*>(arg);
  struct sigaction default_action{};
  default_action.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &default_action, nullptr);
  }
  if (c.own_session ? ::setsid() < 0 : ::setpgid(0, 0) != 0) report_and_exit(c.status, Step::Setup);
  if (c.limit_file_size) {
    // Ignored, the signal a write past the limit raises leaves the write failing with EFBIG:
    // the program reports its own error rather than dying (and dumping core) on it.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    if (::sigaction(SIGXFSZ, &ignore, nullptr) != 0 ||
        ::setrlimit(RLIMIT_FSIZE, &c.file_size) != 0) {
      report_and_exit(c.status, Step::Setup);
    }
  }
  if (c.death_signal) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) report_and_exit(c.status, Step::Setup);
    if (::getppid() != c.parent) ::_exit(127);
  }
  if (c.input >= 0 && ::dup2(c.input, 0) < 0) report_and_exit(c.status, Step::Setup);
  if (c.output >= 0 && ::dup2(c.output, 1) < 0) report_and_exit(c.status, Step::Setup);
  if (c.error >= 0 && ::dup2(c.error, 2) < 0) report_and_exit(c.status, Step::Setup);
  if (c.folder != nullptr && ::chdir(c.folder) != 0) report_and_exit(c.status, Step::Folder);
  // The program gets its three streams and nothing else this process holds open: a pipe end
  // it inherited would keep the pipe's reader waiting for as long as the program runs (a test
  // framework's status pipe, another child's stdin). The status pipe is close-on-exec already.
  ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(c.path, c.argv, c.envp);
  report_and_exit(c.status, Step::Execute);
}

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = ::syscall(SYS_pidfd_open, pid, 0);
  return fd >= 0 ? static_cast<int>(fd) : -1;
#else
  (void)pid;
  return -1;
#endif
}

int milliseconds_until(Clock::time_point deadline) {
  if (deadline == Clock::time_point::max()) return -1;
  auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, 1 << 30));
}

}  // namespace

std::optional<std::string> find_on_path(std::string_view name,
                                        std::optional<std::string_view> path_value) {
  if (!path_value || name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  std::string_view search = *path_value;
  while (true) {
    const std::size_t colon = search.find(':');
    const std::string_view entry = search.substr(0, colon);
    if (entry.starts_with('/')) {
      std::string candidate(entry);
      if (candidate.back() != '/') candidate += '/';
      candidate += name;
      struct stat st{};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    search.remove_prefix(colon + 1);
  }
}

OsResult<std::string> resolve_program(std::string_view program, const Environment& environment) {
  std::string name(program);
  if (name.empty()) return fail(OsErrorKind::InvalidInput, "the program name is empty");
  if (name.front() == '/') return check_executable(name);
  if (name.find('/') != std::string::npos) {
    return fail(OsErrorKind::InvalidInput,
                name + " is a relative path; give an absolute path or a bare program name");
  }
  if (auto found = find_on_path(name, environment.get("PATH").value_or("/bin:/usr/bin")))
    return std::move(*found);
  return fail(OsErrorKind::NotFound, name + " was not found on PATH");
}

OsResult<std::string> find_program(const ProgramSources& sources, const Environment& environment) {
  if (!sources.setting.empty()) return resolve_program(sources.setting, environment);
  if (!sources.environment_variable.empty()) {
    if (auto value = environment.get_non_empty(sources.environment_variable)) {
      return resolve_program(*value, environment);
    }
  }
  if (!sources.default_name.empty()) return resolve_program(sources.default_name, environment);
  return fail(OsErrorKind::InvalidInput, "no program is set");
}

std::string ExitStatus::describe() const {
  if (exit_code) return "exit code " + std::to_string(*exit_code);
  if (signal) {
    const char* text = ::sigdescr_np(*signal);
    return "signal " + std::to_string(*signal) + (text ? std::string(" (") + text + ")" : "");
  }
  return "still running";
}

OsResult<Child> spawn(const Command& command) {
  auto path = resolve_program(command.program, command.environment);
  if (!path) return std::unexpected(path.error());

  // Everything the child needs is built before it starts: after, only async-signal-safe calls.
  std::vector<std::string> argument_text;
  argument_text.reserve(command.arguments.size() + 1);
  argument_text.push_back(command.program);
  argument_text.insert(argument_text.end(), command.arguments.begin(), command.arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : argument_text) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : command.environment.entries()) {
    envp.push_back(const_cast<char*>(entry.c_str()));
  }
  envp.push_back(nullptr);
  const char* folder = command.working_folder ? command.working_folder->c_str() : nullptr;

  auto input = prepare_stream(command.input, true);
  if (!input) return std::unexpected(input.error());
  auto output = prepare_stream(command.output, false);
  if (!output) return std::unexpected(output.error());
  auto error = prepare_stream(command.error, false);
  if (!error) return std::unexpected(error.error());
  auto status = make_pipe();
  if (!status) return std::unexpected(status.error());

  // A limit can only be lowered: one above the hard limit in force is that limit.
  rlimit file_size{RLIM_INFINITY, RLIM_INFINITY};
  if (command.file_size_limit) {
    if (::getrlimit(RLIMIT_FSIZE, &file_size) != 0) return os_fail(errno, "cannot read a limit");
    file_size.rlim_max = std::min<rlim_t>(file_size.rlim_max, *command.file_size_limit);
    file_size.rlim_cur = file_size.rlim_max;
  }

  const ChildStart start{.path = path->c_str(),
                         .argv = argv.data(),
                         .envp = envp.data(),
                         .folder = folder,
                         .input = input->child.get(),
                         .output = output->child.get(),
                         .error = error->child.get(),
                         .status = status->write.get(),
                         .death_signal = command.kill_on_close,
                         .own_session = command.own_session,
                         .limit_file_size = command.file_size_limit.has_value(),
                         .file_size = file_size,
                         .parent = ::getpid()};
  // The child shares this process's memory until it executes the program (as vfork), so that
  // starting it neither copies the page tables of a large process nor makes every page the
  // parent writes next a copy of its own; this thread waits meanwhile. The child runs on a
  // stack of its own.
  constexpr std::size_t kChildStack = 256 * 1024;
  void* stack = ::mmap(nullptr, kChildStack, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return os_fail(errno, "cannot create a process");

  // Signals stay blocked across the start so that no handler of ours runs in the child before
  // its dispositions are reset.
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  const pid_t pid = ::clone(run_child, static_cast<char*>(stack) + kChildStack,
                            CLONE_VM | CLONE_VFORK | SIGCHLD, const_cast<ChildStart*>(&start));
  const int fork_error = errno;
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  ::munmap(stack, kChildStack);
  if (pid < 0) return os_fail(fork_error, "cannot create a process");

  input->child.reset();
  output->child.reset();
  error->child.reset();
  status->write.reset();

  ChildFailure failure{};
  ssize_t got;
  do {
    got = ::read(status->read.get(), &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    int reaped;
    while (::waitpid(pid, &reaped, 0) < 0 && errno == EINTR) {
    }
    switch (static_cast<Step>(failure.step)) {
      case Step::Folder:
        return os_fail(failure.error, "cannot enter " + *command.working_folder);
      case Step::Execute:
        return os_fail(failure.error, "cannot execute " + *path);
      default:
        return os_fail(failure.error, "cannot prepare the process for " + *path);
    }
  }

  Child child;
  child.pid_ = pid;
  child.pidfd_.reset(open_pidfd(pid));
  child.input_ = std::move(input->parent);
  child.output_ = std::move(output->parent);
  child.error_ = std::move(error->parent);
  child.kill_on_close_ = command.kill_on_close;
  return child;
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::move(other.pidfd_)),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      error_(std::move(other.error_)),
      status_(other.status_),
      kill_on_close_(other.kill_on_close_) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    close();
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::move(other.pidfd_);
    input_ = std::move(other.input_);
    output_ = std::move(other.output_);
    error_ = std::move(other.error_);
    status_ = other.status_;
    kill_on_close_ = other.kill_on_close_;
  }
  return *this;
}

Child::~Child() {
  close();
}

void Child::close() noexcept {
  if (pid_ < 0) return;
  input_.reset();
  output_.reset();
  error_.reset();
  if (kill_on_close_) {
    kill_group();
  } else if (auto ended = peek(); !ended || !*ended) {
    // Left running on purpose; someone still has to reap it.
    pid_t pid = pid_;
    pid_ = -1;
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return;
  }
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

void Child::kill_group() {
  if (pid_ < 0) return;
  // The leader is not reaped before close, so neither its pid nor the group id can have been
  // given to another process yet.
  ::killpg(pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
}

void Child::terminate_group() {
  if (pid_ < 0) return;
  ::killpg(pid_, SIGTERM);
  ::kill(pid_, SIGTERM);
}

OsResult<std::optional<ExitStatus>> Child::peek() {
  if (status_) return status_;
  if (pid_ < 0) return fail(OsErrorKind::InvalidInput, "the process handle is empty");
  siginfo_t info{};
  int result;
  do {
    result = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return os_fail(errno, "cannot wait for process " + std::to_string(pid_));
  if (info.si_pid == 0) return std::optional<ExitStatus>{};
  ExitStatus ended;
  if (info.si_code == CLD_EXITED) {
    ended.exit_code = info.si_status;
  } else {
    ended.signal = info.si_status;
  }
  status_ = ended;
  return status_;
}

OsResult<std::optional<ExitStatus>> Child::try_wait() {
  return peek();
}

OsResult<std::optional<ExitStatus>> Child::wait_until(Clock::time_point deadline) {
  while (true) {
    auto ended = peek();
    if (!ended || *ended) return ended;
    int timeout = milliseconds_until(deadline);
    if (timeout == 0) return std::optional<ExitStatus>{};
    if (pidfd_) {
      pollfd watch{pidfd_.get(), POLLIN, 0};
      ::poll(&watch, 1, timeout);
    } else {
      // Without a pidfd the end is noticed by asking often.
      ::poll(nullptr, 0, timeout < 0 ? 5 : std::min(timeout, 5));
    }
  }
}

OsResult<ExitStatus> Child::wait() {
  auto ended = wait_until(Clock::time_point::max());
  if (!ended) return std::unexpected(ended.error());
  return **ended;
}

// The drain loop of `run`, with access to the child's leader state.
class Runner {
 public:
  Runner(Child& child, const RunOptions& options, std::string program)
      : child_(child), options_(options), program_(std::move(program)) {}

  OsResult<RunResult> go();

 private:
  // What is kept of one output stream: its start in the result, its end here until the run
  // ends.
  struct Kept {
    std::string& start;
    std::size_t limit;
    std::size_t tail;
    bool& truncated;
    std::uint64_t& left_out;
    std::string end = {};
    void take(const char* bytes, std::size_t size);
    void close();
  };

  bool pump_input();
  OsResult<bool> pump_output(UniqueFd& fd, Kept& kept);
  void end_with(RunEnd end, Clock::duration grace);
  void time_out();

  Child& child_;
  const RunOptions& options_;
  std::string program_;
  RunResult result_;
  std::string_view feed_;
  Clock::time_point grace_ = Clock::time_point::max();
  // When a group asked to end at the time limit is killed.
  Clock::time_point kill_at_ = Clock::time_point::max();
  bool leader_done_ = false;
};

bool Runner::pump_input() {
  sigset_t pipe_signal, saved;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  while (!feed_.empty()) {
    // A child that stops reading must not kill us with SIGPIPE.
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &saved);
    ssize_t n =
        ::write(child_.input_.get(), feed_.data(), std::min<std::size_t>(feed_.size(), 65536));
    int error = errno;
    if (n < 0 && error == EPIPE && !sigismember(&saved, SIGPIPE)) {
      timespec zero{};
      sigtimedwait(&pipe_signal, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (n < 0) {
      if (error == EINTR) continue;
      if (error == EAGAIN) return true;
      child_.input_.reset();  // the child closed its input: the rest is not wanted
      return false;
    }
    feed_.remove_prefix(static_cast<std::size_t>(n));
  }
  child_.input_.reset();
  return false;
}

void Runner::Kept::take(const char* bytes, std::size_t size) {
  const std::size_t room = limit > start.size() ? limit - start.size() : 0;
  const std::size_t keep = std::min(room, size);
  start.append(bytes, keep);
  bytes += keep;
  size -= keep;
  if (size == 0) return;
  truncated = true;
  if (tail == 0) {
    left_out += size;
    return;
  }
  end.append(bytes, size);
  // Trimmed to the tail once it holds twice as much, so each byte moves about once.
  if (end.size() > 2 * tail) {
    left_out += end.size() - tail;
    end.erase(0, end.size() - tail);
  }
}

void Runner::Kept::close() {
  if (end.size() > tail) {
    left_out += end.size() - tail;
    end.erase(0, end.size() - tail);
  }
  start += end;
  end = {};
  truncated = left_out > 0;
}

OsResult<bool> Runner::pump_output(UniqueFd& fd, Kept& kept) {
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      kept.take(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) {
      fd.reset();
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return true;
    return os_fail(errno, "cannot read the output of " + program_);
  }
}

void Runner::end_with(RunEnd end, Clock::duration grace) {
  if (result_.end == RunEnd::Finished && !leader_done_) result_.end = end;
  child_.kill_group();
  grace_ = std::min(grace_, Clock::now() + grace);
}

void Runner::time_out() {
  using namespace std::chrono_literals;
  if (!options_.term_grace) return end_with(RunEnd::TimedOut, 500ms);
  result_.end = RunEnd::TimedOut;
  child_.terminate_group();
  kill_at_ = Clock::now() + *options_.term_grace;
  grace_ = std::min(grace_, kill_at_ + 500ms);
}

OsResult<RunResult> Runner::go() {
  using namespace std::chrono_literals;
  if (options_.input) feed_ = *options_.input;
  for (UniqueFd* fd : {&child_.input_, &child_.output_, &child_.error_}) {
    if (*fd) ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) | O_NONBLOCK);
  }
  UniqueFd stop_event;
  std::optional<std::stop_callback<std::function<void()>>> on_stop;
  if (options_.stop.stop_possible()) {
    stop_event.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!stop_event) return os_fail(errno, "cannot create an event for " + program_);
    int event = stop_event.get();
    on_stop.emplace(options_.stop, std::function<void()>([event] {
                      std::uint64_t one = 1;
                      ssize_t ignored = ::write(event, &one, sizeof one);
                      (void)ignored;
                    }));
  }
  const Clock::time_point deadline =
      options_.time_limit ? Clock::now() + *options_.time_limit : Clock::time_point::max();
  Kept output{result_.output, options_.output_limit, options_.output_tail, result_.output_truncated,
              result_.output_left_out};
  Kept error{result_.error, options_.error_limit, options_.error_tail, result_.error_truncated,
             result_.error_left_out};

  while ((child_.output_ || child_.error_ || !leader_done_) && Clock::now() < grace_) {
    std::vector<pollfd> watch;
    auto add = [&](const UniqueFd& fd, short events) {
      if (!fd) return -1;
      watch.push_back({fd.get(), events, 0});
      return static_cast<int>(watch.size() - 1);
    };
    int in = add(child_.input_, POLLOUT);
    int out = add(child_.output_, POLLIN);
    int err = add(child_.error_, POLLIN);
    if (!leader_done_) add(child_.pidfd_, POLLIN);
    int stop = result_.end == RunEnd::Finished && !leader_done_ ? add(stop_event, POLLIN) : -1;

    Clock::time_point wake = std::min(grace_, kill_at_);
    if (!leader_done_ && result_.end == RunEnd::Finished) wake = std::min(wake, deadline);
    int timeout = milliseconds_until(wake);
    if (!leader_done_ && !child_.pidfd_) timeout = timeout < 0 ? 5 : std::min(timeout, 5);
    int ready = ::poll(watch.data(), watch.size(), timeout);
    if (ready < 0 && errno != EINTR) return os_fail(errno, "cannot wait for " + program_);

    if (in >= 0 && watch[in].revents != 0) pump_input();
    if (out >= 0 && watch[out].revents != 0) {
      auto open = pump_output(child_.output_, output);
      if (!open) return std::unexpected(open.error());
    }
    if (err >= 0 && watch[err].revents != 0) {
      auto open = pump_output(child_.error_, error);
      if (!open) return std::unexpected(open.error());
    }
    if (!leader_done_) {
      auto ended = child_.peek();
      if (!ended) return std::unexpected(ended.error());
      if (*ended) {
        leader_done_ = true;
        child_.input_.reset();
        // What the tool left running ends with it; its last output is still in the pipes.
        end_with(RunEnd::Finished, 2s);
      }
    }
    if (stop >= 0 && watch[stop].revents != 0) end_with(RunEnd::Stopped, 500ms);
    if (!leader_done_ && result_.end == RunEnd::Finished && Clock::now() >= deadline) time_out();
    if (Clock::now() >= kill_at_) {
      kill_at_ = Clock::time_point::max();
      child_.kill_group();
    }
  }
  output.close();
  error.close();
  auto status = child_.wait();
  if (!status) return std::unexpected(status.error());
  result_.status = *status;
  return std::move(result_);
}

OsResult<RunResult> run(Command command, const RunOptions& options) {
  command.input = options.input ? Stream::Pipe : Stream::Null;
  command.output = Stream::Pipe;
  command.error = Stream::Pipe;
  command.kill_on_close = true;
  auto child = spawn(command);
  if (!child) return std::unexpected(child.error());
  return run_started(std::move(*child), command.program, options);
}

OsResult<RunResult> run_started(Child child, std::string_view program, const RunOptions& options) {
  Runner runner(child, options, std::string(program));
  return runner.go();
}

}  // namespace platform::process
