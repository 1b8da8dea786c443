/*
 * Keeps the dialog's copy of the shared machine setup in step with the file, and connects,
 * remembers or removes the machines in it. The functions here that change the file pass
 * `shared_setup_writable` first, then call the store, then run `refresh_shared_setup`, so `fm`
 * shows what the file holds afterwards. Connecting fills the form fields and hands over to the
 * same connect messages the forms send. Removal takes two calls: `ask_remove_saved` stores a copy
 * in `machine_review`, and `remove_saved` compares that copy with a new reading before it deletes.
 */
#include "vessmer-file-manager/src/app/connections/shared_machines.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "vessmer-file-manager/src/app/navigation/navigation.hpp"
#include "vessmer-file-manager/src/fm_setup/fm_setup.hpp"
#include "vessmer-file-manager/src/machines/targets.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_passwords.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace machines {
namespace {

using setup_store::MachineKind;

// The kinds a default is looked up for on refresh; a kind left out of this list gets no entry in
// `default_machine_ids`.
constexpr MachineKind kKinds[] = {MachineKind::c64u, MachineKind::mega65, MachineKind::apollo};

// The 2 is the level this file gives to failures; a change that needs a second look gets 1 and a
// success gets 0.
void fail_status(app::FileManager& fm, std::string text) {
  fm.connect_error = app::Notice{std::move(text), 2};
}

// Lets a reason stand in parentheses inside a longer sentence: "Access denied." becomes "Access
// denied", and a text of nothing but stops becomes empty.
std::string without_final_stops(std::string text) {
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

// Also overwrites what was typed in the MEGA65, Etherload and drawer fields with the file's
// values, so a caller must take what it still needs from them before the call.
void refresh_shared_setup(app::FileManager& fm) {
  auto loaded = setup_store::load(fm.setup_path);
  if (!loaded) {
    fm.saved_machines.clear();
    fm.default_machine_ids.clear();
    fm.setup_error = loaded.error().text();
    return;
  }
  const setup_store::SetupDocument& document = *loaded;
  fm.saved_machines = setup_store::machines(document);
  fm.default_machine_ids.clear();
  // A kind without a default gets no key at all, so code that looks one up must allow for a
  // missing entry.
  for (MachineKind kind : kKinds)
    if (auto machine = setup_store::default_machine(document, kind))
      fm.default_machine_ids.emplace(std::string(setup_store::kind_key(kind)), machine->id);
  fm.setup_error.reset();
  fm.mega65_tool_input = mega65_ftp_location(document);
  const auto mega65 = setup_store::default_machine(document, MachineKind::mega65);
  fm.mega65_address_input = mega65 && mega65->address ? *mega65->address : std::string();
  fm.etherload_saved = etherload_saved(document);
  // A saved location wins; without one the draft starts from the default, while `etherload_saved`
  // stays empty, so the two fields can differ right after a refresh.
  fm.etherload_draft =
      fm.etherload_saved.empty() ? default_if_present(kEtherloadDefault) : fm.etherload_saved;
  const auto apollo = setup_store::default_machine(document, MachineKind::apollo);
  fm.drawer_saved = apollo && apollo->drawer ? *apollo->drawer : std::string();
  fm.drawer_draft = fm.drawer_saved;
}

// The checks run in order and the first that fails gives the reason. The last one loads the setup
// file, so a file that cannot be read is not written over either.
bool shared_setup_writable(app::FileManager& fm) {
  std::optional<std::string> reason;
  if (fm.surface == app::SurfaceKind::ReadOnly) {
    reason = "This File Manager surface may not save shared setup.";
  } else if (fm.config_read_error) {
    reason = "Could not read '" + fm.config_path.value_or("").string() +
             "': " + *fm.config_read_error + ". Legacy connections were left in place.";
  } else if (fm.migration_error) {
    reason = *fm.migration_error;
  } else if (auto loaded = setup_store::load(fm.setup_path); !loaded) {
    reason = loaded.error().text();
  }
  if (!reason) return true;
  // Copied here, because the next line moves the text away.
  fm.setup_error = *reason;
  fail_status(fm, std::move(*reason));
  return false;
}

void remember_machine(app::FileManager& fm, MachineKind kind, std::optional<std::string> address,
                      std::string name, std::optional<std::string> mega65_ftp) {
  if (!shared_setup_writable(fm)) return;
  auto adopted = fm_setup::mega65_ftp_tool(
      fm.setup_path, kind, std::optional<std::string_view>(name),
      address ? std::optional<std::string_view>(*address) : std::nullopt,
      mega65_ftp ? std::optional<std::string_view>(*mega65_ftp) : std::nullopt);
  // Refreshed before the result is looked at, so the snapshot matches the file after a failure
  // too. The refresh can clear `setup_error` but leaves `connect_error` alone, so the failure is
  // reported after it.
  refresh_shared_setup(fm);
  if (!adopted) {
    fail_status(fm, adopted.error().text());
    app::push_notice(fm, adopted.error().text(), 2);
  }
}

// The result points into `connected_targets`, so it must not be kept across a change to that list;
// null means that no target matches.
const app::ConnectedTarget* find_connected(const app::FileManager& fm,
                                           const setup_store::SetupMachine& machine) {
  for (const app::ConnectedTarget& target : fm.connected_targets)
    if (key_matches(machine, target.provider_id)) return &target;
  return nullptr;
}

app::Task connect_saved(app::FileManager& fm, std::string_view id) {
  auto loaded = setup_store::load(fm.setup_path);
  if (!loaded) {
    fail_status(fm, loaded.error().text());
    return {};
  }
  auto machine = setup_store::machine_by_id(*loaded, id);
  if (!machine) {
    fail_status(fm, setup_store::SetupError(setup_store::UnknownMachine{std::string(id)}).text());
    return {};
  }
  // Asked before the busy check below, so a machine that is already connected can be opened while
  // another connect runs.
  if (const app::ConnectedTarget* target = find_connected(fm, *machine)) {
    fm.overlay = app::kNoOverlay;
    return app::open_location(fm, app::active_side(fm), target->root.id);
  }
  // One connect at a time: the running one reads the form's fields when its answer comes.
  if (fm.connect_busy) return {};
  const std::string address = machine->address.value_or("");
  // A kind key that yields no kind takes the `c64u` branch, so its address lands in the Ultimate
  // field.
  switch (setup_store::kind_from_key(machine->kind).value_or(MachineKind::c64u)) {
    case MachineKind::c64u:
      // The field is set before the message is sent, as the connect works from the form and the
      // message carries no address.
      fm.ultimate_host_input = address;
      return app::file_manager_update(fm, app::message::ConnectUltimate{false});
    case MachineKind::mega65:
      fm.mega65_address_input = address;
      fm.mega65_tool_input = mega65_ftp_location(*loaded);
      return app::file_manager_update(fm, app::message::ConnectMega65{false});
    case MachineKind::apollo:
      fm.apollo_host_input = address;
      return app::file_manager_update(fm, app::message::ConnectApollo{false});
  }
  return {};
}

void ask_remove_saved(app::FileManager& fm, std::string_view id) {
  if (!shared_setup_writable(fm)) return;
  auto loaded = setup_store::load(fm.setup_path);
  if (!loaded) {
    app::push_notice(fm, loaded.error().text(), 2);
    return;
  }
  auto machine = setup_store::machine_by_id(*loaded, id);
  if (!machine) {
    app::push_notice(
        fm, setup_store::SetupError(setup_store::UnknownMachine{std::string(id)}).text(), 2);
    return;
  }
  // The whole machine is kept, not just its id, because `remove_saved` compares every field with
  // the file.
  fm.machine_review = std::move(*machine);
}

void remove_saved(app::FileManager& fm) {
  if (!fm.machine_review) return;
  // A copy, since `machine_review` is replaced or reset below while the id and name are still
  // needed for the store call and the notices.
  const setup_store::SetupMachine expected = *fm.machine_review;
  if (!shared_setup_writable(fm)) return;
  auto loaded = setup_store::load(fm.setup_path);
  // Stays empty both when the file cannot be loaded and when the id is gone; the notice tells the
  // two apart by `loaded`.
  std::optional<setup_store::SetupMachine> current;
  if (loaded) current = setup_store::machine_by_id(*loaded, expected.id);
  if (!current) {
    app::push_notice(fm,
                     loaded
                         ? setup_store::SetupError(setup_store::UnknownMachine{expected.id}).text()
                         : loaded.error().text(),
                     2);
    refresh_shared_setup(fm);
    return;
  }
  // Every field, exactly: a rename, a new address or a password set elsewhere since the
  // confirmation opened asks for a second look.
  if (!(*current == expected)) {
    // The new reading takes the place of the old one, so the next confirmation is checked against
    // what the user is then shown.
    fm.machine_review = std::move(*current);
    app::push_notice(fm, "The shared machine changed. Review the removal again.", 1);
    return;
  }
  static const std::shared_ptr<keychain::Keychain> no_keychain = keychain::unsupported();
  auto removed = setup_store::remove_machine(
      fm.setup_path, fm.keychain ? *fm.keychain : *no_keychain, expected.id);
  // The review ends whether or not the removal worked; another try has to start from
  // `ask_remove_saved`.
  fm.machine_review.reset();
  refresh_shared_setup(fm);
  if (removed) {
    app::push_notice(fm, "Removed shared machine '" + removed->name + "'.", 0);
    return;
  }
  // The longer text is for a refused password deletion; a refusal for a machine without a password
  // falls through to the error's own words.
  const auto* refused = std::get_if<keychain::Refused>(&removed.error().kind);
  if (refused && expected.has_password) {
    app::push_notice(fm,
                     "Nothing was removed: the system keychain would not let File Manager delete "
                     "the password of \u201c" +
                         expected.name + "\u201d (" + without_final_stops(refused->reason) +
                         "). Tollix set it, so remove the machine there: Settings \u25b8 Machine.",
                     2);
    return;
  }
  app::push_notice(fm, removed.error().text(), 2);
}

}  // namespace machines
