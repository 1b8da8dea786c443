// The setup wizard's tool rows: what the search found for each tool, and the two bytes of the
// setup tool table that place the row on a wizard step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace discovery {

// A probed tool's state. OK is the tested version; BLOCKED is the one that says why. FOUND and
// TOO OLD keep the program and the version text the probe read.
namespace tool_state {
struct Ok {};
struct Found {
  std::filesystem::path path = {};
  std::optional<std::string> version = std::nullopt;
  friend bool operator==(const Found&, const Found&) = default;
};
struct NotIt {};
struct Broken {};
struct NoJava {};
struct TooOld {
  std::filesystem::path path = {};
  std::optional<std::string> version = std::nullopt;
  friend bool operator==(const TooOld&, const TooOld&) = default;
};
struct Blocked {
  std::string reason;
};
struct Missing {};
}  // namespace tool_state

using ToolState =
    std::variant<tool_state::Ok, tool_state::Found, tool_state::NotIt, tool_state::Broken,
                 tool_state::NoJava, tool_state::TooOld, tool_state::Blocked, tool_state::Missing>;

}  // namespace discovery

namespace setup_wizard {

enum class ToolRole : std::uint8_t {
  Language = 0,
  Emulator = 1,
  RealHardware = 2,
  Runtime = 3,
  Companion = 4,
};

struct WizardToolRow {
  discovery::ToolState state;
  ToolRole role = ToolRole::Language;
  bool secondary = false;  // shown under a primary row; never makes a step ready on its own
};

}  // namespace setup_wizard

namespace discovery {

// What the tool search found for one tool: its state and, when it found one, the program.
struct ToolFinding {
  std::string tool;
  setup_wizard::ToolRole role = setup_wizard::ToolRole::Language;
  ToolState state = tool_state::Missing{};
  std::optional<std::filesystem::path> program = std::nullopt;

  // OK or FOUND: the tool can be used as it is.
  [[nodiscard]] bool ready() const {
    return std::holds_alternative<tool_state::Ok>(state) ||
           std::holds_alternative<tool_state::Found>(state);
  }
};

}  // namespace discovery
