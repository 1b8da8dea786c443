// Run on Machine from a File Manager with its own window: the executor's worker carries the
// plan to the C64 Ultimate stand-in on loopback or to the fake etherload, and its report comes
// back through the executor's poll as a notice under the file's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/tests/run_fixture.hpp"
#include "vessmer-run/tests/run/machine_fixtures.hpp"

namespace run_machines_peer_test {

using run_fixture::RunMessages;
using run_fixture::ScopedPath;
namespace action = run::action;
namespace message = app::message;

class OnMachine : public RunMessages {
 protected:
  // Polls as the executor's tick does until a notice names the file, or a generous bound.
  std::string report_for(const std::string& name) {
    std::string found;
    settle([&] {
      send(message::Run{action::PollExecutor{}});
      for (const auto& n : fm().notices)
        if (n.text.starts_with(name + ": ") || n.text.starts_with("Could not run " + name))
          found = n.text;
      return !found.empty();
    });
    return found;
  }
};

TEST_F(OnMachine, TheWorkerReportsEachRunUnderItsName) {
  const machine_test::UltimateServer ultimate("");
  ASSERT_EQ(ultimate.failure(), "");
  const std::string etherload = root + "/../etherload";
  platform::testing::write_text(etherload, "#!/bin/sh\nexec python3 '" VESSMER_RUN_TEST_DIR
                                           "/etherload/fake_etherload.py' armed '" +
                                               etherload + ".log' \"$@\"\n");
  ::chmod(etherload.c_str(), 0700);
  setup(R"({"machines": [{"id": "u", "name": "Desk", "kind": "c64u", "address": ")" +
        ultimate.host() +
        R"("}, {"id": "m", "name": "Mega", "kind": "mega65", "address": "127.0.0.1"}],)"
        R"( "defaults": {"c64u": "u", "mega65": "m"},)"
        R"( "tools": {"mega65-etherload": {"program": ")" +
        etherload + R"("}}})");
  surface = app::SurfaceKind::OwnWindow;
  boot();
  struct Case {
    const char* file;
    std::string sending;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"game.prg", "Sending game.prg to the C64 Ultimate\u2026",
       "game.prg: running on C64 Ultimate (" + ultimate.host() + ")"},
      {"game.crt", "Sending game.crt to the C64 Ultimate\u2026",
       "game.crt: CRT sent to C64 Ultimate (" + ultimate.host() + "); accepted by the API"},
      {"m65.prg", "Sending m65.prg to the MEGA65\u2026", "m65.prg: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    run_on(c.file, action::RunOnMachine{});
    EXPECT_EQ(last_notice(), c.sending);
    EXPECT_EQ(fm().notices.back().level, 1);
    const std::string report = report_for(c.file);
    EXPECT_TRUE(report.starts_with(c.report)) << report;
    EXPECT_FALSE(fm().run.pending_remote_run.has_value());
  }
  EXPECT_TRUE(platform::testing::read_text(etherload + ".log").find(root + "/m65.prg") !=
              std::string::npos);
  EXPECT_TRUE(drain_requests().empty());
}

}  // namespace run_machines_peer_test
