// A File Manager booted on a folder of files of every run kind, with recording stand-ins named
// like the emulators in a folder a test can make the PATH, and the run messages sent to it.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/run/run_action.hpp"
#include "vessmer-file-manager/tests/fm_loop.hpp"
#include "vessmer-run/src/setup/keychain.hpp"

namespace run_fixture {

using app::Side;
namespace message = app::message;
namespace host_request = app::host_request;
namespace action = run::action;

// Each test's own PATH: a folder of recording stand-ins named like the emulators, or nothing.
class ScopedPath {
 public:
  explicit ScopedPath(std::optional<std::string> value) {
    if (const char* old = std::getenv("PATH")) saved_ = old;
    if (value) {
      ::setenv("PATH", value->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }
  ~ScopedPath() {
    if (saved_) {
      ::setenv("PATH", saved_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

 private:
  std::optional<std::string> saved_;
};

class RunMessages : public fm_loop::FileManagerLoop {
 protected:
  RunMessages() {
    bin = root + "/../bin";
    ::mkdir(bin.c_str(), 0700);
    for (const char* name : {"x64sc", "xmega65", "amiberry", "fs-uae"}) {
      // Records its arguments, one a line, beside itself.
      platform::testing::write_text(
          bin + "/" + name, std::string("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"));
      ::chmod((bin + "/" + name).c_str(), 0700);
    }
    write("game.prg", std::string("\x01\x08\x0b\x08", 4));
    write("m65.prg", std::string("\x01\x20\x0b\x20", 4));
    write("high.prg", std::string("\x00\xc0\xa9\x00", 4));
    write("hunk", std::string("\x00\x00\x03\xf3", 4));
    write("disk.d64", std::string(16, '\0'));
    write("disk.d81", std::string(16, '\0'));
    write("disk.g64", std::string(16, '\0'));
    write("game.crt", "C64 CARTRIDGE   ");
    write("tune.sid", "PSID");
    write("plain.txt", "hello\n");
    write("tool.sh", "#!/bin/sh\necho hi\n");
    ::chmod((root + "/tool.sh").c_str(), 0700);
    write("tool.bin", std::string("\x7f"
                                  "ELF\x02\x01",
                                  6));
    ::chmod((root + "/tool.bin").c_str(), 0700);
    adjust_boot = [this](app::BootInputs& inputs) {
      inputs.surface = surface;
      inputs.keychain = keychain::unsupported();
    };
  }

  void write(const std::string& name, const std::string& bytes) {
    platform::testing::write_text(root + "/" + name, bytes);
  }
  void setup(const std::string& json) {
    platform::testing::write_text(local_fixture::real(folder.path()) + "/setup.json", json);
  }

  // The cursor on the file in the left pane, then the message.
  void run_on(const std::string& name, run::RunAction what) {
    pane(Side::Left).cursor = entry(root, name);
    app::make_active(fm(), Side::Left);
    const std::size_t before = fm().notices.size();
    send(message::Run{std::move(what)});
    settle_after(before);
  }
  void open(const std::string& name) {
    const std::size_t before = fm().notices.size();
    send(message::ActivateRow{Side::Left, entry(root, name)});
    settle_after(before);
  }
  // The head read comes back within the bound; what it leads to happens in that update.
  void settle_after(std::size_t notices_before) {
    settle([&] {
      return fm().notices.size() > notices_before || fm().run.run_choice ||
             !fm().host_requests.empty();
    });
  }

  // The one queued plan's status text, or what the File Manager did instead.
  std::string queued_status() {
    auto requests = drain_requests();
    if (requests.size() != 1) return "requests: " + std::to_string(requests.size());
    if (const auto* plan = std::get_if<host_request::ExecutePlan>(&requests[0]))
      return plan->status;
    return "another request";
  }
  std::string last_notice() { return fm().notices.empty() ? "" : fm().notices.back().text; }

  app::SurfaceKind surface = app::SurfaceKind::WorkbenchPane;
  std::string bin;
};

}  // namespace run_fixture
