/*
 * Runs one message through a full runtime and checks that a file: address comes back as an error.
 * Open makes the update return an open_url task, whose result is mapped to Opened, and the next
 * update stores that in a vector the test reads. The runtime is attached to the host before it
 * boots, and draining it after the host is woken delivers the result.
 */
#include "toolkit/src/platform_tasks.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "toolkit/src/simulator.hpp"
#include "toolkit/src/space.hpp"

namespace toolkit {
namespace platform_tasks_test {

using namespace std::chrono_literals;

struct Open {
  std::string url;
};
struct Opened {
  OpenUrlOutcome outcome;
};
using Msg = std::variant<Open, Opened>;

TEST(PlatformTasks, OpeningAnAddressOutsideTheAllowedSchemesComesBackRefused) {
  std::vector<OpenUrlOutcome> outcomes;
  Application<int, Msg> app{[] {
                              return std::pair{0, Task<Msg>::none()};
                            },
                            [&](int&, Msg m) -> Task<Msg> {
                              if (auto* o = std::get_if<Open>(&m))
                                return task::open_url(o->url).map(
                                    [](OpenUrlOutcome r) { return Msg(Opened{std::move(r)}); });
                              outcomes.push_back(std::get<Opened>(m).outcome);
                              return Task<Msg>::none();
                            },
                            [](const int&) { return Element<Msg>(space(px(1), px(1))); },
                            [](const int&) { return Subscription<Msg>::none(); }};
  TestHost host;
  FixedCellMeasurer cells;
  Runtime rt{app, host, cells, {100, 100}};
  host.attach(rt);
  rt.boot();
  rt.send(AnyMessage(Msg(Open{"file:///etc/passwd"})));
  // Gives up after 500 sleeps of at least 1 ms each, so a wake that never comes ends in the size
  // check below rather than a hang.
  for (int i = 0; i < 500 && !host.woken; ++i) std::this_thread::sleep_for(1ms);
  rt.drain();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].url, "file:///etc/passwd");
  EXPECT_FALSE(outcomes[0].ok());
  EXPECT_EQ(outcomes[0].error,
            "cannot open file:///etc/passwd: only http:, https: and mailto: links are opened");
}

}  // namespace platform_tasks_test
}  // namespace toolkit
