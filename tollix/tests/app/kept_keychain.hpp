// A keychain held in memory for the Machine page's tests: it keeps what it is given, or refuses
// every call as a keychain that is not there.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vessmer-run/src/setup/keychain.hpp"

namespace tollix_test {

// Refuses every call with `refusal` while it is set.
class KeptKeychain final : public keychain::Keychain {
 public:
  mutable std::map<std::string, std::string> kept;
  std::optional<std::string> refusal;

  std::expected<std::optional<platform::Secret>, keychain::PasswordError> get_password(
      std::string_view id) const override {
    if (refusal) return std::unexpected(refused());
    const auto found = kept.find(std::string(id));
    if (found == kept.end()) return std::nullopt;
    return platform::Secret(found->second);
  }
  std::expected<void, keychain::PasswordError> delete_password(std::string_view id) const override {
    if (refusal) return std::unexpected(refused());
    kept.erase(std::string(id));
    return {};
  }
  std::expected<std::vector<std::string>, keychain::PasswordError> store_password(
      std::string_view id, const platform::Secret& password) const override {
    if (refusal) return std::unexpected(refused());
    kept[std::string(id)] = std::string(password.reveal());
    return std::vector<std::string>{};
  }

 private:
  keychain::PasswordError refused() const {
    return keychain::PasswordError(keychain::NoKeychain{*refusal});
  }
};

}  // namespace tollix_test
