// A project as the workbench holds it: its folder, its manifest with the bytes last seen on
// disk, the checks and edits of its target list, the active target and the target settings.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tollix/src/project/manifest.hpp"

namespace project {

struct OpenProject {
  OpenProject() = default;
  OpenProject(Path folder_path, ProjectManifest project_manifest,
              std::optional<std::string> bytes = std::nullopt, bool on_disk = false)
      : folder(std::move(folder_path)),
        manifest(std::move(project_manifest)),
        manifest_bytes(std::move(bytes)),
        manifest_on_disk(on_disk) {}

  Path folder;
  ProjectManifest manifest;
  // The project file's bytes as this process last read or wrote them; absent when the folder
  // had no project file.
  std::optional<std::string> manifest_bytes;
  // Read from the file or saved to it since; false for a default manifest made in memory.
  bool manifest_on_disk = false;
};

// A folder opened for the workbench: the project, and whether its project file was read from
// disk (false for a project prepared in memory).
struct OpenedFolder {
  OpenProject project;
  bool manifest_on_disk = false;
};

// A folder to open, with the byte that travels with it (a recent entry or a picked folder).
struct OpenRequest {
  OpenedFolder opened;
  std::uint8_t flag = 0;
};

namespace error {
struct Io {
  std::string error;
};
struct Parse {
  std::string error;
};
struct UnsupportedVersion {
  std::uint32_t version = 0;
};
struct NoTargets {};
struct DuplicateTarget {
  std::string name;
};
struct MissingDefault {
  std::string name;
};
struct UnknownTarget {
  std::string name;
};
struct LastTarget {};
struct BlankName {};
}  // namespace error

// The error of reading and checking a project file and of every target edit.
struct ProjectError {
  std::variant<error::Io, error::Parse, error::UnsupportedVersion, error::NoTargets,
               error::DuplicateTarget, error::MissingDefault, error::UnknownTarget,
               error::LastTarget, error::BlankName>
      kind;
  [[nodiscard]] std::string text() const;
};

template <class T>
using ProjectResult = std::expected<T, ProjectError>;

// Reads the folder's project file and checks it. A folder without one gives a default
// manifest (named after the folder, one C64 KickAssembler target) with `manifest_on_disk` false.
[[nodiscard]] ProjectResult<OpenProject> load_folder(const Path& folder);
// Absent means the current folder. Errors are the ProjectError texts.
[[nodiscard]] std::expected<OpenedFolder, std::string> open_folder(std::optional<Path> path);
// A project file's text as its record, without the manifest check.
[[nodiscard]] std::expected<ProjectManifest, std::string> parse_manifest(std::string_view text);

// Version 1, at least one target, unique names, the default among them.
[[nodiscard]] ProjectResult<void> validate_manifest(const ProjectManifest& manifest);

// Writes the manifest to the project file, only while the file still holds `manifest_bytes`
// (or is absent where they are); the new bytes replace the file atomically. On success
// `manifest_bytes` holds them; on failure nothing changes. The error is one line.
[[nodiscard]] std::expected<void, std::string> write_manifest(OpenProject& project);
// The caller has put the edited manifest into `project`; a failed write puts `before` and
// the old `manifest_on_disk` back.
[[nodiscard]] std::expected<void, std::string> save_manifest(OpenProject& project,
                                                             ProjectManifest before);

// Target-list edits: each works on a copy, checks it and replaces the manifest only then.
[[nodiscard]] ProjectResult<void> add_target(ProjectManifest& manifest, Target target);
[[nodiscard]] ProjectResult<std::string> new_target(ProjectManifest& manifest);
[[nodiscard]] ProjectResult<std::string> duplicate_target(ProjectManifest& manifest,
                                                          const std::string& name);
[[nodiscard]] ProjectResult<void> set_default_target(ProjectManifest& manifest,
                                                     const std::string& name);
// True when the entry changed.
[[nodiscard]] ProjectResult<bool> set_target_entry(ProjectManifest& manifest,
                                                   const std::string& name, const Path& path);
// Removes the target; a removed default becomes the first target left.
[[nodiscard]] ProjectResult<void> remove_target_from(ProjectManifest& manifest,
                                                     const std::string& name);
// Renames `current` to `edited` exactly as typed (the default follows); renaming to the same
// bytes only checks the manifest. Gives (current, edited).
[[nodiscard]] ProjectResult<std::pair<std::string, std::string>> rename_target(
    ProjectManifest& manifest, const std::string& current, const std::string& edited);

[[nodiscard]] const Target* find_target(const ProjectManifest& manifest, const std::string& name);
// Puts the name into `slot` when the manifest has a target of that name.
bool target_by_name(const OpenProject& project, const std::string& name, std::string& slot);
// The same, for the active target name.
bool select_target(std::optional<std::string>& active, const OpenProject& project,
                   const std::string& name);
// The active target; its absence is a broken invariant.
[[nodiscard]] const Target& active_target_ref(const std::optional<std::string>& active,
                                              const OpenProject& project);
// Switch Target: the next target after the active one, the last wrapping to the first.
void next_target_name(std::optional<std::string>& active, const OpenProject& project);

// A copy of the target on another toolchain; the known machine and toolchain pairs also set
// the language and dialect.
[[nodiscard]] Target with_toolchain(const Target& target, std::string_view toolchain);
// Each target's toolchain and run target, in manifest order, without repeats; none without
// a project.
[[nodiscard]] std::optional<std::vector<std::string>> used_toolchains(const OpenProject* project);

// The target's own distribution, or the default one C64 and MEGA65 targets get.
[[nodiscard]] std::optional<Distribution> distribution_or_default(const Target& target);

}  // namespace project

namespace settings_map {

// The trimmed string at tool id and field key; none for anything else or a blank string.
[[nodiscard]] std::optional<std::string> get_str(const project::SettingsMap& settings,
                                                 std::string_view tool, std::string_view key);
// Sets the field (creating the tool's object) or, with none, removes it (and the tool's
// object when that leaves it empty). A tool entry that is not an object is left alone.
void set_str(project::SettingsMap& settings, std::string_view tool, std::string_view key,
             std::optional<zqm::json::Value> value);

}  // namespace settings_map
