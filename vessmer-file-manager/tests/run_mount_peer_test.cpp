// A disk image's mount question answered in a File Manager with its own window, against the
// C64 Ultimate stand-in on loopback: Mount sends the image only, Mount and run the image and
// then the loader, each reported under the file's name through the executor's poll, and the
// mode is remembered for the next question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vessmer-file-manager/tests/run_fixture.hpp"
#include "vessmer-run/tests/run/machine_fixtures.hpp"

namespace run_mount_peer_test {

using run_fixture::RunMessages;
namespace action = run::action;
namespace dialog = run::dialog;
namespace message = app::message;

TEST_F(RunMessages, AMountAnsweredOnTheUltimateStandIn) {
  const machine_test::UltimateServer ultimate("");
  ASSERT_EQ(ultimate.failure(), "");
  setup(R"({"machines": [{"id": "u", "name": "Desk", "kind": "c64u", "address": ")" +
        ultimate.host() + R"("}], "defaults": {"c64u": "u"}})");
  surface = app::SurfaceKind::OwnWindow;
  boot();
  struct Case {
    const char* file;
    bool mount_and_run;
    std::string report;
    std::vector<std::string> requests;
  };
  const std::vector<Case> cases = {
      {"disk.d81",
       false,
       "disk.d81: mounted on drive A of C64 Ultimate (" + ultimate.host() + ")",
       {"POST /v1/drives/a:mount?type=d81 | 16"}},
      {"disk.d64",
       true,
       "disk.d64: mounted on C64 Ultimate (" + ultimate.host() +
           "); loading the first program from drive 8 can take a while",
       {"POST /v1/drives/a:mount?type=d64 | 16", "POST /v1/runners:run_prg | 83"}},
  };
  std::size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    run_on(c.file, action::RunOnMachine{});
    ASSERT_TRUE(fm().run.run_choice.has_value());
    ASSERT_TRUE(std::holds_alternative<dialog::UltimateMount>(fm().run.run_choice->dialog));
    send(message::Run{action::UltimateMountSelectMode{c.mount_and_run}});
    send(message::Run{action::UltimateMountConfirm{}});
    EXPECT_EQ(last_notice(), std::string("Sending ") + c.file + " to the C64 Ultimate\u2026");
    EXPECT_EQ(fm().notices.back().level, 1);
    std::string report;
    settle([&] {
      send(message::Run{action::PollExecutor{}});
      if (last_notice().starts_with(std::string(c.file) + ": ")) report = last_notice();
      return !report.empty();
    });
    EXPECT_EQ(report, c.report);
    const auto requests = ultimate.requests();
    EXPECT_EQ(std::vector(requests.begin() + static_cast<long>(seen), requests.end()), c.requests);
    seen = requests.size();
    EXPECT_EQ(fm().config.run->ultimate_disk_mode, c.mount_and_run ? "mount-and-run" : "mount");
  }
  // The next question starts on the last answer.
  run_on("disk.d64", action::RunOnMachine{});
  ASSERT_TRUE(fm().run.run_choice.has_value());
  EXPECT_TRUE(std::get<dialog::UltimateMount>(fm().run.run_choice->dialog).mount_and_run);
  EXPECT_TRUE(drain_requests().empty());
}

}  // namespace run_mount_peer_test
