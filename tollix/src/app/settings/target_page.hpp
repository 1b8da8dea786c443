// The Target page's form against the open project: building it from a target, writing it back,
// and the pending edits (a rename being typed, then the form) that every target-list action of
// the Settings dialog applies first, so that no typed change is lost when the page moves on.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tollix/src/build/tool_fields.hpp"
#include "tollix/src/project/manifest.hpp"
#include "tollix/src/settings/settings_drafts.hpp"

namespace tollix_app {
struct Workbench;
}
namespace project {
struct OpenProject;
}

namespace target {

// One row per stored input or source root, in their order, each with a fresh row id.
[[nodiscard]] std::vector<target_page::AssetRow> assign_ids(
    std::span<const project::DistributionInput> assets);
[[nodiscard]] std::vector<target_page::IncludeRow> map_records(
    std::span<const project::Path> source_roots);

}  // namespace target

namespace project {

// (old name, new name) of an applied rename; none when no rename was pending.
using AppliedRename = std::optional<std::pair<std::string, std::string>>;

// Applies the Project page's pending rename to the manifest in memory: the typed name exactly
// as typed, refused when blank or another target's; the default target, the active target and
// the open form follow, and the rename field closes. Nothing to do while the dialog is closed
// or no rename is pending. On failure the rename stays pending and the manifest as it was.
[[nodiscard]] std::expected<AppliedRename, std::string> apply_pending_rename(
    tollix_app::Workbench& wb);
// The same step under the name the Settings dialog's Save uses.
[[nodiscard]] inline std::expected<AppliedRename, std::string> edit_targets(
    tollix_app::Workbench& wb) {
  return apply_pending_rename(wb);
}

// The Save step of the project settings, on a copy of the manifest: the open form's entry
// must not be blank, the form converts against the copy's target of its name (skipped when
// the copy has none), the project name becomes the trimmed draft (refused when blank), the
// copy passes the manifest check, and the converted target replaces its namesake.
[[nodiscard]] std::expected<void, std::string> apply_project_settings(
    ProjectManifest& copy, const settings::SettingsDrafts& drafts);

}  // namespace project

namespace target_page {

// The form of a stored target; with no stored command the toolchain's default shows, and a
// target without a distribution shows its machine's default one.
[[nodiscard]] TargetForm form_from_target(const project::Target& target);
// The form of the open project's target of that name; none without a project or such a target.
[[nodiscard]] std::optional<TargetForm> form_for_named(const tollix_app::Workbench& wb,
                                                       const std::string& name);
// Writes the open form back into its target of the open project; nothing to do while the
// dialog is closed or no form is open. A refused form changes nothing.
[[nodiscard]] std::expected<void, std::string> apply_form(tollix_app::Workbench& wb);
// The pending rename, then the form; the name to use from now on for `name` (its new name when
// the rename changed exactly that target).
[[nodiscard]] std::expected<std::string, std::string> apply_edits(tollix_app::Workbench& wb,
                                                                  const std::string& name);
// The form, after a list edit that has applied the rename already; the rename is let go
// whatever the outcome.
[[nodiscard]] std::expected<void, std::string> apply_after_list_edit(
    tollix_app::Workbench& wb, project::AppliedRename renamed);
// After a target was removed from the open project: an open dialog counts the project as
// changed, drops the rename, and leaves a form of the removed target (or no form) for the
// default target's on the Project page.
void follow_removed_target(tollix_app::Workbench& wb, const std::string& removed);

// The tool locations the Machine page lists: every shared field in tool order, and with a
// project open only those of the tools its targets use as toolchain or run target.
[[nodiscard]] std::vector<settings::ToolField> toolchain_choices(
    const project::OpenProject* project);

}  // namespace target_page
