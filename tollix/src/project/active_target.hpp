// The active target as a command needs it: the project folder, a copy of the target, the
// keychain and the shared setup loaded for this request; or the status line that says why
// there is none.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>

#include "tollix/src/catalog/doc_entry.hpp"
#include "tollix/src/project/manifest.hpp"
#include "tollix/src/status/status.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"

namespace keychain {
class Keychain;
}
namespace tollix_app {
struct Workbench;
}

namespace project {

struct ActiveTarget {
  std::filesystem::path project_folder;
  Target target;
  std::shared_ptr<keychain::Keychain> keychain;
  setup_store::SetupDocument setup;
};

// The target of that name, which the manifest must have.
[[nodiscard]] const Target& active_target_ref(const ProjectManifest& manifest,
                                              const std::string& name);

// "open a project first (⇧⌘O)" at warning level, the shortcut in the platform's display form.
[[nodiscard]] tollix_app::StatusLine no_project_status();

// "open a project first (⇧⌘O)" at warning level without a project or an active target; the
// shared setup's load error at error level.
[[nodiscard]] std::expected<ActiveTarget, tollix_app::StatusLine> active_target(
    const tollix_app::Workbench& wb);

// Puts the refusal on the status line; the target when there is one.
[[nodiscard]] std::optional<ActiveTarget> take_active_target(tollix_app::Workbench& wb);

}  // namespace project

namespace docs {

// Keeps the catalogue and replaces the Docs tree with its search for the current query; no
// catalogue clears both.
void show_catalogue(tollix_app::Workbench& wb, Catalogue catalogue);

// Points the editor's registers, reference pages and preferred language at the active target's
// machine and language and rebuilds the catalogue for the target, unless one built for it a
// moment ago is given; a shared setup that cannot be read clears Docs and says why on the
// status line. Without a project only clears Docs. The built-in documents are shown at once;
// an Amiga target's NDK autodocs are read as a job (`load_ndk_autodocs`).
void sync_with_active_target(tollix_app::Workbench& wb, Catalogue built = nullptr);

// Starts reading the NDK autodocs of the target, if it has any, in place of a read still
// running; their pages join the catalogue shown when they are in. A job that cannot start says
// so on the status line.
void load_ndk_autodocs(tollix_app::Workbench& wb, const project::ActiveTarget& context);

// Takes the NDK autodocs once they are read and adds them to the catalogue; called every tick.
void collect_ndk_autodocs(tollix_app::Workbench& wb);

// Whether the NDK autodocs are still being read: the Docs tab says so.
[[nodiscard]] bool ndk_autodocs_loading(const tollix_app::Workbench& wb);

}  // namespace docs
