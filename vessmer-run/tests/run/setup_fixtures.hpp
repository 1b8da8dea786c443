// Setup files written for a test and a keychain held in memory that counts its questions.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "vessmer-run/src/setup/keychain.hpp"

namespace setup_test {

class MemoryKeychain final : public keychain::Keychain {
 public:
  std::map<std::string, std::string> passwords;
  mutable int asked = 0;

  std::expected<std::optional<platform::Secret>, keychain::PasswordError> get_password(
      std::string_view id) const override {
    ++asked;
    const auto found = passwords.find(std::string(id));
    if (found == passwords.end()) return std::nullopt;
    return platform::Secret(found->second);
  }
  std::expected<void, keychain::PasswordError> delete_password(std::string_view) const override {
    return {};
  }
  std::expected<std::vector<std::string>, keychain::PasswordError> store_password(
      std::string_view, const platform::Secret&) const override {
    return std::vector<std::string>{};
  }
};

// A machine record of the setup file; `more` adds members (`, "address": "…"`).
inline std::string machine(const std::string& id, const std::string& name, const std::string& kind,
                           const std::string& more = "") {
  return R"({"id": ")" + id + R"(", "name": ")" + name + R"(", "kind": ")" + kind + "\"" + more +
         "}";
}

// The machines and the defaults object, and a `tools` object when given.
inline std::string setup_file(const std::vector<std::string>& machines,
                              const std::string& defaults = "{}", const std::string& tools = "{}") {
  std::string list;
  for (const auto& m : machines) list += (list.empty() ? "" : ", ") + m;
  return R"({"machines": [)" + list + R"(], "defaults": )" + defaults + R"(, "tools": )" + tools +
         "}";
}

}  // namespace setup_test
