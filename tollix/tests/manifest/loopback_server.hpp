// A loopback HTTP server for the installer's tests: Python's http.server serving one folder
// on 127.0.0.1, noting every requested path. It is stopped when the value goes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/src/process.hpp"

namespace loopback_server {

namespace fs = std::filesystem;

// Serves a folder on 127.0.0.1 and notes every requested path, one a line, in the log. A path
// ending in "/endless" is answered with a chunked body that never ends, sent until the client
// hangs up.
constexpr std::string_view kServer = R"(
import functools, http.server, sys
root, log = sys.argv[1], sys.argv[2]
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        with open(log, 'a') as f:
            f.write(self.path + '\n')
    def do_GET(self):
        if not self.path.endswith('/endless'):
            return super().do_GET()
        self.log_message()
        self.protocol_version = 'HTTP/1.1'
        self.send_response_only(200)
        self.send_header('Transfer-Encoding', 'chunked')
        self.end_headers()
        chunk = b'%x\r\n' % 65536 + b'\0' * 65536 + b'\r\n'
        try:
            while True:
                self.wfile.write(chunk)
        except OSError:
            pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Handler, directory=root))
print(server.server_address[1], flush=True)
server.serve_forever()
)";

class Server {
 public:
  explicit Server(const fs::path& root) : log_(root.string() + ".log") {
    fs::create_directories(root);
    platform::process::Command command;
    command.program = "python3";
    command.arguments = {"-c", std::string(kServer), root.string(), log_};
    command.output = platform::process::Stream::Pipe;
    auto child = platform::process::spawn(command);
    if (!child) throw std::runtime_error(child.error().message);
    const platform::UniqueFd out = child->take_output();
    std::string line;
    char c = 0;
    while (::read(out.get(), &c, 1) == 1 && c != '\n') line += c;
    child_.emplace(std::move(*child));
    base_ = "http://127.0.0.1:" + line;
  }
  const std::string& base() const { return base_; }
  std::vector<std::string> requests() const {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::string log_;
  std::string base_;
  std::optional<platform::process::Child> child_;
};

}  // namespace loopback_server
