#include "tollix/src/app/settings/machine_page_view.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tollix/src/app/settings/settings_view.hpp"
#include "tollix/src/app/settings/target_page.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/view_messages.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/build/adapter.hpp"
#include "tollix/src/machines/provenance.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"
#include "zqm-core/src/unicode.hpp"

namespace machine_settings {
namespace machine_page_view_parts {

namespace e = tollix_app::machine_edit;
using setup_store::MachineKind;
using setup_store::SetupMachine;
using tollix_app::Element;
using tollix_app::WorkbenchMessage;
using tollix_app::view_messages::MachineFieldInput;
using tollix_app::view_messages::MachinePasswordInput;
using toolkit::Length;

// The kinds in the order the page walks them, with the run target that uses each.
struct KindEntry {
  MachineKind kind;
  std::string_view run_target;
};
constexpr std::array<KindEntry, 3> kKinds{{{MachineKind::c64u, "c64-ultimate"},
                                           {MachineKind::mega65, "mega65-etherload"},
                                           {MachineKind::apollo, "apollo"}}};

constexpr const char* kRemovalTail =
    " from shared setup? Tollix and File Manager will both lose this machine. Targets naming it "
    "will refuse until another machine is chosen.";

// What one view pass needs from the workbench.
struct Page {
  const settings::SettingsDrafts& drafts;
  const theme::ResolvedTheme& th;
  float s = 1;
};

WorkbenchMessage edit(tollix_app::MachineSettingsEdit e) {
  return tollix_app::message::MachineEdit{std::move(e)};
}

toolkit::Text sized(std::string text, float size, theme::Color color) {
  return std::move(
      toolkit::text(std::move(text)).size(size).line_height(1.3f).color(theme::to_toolkit(color)));
}

toolkit::TextInput<WorkbenchMessage> field(const Page& p, std::string placeholder,
                                           std::string value) {
  return std::move(toolkit::text_input<WorkbenchMessage>(std::move(placeholder), std::move(value))
                       .size(14 * p.s)
                       .padding(toolkit::Padding::all(5 * p.s))
                       .style(view_styles::text_field(p.th, p.th.surface))
                       .width(Length::fill()));
}

toolkit::TextInput<WorkbenchMessage> row_field(const Page& p, const std::string& id,
                                               e::RowField which, std::string placeholder,
                                               std::string value) {
  return std::move(field(p, std::move(placeholder), std::move(value))
                       .id(machine_field_id(id, which))
                       .on_input(MachineFieldInput{id, which}));
}

Element button(const Page& p, std::string label, std::optional<WorkbenchMessage> message) {
  return Element(
      ui::inset_text(std::move(label), p.th.accent, p.s).on_press_maybe(std::move(message)));
}

std::optional<WorkbenchMessage> when(bool enabled, WorkbenchMessage message) {
  if (!enabled) return std::nullopt;
  return message;
}

// The kinds the page shows: the one the File Manager asked to set up, else with a project open
// only those its targets run on, else all.
std::vector<KindEntry> kinds_shown(const tollix_app::Workbench& wb) {
  const auto used = project::used_toolchains(wb.project ? &*wb.project : nullptr);
  std::vector<KindEntry> shown;
  for (const KindEntry& entry : kKinds) {
    const bool listed = wb.file_manager_setup_note
                            ? *wb.file_manager_setup_note == entry.run_target
                            : !used || std::ranges::find(*used, entry.run_target) != used->end();
    if (listed) shown.push_back(entry);
  }
  return shown;
}

// The tool-location rows: the File Manager's tool among all tools, else the open project's.
std::vector<settings::ToolField> tool_rows(const tollix_app::Workbench& wb) {
  if (!wb.file_manager_setup_note)
    return target_page::toolchain_choices(wb.project ? &*wb.project : nullptr);
  std::vector<settings::ToolField> rows = target_page::toolchain_choices(nullptr);
  std::erase_if(rows, [&](const settings::ToolField& row) {
    return row.tool != *wb.file_manager_setup_note;
  });
  return rows;
}

// A typed text matches a stored one when they agree after trimming, blank for none.
bool same_text(std::string_view draft, const std::optional<std::string>& stored) {
  return zqm::unicode::trim(draft) == stored.value_or("");
}

bool row_changed(const settings::MachineRow& row) {
  return zqm::unicode::trim(row.name_draft) != row.machine.name ||
         !same_text(row.address_draft, row.machine.address) ||
         !same_text(row.drawer_draft, row.machine.drawer);
}

Element password_line(const Page& p, const settings::MachineRow& row, const SetupMachine& shown) {
  const std::string& id = row.machine.id;
  auto input = field(p, "New password", std::string(row.password_draft.reveal()))
                   .secure()
                   .id(machine_password_id(id))
                   .on_input(MachinePasswordInput{id});
  return Element(
      toolkit::row<WorkbenchMessage>()
          .spacing(8 * p.s)
          .align(toolkit::Alignment::Center)
          .push(sized(shown.has_password ? "Password set" : "No password", 12 * p.s, p.th.muted)
                    .width(Length::fixed(110 * p.s)))
          .push(std::move(input))
          .push(button(p, "Set", when(!row.password_draft.empty(), edit(e::SetPassword{id}))))
          .push(button(p, "Clear", when(shown.has_password, edit(e::ClearPassword{id})))));
}

Element removal_confirmation(const Page& p, const SetupMachine& pending) {
  std::string question = "Remove \u201C" + pending.name + "\u201D";
  if (pending.has_password) question += " and its keychain password";
  question += kRemovalTail;
  return Element(
      toolkit::column<WorkbenchMessage>()
          .spacing(6 * p.s)
          .push(sized(std::move(question), 13 * p.s, p.th.danger).width(Length::fill()))
          .push(toolkit::row<WorkbenchMessage>()
                    .spacing(8 * p.s)
                    .push(button(
                        p, pending.has_password ? "Remove machine and password" : "Remove machine",
                        edit(e::ConfirmRemove{})))
                    .push(button(p, "Cancel", edit(e::CancelRemove{})))));
}

Element machine_block(const Page& p, const settings::MachineRow& row, MachineKind kind) {
  const settings::MachinePageDrafts& page = p.drafts.machine_page;
  const std::string& id = row.machine.id;
  // The page's document as last loaded; the row's own copy once the file lost the machine.
  const SetupMachine shown = setup_store::machine_by_id(p.drafts.setup, id).value_or(row.machine);
  const std::optional<SetupMachine> default_one =
      setup_store::default_machine(p.drafts.setup, kind);
  const bool is_default = default_one && default_one->id == id;

  auto fields = toolkit::row<WorkbenchMessage>()
                    .spacing(8 * p.s)
                    .push(row_field(p, id, e::RowField::Name, "Machine name", row.name_draft))
                    .push(row_field(p, id, e::RowField::Address, "Address (MEGA65: optional)",
                                    row.address_draft));
  if (kind == MachineKind::apollo) {
    fields.push(row_field(p, id, e::RowField::Drawer, "Personal:Sources", row.drawer_draft));
  }
  auto buttons = toolkit::row<WorkbenchMessage>()
                     .spacing(8 * p.s)
                     .align(toolkit::Alignment::Center)
                     .push(button(p, "Save row", when(row_changed(row), edit(e::SaveRow{id}))))
                     .push(button(p, "Make default", when(!is_default, edit(e::MakeDefault{id}))));
  if (is_default) buttons.push(sized("Default", 12 * p.s, p.th.ok));
  buttons.push(button(p, "Remove\u2026", edit(e::AskRemove{id})));

  auto block = toolkit::column<WorkbenchMessage>()
                   .spacing(6 * p.s)
                   .push(std::move(fields))
                   .push(std::move(buttons));
  if (kind == MachineKind::c64u || shown.has_password) block.push(password_line(p, row, shown));
  if (page.pending_removal && page.pending_removal->id == id)
    block.push(removal_confirmation(p, *page.pending_removal));
  return Element(toolkit::container(std::move(block))
                     .padding(toolkit::Padding::all(8 * p.s))
                     .width(Length::fill())
                     .style(view_styles::framed_block(p.th.surface, p.th.border)));
}

Element add_machine_line(const Page& p, const std::vector<KindEntry>& shown) {
  const settings::MachinePageDrafts& page = p.drafts.machine_page;
  std::vector<std::string> labels;
  bool chosen_shown = false;
  for (const KindEntry& entry : shown) {
    labels.emplace_back(setup_store::kind_display_name(entry.kind));
    chosen_shown = chosen_shown || entry.kind == page.new_kind;
  }
  const std::string chosen(setup_store::kind_display_name(page.new_kind));
  auto add = chosen_shown ? button(p, "Add " + chosen, edit(e::AddMachine{}))
                          : button(p, "Choose kind to add", std::nullopt);
  return Element(
      toolkit::column<WorkbenchMessage>()
          .spacing(6 * p.s)
          .push(ui::form_pick_list_row(p.th, "Add machine", std::nullopt, std::move(labels),
                                       chosen_shown ? chosen : "Choose kind", p.s,
                                       tollix_app::view_messages::new_machine_kind_chosen))
          .push(toolkit::row<WorkbenchMessage>()
                    .spacing(8 * p.s)
                    .align(toolkit::Alignment::Center)
                    .push(field(p, "Machine name", page.new_name)
                              .id(std::string(kNewMachineNameId))
                              .on_input(tollix_app::view_messages::new_machine_name_edited))
                    .push(field(p, "Address (MEGA65: optional)", page.new_address)
                              .id(std::string(kNewMachineAddressId))
                              .on_input(tollix_app::view_messages::new_machine_address_edited))
                    .push(std::move(add))));
}

theme::Color status_color(const theme::ResolvedTheme& th, std::uint8_t level) {
  if (level == tollix_app::kError) return th.danger;
  if (level == tollix_app::kWarning) return th.attention;
  return th.fg;
}

// The tool settings drafts as the rows' settings map: tool id -> object of its fields.
project::SettingsMap as_settings_map(const settings::ToolSettings& tools) {
  project::SettingsMap map;
  for (const auto& [tool, fields] : tools) {
    zqm::json::Object object(fields.begin(), fields.end());
    map.emplace(tool, zqm::json::Value(std::move(object)));
  }
  return map;
}

}  // namespace machine_page_view_parts

std::string machine_field_id(std::string_view id, tollix_app::machine_edit::RowField field) {
  using tollix_app::machine_edit::RowField;
  const char* suffix = field == RowField::Name      ? "/name"
                       : field == RowField::Address ? "/address"
                                                    : "/drawer";
  return "machine-field:" + std::string(id) + suffix;
}

std::string machine_password_id(std::string_view id) {
  return "machine-field:" + std::string(id) + "/password";
}

tollix_app::Element machines_section_view(const tollix_app::Workbench& wb) {
  using namespace machine_page_view_parts;
  if (!wb.settings) return Element(toolkit::column<WorkbenchMessage>());
  const Page p{*wb.settings, wb.theme, tollix_app::ui_scale(wb.text_size)};
  auto section = toolkit::column<WorkbenchMessage>().spacing(10 * p.s).width(Length::fill());
  const settings::MachinePageDrafts& page = p.drafts.machine_page;
  if (page.status) {
    section.push(sized(page.status->text, 12 * p.s, status_color(p.th, page.status->level))
                     .width(Length::fill()));
  }
  const std::vector<KindEntry> shown = kinds_shown(wb);
  for (const KindEntry& entry : shown) {
    section.push(sized(std::string(setup_store::kind_display_name(entry.kind)), 16 * p.s, p.th.fg)
                     .weight(toolkit::Weight::Bold));
    bool any = false;
    for (const settings::MachineRow& row : page.rows) {
      if (row.machine.kind != setup_store::kind_key(entry.kind)) continue;
      section.push(machine_block(p, row, entry.kind));
      any = true;
    }
    if (!any) section.push(sized("No shared machines of this kind.", 12 * p.s, p.th.muted));
  }
  if (!shown.empty()) section.push(add_machine_line(p, shown));
  return Element(std::move(section));
}

tollix_app::Element machine_page_view(const tollix_app::Workbench& wb) {
  using namespace machine_page_view_parts;
  if (!wb.settings) return Element(toolkit::column<WorkbenchMessage>());
  const Page p{*wb.settings, wb.theme, tollix_app::ui_scale(wb.text_size)};
  auto body = toolkit::column<WorkbenchMessage>().spacing(12 * p.s).width(Length::fill());
  body.push(machines_section_view(wb));
  std::optional<std::string> scope;
  if (wb.file_manager_setup_note) {
    scope = "File Manager setup: " + *wb.file_manager_setup_note;
  } else if (wb.project) {
    scope = "Showing only the machines and tools " + wb.project->manifest.name +
            " uses. Close the project to see them all.";
  }
  if (scope) body.push(sized(std::move(*scope), 12 * p.s, p.th.muted).width(Length::fill()));
  body.push(sized("Tool locations \u2014 Save keeps these drafts; Dismiss discards them.", 12 * p.s,
                  p.th.muted));
  const project::SettingsMap drafts = as_settings_map(p.drafts.tool_settings);
  for (const auto& [tool, f] : tool_rows(wb)) {
    // The row's own text box already shows the draft, so only the recorded install counts.
    const auto managed = setup_store::managed_tool_setting(p.drafts.setup, tool, f.key);
    const auto source = tool_source_text(false, std::nullopt, managed, std::nullopt);
    std::optional<settings::InheritedValue> provenance;
    if (source) provenance = settings::InheritedValue{source->value, source->source};
    body.push(settings::tool_field_row(false, tool, f, drafts, provenance, p.s, p.th));
  }
  return Element(std::move(body));
}

}  // namespace machine_settings
