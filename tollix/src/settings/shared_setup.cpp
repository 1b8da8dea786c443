/*
 * Moves what the workbench's own settings file still keeps into the shared setup and the keychain,
 * and reads tool locations back out of the shared setup. The document changes run first, in one
 * transaction; the C64 Ultimate password follows, because it needs the id of the machine adopted
 * there; the legacy entries are removed last, so a refusal earlier on leaves them for the next
 * start. One `Collectors` value passes through these steps, and whether it holds notes at the end
 * decides between an information and an error notice. Reading goes by the declared fields, with
 * `string_entry` dropping values that are not usable text.
 */
#include "tollix/src/settings/shared_setup.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "tollix/src/build/tool_fields.hpp"
#include "tollix/src/settings/tollix_config.hpp"

#include "platform/src/os_error.hpp"
#include "vessmer-run/src/setup/setup_passwords.hpp"
#include "zqm-core/src/unicode.hpp"

namespace shared_setup {

std::optional<Notice> adopt_at_startup(const std::filesystem::path& settings_file,
                                       const std::filesystem::path& shared_file,
                                       keychain::Keychain& keychain,
                                       std::span<const InstalledTool> installed) {
  std::optional<Notice> moved = migrate_legacy_settings(settings_file, shared_file, keychain);
  std::optional<std::string> unrecorded = record_installed_tools(shared_file, installed);
  // Passwords stored before the keychain wanted its present trust entries are stored again; a
  // machine that cannot be renewed now is tried at the next start, so the outcome is not told.
  static_cast<void>(setup_store::renew_password_trusts(shared_file, keychain));
  // Only one notice is told. If the move has something to say, the warning about installed tools
  // is dropped for this start; recording is tried at each start, so a lasting failure shows once
  // the move is silent.
  if (moved) return moved;
  if (unrecorded) return Notice{std::move(*unrecorded), 2};
  return std::nullopt;
}

namespace {

using zqm::json::Value;

// What one migration run gathers: the notes to tell, the C64 Ultimate adopted in it and the
// legacy fields taken over (removed from the settings file at the end).
struct Collectors {
  // Borrowed, and dereferenced unchecked by `migrate_closure`, so it must be set before the
  // transaction starts.
  const std::map<std::string, Value>* tools = nullptr;
  std::vector<std::string> notes;
  // Stays empty unless a C64 Ultimate host that is not blank was adopted in this run; without it
  // the password has no machine to go to.
  std::optional<std::string> c64u_id;
  std::vector<tollix_config::MovedSetting> migrated;
};

struct MachineField {
  std::string_view tool;
  std::string_view field;
  setup_store::MachineKind kind;
  std::string_view name;
};
// One row per tool: the loop in `migrate_closure` breaks after the first row that matches, so a
// second row for the same tool would never be reached.
constexpr MachineField kMachineFields[] = {
    {"mega65-etherload", "address", setup_store::MachineKind::mega65, "MEGA65"},
    {"c64-ultimate", "host", setup_store::MachineKind::c64u, "C64 Ultimate"},
    {"apollo", "host", setup_store::MachineKind::apollo, "Apollo"},
};

// Handled by the machine and drawer steps, or by the password step after the transaction.
bool handled_apart(std::string_view tool, std::string_view field) {
  // Each field listed in `kMachineFields` must be named in this function, or the general loop of
  // `migrate_closure` would adopt a machine's address a second time as a tool field.
  if (tool == "mega65-etherload") return field == "address";
  if (tool == "c64-ultimate") return field == "host" || field == "password";
  if (tool == "apollo") return field == "host" || field == "drawer";
  return false;
}

bool has_migrated(const Collectors& c, std::string_view tool, std::string_view field) {
  return std::ranges::any_of(c.migrated, [&](const tollix_config::MovedSetting& m) {
    return m.tool == tool && m.setting == field;
  });
}

std::expected<void, setup_store::SetupError> apollo_drawer(setup_store::SetupDocument& document,
                                                           const std::string& id,
                                                           const zqm::json::Object& legacy,
                                                           Collectors& c) {
  const Value* drawer = zqm::json::find(legacy, "drawer");
  if (drawer == nullptr || drawer->string() == nullptr) return {};
  const std::optional<setup_store::SetupMachine> machine = setup_store::machine_by_id(document, id);
  if (!machine) return {};
  const std::string_view wanted = zqm::unicode::trim(*drawer->string());
  // A drawer already in the shared setup wins. With "Work" shared, a legacy " Work " is equal
  // after trimming and passes silently, while "Games" gives a note. Either way the legacy entry
  // counts as taken over, so the note does not return at each start.
  if (!machine->drawer) {
    auto set = setup_store::set_machine_drawer(document, id, *drawer->string());
    if (!set) return set;
    setup_store::refresh(document);
  } else if (!wanted.empty() && wanted != *machine->drawer) {
    c.notes.push_back(machine->name + " drawer: kept shared value “" + *machine->drawer + "”");
  }
  c.migrated.push_back({"apollo", "drawer", *drawer});
  return {};
}

// An entry put in `migrated` later leaves the settings file; one that is only noted stays there
// and is noted again at the next start. A returned error refuses the whole transaction, whereas a
// note lets the remaining entries go on.
std::expected<void, setup_store::SetupError> migrate_closure(setup_store::SetupDocument& document,
                                                             Collectors& c) {
  for (const auto& [tool, value] : *c.tools) {
    const zqm::json::Object* legacy = value.object();
    if (legacy == nullptr) {
      c.notes.push_back(tool + ": legacy settings are not an object");
      continue;
    }
    for (const MachineField& m : kMachineFields) {
      if (m.tool != tool) continue;
      const Value* field = zqm::json::find(*legacy, m.field);
      if (field == nullptr) break;
      const std::string key(m.field);
      if (field->string() == nullptr) {
        c.notes.push_back(tool + "." + key + ": legacy value is not text");
        break;
      }
      const std::string_view address = zqm::unicode::trim(*field->string());
      // A blank address makes no machine but is still removed as moved. For the C64 Ultimate this
      // leaves `c64u_id` empty, so a password beside it cannot be moved; for the Apollo the drawer
      // step is not reached.
      if (address.empty()) {
        c.migrated.push_back({tool, key, *field});
        break;
      }
      auto adopted = setup_store::adopt_machine(document, m.kind, address, m.name);
      if (!adopted) return std::unexpected(std::move(adopted.error()));
      // Done before `apollo_drawer` looks the machine up by its id in the same document.
      setup_store::refresh(document);
      if (m.kind == setup_store::MachineKind::c64u) c.c64u_id = adopted->id;
      if (m.kind == setup_store::MachineKind::apollo) {
        auto drawer = apollo_drawer(document, adopted->id, *legacy, c);
        if (!drawer) return drawer;
      }
      c.migrated.push_back({tool, key, *field});
      break;
    }
    for (const auto& [key, field] : *legacy) {
      if (handled_apart(tool, key)) continue;
      // The C64 Ultimate's password never gets here, as `handled_apart` skips it above. The
      // password of any other tool stays in the settings file, which is why that file is made
      // private later.
      if (key == "managed" || key == "password") {
        c.notes.push_back(tool + "." + key + ": legacy value was not migrated");
        continue;
      }
      if (field.string() == nullptr) {
        c.notes.push_back(tool + "." + key + ": legacy value is not text");
        continue;
      }
      const setup_store::ToolAdoption adopted =
          setup_store::adopt_tool_field(document, tool, key, *field.string());
      // With "/opt/a" shared and "/opt/b" in the legacy settings, the shared value stays, the note
      // names "/opt/a", and the legacy entry is still taken over below.
      if (const auto* differs = std::get_if<setup_store::Differs>(&adopted))
        c.notes.push_back(tool + "." + key + ": kept shared value “" + differs->current + "”");
      c.migrated.push_back({tool, key, field});
    }
  }
  return {};
}

std::optional<std::string> move_c64u_password(const std::filesystem::path& shared_file,
                                              const std::string& id, keychain::Keychain& keychain,
                                              const platform::Secret& password,
                                              std::vector<std::string>& notes) {
  // Loaded afresh because the transaction has ended: another writer may have removed the machine
  // since, or given it a password. The function answers none when the legacy password is dealt
  // with, otherwise the reason it has to stay.
  auto document = setup_store::load(shared_file);
  if (!document) return document.error().text();
  const std::optional<setup_store::SetupMachine> machine =
      setup_store::machine_by_id(*document, id);
  if (!machine) return std::string("C64 Ultimate was removed during migration");
  // A password already held for the machine is not replaced. The same password ends silently; a
  // different one adds a note, yet still answers none, so the legacy copy is removed.
  if (machine->has_password) {
    auto kept = keychain::machine_password(keychain, *machine);
    if (!kept) return kept.error().message;
    if (*kept && (*kept)->reveal() == password.reveal()) return std::nullopt;
    notes.push_back(machine->name + " password: kept the password already in the keychain");
    return std::nullopt;
  }
  auto stored = setup_store::set_machine_password(shared_file, keychain, id, password);
  if (!stored) return stored.error().message;
  return std::nullopt;
}

// Keeps the host in the settings file beside a password that could not be moved. The next start
// then adopts the host again and gets the machine id; without it each retry would end for want of
// a host.
void drop_legacy_host_entries(std::vector<tollix_config::MovedSetting>& migrated) {
  std::erase_if(migrated, [](const tollix_config::MovedSetting& m) {
    return m.tool == "c64-ultimate" && m.setting == "host";
  });
}

}  // namespace

// Tool locations, machines and the C64 Ultimate password an older workbench kept in its own
// settings file move into the shared setup; what was taken over leaves that file. Nothing to
// tell while the file keeps none.
std::optional<Notice> migrate_legacy_settings(const std::filesystem::path& settings_file,
                                              const std::filesystem::path& shared_file,
                                              keychain::Keychain& keychain) {
  const tollix_config::ConfigRead read = tollix_config::read_config_file(settings_file);
  if (read.error) return Notice{tollix_config::unreadable_text(settings_file, *read.error), 2};
  // `tools` and the pointer in `c` refer into `read`, which therefore has to live to the end of
  // the function.
  const std::map<std::string, Value>& tools = read.config.tools;
  if (tools.empty()) return std::nullopt;

  Collectors c;
  c.tools = &tools;
  auto moved = update_setup(shared_file,
                            [&](setup_store::SetupDocument& d) { return migrate_closure(d, c); });
  // Returns before anything is removed. `c.migrated` may already hold entries at this point, but
  // they were not stored, so it must not be used.
  if (!moved) return Notice{"setup migration refused: " + moved.error().text(), 2};

  bool password_left = false;
  if (const auto c64u = tools.find("c64-ultimate"); c64u != tools.end() && c64u->second.object()) {
    if (const Value* password = zqm::json::find(*c64u->second.object(), "password")) {
      std::optional<std::string> failed;
      if (password->string() == nullptr) {
        failed = "legacy password is not text";
      } else if (password->string()->empty()) {
        c.migrated.push_back({"c64-ultimate", "password", *password});
      } else if (!c.c64u_id) {
        failed = "no C64 Ultimate host to associate the password with";
      } else {
        failed =
            move_c64u_password(shared_file, *c.c64u_id, keychain,
                               platform::Secret(std::string_view(*password->string())), c.notes);
      }
      if (failed) {
        drop_legacy_host_entries(c.migrated);
        c.notes.push_back("C64 Ultimate password: " + *failed +
                          "; left in Tollix's settings for retry");
        password_left = true;
      } else {
        c.migrated.push_back({"c64-ultimate", "password", *password});
      }
    }
  }
  // `apollo_drawer` runs only after a host was adopted, so a drawer whose host is missing or blank
  // is still unmoved here.
  if (const auto apollo = tools.find("apollo"); apollo != tools.end() && apollo->second.object()) {
    if (zqm::json::find(*apollo->second.object(), "drawer") != nullptr &&
        !has_migrated(c, "apollo", "drawer")) {
      c.notes.push_back(
          "Apollo drawer: no host to associate it with; left in Tollix's settings "
          "for retry");
    }
  }
  // These passwords were noted during the transaction and not moved. For the C64 Ultimate the flag
  // was set above, only if its move failed.
  for (const auto& [tool, value] : tools) {
    if (tool != "c64-ultimate" && value.object() && zqm::json::find(*value.object(), "password"))
      password_left = true;
  }
  // Comes after the shared file and the keychain were written: an interruption before this point
  // leaves entries in both places, to be taken over again, instead of losing them.
  if (!c.migrated.empty()) {
    if (auto failed = tollix_config::remove_migrated_tools(settings_file, c.migrated))
      c.notes.push_back(std::move(*failed));
  }
  // A password that stays in the settings file is kept from other users at least; later
  // rewrites keep the file's mode.
  if (password_left && ::chmod(settings_file.c_str(), 0600) != 0) {
    c.notes.push_back("could not make " + settings_file.string() +
                      " private: " + platform::system_text(errno));
  }
  // A single note turns the result into an error notice, even when it only says that a shared
  // value was kept. The notes "a" and "b" give "setup migration: a; b".
  if (c.notes.empty()) {
    return Notice{
        "tool locations and machines moved to the shared setup; passwords are in the "
        "system keychain",
        0};
  }
  std::string text = "setup migration: ";
  for (std::size_t i = 0; i < c.notes.size(); ++i) text += (i ? "; " : "") + c.notes[i];
  return Notice{std::move(text), 2};
}

std::expected<std::vector<discovery::ToolLocation>, std::string> load_tool_settings(
    const std::filesystem::path& shared_file) {
  auto document = setup_store::load(shared_file);
  if (!document) return std::unexpected(document.error().text());
  std::vector<discovery::ToolLocation> locations;
  // Both maps are sorted, so the locations come out by tool id and then by field key, whatever
  // their order in the file.
  for (const auto& [tool, fields] : tool_settings_from_setup(*document)) {
    for (const auto& [field, value] : fields) {
      if (auto location = settings_map::string_entry(tool, field, value)) {
        locations.push_back(std::move(*location));
      }
    }
  }
  return locations;
}

ToolSettings tool_settings_from_setup(const setup_store::SetupDocument& document) {
  ToolSettings out;
  // Per-target fields are each target's own choice, never locations shared across products.
  for (const auto& [tool, field] :
       settings::tool_setting_fields(settings::FieldScope::Shared, {})) {
    // The walk follows the declared fields, not the file, so a tool or field the file holds but no
    // declaration names is passed over.
    const auto entry = document.tools.find(std::string(tool));
    if (entry == document.tools.end()) continue;
    const auto value = entry->second.fields.find(std::string(field.key));
    if (value == entry->second.fields.end()) continue;
    auto location = settings_map::string_entry(tool, field.key, value->second);
    // Tested before `out` is indexed, so a tool whose fields are all blank or not text gets no
    // entry at all, not an empty one.
    if (!location) continue;
    out[std::string(tool)].insert_or_assign(std::string(field.key),
                                            zqm::json::Value(std::move(location->path).native()));
  }
  return out;
}

}  // namespace shared_setup

namespace settings_map {

std::optional<discovery::ToolLocation> string_entry(std::string_view tool, std::string_view field,
                                                    const zqm::json::Value& value) {
  if (value.string() == nullptr) return std::nullopt;
  // "  /opt/x  " gives the path "/opt/x", and a text of spaces gives nothing. The path is not
  // checked against the file system here.
  const std::string_view text = zqm::unicode::trim(*value.string());
  if (text.empty()) return std::nullopt;
  return discovery::ToolLocation{std::string(tool), std::string(field),
                                 std::filesystem::path(text)};
}

}  // namespace settings_map
