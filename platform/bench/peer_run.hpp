// What the benchmarks that time a peer program beside our own code share: the peer started
// straight with posix_spawn (a process runner's own start would count against the peer), its
// standard output kept, its wall time measured from the spawn to the reaped exit; and the
// median of a set of times.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace bench_peer {

struct PeerRun {
  double ms = 0;
  int exit_code = -1;
  std::string output;
};

// Runs `program` (looked up on PATH) with `arguments` in `folder` (this process's own when
// empty), its standard error thrown away; nothing when it cannot be started or does not exit
// of itself.
inline std::optional<PeerRun> run(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  const std::string& folder = {}) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (failed != 0) {
    close(out[0]);
    return std::nullopt;
  }
  PeerRun ran;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
    ran.output.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return std::nullopt;
  ran.ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  ran.exit_code = WEXITSTATUS(status);
  return ran;
}

inline double median(std::vector<double> times) {
  if (times.empty()) return 0;
  const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
  std::nth_element(times.begin(), middle, times.end());
  return *middle;
}

}  // namespace bench_peer
