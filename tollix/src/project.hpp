// A project as the workbench holds it: its folder, its project file's record and the folders
// attached beside it in the Explorer.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace project {

using Path = std::filesystem::path;

inline constexpr const char* kProjectFile = "vessmer-project.json";

enum class DistributionFormat : std::uint8_t { D64, D81 };
enum class DistributionInputKind : std::uint8_t { File, FolderContents };

struct Distribution {
  std::string disk_name;
  std::string disk_id;
  std::optional<std::string> program_name;
  DistributionFormat format = DistributionFormat::D64;
};

struct DistributionInput {
  Path source;
  std::optional<std::string> name;
  DistributionInputKind kind = DistributionInputKind::File;
};

struct Target {
  std::string name;
  std::string machine;
  std::string language;
  std::string dialect;
  std::string toolchain;
  std::string run_target;
  std::string run_arguments;
  Path entry;
  std::vector<Path> source_roots;
  std::vector<DistributionInput> assets;
  std::optional<Distribution> distribution;
  // Adapter id -> that adapter's field object, kept as its JSON text.
  std::map<std::string, std::string> settings;
  std::optional<std::string> command;
};

struct ProjectManifest {
  std::uint32_t version = 1;
  std::string name;
  std::string default_target;
  std::vector<Target> targets;
  std::vector<Path> folders;
};

struct OpenProject {
  Path folder;
  ProjectManifest manifest;
};

// A folder opened for the workbench: the project, and whether its project file was read from
// disk (false for a project prepared in memory).
struct OpenedFolder {
  OpenProject project;
  bool manifest_on_disk = false;
};

// Absent means the current folder.
[[nodiscard]] std::expected<OpenedFolder, std::string> open_folder(std::optional<Path> path);

// Puts the name into `slot` when the manifest has a target of that name.
bool target_by_name(const OpenProject& project, const std::string& name, std::string& slot);
[[nodiscard]] const Target* find_target(const ProjectManifest& manifest, const std::string& name);

// The target's own distribution, or the default one C64 and MEGA65 targets get.
[[nodiscard]] std::optional<Distribution> distribution_or_default(const Target& target);

}  // namespace project

namespace folders {

// The project folder first, then the attached folders (relative ones under the project).
[[nodiscard]] std::vector<project::Path> explorer_roots(const project::OpenProject& project);
// "." dropped and ".." resolved, by the text alone.
[[nodiscard]] project::Path normalize(const project::Path& path);

}  // namespace folders

namespace project {

// A folder to open, with the byte that travels with it (a recent entry or a picked folder).
struct OpenRequest {
  OpenedFolder opened;
  std::uint8_t flag = 0;
};

// A project file's text as its record; text after the JSON value is an error.
[[nodiscard]] std::expected<ProjectManifest, std::string> parse_manifest(std::string_view text);

}  // namespace project
