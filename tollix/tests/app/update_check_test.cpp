// The update check's status from its answer: which release is offered against the running
// version, and the one line each status shows; the Settings switches applied on Save, which
// start a check only when none has run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tollix/src/app/update.hpp"
#include "tollix/src/jobs/jobs.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/src/updates/updates.hpp"
#include "tollix/tests/app/support.hpp"

namespace update_check_test {

using updates::UpdateCheckState;
using updates::UpdateStatus;
namespace s = updates::update_status;

manifest::Release release(std::string version) {
  return {version, "https://example.org/tollix-" + version + ".tar.gz", std::string(64, 'e'),
          "https://example.org/notes/" + version};
}

// A check that answered with a fetched manifest carrying this feed.
UpdateCheckState answered(std::optional<manifest::Releases> feed, bool offer_betas = false) {
  manifest::ManifestStatus status;
  status.published = "2026-12-01";
  status.sequence = 8;
  status.releases = std::move(feed);
  return {std::move(status), std::nullopt, true, offer_betas};
}

TEST(UpdateCheck, TheOfferedReleaseAgainstTheRunningVersion) {
  struct Case {
    const char* running;
    std::optional<manifest::Release> stable;
    std::optional<manifest::Release> beta;
    bool offer_betas;
    std::optional<std::string> offered;  // absent: nothing newer
  };
  const std::vector<Case> cases = {
      {"0.5.0-beta.7", release("0.4.1"), std::nullopt, false, std::nullopt},
      {"0.5.0-beta.7", release("0.5.0"), std::nullopt, false, "0.5.0"},
      // A prerelease running version always considers betas.
      {"0.5.0-beta.7", std::nullopt, release("0.5.0-beta.8"), false, "0.5.0-beta.8"},
      {"0.5.0-beta.7", release("0.5.0"), release("0.5.0-beta.9"), false, "0.5.0"},
      {"0.5.0-beta.7", release("0.5.0"), release("0.6.0-beta.1"), false, "0.6.0-beta.1"},
      {"0.5.0-beta.7", std::nullopt, release("0.5.0-beta.7"), false, std::nullopt},
      {"0.5.0-beta.7", std::nullopt, release("0.5.0-beta.10"), false, "0.5.0-beta.10"},
      // A release running version offers betas only when asked to.
      {"0.5.0", release("0.5.1"), release("0.6.0-rc.1"), false, "0.5.1"},
      {"0.5.0", release("0.5.1"), release("0.6.0-rc.1"), true, "0.6.0-rc.1"},
      {"0.5.0", std::nullopt, release("0.6.0-rc.1"), false, std::nullopt},
      // An equal version gives the beta.
      {"0.5.0", release("0.6.0"), release("0.6.0+b.2"), true, "0.6.0+b.2"},
      {"0.5.0", release("0.6.0"), release("0.5.5"), true, "0.6.0"},
      // A version that cannot be read is skipped.
      {"0.5.0", release("0.6"), release("0.6.0-rc.1"), true, "0.6.0-rc.1"},
      {"0.5.0", std::nullopt, std::nullopt, true, std::nullopt},
  };
  for (const Case& c : cases) {
    const UpdateStatus status = updates::compare_release_version(
        answered(manifest::Releases{c.stable, c.beta}, c.offer_betas), c.running);
    const UpdateStatus expected =
        c.offered ? UpdateStatus(s::Newer{release(*c.offered)}) : UpdateStatus(s::NothingNewer{});
    EXPECT_EQ(status, expected) << "running " << c.running << ", offered "
                                << c.offered.value_or("nothing") << ": "
                                << updates::status_text(status);
  }
  // This build's own version is the default.
  EXPECT_EQ(updates::compare_release_version(
                answered(manifest::Releases{std::nullopt, release("0.5.0-beta.8")})),
            UpdateStatus(s::Newer{release("0.5.0-beta.8")}));
}

TEST(UpdateCheck, StatesBeforeAndBesideAFeed) {
  UpdateCheckState off = answered(manifest::Releases{release("9.0.0"), std::nullopt});
  off.check_for_updates = false;
  EXPECT_EQ(updates::compare_release_version(off), UpdateStatus(s::Off{}));

  const UpdateCheckState waiting{std::nullopt, std::nullopt, true, false};
  EXPECT_EQ(updates::compare_release_version(waiting), UpdateStatus(s::Checking{}));

  const UpdateCheckState failed{std::string("the check stopped without answering"), std::nullopt,
                                true, false};
  EXPECT_EQ(updates::compare_release_version(failed),
            UpdateStatus(s::Failed{"the check stopped without answering"}));

  // A note means the network copy was not used: its releases never count.
  UpdateCheckState noted = answered(manifest::Releases{release("9.0.0"), std::nullopt});
  std::get<manifest::ManifestStatus>(*noted.answer).note =
      manifest::hosted::note::Unreachable{"Connection refused"};
  EXPECT_EQ(updates::compare_release_version(noted),
            UpdateStatus(s::Failed{"unreachable (Connection refused)"}));

  EXPECT_EQ(updates::compare_release_version(answered(std::nullopt)),
            UpdateStatus(s::NothingNewer{}));
  EXPECT_EQ(updates::compare_release_version(answered(std::nullopt), "0.5"),
            UpdateStatus(s::Failed{"this Tollix's own version 0.5 is not semver"}));
}

TEST(UpdateCheck, EachStatusHasItsLine) {
  struct Case {
    UpdateStatus status;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{
           {s::Off{}, "Update check is off (Settings ▸ General)."},
           {s::Checking{}, "Checking for updates…"},
           {s::Failed{"unreachable (Connection refused)"},
            "Could not check for updates: unreachable (Connection refused)."},
           {s::NothingNewer{}, "No newer version is published."},
           {s::Newer{release("0.5.0")}, "Version 0.5.0 is available."},
       })
    EXPECT_EQ(updates::status_text(c.status), c.text);
}

namespace message = tollix_app::message;
namespace action = tollix_app::updates_action;

// The switches saved from the General page, as the user sets them and presses Save.
class UpdateSwitches : public tollix_test::WorkbenchTest {
 protected:
  void run(tollix_app::WorkbenchMessage m) {
    static_cast<void>(runner_.run(tollix_app::update(wb(), std::move(m))));
  }
  void save(bool check_for_updates, bool offer_betas) {
    settings::open_with_setup(wb(), 0, {});
    run(message::Updates{action::SetCheckForUpdates{check_for_updates}});
    run(message::Updates{action::SetOfferBetas{offer_betas}});
    run(message::SaveSettings{});
    ASSERT_FALSE(wb().settings);
    EXPECT_EQ(wb().update_check->check_for_updates, check_for_updates);
    EXPECT_EQ(wb().update_check->offer_betas, offer_betas);
  }
  // What the bottom bar and the About box say now.
  std::string shown() {
    return updates::status_text(updates::compare_release_version(*wb().update_check));
  }
};

// Off at the start: Save starts the check, its curl meets the closed proxy the tests run
// behind, and the answer arrives on a tick without a restart.
TEST_F(UpdateSwitches, SwitchingOnStartsTheCheckWhoseAnswerIsShown) {
  *wb().update_check = updates::start_at_boot(false, false);
  ASSERT_FALSE(wb().update_check->thread);
  EXPECT_EQ(shown(), "Update check is off (Settings \u25B8 General).");
  wb().idle_ticks = 500;
  save(true, false);
  ASSERT_TRUE(wb().update_check->thread) << "the check runs";
  EXPECT_EQ(wb().idle_ticks, 0u) << "the ticks run fast while it does";
  EXPECT_EQ(shown(), "Checking for updates\u2026");
  wb().update_check->thread->wait();
  run(message::Tick{});
  EXPECT_FALSE(wb().update_check->thread);
  ASSERT_TRUE(wb().update_check->answer);
  EXPECT_TRUE(shown().starts_with("Could not check for updates: ")) << shown();
}

// On at the start with an answer held: off keeps the answer, on again starts nothing and shows
// the same answer; only the beta switch changed judges that answer again.
TEST_F(UpdateSwitches, AnAnswerHeldIsUsedAgainAndJudgedWithTheNewSwitches) {
  *wb().update_check = answered(manifest::Releases{release("0.6.0"), release("0.7.0-rc.1")});
  const auto before = wb().update_check->answer;
  EXPECT_EQ(shown(), "Version 0.7.0-rc.1 is available.") << "this build is itself a prerelease";

  save(false, false);
  EXPECT_EQ(shown(), "Update check is off (Settings \u25B8 General).");
  EXPECT_EQ(wb().update_check->answer, before) << "switching off forgets nothing";
  save(true, false);
  EXPECT_FALSE(wb().update_check->thread) << "no second check";
  EXPECT_EQ(wb().update_check->answer, before);
  EXPECT_EQ(shown(), "Version 0.7.0-rc.1 is available.");

  // Against a release build the beta switch decides.
  const auto offered = [&] {
    return updates::status_text(updates::compare_release_version(*wb().update_check, "0.5.0"));
  };
  EXPECT_EQ(offered(), "Version 0.6.0 is available.");
  save(true, true);
  EXPECT_FALSE(wb().update_check->thread) << "only the betas changed";
  EXPECT_EQ(offered(), "Version 0.7.0-rc.1 is available.");
}

// A check running when checks go off runs on, and its answer still arrives.
TEST_F(UpdateSwitches, SwitchingOffStopsNoRunningCheck) {
  std::promise<void> go;
  auto [thread, refused] =
      tool_jobs::start_joined<manifest::ManifestStatus>([wait = go.get_future().share()] {
        wait.wait();
        return manifest::ManifestStatus{};
      });
  ASSERT_FALSE(refused);
  *wb().update_check = {std::nullopt, std::move(thread), true, false};
  save(false, false);
  ASSERT_TRUE(wb().update_check->thread);
  save(true, false);
  go.set_value();
  wb().update_check->thread->wait();
  run(message::Tick{});
  EXPECT_TRUE(wb().update_check->answer) << "the one check answered";
  EXPECT_EQ(shown(), "No newer version is published.");
}

// A check whose thread cannot start says so in one line; the switches stay as saved, and
// nothing claims a check is under way.
TEST_F(UpdateSwitches, ACheckThatCannotStartIsReported) {
  *wb().update_check = updates::start_at_boot(false, false);
  jobs::refuse_next_spawn_for_tests("no threads left");
  save(true, false);
  EXPECT_FALSE(wb().update_check->thread);
  ASSERT_TRUE(wb().status);
  EXPECT_EQ(*wb().status,
            (tollix_app::StatusLine{"could not start the update check: no threads left",
                                    tollix_app::kError}));
  EXPECT_EQ(shown(),
            "Could not check for updates: could not start a background job: no threads left.");
}

}  // namespace update_check_test
