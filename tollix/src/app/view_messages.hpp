// What the workbench's views send: the callbacks they hand to the toolkit turn a widget's value
// into a message with these. Also the two small texts and flags those views show: the name of a
// chosen program and the summary of a setup wizard step's tool rows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tollix/src/app/message.hpp"
#include "tollix/src/discovery/wizard_rows.hpp"
#include "toolkit/src/event.hpp"
#include "toolkit/src/geometry.hpp"

namespace tollix_app::view_messages {

// Settings ▸ General, the theme drop-down.
[[nodiscard]] WorkbenchMessage theme_chosen(std::string name);
// Settings ▸ Target, the run-target, toolchain and disk-format drop-downs.
[[nodiscard]] WorkbenchMessage run_target_chosen(std::string run_target);
[[nodiscard]] WorkbenchMessage toolchain_chosen(std::string toolchain);
[[nodiscard]] WorkbenchMessage disk_format_chosen(std::string text);
// Settings ▸ Target, a run tool's machine field; a widget that reports nothing sends "".
[[nodiscard]] WorkbenchMessage tool_machine_edited(std::string tool,
                                                   std::optional<std::string> text);

// The Settings dialog's field callbacks: the toolkit calls one with an input's whole new text
// after every edit. Each holds only what it was made with, never the workbench.
// A saved machine's name, address or drawer input, made with the machine's id.
struct MachineFieldInput {
  std::string id;
  machine_edit::RowField field = machine_edit::RowField::Name;
  [[nodiscard]] WorkbenchMessage operator()(std::string text) const;
};
// A saved machine's masked "New password" input.
struct MachinePasswordInput {
  std::string id;
  [[nodiscard]] WorkbenchMessage operator()(std::string text) const;
};
// The Add machine line's "Machine name" and "Address (MEGA65: optional)" inputs, and its kind
// list (the chosen option's text).
[[nodiscard]] WorkbenchMessage new_machine_name_edited(std::string text);
[[nodiscard]] WorkbenchMessage new_machine_address_edited(std::string text);
[[nodiscard]] WorkbenchMessage new_machine_kind_chosen(std::string text);
// A tool setting field's input: the Machine page's tool locations, or the Target page's tool
// settings when `target_page`.
struct ToolFieldInput {
  std::string tool;
  std::string key;
  bool target_page = false;
  [[nodiscard]] WorkbenchMessage operator()(std::string text) const;
};

// The New Project dialog's template drop-down offers exactly the registry's names, so a name
// that is not among them stops the program. The first template of that name wins.
[[nodiscard]] std::uint64_t template_index(std::span<const std::string> template_names,
                                           std::string_view chosen);
[[nodiscard]] WorkbenchMessage project_template_chosen(std::span<const std::string> template_names,
                                                       std::string_view chosen);

// The sidebar tab strip scrolls sideways under the wheel, both axes counting: a line is 60
// pixels, and turning the wheel down moves the strip to the right.
[[nodiscard]] float sidebar_tabs_wheel_offset(toolkit::ScrollDelta delta);
[[nodiscard]] WorkbenchMessage sidebar_tabs_wheeled(toolkit::ScrollDelta delta);

// The editor area's pointer moves, which the editor needs for its drags.
[[nodiscard]] WorkbenchMessage editor_pointer_moved(toolkit::Point position);

}  // namespace tollix_app::view_messages

namespace tools {

// The text shown for a chosen program: its file name, or the bundle's name without ".app"
// (exactly that extension); the whole path when it has no last name (a root, a trailing "..").
// Bytes that are not UTF-8 show as U+FFFD.
[[nodiscard]] std::string program_display_name(const std::filesystem::path& path);

}  // namespace tools

namespace setup_wizard {

struct RowSummary {
  bool ready = false;    // a primary row is OK or FOUND
  bool broken = false;   // a row is NOT IT or BROKEN
  bool blocked = false;  // a row is BLOCKED, or waits for Java (the runtime's own row does not)
  friend bool operator==(const RowSummary&, const RowSummary&) = default;
};

// The step a row of the role is shown on: 0 languages (with the runtime), 1 emulators (with the
// companion tools), 2 real hardware; -1 for a role no step shows.
[[nodiscard]] int role_step(ToolRole role);

// The rows of one wizard step: 0 languages (with the runtime), 1 emulators (with the companion
// tools), 2 real hardware.
[[nodiscard]] RowSummary row_summary(std::span<const WizardToolRow> rows, std::uint8_t step);

}  // namespace setup_wizard
