// Reading a 4 MiB answer, the largest body the client accepts, from a loopback server: our
// client beside curl fetching the same answer from the same server in the same run. curl's
// figure includes starting its process, which is the floor any tool run would pay.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/src/fd.hpp"
#include "platform/src/process.hpp"
#include "vessmer-transfer/src/http_client.hpp"

namespace {

using namespace std::chrono_literals;

// Answers every connection with the same 4 MiB response, after reading the request's head.
class Server {
 public:
  // The thread starts last, once the socket listens and port_ is set, so serve() finds every
  // member ready and a client can connect as soon as the constructor returns.
  Server() : answer_(make_answer()) {
    listener_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Zeroing the address leaves the port at 0, which lets the kernel pick a free one; getsockname
    // then reads back the port it chose.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_.get(), 16);
    ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~Server() {
    // The flag must be set before the shutdown: the shutdown wakes a blocked accept4 with an
    // error, and the loop then has to find stop_ true to end, or join would wait forever.
    stop_ = true;
    ::shutdown(listener_.get(), SHUT_RDWR);
    thread_.join();
  }
  [[nodiscard]] unsigned port() const { return port_; }

 private:
  static std::string make_answer() {
    std::string body(http_client::kBodyLimit, 'm');
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }
  void serve() {
    while (!stop_) {
      platform::UniqueFd c(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!c) continue;
      std::string head;
      char buffer[4096];
      // The whole head is searched after each receive, so a blank line split between two of them,
      // "\r\n\r" and then "\n", is still found.
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(c.get(), buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
      }
      // One send may take only part of the 4 MiB, so the loop goes on from the count already sent.
      // MSG_NOSIGNAL turns a client that has left into an error return instead of a SIGPIPE that
      // would end the benchmark.
      for (std::size_t sent = 0; sent < answer_.size();) {
        const ssize_t n =
            ::send(c.get(), answer_.data() + sent, answer_.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
    }
  }

  std::string answer_;
  platform::UniqueFd listener_;
  unsigned port_ = 0;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

// Built on the first call and shared by both benchmarks, so they read the same answer from the
// same port.
Server& server() {
  static Server s;
  return s;
}

void client_reads_4_mib(benchmark::State& state) {
  const std::string host = "127.0.0.1:" + std::to_string(server().port());
  for (auto _ : state) {
    auto r = http_client::send_request(host, "GET", "/", {}, {}, {3s, 10s, 10s});
    if (!r || r->body.size() != http_client::kBodyLimit) {
      state.SkipWithError(r ? "short body" : http_client::fmt_error(r.error()).c_str());
      return;
    }
    benchmark::DoNotOptimize(r->body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(http_client::kBodyLimit));
}
// Real time, because much of the wait is for the server's thread, which this thread's CPU time
// leaves out.
BENCHMARK(client_reads_4_mib)->Unit(benchmark::kMillisecond)->UseRealTime();

void curl_fetches_4_mib(benchmark::State& state) {
  platform::process::Command command;
  command.program = "curl";
  // With --fail an HTTP error status gives a nonzero exit, so it is reported below and not timed
  // as a fetch.
  command.arguments = {"--silent",  "--show-error",
                       "--fail",    "--output",
                       "/dev/null", "http://127.0.0.1:" + std::to_string(server().port()) + "/"};
  platform::process::RunOptions options;
  options.time_limit = 10s;
  for (auto _ : state) {
    auto run = platform::process::run(command, options);
    if (!run || !run->status.succeeded()) {
      state.SkipWithError(run ? run->error.c_str() : run.error().message.c_str());
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(http_client::kBodyLimit));
}
BENCHMARK(curl_fetches_4_mib)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
