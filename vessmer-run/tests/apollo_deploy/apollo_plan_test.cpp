// Planning an Apollo deploy: the format, the host and the drawer from the settings, the drawer
// that must name a volume, and the destinations of the executable and deploy.txt.
#include <gtest/gtest.h>

#include <string>

#include "vessmer-run/src/apollo_deploy/apollo_deploy.hpp"

namespace apollo_plan_test {

// Checks Apollo planning against settings held in memory, with no setup file or device involved.
// Settings answers the host and drawer it was built with and notes which fields were asked for.
// The table test runs each request through run::plan_for_destination and compares the plan,
// flattened to one line by shown, with the expected text. The last test calls apollo_deploy::plan
// directly and looks at the recorded questions instead of the plan.
class Settings final : public run::LaunchSettings {
 public:
  Settings(std::optional<std::string> host, std::optional<std::string> drawer)
      : host_(std::move(host)), drawer_(std::move(drawer)) {}
  // Field names in the order they were asked. Mutable because the lookups that fill it are const.
  mutable std::vector<std::string> asked;
  run::SettingAnswer tool_path(std::string_view, std::string_view) const override {
    return std::nullopt;
  }
  run::SettingAnswer machine_setting(std::string_view tool, std::string_view field) const override {
    EXPECT_EQ(tool, "apollo");
    asked.emplace_back(field);
    return field == "host" ? host_ : field == "drawer" ? drawer_ : std::nullopt;
  }
  run::PasswordAnswer machine_password(std::string_view) const override { return std::nullopt; }
  std::string settings_page(std::string_view, std::string_view) const override { return "Machine"; }

 private:
  std::optional<std::string> host_, drawer_;
};

// A refusal becomes its text after "error: ", so successes and refusals share one expected column.
// A plan of another kind makes std::get throw, which ends the test instead of printing a
// misleading line.
std::string shown(const run::PlanResult& plan) {
  if (!plan) return "error: " + plan.error();
  const auto& remote = std::get<run::Remote>(*plan);
  const auto& deploy = std::get<run::ApolloDeploy>(remote.action);
  return remote.label + " " + deploy.host + " | " + deploy.executable_destination + " | " +
         deploy.deploy_file_destination + " | " + deploy.command;
}

TEST(ApolloPlan, DestinationsAndRefusals) {
  // The ending shared by the refusals of a drawer that names no volume.
  const std::string fix = "; fix it in Settings \u25B8 Machine";
  const struct {
    const char* what;
    std::string format;
    // An absent value and a blank one are separate inputs: the host is tried both ways, and both
    // must give the same refusal.
    std::optional<std::string> host, drawer;
    std::string artifact, arguments;
    // The line expected from shown. The separator depends on how the drawer ends: "Work:" gives
    // Work:game and "Work:dev/" gives Work:dev/game, while "Personal:Sources" gains a slash and
    // gives Personal:Sources/game.
    std::string plan;
  } cases[] = {
      {"a drawer", "amiga-exe", " vampire.lan ", " Personal:Sources ", "build/game", " -v ",
       "Apollo vampire.lan | Personal:Sources/game | Personal:Sources/deploy.txt | game -v"},
      {"a volume alone", "amiga-exe", "v", "Work:", "build/game", "",
       "Apollo v | Work:game | Work:deploy.txt | game"},
      {"a drawer ending in a slash", "amiga-exe", "v", "Work:dev/", "build/game", "",
       "Apollo v | Work:dev/game | Work:dev/deploy.txt | game"},
      {"another format", "mega65-prg", "v", "Work:", "build/game", "",
       "error: the Apollo runs amiga-exe artifacts, not mega65-prg"},
      {"no host", "amiga-exe", std::nullopt, "Work:", "build/game", "",
       "error: no Apollo host configured \u2014 add a default Apollo in the Settings \u25B8 "
       "Machine "
       "machine list"},
      {"a host of spaces, before the drawer", "amiga-exe", "   ", std::nullopt, "build/game", "",
       "error: no Apollo host configured \u2014 add a default Apollo in the Settings \u25B8 "
       "Machine "
       "machine list"},
      {"no drawer", "amiga-exe", "v", " ", "build/game", "",
       "error: no Apollo deploy drawer configured \u2014 set it in Settings \u25B8 Machine"},
      {"a drawer without a volume", "amiga-exe", "v", "Sources", "build/game", "",
       "error: the Apollo deploy drawer must name a volume, like Personal:Sources \u2014 got "
       "\"Sources\"" +
           fix},
      {"a drawer whose colon leads", "amiga-exe", "v", ":Sources", "build/game", "",
       "error: the Apollo deploy drawer must name a volume, like Personal:Sources \u2014 got "
       "\":Sources\"" +
           fix},
      {"quotes in the drawer are escaped", "amiga-exe", "v", "a\"b\\", "build/game", "",
       "error: the Apollo deploy drawer must name a volume, like Personal:Sources \u2014 got "
       "\"a\\\"b\\\\\"" +
           fix},
      {"a name the Amiga shell splits", "amiga-exe", "v", "Work:", "build/my game", "",
       "error: the Amiga cannot run `my game`: its name contains a space, which the Amiga shell "
       "splits or interprets \u2014 rename the entry file"},
  };
  for (const auto& c : cases) {
    const Settings settings(c.host, c.drawer);
    const run::RunRequest request{c.artifact, c.format, "apollo", "/w", c.arguments, {}};
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it; `what` names
    // the row.
    EXPECT_EQ(shown(run::plan_for_destination(request, settings)), c.plan) << c.what;
  }
}

TEST(ApolloPlan, TheHostIsAskedBeforeTheDrawer) {
  // The drawer is valid, so the missing host is the only reason for planning to stop early.
  const Settings settings(std::nullopt, "Work:");
  (void)apollo_deploy::plan(settings, {"build/game", "amiga-exe", "apollo", "/w", "", {}});
  // Comparing the whole list also fails if the host is asked twice or the drawer is asked at all.
  EXPECT_EQ(settings.asked, std::vector<std::string>{"host"});
}

}  // namespace apollo_plan_test
