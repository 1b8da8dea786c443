// Where machine passwords are kept. A build without a supported keychain passes
// `keychain::unsupported()`, whose every operation fails, so nothing is kept in the clear.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace keychain {

class Keychain {
 public:
  virtual ~Keychain() = default;
  // The password stored for an account, nothing when none is stored.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, std::string> password(
      std::string_view account) const = 0;
  [[nodiscard]] virtual std::expected<void, std::string> set_password(std::string_view account,
                                                                      std::string_view secret) = 0;
  [[nodiscard]] virtual std::expected<void, std::string> remove_password(
      std::string_view account) = 0;
};

inline constexpr std::string_view kUnsupported = "this platform has no supported keychain";

[[nodiscard]] std::shared_ptr<Keychain> unsupported();

}  // namespace keychain
