/*
 * Builds the form row for one tool field on the Target page, in one of two shapes. For a tool with
 * a machine kind, the machine field becomes a drop-down: machine_choices lists the entries and
 * marks the one the target stores, and a pick sends the chosen name back as a message. Other
 * fields go to the shared tool_field_row, together with the value they would inherit and its
 * source. Nothing here changes state; the rows read the target form and the settings drafts, which
 * must exist before a row is built.
 */
#include <algorithm>
#include <utility>

#include "platform/src/ascii_case.hpp"
#include "platform/src/invariant.hpp"
#include "tollix/src/app/settings/settings_pages.hpp"
#include "tollix/src/app/settings/settings_view.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/build/tool_fields.hpp"
#include "tollix/src/machines/provenance.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "vessmer-transfer/src/unicode_text.hpp"
#include "zqm-core/src/json/value.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/unicode.hpp"

namespace machine_settings {
namespace {

using tollix_app::Element;
using tollix_app::WorkbenchMessage;

// The width of a form row's label cell before its control (the drop-down's own spacing is 12).
constexpr float kMachineLabel = 140;

// The text the target stores for the tool's field; none when absent or not a text.
std::optional<std::string> stored_text(const project::SettingsMap& settings, std::string_view tool,
                                       std::string_view key) {
  const auto entry = settings.find(std::string(tool));
  if (entry == settings.end() || !entry->second.is_object()) return std::nullopt;
  const zqm::json::Value* value = zqm::json::find(*entry->second.object(), key);
  if (value == nullptr || value->string() == nullptr) return std::nullopt;
  // Copied out untrimmed, so code that compares the text has to trim it first, as machine_choices
  // does.
  return *value->string();
}

// The shared value the Machine page holds for the field, typed or loaded, as text.
std::optional<std::string> shared_draft(const settings::ToolSettings& tools, std::string_view tool,
                                        std::string_view key) {
  const auto entry = tools.find(std::string(tool));
  if (entry == tools.end()) return std::nullopt;
  const auto field = entry->second.find(std::string(key));
  if (field == entry->second.end() || field->second.string() == nullptr) return std::nullopt;
  return *field->second.string();
}

// The path the shared setup manages for the tool's field; none when the setup has no entry for the
// tool or no path under that key. It is a candidate for the inherited value, next to shared_draft.
std::optional<std::string> managed_path(const setup_store::SetupDocument& setup,
                                        std::string_view tool, std::string_view key) {
  const auto entry = setup.tools.find(std::string(tool));
  if (entry == setup.tools.end()) return std::nullopt;
  const auto path = entry->second.managed.find(std::string(key));
  if (path == entry->second.managed.end()) return std::nullopt;
  return path->second;
}

// The host or address the target holds for the tool itself, as a line to show under the Machine
// row: requests go there rather than to the chosen machine, and no password goes with them.
std::optional<std::string> own_host_line(const project::SettingsMap& settings,
                                         std::string_view tool) {
  const auto entry = settings.find(std::string(tool));
  if (entry == settings.end() || !entry->second.is_object()) return std::nullopt;
  // Host is looked at before address, and the first field present decides the line even when it is
  // blank or not a text. A host of only spaces beside a filled address gives a line with "host:
  // none".
  for (const std::string_view field : {std::string_view("host"), std::string_view("address")}) {
    const zqm::json::Value* value = zqm::json::find(*entry->second.object(), field);
    if (value == nullptr) continue;
    const std::string_view text =
        value->string() != nullptr ? zqm::unicode::trim(*value->string()) : std::string_view();
    const std::string shown = text.empty() ? std::string("none") : unicode_text::one_line(text);
    return "The target names its own " + std::string(field) + ": " + shown +
           " \u2014 passwords go only to a named machine's address";
  }
  return std::nullopt;
}

// Moves the value and its source into the type tool_field_row takes; none passes through as none.
std::optional<settings::InheritedValue> as_inherited(std::optional<SourcedValue> sourced) {
  if (!sourced) return std::nullopt;
  return settings::InheritedValue{std::move(sourced->value), std::move(sourced->source)};
}

}  // namespace

// Both the text on screen and the key by which a pick is found again: with Desk as the default
// machine, "Default (Desk)" and "Desk" are two separate entries.
std::string MachineChoice::shown() const {
  return is_default ? "Default (" + name + ")" : name;
}

// Entry 0 is the Default, then come the kind's machines in the order machines_of_kind gives them,
// and last, if needed, a stored name that matches none of them. With Desk as the default, Desk and
// Attic in the setup and " attic " stored, the entries are Default (Desk), Desk, Attic and chosen
// is 2. With Shed stored instead, Shed is appended as entry 3 and chosen.
MachineChoices machine_choices(const setup_store::SetupDocument& setup, std::string_view kind,
                               const std::optional<std::string>& stored) {
  MachineChoices choices;
  // An unrecognised kind key leaves this empty: the list is then the Default entry, named "not
  // set", plus the stored name if there is one.
  const std::optional<setup_store::MachineKind> of = setup_store::kind_from_key(kind);
  const auto fallback = of ? setup_store::default_machine(setup, *of) : std::nullopt;
  choices.entries.push_back({true, fallback ? fallback->name : std::string("not set")});
  if (of) {
    for (const auto& machine : setup_store::machines_of_kind(setup, *of))
      choices.entries.push_back({false, machine.name});
  }
  const std::string_view wanted = stored ? zqm::unicode::trim(*stored) : std::string_view{};
  if (wanted.empty()) return choices;
  // Starts at 1 because entry 0 carries the default machine's name too. From 0, a stored Desk
  // would match the Default entry, and the page would show the target as following the default
  // although it names a machine.
  for (std::size_t i = 1; i < choices.entries.size(); ++i) {
    if (platform::equal_ignoring_ascii_case(choices.entries[i].name, wanted)) {
      choices.chosen = i;
      return choices;
    }
  }
  // A machine renamed or removed on the Machine page stays visible, so the user sees what the
  // target still names and can choose again.
  choices.entries.push_back({false, std::string(wanted)});
  choices.chosen = choices.entries.size() - 1;
  return choices;
}

Element target_tool_rows_view(const tollix_app::Workbench& wb, const target_page::TargetForm& form,
                              std::string_view tool, const toolchains::SettingField& field) {
  ZQM_INVARIANT(wb.settings.has_value(), "target page has settings");
  const settings::SettingsDrafts& drafts = *wb.settings;
  const theme::ResolvedTheme& th = wb.theme;
  const float s = tollix_app::ui_scale(wb.text_size);
  const std::string_view kind = machine_kind_of(tool);

  if (!kind.empty() && field.key == "machine") {
    MachineChoices choices =
        machine_choices(drafts.setup, kind, stored_text(form.settings, tool, "machine"));
    // Order matters from here to the row: current is read and the lambda copies shown before the
    // row takes the original by move, because both the lambda and the drop-down need the full
    // list.
    std::vector<std::string> shown;
    for (const auto& entry : choices.entries) shown.push_back(entry.shown());
    std::string current = shown.at(choices.chosen);
    // The Default entry stores nothing, so that the kind's default applies.
    auto chosen = [entries = std::move(choices.entries), shown,
                   tool = std::string(tool)](const std::string& text) -> WorkbenchMessage {
      // The list of texts and the entries run in parallel, so the position of the picked text
      // finds its entry. Equal texts resolve to the first one, and at() throws for a text that is
      // not in the list.
      const auto at = std::ranges::find(shown, text) - shown.begin();
      const MachineChoice& entry = entries.at(static_cast<std::size_t>(at));
      return tool_message(true, tool, "machine", entry.is_default ? std::string() : entry.name);
    };
    Element row = ui::form_pick_list_row(th, "Machine", std::nullopt, std::move(shown),
                                         std::move(current), s, std::move(chosen));
    const std::optional<std::string> own = own_host_line(form.settings, tool);
    // The label width follows the text scale but the drop-down's gap does not: at a scale of 1.5
    // the spacer below is 140 * 1.5 + 12 = 222 wide.
    if (!own) return row;
    // Under the drop-down, where the row's control starts; it cannot be edited here.
    auto under = toolkit::row<WorkbenchMessage>(
        toolkit::space(toolkit::Length::fixed(kMachineLabel * s + 12), toolkit::Length::shrink()),
        toolkit::text(*own).size(12 * s).line_height(1.3f).color(theme::to_toolkit(th.attention)));
    return Element(toolkit::column<WorkbenchMessage>(std::move(row), std::move(under))
                       .spacing(2 * s)
                       .width(toolkit::Length::fill()));
  }

  // A drawer belongs to a machine, so its inherited value depends on which machine the target
  // stores. Other fields inherit from the Machine page's draft or the managed path; using the
  // draft lets an edit there show here before it is saved.
  std::optional<SourcedValue> source;
  if (!kind.empty() && field.key == "drawer") {
    source = run_target_source_text(drafts.setup, tool, stored_text(form.settings, tool, "machine"),
                                    field.key);
  } else {
    source = tool_source_text(true, shared_draft(drafts.tool_settings, tool, field.key),
                              managed_path(drafts.setup, tool, field.key), std::nullopt);
  }
  return settings::tool_field_row(true, tool, field, form.settings, as_inherited(std::move(source)),
                                  s, th);
}

}  // namespace machine_settings
