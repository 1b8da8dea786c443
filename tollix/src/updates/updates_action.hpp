// What the Release Notes buttons and the update switches ask: open the offered release's
// notes, the answer of that opening, and the two switches of Settings ▸ General.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace tollix_app {

namespace updates_action {
struct OpenReleaseNotes {};
struct ReleaseNotesOpened {
  std::optional<std::string> error;
};
struct SetCheckForUpdates {
  bool on = false;
};
struct SetOfferBetas {
  bool on = false;
};
}  // namespace updates_action
using UpdatesAction =
    std::variant<updates_action::OpenReleaseNotes, updates_action::ReleaseNotesOpened,
                 updates_action::SetCheckForUpdates, updates_action::SetOfferBetas>;

}  // namespace tollix_app
