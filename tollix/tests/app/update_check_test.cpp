// The update check's status from its answer: which release is offered against the running
// version, and the one line each status shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tollix/src/app/updates.hpp"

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

}  // namespace update_check_test
