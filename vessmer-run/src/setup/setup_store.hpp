// The shared setup file that the maker's tools share: tool locations and named machines.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zqm-core/src/json/value.hpp"

namespace setup_store {

// A named machine: "c64u", "mega65" or "apollo" as its kind; the Apollo's deploy drawer as
// "Volume:path".
struct SetupMachine {
  std::string id;
  std::string name;
  std::string kind;
  std::optional<std::string> address = std::nullopt;
  std::optional<std::string> drawer = std::nullopt;
  bool has_password = false;
  std::vector<std::string> password_trusts = {};
  // Every field, in order (the trusts by position).
  friend bool operator==(const SetupMachine&, const SetupMachine&) = default;
};

// One tool's entry: the user's own field values, and the locations recorded for fields of a
// tool the workbench installed itself.
struct SetupTool {
  std::map<std::string, zqm::json::Value> fields;
  std::map<std::string, std::string> managed;
};

struct SetupDocument {
  std::map<std::string, SetupTool> tools;
  std::vector<SetupMachine> machines;
  // Kind -> the id of that kind's default machine.
  std::map<std::string, std::string> defaults;
};

struct SetupError {
  std::string message;
  [[nodiscard]] const std::string& text() const { return message; }
};

// home/.config/vessmer-labs/config.json, home as for every settings file (the current folder
// when there is none).
[[nodiscard]] std::filesystem::path default_path();

[[nodiscard]] std::expected<SetupDocument, SetupError> load(const std::filesystem::path& path);

[[nodiscard]] const std::vector<SetupMachine>& machines(const SetupDocument& document);

}  // namespace setup_store
