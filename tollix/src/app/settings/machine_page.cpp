// The Settings dialog's Machine page at work: typing into its machine rows, the action buttons
// that write the shared setup at once and reload the rows, and the tool-location drafts as the
// shared setup will read once Save writes them.
#include <algorithm>
#include <utility>

#include "tollix/src/app/message.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/machines/machine_notes.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "vessmer-run/src/setup/setup_passwords.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "zqm-core/src/unicode.hpp"

namespace machine_settings {
// Named, not anonymous: unity batches join this file with its neighbours.
namespace page_actions {

namespace e = tollix_app::machine_edit;
using settings::MachinePageDrafts;
using settings::MachineRow;
using setup_store::SetupMachine;

constexpr const char* kOpen = "\u201C";
constexpr const char* kClose = "\u201D";

std::string in_quotes(std::string_view name) {
  return kOpen + std::string(name) + kClose;
}

MachineRow* row_with_id(MachinePageDrafts& page, std::string_view id) {
  for (MachineRow& row : page.rows)
    if (row.machine.id == id) return &row;
  return nullptr;
}

// The workbench's keychain; a workbench made without one has none to offer.
const keychain::Keychain& keys(const tollix_app::Workbench& wb) {
  static const std::shared_ptr<keychain::Keychain> none = keychain::unsupported();
  return wb.keychain ? *wb.keychain : *none;
}

std::string trimmed(std::string_view text) {
  return std::string(zqm::unicode::trim(text));
}

// What an action did: its text (none leaves the status as it was) and whether it succeeded.
struct Outcome {
  bool ok = true;
  std::optional<std::string> text;
  std::optional<std::string> reset;  // the machine just saved or added
};

Outcome failed(std::string text) {
  return {false, std::move(text), std::nullopt};
}
Outcome done(std::string text) {
  return {true, std::move(text), std::nullopt};
}

Outcome save_row(const tollix_app::Workbench& wb, MachinePageDrafts& page, const std::string& id) {
  const MachineRow* row = row_with_id(page, id);
  if (row == nullptr) return failed("machine " + in_quotes(id) + " is no longer available");
  auto saved = shared_setup::update_setup(
      wb.shared_setup_path,
      shared_setup::edit_machine_closure(id, row->machine, row->name_draft, row->address_draft,
                                         row->drawer_draft));
  if (!saved) {
    return failed("could not save machine " + in_quotes(row->machine.name) + ": " +
                  saved.error().text());
  }
  return {true, machine_settings::saved_text(row->name_draft), id};
}

Outcome add_machine(const tollix_app::Workbench& wb, const MachinePageDrafts& page) {
  const std::string name = trimmed(page.new_name);
  auto added = shared_setup::update_setup(
      wb.shared_setup_path,
      shared_setup::update_machine_closure(page.new_kind, page.new_name, page.new_address));
  if (!added)
    return failed("could not add machine " + in_quotes(name) + ": " + added.error().text());
  return {true, "machine " + in_quotes(name) + " added to shared setup", std::move(*added)};
}

// The actions on a machine the file must still hold; `m` is that machine as loaded now.
Outcome act_on(const tollix_app::Workbench& wb, MachinePageDrafts&, const e::MakeDefault& edit,
               const SetupMachine& m) {
  auto made = shared_setup::update_setup(wb.shared_setup_path,
                                         shared_setup::update_machine_settings_closure(edit.id));
  if (!made)
    return failed("could not make " + in_quotes(m.name) + " default: " + made.error().text());
  const auto kind = setup_store::kind_from_key(m.kind);
  return done(in_quotes(m.name) + " is the default " +
              std::string(kind ? setup_store::kind_display_name(*kind) : m.kind) + " machine");
}

Outcome act_on(const tollix_app::Workbench& wb, MachinePageDrafts& page, const e::SetPassword& edit,
               const SetupMachine& m) {
  const MachineRow* row = row_with_id(page, edit.id);
  if (row == nullptr || row->password_draft.empty())
    return failed("no new password entered for " + in_quotes(m.name));
  // The password exactly as typed: blanks can be part of it.
  auto set = setup_store::set_machine_password(wb.shared_setup_path, keys(wb), edit.id,
                                               row->password_draft);
  if (!set)
    return failed("could not set password for " + in_quotes(m.name) + ": " + set.error().text());
  return done("keychain password set for " + in_quotes(m.name));
}

Outcome act_on(const tollix_app::Workbench& wb, MachinePageDrafts&, const e::ClearPassword& edit,
               const SetupMachine& m) {
  auto cleared =
      setup_store::set_machine_password(wb.shared_setup_path, keys(wb), edit.id, std::nullopt);
  if (!cleared) {
    return failed("could not clear password for " + in_quotes(m.name) + ": " +
                  cleared.error().text());
  }
  return done("keychain password cleared for " + in_quotes(m.name));
}

Outcome act_on(const tollix_app::Workbench&, MachinePageDrafts& page, const e::AskRemove&,
               const SetupMachine& m) {
  page.pending_removal = m;
  return {};
}

// The actions that name a machine: it must still be in the file.
template <class Edit>
Outcome on_machine(const tollix_app::Workbench& wb, MachinePageDrafts& page,
                   const setup_store::SetupDocument& loaded, const Edit& edit) {
  const std::optional<SetupMachine> m = setup_store::machine_by_id(loaded, edit.id);
  if (!m) {
    const MachineRow* row = row_with_id(page, edit.id);
    return failed(machine_settings::removed_text(
        row ? std::span(&row->machine, 1) : std::span<const SetupMachine>(), edit.id));
  }
  return act_on(wb, page, edit, *m);
}

Outcome confirm_remove(const tollix_app::Workbench& wb, const MachinePageDrafts& page,
                       const setup_store::SetupDocument& loaded) {
  const SetupMachine& pending = *page.pending_removal;
  // Another program may have changed the machine since "Remove…": the user confirmed what
  // they saw, so anything else is refused.
  const std::optional<SetupMachine> now = setup_store::machine_by_id(loaded, pending.id);
  if (!now || !machine_settings::same_machine(*now, pending))
    return failed("machine " + in_quotes(pending.name) +
                  " changed in shared setup — review Remove again");
  auto removed = setup_store::remove_machine(wb.shared_setup_path, keys(wb), pending.id);
  if (!removed) {
    return failed("could not finish removing " + in_quotes(pending.name) + ": " +
                  removed.error().text());
  }
  return done("machine " + in_quotes(removed->name) +
              (removed->has_password ? " and its keychain password" : "") +
              " removed from shared setup");
}

bool is_action(const tollix_app::MachineSettingsEdit& edit) {
  return std::holds_alternative<e::SaveRow>(edit) || std::holds_alternative<e::MakeDefault>(edit) ||
         std::holds_alternative<e::SetPassword>(edit) ||
         std::holds_alternative<e::ClearPassword>(edit) ||
         std::holds_alternative<e::AskRemove>(edit) ||
         std::holds_alternative<e::ConfirmRemove>(edit) ||
         std::holds_alternative<e::AddMachine>(edit);
}

// Typing: only the page's texts change; nothing is read or written and the status stays.
void apply_draft(MachinePageDrafts& page, const tollix_app::MachineSettingsEdit& edit) {
  if (const auto* typed = std::get_if<e::RowFieldEdited>(&edit)) {
    MachineRow* row = row_with_id(page, typed->id);
    if (row == nullptr) return;
    switch (typed->field) {
      case e::RowField::Name:
        row->name_draft = typed->text;
        break;
      case e::RowField::Address:
        row->address_draft = typed->text;
        break;
      case e::RowField::Drawer:
        row->drawer_draft = typed->text;
        break;
    }
  } else if (const auto* password = std::get_if<e::PasswordEdited>(&edit)) {
    if (MachineRow* row = row_with_id(page, password->id)) row->password_draft = password->text;
  } else if (std::holds_alternative<e::CancelRemove>(edit)) {
    page.pending_removal.reset();
  } else if (const auto* kind = std::get_if<e::ChooseNewKind>(&edit)) {
    for (const auto k : {setup_store::MachineKind::c64u, setup_store::MachineKind::mega65,
                         setup_store::MachineKind::apollo}) {
      if (kind->label == setup_store::kind_display_name(k)) page.new_kind = k;
    }
  } else if (const auto* name = std::get_if<e::NewNameEdited>(&edit)) {
    page.new_name = name->text;
  } else if (const auto* address = std::get_if<e::NewAddressEdited>(&edit)) {
    page.new_address = address->text;
  }
}

// An optional text matches the typed one when they agree after trimming, blank for none.
bool untouched(std::string_view draft, const std::optional<std::string>& before) {
  return zqm::unicode::trim(draft) == before.value_or("");
}

}  // namespace page_actions

void refresh_rows(std::vector<settings::MachineRow>& rows, const setup_store::SetupDocument& setup,
                  const std::optional<std::string>& reset) {
  using namespace page_actions;
  const std::vector<SetupMachine>& machines = setup_store::machines(setup);
  std::erase_if(rows, [&](const MachineRow& row) {
    return std::ranges::none_of(machines,
                                [&](const SetupMachine& m) { return m.id == row.machine.id; });
  });
  for (const SetupMachine& m : machines) {
    const auto at = std::ranges::find(rows, m.id, [](const MachineRow& r) { return r.machine.id; });
    if (at == rows.end()) {
      rows.push_back(machine_row(m));
      continue;
    }
    if (reset == m.id) {
      *at = machine_row(m);
      continue;
    }
    // A text the user changed stays; one that still shows the old value follows the file.
    if (zqm::unicode::trim(at->name_draft) == at->machine.name) at->name_draft = m.name;
    if (untouched(at->address_draft, at->machine.address))
      at->address_draft = m.address.value_or("");
    if (untouched(at->drawer_draft, at->machine.drawer)) at->drawer_draft = m.drawer.value_or("");
    at->machine = m;
  }
}

void apply_machine_edit(tollix_app::Workbench& wb,
                        const tollix_app::message::MachineEdit& message) {
  using namespace page_actions;
  if (!wb.settings) return;
  MachinePageDrafts& page = wb.settings->machine_page;
  const tollix_app::MachineSettingsEdit& edit = message.edit;
  if (!is_action(edit)) {
    apply_draft(page, edit);
    return;
  }
  auto loaded = setup_store::load(wb.shared_setup_path);
  if (!loaded) {
    page.status = tollix_app::StatusLine{loaded.error().text(), tollix_app::kError};
    return;
  }
  if (std::holds_alternative<e::ConfirmRemove>(edit) && !page.pending_removal) return;

  Outcome outcome;
  if (const auto* save = std::get_if<e::SaveRow>(&edit)) {
    outcome = save_row(wb, page, save->id);
  } else if (const auto* make = std::get_if<e::MakeDefault>(&edit)) {
    outcome = on_machine(wb, page, *loaded, *make);
  } else if (const auto* set = std::get_if<e::SetPassword>(&edit)) {
    outcome = on_machine(wb, page, *loaded, *set);
  } else if (const auto* clear = std::get_if<e::ClearPassword>(&edit)) {
    outcome = on_machine(wb, page, *loaded, *clear);
  } else if (const auto* ask = std::get_if<e::AskRemove>(&edit)) {
    outcome = on_machine(wb, page, *loaded, *ask);
  } else if (std::holds_alternative<e::ConfirmRemove>(edit)) {
    outcome = confirm_remove(wb, page, *loaded);
  } else {
    outcome = add_machine(wb, page);
  }

  if (outcome.ok) {
    if (std::holds_alternative<e::ConfirmRemove>(edit)) page.pending_removal.reset();
    if (std::holds_alternative<e::AddMachine>(edit)) {
      page.new_name.clear();
      page.new_address.clear();
    }
    if (outcome.text) page.status = tollix_app::StatusLine{*outcome.text, tollix_app::kInfo};
  } else {
    page.status = tollix_app::StatusLine{outcome.text.value_or(""), tollix_app::kError};
    outcome.reset.reset();
  }

  // The typed password goes once Set or Clear ran, whatever the outcome and even when the file
  // cannot be read back: it is never kept longer than one try.
  std::optional<std::string> typed_for;
  if (const auto* set = std::get_if<e::SetPassword>(&edit)) typed_for = set->id;
  if (const auto* clear = std::get_if<e::ClearPassword>(&edit)) typed_for = clear->id;
  if (typed_for) {
    if (MachineRow* row = row_with_id(page, *typed_for)) row->password_draft = platform::Secret();
  }

  auto reloaded = setup_store::load(wb.shared_setup_path);
  if (!reloaded) {
    page.status = tollix_app::StatusLine{reloaded.error().text(), tollix_app::kError};
    return;
  }
  refresh_rows(page.rows, *reloaded, outcome.reset);
  wb.settings->setup = std::move(*reloaded);
}

std::optional<std::string> save_tool_fields(
    const std::filesystem::path& shared_file,
    const std::set<std::pair<std::string, std::string>>& edited,
    const settings::ToolSettings& tool_settings) {
  auto written = shared_setup::update_setup(
      shared_file, shared_setup::store_tool_fields_closure(edited, tool_settings));
  if (!written) return written.error().text();
  return std::nullopt;
}

std::expected<setup_store::SetupDocument, std::string> shared_tool_rows(
    const tollix_app::Workbench& wb) {
  auto loaded = setup_store::load(wb.shared_setup_path);
  if (!loaded) return std::unexpected(loaded.error().text());
  if (!wb.settings) return std::move(*loaded);
  // The same change Save makes, run on the document in memory.
  auto change = shared_setup::store_tool_fields_closure(wb.settings->edited_tool_fields,
                                                        wb.settings->tool_settings);
  if (auto changed = change(*loaded); !changed) return std::unexpected(changed.error().text());
  setup_store::refresh(*loaded);
  return std::move(*loaded);
}

}  // namespace machine_settings
