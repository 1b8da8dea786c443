// How long a C64 Ultimate command waits for a machine that takes the request and never
// answers: the read time-out bounds it, 3 s for Power Off (which then counts as done) and 10 s
// for every other command (a refusal). The machine is a loopback listener in this process that
// reads the request and keeps the connection open.
//
// The setup wizard's checks against machines that never answer: the C64 Ultimate's connection
// test (3 s time-outs), the Apollo's drawer check on a file server that accepts and says
// nothing (3 s to connect, 5 s to read), a ping of an address nobody holds (three requests of a
// second each), and the MEGA65 listener's 3 s window under a flood of other datagrams, which
// must not stretch it.
//
// Measured on two cores of the build machine (one iteration each): Power Off 3.00 s, Pause
// 10.0 s; the connection test 3.00 s, the drawer check 5.00 s, the ping 3.06 s, the listener's
// window under the flood 3.00 s.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/src/process.hpp"
#include "tollix/src/machines/c64u_remote.hpp"
#include "tollix/src/machines/connection_test.hpp"
#include "tollix/src/machines/mega65_connection.hpp"

namespace {

// Accepts every connection and reads from it until the client gives up.
class SilentMachine {
 public:
  // Loopback, on a port the system picks, or on the one given.
  explicit SilentMachine(std::uint32_t ip = INADDR_LOOPBACK, std::uint16_t port = 0) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(ip);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        char buffer[4096];
        while (::read(client, buffer, sizeof buffer) > 0) {
        }
        ::close(client);
      }
    });
  }
  ~SilentMachine() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    if (thread_.joinable()) thread_.join();
  }
  [[nodiscard]] std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  [[nodiscard]] bool listening() const { return port_ != 0; }

 private:
  int listener_ = -1;
  unsigned port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void command_on_a_silent_machine(benchmark::State& state, machine_jobs::MachineCommand command,
                                 bool done) {
  const SilentMachine machine;
  if (!machine.listening()) {
    state.SkipWithError("no loopback listener");
    return;
  }
  for (auto _ : state) {
    const c64u_remote::CommandOutcome outcome =
        c64u_remote::c64u_machine_command(machine.host(), std::nullopt, command);
    if (std::holds_alternative<c64u_remote::Done>(outcome.result) != done) {
      state.SkipWithError("the command ended otherwise than the time-out says");
      return;
    }
  }
}

void power_off_unanswered(benchmark::State& state) {
  command_on_a_silent_machine(state, machine_jobs::MachineCommand::PowerOff, true);
}
void pause_unanswered(benchmark::State& state) {
  command_on_a_silent_machine(state, machine_jobs::MachineCommand::Pause, false);
}

BENCHMARK(power_off_unanswered)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(pause_unanswered)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void connection_test_unanswered(benchmark::State& state) {
  const SilentMachine machine;
  if (!machine.listening()) {
    state.SkipWithError("no loopback listener");
    return;
  }
  for (auto _ : state) {
    const auto result = machines::connection_test("c64-ultimate", machine.host(), std::nullopt);
    if (!std::holds_alternative<machines::connection_result::NoAnswer>(result)) {
      state.SkipWithError("the test ended otherwise than with no answer");
      return;
    }
  }
}

void drawer_check_unanswered(benchmark::State& state) {
  // The file server's own port, on an address of the loopback net of its own.
  const SilentMachine machine((127u << 24) | 241u, 30302);
  if (!machine.listening()) {
    state.SkipWithError("no listener at 127.0.0.241:30302");
    return;
  }
  for (auto _ : state) {
    const auto result =
        machines::apollo_connection_test(std::string("127.0.0.241"), "Personal:Sources");
    if (!std::holds_alternative<machines::drawer_result::NoAnswer>(result)) {
      state.SkipWithError("the check ended otherwise than with no answer");
      return;
    }
  }
}

// Moves this process into a user and network namespace of its own with a veth pair whose
// far end answers nothing: 10.9.0.1 on v0, and nobody at 10.9.0.7. Why it could not, or nothing.
// The process must have one thread when it is called.
std::optional<std::string> enter_silent_link() {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return std::string(std::strerror(errno));
  const std::pair<const char*, std::string> maps[] = {
      {"/proc/self/setgroups", "deny"},
      {"/proc/self/uid_map", "0 " + std::to_string(uid) + " 1"},
      {"/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"}};
  for (const auto& [file, text] : maps) {
    std::ofstream out(file);
    out << text;
    if (!out.flush()) return std::string("cannot write ") + file;
  }
  const std::vector<std::vector<std::string>> links = {
      {"link", "add", "v0", "type", "veth", "peer", "name", "v1"},
      {"link", "set", "v0", "up"},
      {"link", "set", "v1", "up"},
      {"addr", "add", "10.9.0.1/24", "dev", "v0"}};
  for (const auto& arguments : links) {
    platform::process::Command command;
    command.program = "ip";
    command.arguments = arguments;
    auto run = platform::process::run(std::move(command), {});
    if (!run || run->status.exit_code != 0) return "ip " + arguments.front() + " failed";
  }
  return std::nullopt;
}

// Last of all: it leaves the process in its namespace.
void ping_unanswered(benchmark::State& state) {
  if (auto refused = enter_silent_link()) {
    state.SkipWithError(("no private network namespace: " + *refused).c_str());
    return;
  }
  for (auto _ : state) {
    const auto result = machines::connection_test("apollo", std::string("10.9.0.7"), std::nullopt);
    if (!std::holds_alternative<machines::connection_result::NoAnswer>(result)) {
      state.SkipWithError("10.9.0.7 answered");
      return;
    }
  }
}

// Sends other datagrams to [::1]:4510 as fast as it can until stopped.
void flood(const std::atomic<bool>& stop) {
  const int sender = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 to{};
  to.sin6_family = AF_INET6;
  to.sin6_addr = in6addr_loopback;
  to.sin6_port = htons(mega65_connection::kAnnouncementPort);
  while (!stop) {
    static_cast<void>(
        ::sendto(sender, "noise", 5, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to));
  }
  ::close(sender);
}

void listener_window_under_a_flood(benchmark::State& state) {
  std::atomic<bool> stop{false};
  std::thread sender(flood, std::cref(stop));
  for (auto _ : state) {
    const auto heard = mega65_connection::listen_for_mega65();
    if (!heard) {
      state.SkipWithError(heard.error().c_str());
      break;
    }
  }
  stop = true;
  sender.join();
}

BENCHMARK(connection_test_unanswered)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(drawer_check_unanswered)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(listener_window_under_a_flood)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ping_unanswered)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
