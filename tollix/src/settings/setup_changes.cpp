// The changes the workbench makes to the shared setup, each run inside one `update_setup`, and
// the recording of the tools it installed itself.
#include <algorithm>

#include "platform/src/utf8.hpp"
#include "tollix/src/settings/shared_setup.hpp"
#include "zqm-core/src/unicode.hpp"

namespace shared_setup {
namespace {

using setup_store::SetupDocument;
using setup_store::SetupError;
using Done = std::expected<void, SetupError>;

// A path as the setup file keeps it: text, with what is not UTF-8 made U+FFFD.
std::string path_text(const std::filesystem::path& path) {
  // Two paths that differ only in bytes that are not UTF-8 can give the same text, so the result
  // is for storing and comparing and may not open the file again.
  return platform::utf8::lossy(path.native());
}

// Compares texts, not paths: a path that is not UTF-8 would never equal its stored form and would
// be written again at every start.
bool recorded(const SetupDocument& document, const InstalledTool& entry) {
  return setup_store::managed_tool_setting(document, entry.tool, entry.field) ==
         path_text(entry.path);
}

// The text an edit leaves, trimmed; none when blank.
std::optional<std::string> edited_text(std::string_view edit) {
  const std::string_view text = zqm::unicode::trim(edit);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// Used only when a machine has to be adopted for a tool; any other id, such as "mega65-etherload",
// gives "machine".
std::string_view adopted_name(std::string_view tool) {
  if (tool == "apollo") return "Apollo";
  if (tool == "c64-ultimate") return "C64 Ultimate";
  return "machine";
}

constexpr std::string_view kNotRecorded =
    "the shared setup did not record Tollix's installed tools: ";

}  // namespace

SetupChange<std::string> update_machine_closure(setup_store::MachineKind kind, std::string name,
                                                std::string address) {
  return [kind, name = std::move(name), address = std::move(address)](SetupDocument& document) {
    const std::optional<std::string> where = edited_text(address);
    // The view points into `where`, which must live until the call returns. An address of spaces
    // is passed as no address, not as an empty text.
    return setup_store::add_machine(document, kind, name,
                                    where ? std::optional<std::string_view>(*where) : std::nullopt);
  };
}

SetupChange<std::size_t> update_tools_closure(std::vector<InstalledTool> installed) {
  return [installed = std::move(installed)](
             SetupDocument& document) -> std::expected<std::size_t, SetupError> {
    std::size_t set = 0;
    for (const InstalledTool& entry : installed) {
      // Skipping what is already recorded leaves the document unchanged, so the file is not
      // rewritten. With three entries, one of them recorded, two are set and the answer is 2.
      if (recorded(document, entry)) continue;
      setup_store::set_managed_field(document, entry.tool, entry.field, path_text(entry.path));
      ++set;
    }
    return set;
  };
}

SetupChange<void> update_machine_settings_closure(std::string id) {
  return [id = std::move(id)](SetupDocument& document) {
    return setup_store::set_default_machine(document, id);
  };
}

SetupChange<void> adopt_found_paths_closure(std::vector<discovery::ToolFinding> found,
                                            std::size_t& adopted) {
  return [found = std::move(found), &adopted](SetupDocument& document) -> Done {
    // Reset inside the change, so the count belongs to this run alone. If the file cannot be
    // locked or read, the change never runs and the caller's variable keeps its old value; it must
    // outlive the closure.
    adopted = 0;
    for (const discovery::ToolFinding& finding : found) {
      // `entry` is tested here because its adapter id and field key are dereferenced below.
      if (finding.entry == nullptr || !finding.ready()) continue;
      const std::optional<std::filesystem::path> path = discovery::state_path(finding.state);
      if (!path) continue;
      const setup_store::ToolAdoption outcome = setup_store::adopt_tool_field(
          document, finding.entry->adapter_id, finding.entry->field_key, path_text(*path));
      if (std::holds_alternative<setup_store::Adopted>(outcome)) ++adopted;
    }
    return {};
  };
}

SetupChange<void> set_kind_machine_closure(setup_store::MachineKind kind, std::string field,
                                           std::optional<std::string> value, std::string tool) {
  return [kind, field = std::move(field), value = std::move(value),
          tool = std::move(tool)](SetupDocument& document) -> Done {
    // Any field name other than "drawer" is treated as the address, so "host" and "address" take
    // the same way.
    const bool drawer = field == "drawer";
    const std::optional<std::string_view> text =
        value ? std::optional<std::string_view>(*value) : std::nullopt;
    std::string id;
    // The id is moved out because `current` ends with this block, while both setters below need
    // it.
    if (auto current = setup_store::default_machine(document, kind)) {
      id = std::move(current->id);
    } else {
      // A drawer alone gives no address, and the kinds that need one refuse the machine.
      auto adopted = setup_store::adopt_machine(document, kind, drawer ? std::nullopt : text,
                                                adopted_name(tool));
      if (!adopted) return std::unexpected(std::move(adopted.error()));
      id = std::move(adopted->id);
    }
    // Also runs for a machine adopted just above. With field "drawer", value "Work" and no default
    // machine, the adoption gets no address and this call then sets the drawer to "Work".
    if (drawer) return setup_store::set_machine_drawer(document, id, text);
    return setup_store::set_machine_address(document, id, text);
  };
}

// The path becomes text when the closure is made, not when it runs. The field is set without
// looking at its present value, unlike the adoption of found paths, which fills empty fields only.
SetupChange<void> store_tool_path_closure(std::string tool, std::string field,
                                          std::filesystem::path path) {
  return [tool = std::move(tool), field = std::move(field),
          text = path_text(path)](SetupDocument& document) -> Done {
    setup_store::set_tool_field(document, tool, field, text);
    return {};
  };
}

SetupChange<void> store_tool_fields_closure(std::set<std::pair<std::string, std::string>> edited,
                                            ToolSettings values) {
  return [edited = std::move(edited), values = std::move(values)](SetupDocument& document) -> Done {
    for (const auto& [tool, field] : edited) {
      // Stays empty when the tool is missing from `values`, the field is missing, or its value is
      // not text; each of these removes the field. With a and b edited and only a holding a text,
      // a is set and b removed; a field in `values` that was not edited is left alone. The view
      // points into the captured `values`.
      std::optional<std::string_view> text;
      if (const auto fields = values.find(tool); fields != values.end()) {
        if (const auto value = fields->second.find(field);
            value != fields->second.end() && value->second.string() != nullptr)
          text = *value->second.string();
      }
      setup_store::set_tool_field(document, tool, field, text);
    }
    return {};
  };
}

// Edits are compared with the row as loaded, not with the present document. A field the user left
// alone is therefore not written, and a value another writer stored there in the meantime
// survives.
SetupChange<void> edit_machine_closure(std::string id, setup_store::SetupMachine loaded,
                                       std::string name, std::string address, std::string drawer) {
  return [id = std::move(id), loaded = std::move(loaded), name = std::move(name),
          address = std::move(address),
          drawer = std::move(drawer)](SetupDocument& document) -> Done {
    // Only the comparison is trimmed, so spaces added around the name cause no rename;
    // `rename_machine` receives the text as typed.
    if (zqm::unicode::trim(name) != loaded.name) {
      if (auto renamed = setup_store::rename_machine(document, id, name); !renamed) return renamed;
    }
    // Changed: typed where there was none, or cleared, or different from what was loaded.
    const auto set = [&](const std::optional<std::string>& before, std::string_view edit,
                         auto setter) -> Done {
      const std::optional<std::string> after = edited_text(edit);
      // With "host-a" loaded, " host-a " trims to the same text and changes nothing, while ""
      // becomes none and clears it. A blank edit of a field that had no value is no change either.
      if (after == before) return {};
      return setter(document, id, after ? std::optional<std::string_view>(*after) : std::nullopt);
    };
    // A refusal ends the edit before the drawer is tried. As a refused change is not written, a
    // rename made above is not saved either: the row's edits are stored together or not at all.
    if (auto changed = set(loaded.address, address, setup_store::set_machine_address); !changed)
      return changed;
    return set(loaded.drawer, drawer, setup_store::set_machine_drawer);
  };
}

std::optional<std::string> record_installed_tools(const std::filesystem::path& shared_file,
                                                  std::span<const InstalledTool> installed) {
  auto document = setup_store::load(shared_file);
  if (!document) return std::string(kNotRecorded) + document.error().text();
  // This first look spares the locked update when nothing differs, the usual case at a start. An
  // empty list also ends here, since `all_of` is true for it.
  if (std::ranges::all_of(installed,
                          [&](const InstalledTool& e) { return recorded(*document, e); }))
    return std::nullopt;
  // Compared again under the lock: a writer in between may have recorded them already.
  auto done = update_setup(shared_file, update_tools_closure({installed.begin(), installed.end()}));
  // The number of fields set is not reported; only a failure gives a text.
  if (!done) return std::string(kNotRecorded) + done.error().text();
  return std::nullopt;
}

}  // namespace shared_setup
