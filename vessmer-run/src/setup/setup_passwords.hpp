// Machine passwords: the keychain holds them under the machine id, the setup file only says
// that one is there (`has_password`) and which trust entries it carries (`password_trusts`).
// Every operation keeps the two in step: storing writes the keychain first and the file second
// and undoes the keychain write when the file cannot be changed; clearing and removing delete
// from the keychain first and leave the file alone when the keychain refuses. Keychain calls run
// outside the file's lock.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/src/secret.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"

namespace setup_store {

using keychain::PasswordError;

// ---- Changes of a document (run inside an update) ----

// True writes `has_password`; false removes it and `password_trusts`.
[[nodiscard]] std::expected<void, SetupError> set_has_password(SetupDocument& document,
                                                               std::string_view id, bool flag);
// An empty list removes `password_trusts`.
[[nodiscard]] std::expected<void, SetupError> set_password_trusts(
    SetupDocument& document, std::string_view id, const std::vector<std::string>& trusts);

// ---- Whole updates of the file ----

[[nodiscard]] std::expected<void, SetupError> record_password(
    const std::filesystem::path& path, std::string_view id, const std::vector<std::string>& trusts);
[[nodiscard]] std::expected<void, SetupError> clear_password_flags(const std::filesystem::path& path,
                                                                   std::string_view id);
[[nodiscard]] std::expected<void, SetupError> record_password_trusts(
    const std::filesystem::path& path, std::string_view id, const std::vector<std::string>& trusts);

// ---- Passwords ----

// Stores a present, non-empty password exactly as given (never trimmed); an absent or empty one
// clears the machine's password. A failed change of a machine that already had a password puts
// the old password back, so the file's flag never points at nothing.
[[nodiscard]] std::expected<void, PasswordError> set_machine_password(
    const std::filesystem::path& path, const keychain::Keychain& keychain, std::string_view id,
    const std::optional<platform::Secret>& password);

// Removes the machine from the file together with its password, the password first; a keychain
// that refuses leaves the machine in place.
[[nodiscard]] std::expected<SetupMachine, PasswordError> remove_machine(
    const std::filesystem::path& path, const keychain::Keychain& keychain, std::string_view id);

// Stores again every password whose trust entries lack one the keychain now wants; how many
// were renewed. A machine that cannot be renewed is skipped.
[[nodiscard]] std::expected<std::size_t, PasswordError> renew_password_trusts(
    const std::filesystem::path& path, const keychain::Keychain& keychain);

}  // namespace setup_store
