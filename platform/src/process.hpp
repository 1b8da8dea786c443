// Child processes that never outlive their owner.
//
// A child gets an argument vector (never a shell), an environment built from a copy, and
// standard input from /dev/null unless it is fed. It runs in a process group of its own and
// is killed when the thread that started it ends (PR_SET_PDEATHSIG). Its handle, `Child`,
// kills the whole group when it is dropped, so a tool and everything it started in turn end
// together: the stand-in for a job object that kills on close. The leader is reaped only
// after the group was killed, so the group id cannot have been reused by then.
#pragma once

#include "platform/src/environment.hpp"
#include "platform/src/fd.hpp"
#include "platform/src/os_error.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace platform::process {

// Where a program is looked for, in this order: the user's setting, an environment variable
// named after the tool, the tool's default name on PATH. The first source that is set
// decides; a setting that names a missing file is reported, not silently replaced.
struct ProgramSources {
  std::string setting;
  std::string environment_variable;
  std::string default_name;
};

// The first folder of a PATH-style value holding a program of that name (a regular file with
// an execute bit, links followed; a folder of that name does not count), joined with the name
// as given. The value splits at ':' and only absolute entries count: an empty or relative one
// would mean the working folder, so a file planted in a project would run as a tool. Nothing
// without a value, and nothing for an empty name or one holding a '/'.
[[nodiscard]] std::optional<std::string> find_on_path(std::string_view name,
                                                      std::optional<std::string_view> path_value);

// An absolute path is checked as given; a bare name is looked up with `find_on_path` in the
// environment's PATH ("/bin:/usr/bin" when it has none). A relative path with a '/' is refused.
[[nodiscard]] OsResult<std::string> resolve_program(std::string_view program,
                                                    const Environment& environment);
[[nodiscard]] OsResult<std::string> find_program(const ProgramSources& sources,
                                                 const Environment& environment);

// Memory: an anonymous in-memory file the parent reads back from its start once the child has
// ended (through the same `take_…` end). Writes to it never block and never break, so it suits a
// child that leaves programs running on the stream after it ends.
enum class Stream : std::uint8_t { Null, Pipe, Inherit, Memory };

struct Command {
  // An absolute path or a bare name, resolved with `resolve_program` in the command's
  // environment before the child starts.
  std::string program = {};
  // After the program; the child's argv[0] is the program as given.
  std::vector<std::string> arguments = {};
  std::optional<std::string> working_folder = {};
  Environment environment = Environment::current();
  Stream input = Stream::Null;
  Stream output = Stream::Null;
  Stream error = Stream::Null;
  // Off only for programs meant to outlive the run (a file opened with its default program):
  // no death signal, and dropping the handle leaves the group running.
  bool kill_on_close = true;
  // A session of its own (setsid) instead of only a group: no controlling terminal, so
  // nothing in it can stop on a prompt on the owner's terminal. Still killed as one group.
  bool own_session = false;
  // The most bytes any file the program writes may reach: a write past it fails (EFBIG)
  // instead of growing the file, so a program told to fetch a bounded file cannot fill the
  // disk whatever it is sent. Pipes and devices are not affected.
  std::optional<std::uint64_t> file_size_limit = {};
};

// How a child ended: by exiting with a code, or by a signal. Exactly one is set.
struct ExitStatus {
  std::optional<int> exit_code;
  std::optional<int> signal;

  [[nodiscard]] bool succeeded() const { return exit_code == 0; }
  // "exit code 2" or "signal 9 (Killed)".
  [[nodiscard]] std::string describe() const;
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

// One thread uses a Child at a time; to end a run from another thread, use RunOptions::stop.
class Child {
 public:
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Kills the group (unless the command said otherwise) and reaps the leader.
  ~Child();

  [[nodiscard]] pid_t pid() const { return pid_; }

  // The status once the leader has ended, without blocking.
  [[nodiscard]] OsResult<std::optional<ExitStatus>> try_wait();
  // Blocks until the leader ends or the deadline passes (then nothing).
  [[nodiscard]] OsResult<std::optional<ExitStatus>> wait_until(
      std::chrono::steady_clock::time_point deadline);
  [[nodiscard]] OsResult<ExitStatus> wait();

  // SIGKILL to every process of the group; harmless when they have ended.
  void kill_group();

  // The parent's ends of the pipes the command asked for (invalid otherwise).
  [[nodiscard]] UniqueFd take_input() { return std::move(input_); }
  [[nodiscard]] UniqueFd take_output() { return std::move(output_); }
  [[nodiscard]] UniqueFd take_error() { return std::move(error_); }

 private:
  friend OsResult<Child> spawn(const Command& command);
  friend class Runner;
  Child() = default;
  void close() noexcept;
  // Notes the leader's end without reaping it.
  OsResult<std::optional<ExitStatus>> peek();
  // SIGTERM to every process of the group, as kill_group sends SIGKILL.
  void terminate_group();

  pid_t pid_ = -1;
  UniqueFd pidfd_;
  UniqueFd input_, output_, error_;
  std::optional<ExitStatus> status_;
  bool kill_on_close_ = true;
};

// Starts the command. Failures name the cause and read well after "failed to start <program>: "
// ("acme was not found on PATH", "cannot execute /opt/acme: Permission denied").
[[nodiscard]] OsResult<Child> spawn(const Command& command);

struct RunOptions {
  // Nothing: no limit. At the limit the group is killed.
  std::optional<std::chrono::milliseconds> time_limit = {};
  // At the time limit the group is asked to end first (SIGTERM), so a program that holds a
  // lock can give it back, and killed once this grace has passed; nothing: killed at once.
  // The run never waits for it beyond the grace.
  std::optional<std::chrono::milliseconds> term_grace = {};
  // Bytes kept of the start of each stream; the rest is read and dropped so the child never
  // blocks.
  std::size_t output_limit = std::size_t{16} << 20;
  std::size_t error_limit = std::size_t{16} << 20;
  // Bytes kept of the end of each stream besides its start, for a tool that says last what
  // matters most. A stream longer than both keeps its first `…_limit` bytes followed by its
  // last `…_tail` ones, and counts what it left out between them.
  std::size_t output_tail = 0;
  std::size_t error_tail = 0;
  // Fed to standard input, which is then closed; nothing: /dev/null.
  std::optional<std::string> input = {};
  // A stop request from another thread kills the group at once.
  std::stop_token stop = {};
};

enum class RunEnd : std::uint8_t { Finished, TimedOut, Stopped };

struct RunResult {
  ExitStatus status;
  RunEnd end = RunEnd::Finished;
  std::string output;
  std::string error;
  bool output_truncated = false;
  bool error_truncated = false;
  // Bytes read and not kept.
  std::uint64_t output_left_out = 0;
  std::uint64_t error_left_out = 0;
};

// Runs to completion while draining both output streams. When the leader ends, whatever it
// left running in its group is killed. The command's streams are set by the run: input fed or
// /dev/null, output and error captured.
[[nodiscard]] OsResult<RunResult> run(Command command, const RunOptions& options);
// The same for a child already started with its output and error on pipes (and its input on a
// pipe when the options feed it), for callers that tell a failed start from a failed run.
[[nodiscard]] OsResult<RunResult> run_started(Child child, std::string_view program,
                                              const RunOptions& options);

}  // namespace platform::process
