/*
 * Wraps widget values in messages and works out display values, with no state shared between
 * calls: a result depends on the arguments and, for the callable structs, on the fields they were
 * made with. Most functions just move their string into the message; project_template_chosen and
 * sidebar_tabs_wheeled first convert their input through template_index and
 * sidebar_tabs_wheel_offset. program_display_name builds on last_name, and row_summary uses
 * role_step to pick rows and is_one_of to test their states.
 */
#include "tollix/src/app/view_messages.hpp"

#include <utility>

#include "platform/src/invariant.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "zqm-core/src/os.hpp"

namespace tollix_app::view_messages {

WorkbenchMessage theme_chosen(std::string name) {
  return message::SelectTheme{std::move(name)};
}

WorkbenchMessage run_target_chosen(std::string run_target) {
  return message::RunTargetSelected{std::move(run_target)};
}

WorkbenchMessage toolchain_chosen(std::string toolchain) {
  return message::ToolchainSelected{std::move(toolchain)};
}

WorkbenchMessage disk_format_chosen(std::string text) {
  return message::DiskFormatSelected{std::move(text)};
}

WorkbenchMessage tool_machine_edited(std::string tool, std::optional<std::string> text) {
  return message::TargetSettingEdited{std::move(tool), "machine", std::move(text).value_or("")};
}

// `id` is not moved, unlike `text`: the same callback runs again at the next edit and still needs
// it.
WorkbenchMessage MachineFieldInput::operator()(std::string text) const {
  return message::MachineEdit{machine_edit::RowFieldEdited{id, std::move(text), field}};
}

WorkbenchMessage MachinePasswordInput::operator()(std::string text) const {
  return message::MachineEdit{machine_edit::PasswordEdited{id, platform::Secret(std::move(text))}};
}

WorkbenchMessage new_machine_name_edited(std::string text) {
  return message::MachineEdit{machine_edit::NewNameEdited{std::move(text)}};
}

WorkbenchMessage new_machine_address_edited(std::string text) {
  return message::MachineEdit{machine_edit::NewAddressEdited{std::move(text)}};
}

WorkbenchMessage new_machine_kind_chosen(std::string text) {
  return message::MachineEdit{machine_edit::ChooseNewKind{std::move(text)}};
}

WorkbenchMessage ToolFieldInput::operator()(std::string text) const {
  return machine_settings::tool_message(target_page, tool, key, std::move(text));
}

// The result is a position in the span passed in, so it holds only for that same list: {"a", "b",
// "a"} gives 1 for "b" and 0 for "a".
std::uint64_t template_index(std::span<const std::string> template_names, std::string_view chosen) {
  std::uint64_t index = 0;
  for (const auto& name : template_names) {
    if (name == chosen) return index;
    ++index;
  }
  // An empty list ends here too. No return follows, so this check must not let control continue.
  ZQM_INVARIANT(false, "dropdown selections come from the template registry");
}

WorkbenchMessage project_template_chosen(std::span<const std::string> template_names,
                                         std::string_view chosen) {
  return message::SelectProjectTemplate{template_index(template_names, chosen)};
}

float sidebar_tabs_wheel_offset(toolkit::ScrollDelta delta) {
  // One line down, y = -1, gives -60 * -1 = 60; a pixel delta of y = -12 gives 12.
  const float s = delta.x + delta.y;
  return delta.unit == toolkit::ScrollDelta::Unit::Lines ? -60 * s : -s;
}

WorkbenchMessage sidebar_tabs_wheeled(toolkit::ScrollDelta delta) {
  return message::ScrollSidebarTabs{sidebar_tabs_wheel_offset(delta)};
}

WorkbenchMessage editor_pointer_moved(toolkit::Point position) {
  return message::Editor{editor_app::message::PointerMoved{position}};
}

}  // namespace tollix_app::view_messages

namespace tools {
namespace {

// The last component as a name: separators at the end and "." steps inside do not count, and a
// root, a leading "." or a ".." is no name.
std::optional<std::filesystem::path> last_name(const std::filesystem::path& path) {
  std::optional<std::filesystem::path> last;
  bool first = true;
  for (const auto& part : path) {
    // "tools/x.app/." yields "tools", "x.app" and ".", and a trailing separator yields an empty
    // part; both endings are skipped, leaving "x.app".
    const bool skipped = part.empty() || (part == "." && !first);
    first = false;
    if (!skipped) last = part;
  }
  // For a relative path root_directory() is empty, and no empty part is ever kept, so the last
  // test matches only a real root.
  if (!last || *last == "." || *last == ".." || *last == path.root_directory()) return std::nullopt;
  return last;
}

}  // namespace

std::string program_display_name(const std::filesystem::path& path) {
  const auto name = last_name(path);
  if (!name) return os::path_text(path);
  // A file named just ".app" has no extension by the standard's rule, so it is shown whole.
  return os::path_text(name->extension() == ".app" ? name->stem() : *name);
}

}  // namespace tools

namespace setup_wizard {

int role_step(ToolRole role) {
  switch (role) {
    case ToolRole::Language:
    case ToolRole::Runtime:
      return 0;
    case ToolRole::Emulator:
    case ToolRole::FrontEnd:
      return 1;
    case ToolRole::Hardware:
      return 2;
  }
  // The callers' unsigned step never equals -1, so row_summary leaves such a row out of every
  // step.
  return -1;
}

namespace {

template <class... States>
bool is_one_of(const discovery::ToolState& state) {
  return (std::holds_alternative<States>(state) || ...);
}

}  // namespace

// Flags are only ever set, so row order does not matter and several can hold at once: a primary Ok
// row beside a Broken one gives ready and broken. No matching rows leave all three false.
RowSummary row_summary(std::span<const WizardToolRow> rows, std::uint8_t step) {
  namespace st = discovery::tool_state;
  RowSummary summary;
  for (const auto& row : rows) {
    const ToolRole role = row.setup_row.role;
    if (role_step(role) != step) continue;
    // A secondary row never makes the step ready, yet it can still mark it broken or blocked
    // below.
    if (!row.secondary && is_one_of<st::Ok, st::Found>(row.state)) summary.ready = true;
    if (is_one_of<st::NotIt, st::Broken>(row.state)) summary.broken = true;
    // A tool waiting for Java is blocked by it; the Java row itself is simply not there yet.
    if (is_one_of<st::Blocked>(row.state) ||
        (is_one_of<st::NoJava>(row.state) && role != ToolRole::Runtime)) {
      summary.blocked = true;
    }
  }
  return summary;
}

}  // namespace setup_wizard
