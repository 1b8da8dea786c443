// The shared setup file that the maker's tools share: tool locations and named machines.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace setup_store {

struct SetupMachine {
  std::string id;
  std::string name;
  std::string kind;
};

struct SetupDocument {
  std::vector<SetupMachine> machines;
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
