// How long a C64 Ultimate command waits for a machine that takes the request and never
// answers: the read time-out bounds it, 3 s for Power Off (which then counts as done) and 10 s
// for every other command (a refusal). The machine is a loopback listener in this process that
// reads the request and keeps the connection open.
//
// Measured on two cores of the build machine (one iteration each): Power Off 3.00 s, Pause
// 10.0 s.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tollix/src/machines/c64u_remote.hpp"

namespace {

// Accepts every connection and reads from it until the client gives up.
class SilentMachine {
 public:
  SilentMachine() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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

}  // namespace
