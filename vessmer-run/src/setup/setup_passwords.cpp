/*
 * Applies password changes that touch both the keychain and the setup file, and returns failures
 * of either one as a `PasswordError`. The functions that take a path look the machine up, make the
 * keychain call, and then change the file through `update_document`, whose callback edits a loaded
 * `SetupDocument`. Because the record is read before that update takes place, it may be out of
 * date by then, and the undo and second-look steps below exist for that gap. The trust entries
 * that `store_password` returns are what the file records.
 */
#include "vessmer-run/src/setup/setup_passwords.hpp"

#include <algorithm>

#include "vessmer-run/src/setup/members.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace setup_store {
namespace {

using zqm::json::Array;

// Wraps a file error so that it can be returned from functions whose error type is
// `PasswordError`; keychain errors already have that type and are passed on directly.
std::unexpected<PasswordError> setup_failure(SetupError error) {
  return std::unexpected(PasswordError(std::move(error)));
}

// The record as the file holds it now; the file's errors and UnknownMachine as PasswordError.
std::expected<SetupMachine, PasswordError> current_record(const std::filesystem::path& path,
                                                          std::string_view id) {
  auto document = load(path);
  if (!document) return setup_failure(std::move(document.error()));
  auto record = machine_by_id(*document, id);
  if (!record) return setup_failure(SetupError(UnknownMachine{std::string(id)}));
  return std::move(*record);
}

std::expected<void, PasswordError> store(const std::filesystem::path& path,
                                         const keychain::Keychain& keychain, std::string_view id,
                                         const platform::Secret& password) {
  // The lookup comes before any keychain call, so an unknown id ends here and no item is stored
  // for a machine the file does not have.
  auto record = current_record(path, id);
  if (!record) return std::unexpected(std::move(record.error()));
  // A password being replaced is read first: if the file cannot be changed afterwards, it goes
  // back, rather than the flag being left pointing at a deleted item.
  std::optional<platform::Secret> old;
  if (record->has_password) {
    // The result has two layers: an error stops the change before anything is overwritten, while a
    // successful but empty answer means the flag is set and no item was found. In that case `old`
    // stays empty and there is nothing to put back.
    auto kept = keychain.get_password(id);
    if (!kept) return std::unexpected(std::move(kept.error()));
    old = std::move(*kept);
  }
  auto trusts = keychain.store_password(id, password);
  if (!trusts) return std::unexpected(std::move(trusts.error()));
  auto recorded = record_password(path, id, *trusts);
  if (recorded) return {};
  // Without an old password the `&&` stops early and `restored` is false, so the item just stored
  // is deleted again. With one, storing it under the same id replaces the new password.
  const bool restored = old && keychain.store_password(id, *old).has_value();
  // Whatever the keychain does now, the answer is the file's error.
  if (!restored) static_cast<void>(keychain.delete_password(id));
  return setup_failure(std::move(recorded.error()));
}

std::expected<void, PasswordError> clear(const std::filesystem::path& path,
                                         const keychain::Keychain& keychain, std::string_view id) {
  auto record = current_record(path, id);
  if (!record) return std::unexpected(std::move(record.error()));
  if (record->has_password) {
    if (auto deleted = keychain.delete_password(id); !deleted) return deleted;
  }
  // Also without a password: a leftover `password_trusts` goes.
  if (auto cleared = clear_password_flags(path, id); !cleared) {
    return setup_failure(std::move(cleared.error()));
  }
  return {};
}

}  // namespace

std::expected<void, SetupError> set_has_password(SetupDocument& document, std::string_view id,
                                                 bool flag) {
  auto entry = machine_entry(document, id);
  if (!entry) return std::unexpected(std::move(entry.error()));
  // Setting the flag leaves `password_trusts` as it was, so `record_password` writes the list
  // separately. Clearing drops both, because the trusts describe a stored password and mean
  // nothing without one.
  if (flag) {
    members::put(**entry, "has_password", true);
  } else {
    members::erase(**entry, "has_password");
    members::erase(**entry, "password_trusts");
  }
  return {};
}

std::expected<void, SetupError> set_password_trusts(SetupDocument& document, std::string_view id,
                                                    const std::vector<std::string>& trusts) {
  auto entry = machine_entry(document, id);
  if (!entry) return std::unexpected(std::move(entry.error()));
  // Removing the member loses nothing: `parse_machine` reads a missing list as an empty one.
  if (trusts.empty()) {
    members::erase(**entry, "password_trusts");
  } else {
    members::put(**entry, "password_trusts", Array(trusts.begin(), trusts.end()));
  }
  return {};
}

std::expected<void, SetupError> record_password(const std::filesystem::path& path,
                                                std::string_view id,
                                                const std::vector<std::string>& trusts) {
  // Flag and trusts change inside one callback, so they belong to the same update of the file. The
  // flag goes first, and an unknown id returns from there before the trusts are touched.
  return update_document(path, [&](SetupDocument& document) -> std::expected<void, SetupError> {
    if (auto flagged = set_has_password(document, id, true); !flagged) return flagged;
    return set_password_trusts(document, id, trusts);
  });
}

std::expected<void, SetupError> clear_password_flags(const std::filesystem::path& path,
                                                     std::string_view id) {
  return update_document(path, [&](SetupDocument& document) {
    return set_has_password(document, id, false);
  });
}

std::expected<void, SetupError> record_password_trusts(const std::filesystem::path& path,
                                                       std::string_view id,
                                                       const std::vector<std::string>& trusts) {
  // Leaves `has_password` alone, unlike `record_password`: renewal only handles machines whose
  // flag was already set when the file was loaded.
  return update_document(path, [&](SetupDocument& document) {
    return set_password_trusts(document, id, trusts);
  });
}

std::expected<void, PasswordError> set_machine_password(
    const std::filesystem::path& path, const keychain::Keychain& keychain, std::string_view id,
    const std::optional<platform::Secret>& password) {
  // The emptiness test sits behind the presence test, so an absent password is never dereferenced.
  // Both cases take the `clear` path, which still reports an unknown id.
  if (password && !password->empty()) return store(path, keychain, id, *password);
  return clear(path, keychain, id);
}

std::expected<SetupMachine, PasswordError> remove_machine(const std::filesystem::path& path,
                                                          const keychain::Keychain& keychain,
                                                          std::string_view id) {
  auto record = current_record(path, id);
  if (!record) return std::unexpected(std::move(record.error()));
  if (record->has_password) {
    if (auto deleted = keychain.delete_password(id); !deleted) {
      return std::unexpected(std::move(deleted.error()));
    }
  }
  // Returns the record as it stood at removal, which can differ from the one read above if another
  // program changed the file in between.
  auto removed = remove_machine_record(path, id);
  if (!removed) return setup_failure(std::move(removed.error()));
  // The flag appeared between the look and the removal: its password goes too.
  if (removed->has_password && !record->has_password) {
    if (auto deleted = keychain.delete_password(id); !deleted) {
      return std::unexpected(std::move(deleted.error()));
    }
  }
  return std::move(*removed);
}

std::expected<std::size_t, PasswordError> renew_password_trusts(
    const std::filesystem::path& path, const keychain::Keychain& keychain) {
  const std::vector<std::string> wanted = keychain.trust_entries();
  // The loop walks this one loaded copy. The updates made further down go to the file by path and
  // do not alter the list being iterated.
  auto document = load(path);
  if (!document) return setup_failure(std::move(document.error()));
  std::size_t renewed = 0;
  for (const SetupMachine& machine : machines(*document)) {
    // Order and extra entries do not matter. With A and B wanted, a machine carrying C, B, A is
    // skipped, while one carrying only A is stored again.
    const bool carries_all = std::ranges::all_of(wanted, [&](const std::string& entry) {
      return std::ranges::find(machine.password_trusts, entry) != machine.password_trusts.end();
    });
    if (wanted.empty() || carries_all || !machine.has_password) continue;
    auto password = keychain.get_password(machine.id);
    // Covers a keychain error as well as a flag without an item; either way the loop moves on, so
    // one machine cannot stop the others from being renewed.
    if (!password || !*password) continue;
    auto trusts = keychain.store_password(machine.id, **password);
    if (!trusts) continue;
    // Counts a machine only once the file has its new trusts too. If this update fails, the file
    // keeps the old list, so a later run finds the entry still lacking and tries again.
    if (record_password_trusts(path, machine.id, *trusts)) ++renewed;
  }
  return renewed;
}

}  // namespace setup_store
