// Where machine passwords are kept: the system keychain, one item per machine id. One keychain
// object is made at start-up and shared by every caller; its operations may be called from any
// thread. A build or session without a supported keychain gets `keychain::unsupported()`, whose
// every operation fails, so nothing is ever kept in the clear.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/src/secret.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"

namespace keychain {

// There is no keychain to ask: no session bus, no Secret Service on it, or no support at all.
struct NoKeychain {
  std::string reason;
};
// The keychain answered but would not do it: a locked collection, a dismissed prompt.
struct Refused {
  std::string reason;
};
// The setup file says the machine has a password; the keychain has none.
struct Missing {
  std::string machine_name;
};

using PasswordErrorKind = std::variant<setup_store::SetupError, NoKeychain, Refused, Missing>;

// The one line the user sees; never carries a password.
[[nodiscard]] std::string fmt_password_error(const PasswordErrorKind& kind);

struct PasswordError {
  PasswordError(PasswordErrorKind error)  // NOLINT(google-explicit-constructor): one of its kinds
      : kind(std::move(error)), message(fmt_password_error(kind)) {}
  PasswordError(setup_store::SetupError error)  // NOLINT(google-explicit-constructor)
      : PasswordError(PasswordErrorKind(std::move(error))) {}
  PasswordErrorKind kind;
  std::string message;  // fmt_password_error(kind)
  [[nodiscard]] const std::string& text() const { return message; }
};

class Keychain {
 public:
  virtual ~Keychain() = default;
  // The password kept for the machine id; nothing when none is kept.
  [[nodiscard]] virtual std::expected<std::optional<platform::Secret>, PasswordError> get_password(
      std::string_view machine_id) const = 0;
  // Removing a password that is not there succeeds.
  [[nodiscard]] virtual std::expected<void, PasswordError> delete_password(
      std::string_view machine_id) const = 0;
  // Keeps the password (over any earlier one); answers the trust entries the kept item carries.
  [[nodiscard]] virtual std::expected<std::vector<std::string>, PasswordError> store_password(
      std::string_view machine_id, const platform::Secret& password) const = 0;
  // The trust entries every kept password must carry now; a keychain without such a notion has
  // none, and then nothing is ever renewed.
  [[nodiscard]] virtual std::vector<std::string> trust_entries() const { return {}; }
};

inline constexpr std::string_view kUnsupported = "this platform has no supported keychain";

// Every operation fails with NoKeychain and kUnsupported.
class UnsupportedKeychain final : public Keychain {
 public:
  [[nodiscard]] std::expected<std::optional<platform::Secret>, PasswordError> get_password(
      std::string_view machine_id) const override;
  [[nodiscard]] std::expected<void, PasswordError> delete_password(
      std::string_view machine_id) const override;
  [[nodiscard]] std::expected<std::vector<std::string>, PasswordError> store_password(
      std::string_view machine_id, const platform::Secret& password) const override;
};

[[nodiscard]] std::shared_ptr<Keychain> unsupported();

// The Secret Service of the session bus (items under our own schema, keyed by machine id).
// Made without asking the bus; an operation that finds no bus or no service fails with
// NoKeychain, one the service turns down with Refused.
[[nodiscard]] std::shared_ptr<Keychain> secret_service();

// Whether the session bus has the Secret Service running or able to start, asked within
// `timeout_ms`; false when there is no bus.
[[nodiscard]] bool secret_service_available(int timeout_ms);

// The keychain for this session: the Secret Service when it is there, else `unsupported()`.
// Asks the bus for at most a moment, so a session without one does not hold up the start.
[[nodiscard]] std::shared_ptr<Keychain> system_keychain();

// The machine's password: nothing when the record has none (the keychain is not asked),
// Missing when the record has one and the keychain does not.
[[nodiscard]] std::expected<std::optional<platform::Secret>, PasswordError> machine_password(
    const Keychain& keychain, const setup_store::SetupMachine& machine);

}  // namespace keychain
