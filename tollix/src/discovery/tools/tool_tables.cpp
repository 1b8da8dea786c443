/*
 * Writes the tool reference as Markdown, appended to the caller's string. write_tool_tables goes
 * through the setup kinds and gives each one a settings table, a list of what the tools enable
 * and, through downloads, the pinned downloads. The fixed text on named machines and one table of
 * every declared field follow once at the end. Labels, roles, file names and versions are looked
 * up in the tables the program itself uses, so a change there shows up here.
 */
#include "tollix/src/discovery/tools/tool_tables.hpp"

#include <algorithm>

#include "tollix/src/build/tool_fields.hpp"
#include "tollix/src/discovery/catalogue.hpp"
#include "tollix/src/discovery/tested_versions.hpp"
#include "vessmer-text/src/machine/machine.hpp"

namespace catalogue {
namespace {

// A field that the tool does not declare falls back to the tool's id, so the table cell is not
// left empty.
std::string setting_label(std::string_view tool, std::string_view field) {
  if (const auto found = settings_field(tool, field)) return std::string(found->label);
  return std::string(tool);
}

// The captured version wins over a pin's: acme's "program" shows 0.97 even if a pin carries
// another version. Without either, the row reads "any version".
std::string tested_text(const setup::SetupToolRow& row, std::span<const manifest::ToolPin> pins) {
  if (const auto tested = manifest::tested_version(row.tool, row.field))
    return std::string(*tested);
  for (const manifest::ToolPin& pin : pins) {
    if (pin.adapter_id == row.tool && pin.field_key == row.field) return pin.version;
  }
  return "any version";
}

// An assembled install counts as a source build as soon as one of its parts has a make step, even
// if the other parts are merely unpacked.
bool builds_from_source(const manifest::ToolPin& pin) {
  if (std::holds_alternative<manifest::install_plan::BuildProgram>(pin.plan)) return true;
  if (const auto* assembled = std::get_if<manifest::install_plan::Assembled>(&pin.plan)) {
    return std::ranges::any_of(
        assembled->parts, [](const manifest::ArchivePart& part) { return part.make.has_value(); });
  }
  return false;
}

void downloads(std::string& out, std::span<const manifest::ToolPin> pins, std::string_view kind) {
  struct Group {
    const manifest::ToolPin* first;
    std::vector<std::string_view> names;
  };
  // Pins that share a URL are one download, so they share a line: labels A and B give "A and B".
  // Groups keep the order in which their first pin appears.
  std::vector<Group> groups;
  for (const manifest::ToolPin* pin : pins_for_kind(pins, kind)) {
    const auto same =
        std::ranges::find_if(groups, [&](const Group& g) { return g.first->url == pin->url; });
    if (same != groups.end()) {
      same->names.push_back(pin->label);
    } else {
      groups.push_back({pin, {pin->label}});
    }
  }
  // Leaving before the introduction keeps a kind without pins from getting a sentence with no list
  // under it.
  if (groups.empty()) return;
  out +=
      "\nTollix offers these verified downloads. Source builds are labelled explicitly and need "
      "a C compiler and make already installed:\n\n";
  for (const Group& group : groups) {
    std::string names;
    for (std::size_t i = 0; i < group.names.size(); ++i) {
      if (i > 0) names += " and ";
      names += group.names[i];
    }
    // Version, build note and needs come from the group's first pin alone; the others add just
    // their labels.
    const manifest::ToolPin& pin = *group.first;
    out += "- **" + names + "** " + pin.version + " — " +
           (builds_from_source(pin) ? "Download & build" : "Download") + " from " +
           std::string(manifest::url_host(pin.url)) + " (<" + pin.url + ">)\n";
    if (pin.needs) out += "   After installation, configure " + *pin.needs + ".\n";
  }
}

}  // namespace

std::optional<toolchains::SettingField> settings_field(std::string_view tool,
                                                       std::string_view key) {
  for (const toolchains::SettingField& field : settings::declared_fields(tool)) {
    if (field.key == key) return field;
  }
  return std::nullopt;
}

// Matches on the tool alone, not the field, so a pin comes along when any row of the kind names
// its tool. A pin appears once however many rows match. The pointers lead into the caller's pins
// and are valid only as long as those are.
std::vector<const manifest::ToolPin*> pins_for_kind(std::span<const manifest::ToolPin> pins,
                                                    std::string_view kind) {
  const auto rows = setup::setup_tool_rows(kind);
  std::vector<const manifest::ToolPin*> found;
  for (const manifest::ToolPin& pin : pins) {
    if (std::ranges::any_of(rows,
                            [&](const setup::SetupToolRow& r) { return r.tool == pin.adapter_id; }))
      found.push_back(&pin);
  }
  return found;
}

void write_tool_tables(std::string& out, std::span<const manifest::ToolPin> pins) {
  for (const std::string_view kind : setup::setup_kinds()) {
    const auto* profile = vessmer_text::machine::by_id(kind);
    out += "### " + (profile ? std::string(profile->display_name) : "Unknown machine") + "\n\n";
    out += "The wizard (`File ▸ " + std::string(setup::setup_menu_item(kind)) +
           "`) looks for these, in this order:\n";
    out +=
        "| Setting | What it does | File name Tollix looks for | Tested with "
        "|\n|---|---|---|---|\n";
    const auto rows = setup::setup_tool_rows(kind);
    for (const setup::SetupToolRow& row : rows) {
      // The dash stays when the catalogue has no such tool. For a known tool it is cleared first,
      // so that the comma is placed only between names.
      std::string files = "—";
      if (const discovery::KnownTool* tool = discovery::known_tool(row.tool, row.field)) {
        files.clear();
        for (const std::string_view name : tool->file_names) {
          if (!files.empty()) files += ", ";
          files += "`" + std::string(name) + "`";
        }
      }
      out += "| " + setting_label(row.tool, row.field) + " | " +
             std::string(setup_wizard::role_text(row.role)) + " | " + files + " | " +
             tested_text(row, pins) + " |\n";
    }
    // The leading newline makes the blank line that ends a Markdown table; without it this
    // sentence would be read as another row.
    out += "\nWhat each tool enables:\n\n";
    for (const setup::SetupToolRow& row : rows) {
      out += "- **" + setting_label(row.tool, row.field) + " — " + std::string(row.title) + ":** " +
             std::string(row.description) + "\n";
    }
    downloads(out, pins, kind);
    out += "\n";
  }
  out += "### Named machines, shared by Tollix and File Manager\n\n";
  out +=
      "Settings ▸ Machine lists the saved machines by kind — C64 Ultimate, MEGA65 and Apollo — "
      "each with its name, its address and whether it is the default of its kind; an Apollo "
      "also keeps its deploy drawer.\n\n";
  out +=
      "Adding, editing or removing a machine is saved at once, for Tollix and File Manager "
      "alike; the tool locations on the same page wait for Save.\n\n";
  out +=
      "A password is typed masked. Only a C64 Ultimate has one, and it lives in the system "
      "keychain: the shared setup records only whether one is set. Settings ▸ Target offers a "
      "Machine selector per tool; a saved name that no machine has any more is refused by "
      "name, and a target's own host or address still comes first.\n\n";
  out += "### Every field, and which page owns it\n\n";
  out +=
      "Tool locations live in Settings ▸ Machine and are stored in the shared setup file that "
      "Tollix and File Manager share. Machine addresses and Apollo drawers belong to the named "
      "machines. Project fields live in Settings ▸ Target and are written into the project "
      "file; a target's own tool location comes before the shared one.\n\n";
  out += "| Tool | Field | Page | Required |\n|---|---|---|---|\n";
  // Writes one row per declared field, so a tool without fields leaves no trace. per_target
  // decides which settings page the row names.
  const auto table = [&](std::span<const std::string_view> tools) {
    for (const std::string_view tool : tools) {
      for (const toolchains::SettingField& field : settings::declared_fields(tool)) {
        out += "| `" + std::string(tool) + "` | " + std::string(field.label) + " | " +
               (field.per_target ? "Settings ▸ Target" : "Settings ▸ Machine") + " | " +
               (field.required ? "yes" : "no") + " |\n";
      }
    }
  };
  // Both calls continue the same table, so toolchains come before run targets and nothing may be
  // written between them.
  table(settings::kToolchainOrder);
  table(settings::kRunTargetOrder);
}

}  // namespace catalogue
