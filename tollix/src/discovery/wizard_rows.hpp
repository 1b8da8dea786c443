// What discovery found for one tool, named after the tool report's words, and the setup
// wizard's tool rows made from it.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tollix/src/discovery/catalogue.hpp"

namespace discovery {

namespace tool_state {
// The file ran and printed the tool's banner.
struct Ok {
  std::filesystem::path path = {};
  std::optional<std::string> version = std::nullopt;
  friend bool operator==(const Ok&, const Ok&) = default;
};
// A file with the tool's name is there, but it was not run.
struct Found {
  std::filesystem::path path = {};
  std::string note = {};
  friend bool operator==(const Found&, const Found&) = default;
};
// The file ran to its end, and its output (at most three lines) lacks the banner.
struct NotIt {
  std::filesystem::path path = {};
  std::string output = {};
  friend bool operator==(const NotIt&, const NotIt&) = default;
};
// The file could not be run, did not finish, or its configured path does not exist.
struct Broken {
  std::filesystem::path path = {};
  std::string reason = {};
  friend bool operator==(const Broken&, const Broken&) = default;
};
// The program needs a Java runtime and none could be started.
struct NoJava {
  std::filesystem::path path = {};
  friend bool operator==(const NoJava&, const NoJava&) = default;
};
// A Java runtime older than the minimum, or one whose version cannot be read.
struct TooOld {
  std::filesystem::path path = {};
  std::optional<std::string> version = std::nullopt;
  friend bool operator==(const TooOld&, const TooOld&) = default;
};
// The system refuses to run the program while it carries the download flag.
struct Blocked {
  std::filesystem::path path = {};
  std::filesystem::path bundle = {};
  friend bool operator==(const Blocked&, const Blocked&) = default;
};
// No candidate file was found.
struct Missing {
  friend bool operator==(const Missing&, const Missing&) = default;
};
}  // namespace tool_state

using ToolState =
    std::variant<tool_state::Ok, tool_state::Found, tool_state::NotIt, tool_state::Broken,
                 tool_state::NoJava, tool_state::TooOld, tool_state::Blocked, tool_state::Missing>;

// The file a state is about; nothing for Missing.
[[nodiscard]] inline std::optional<std::filesystem::path> state_path(const ToolState& state) {
  return std::visit(
      [](const auto& s) -> std::optional<std::filesystem::path> {
        if constexpr (requires { s.path; }) {
          return s.path;
        } else {
          return std::nullopt;
        }
      },
      state);
}

// One catalogue entry and what discovery found for it.
struct ToolFinding {
  const KnownTool* entry = nullptr;
  ToolState state = tool_state::Missing{};

  // OK or FOUND: the tool can be used as it is.
  [[nodiscard]] bool ready() const {
    return std::holds_alternative<tool_state::Ok>(state) ||
           std::holds_alternative<tool_state::Found>(state);
  }
};

// Every known tool's finding, or why the search could not run at all.
using Findings = std::expected<std::vector<ToolFinding>, std::string>;

}  // namespace discovery

namespace setup {

// How a found tool's version compares with the version its output handling was captured
// from: only an OK tool with a version that has a tested version gets a note.
namespace version_note {
struct Nothing {
  friend bool operator==(const Nothing&, const Nothing&) = default;
};
struct Matches {
  friend bool operator==(const Matches&, const Matches&) = default;
};
struct Differs {
  std::string found;
  std::string tested;
  friend bool operator==(const Differs&, const Differs&) = default;
};
}  // namespace version_note
using TestedVersionNote =
    std::variant<version_note::Nothing, version_note::Matches, version_note::Differs>;

// One row of the wizard's tool list: the kind's table row, what the search found for its
// tool setting and the catalogue entry that found it.
struct WizardToolRow {
  SetupToolRow setup_row;
  discovery::ToolState state = discovery::tool_state::Missing{};
  const discovery::KnownTool* entry = nullptr;
  TestedVersionNote note = version_note::Nothing{};
  // Shown under a primary row; never makes a step ready on its own.
  bool secondary = false;

  // OK or FOUND: the tool can be used as it is.
  [[nodiscard]] bool ready() const {
    return std::holds_alternative<discovery::tool_state::Ok>(state) ||
           std::holds_alternative<discovery::tool_state::Found>(state);
  }
  // The program of a ready row.
  [[nodiscard]] std::optional<std::filesystem::path> program() const {
    if (!ready()) return std::nullopt;
    return discovery::state_path(state);
  }
};

}  // namespace setup

namespace setup_wizard {

using WizardToolRow = setup::WizardToolRow;

}  // namespace setup_wizard
