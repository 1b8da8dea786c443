// The project file's records and their stored JSON form: read strictly (positions in every
// error text), written pretty with two spaces, keys in declaration order and one final line
// feed.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zqm-core/src/json/value.hpp"

namespace project {

using Path = std::filesystem::path;

inline constexpr const char* kProjectFile = "vessmer-project.json";

enum class DistributionFormat : std::uint8_t { D64, D81 };
enum class DistributionInputKind : std::uint8_t { File, FolderContents };

struct Distribution {
  DistributionFormat format = DistributionFormat::D64;
  std::string disk_name;
  std::string disk_id;
  std::optional<std::string> program_name;

  friend bool operator==(const Distribution&, const Distribution&) = default;
};

struct DistributionInput {
  Path source;
  DistributionInputKind kind = DistributionInputKind::File;
  std::optional<std::string> name;

  friend bool operator==(const DistributionInput&, const DistributionInput&) = default;
};

// Tool id -> that tool's field object; any JSON is kept, objects with their keys in byte order.
using SettingsMap = std::map<std::string, zqm::json::Value>;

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
  SettingsMap settings;
  std::optional<std::string> command;

  friend bool operator==(const Target&, const Target&) = default;
};

struct ProjectManifest {
  std::uint32_t version = 1;
  std::string name;
  std::string default_target;
  std::vector<Target> targets;
  std::vector<Path> folders;

  // The whole file's bytes; the error is the reader's message with " at line {n} column {m}".
  [[nodiscard]] static std::expected<ProjectManifest, std::string> deserialize(
      std::string_view bytes);

  friend bool operator==(const ProjectManifest&, const ProjectManifest&) = default;
};

// The file's text, ending in one line feed. Fails only on a path that is not valid UTF-8
// ("path contains invalid UTF-8 characters").
[[nodiscard]] std::expected<std::string, std::string> serialize(const ProjectManifest& manifest);

}  // namespace project
