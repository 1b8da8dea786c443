/*
 * Words password failures, chooses the keychain for a session and fetches a machine's password
 * through it. The text of a failure is made once, when a PasswordError is constructed, because its
 * constructor calls fmt_password_error. machine_password works over the Keychain interface, so
 * with the unsupported one a machine that has a password gets a NoKeychain error.
 */
#include "vessmer-run/src/setup/keychain.hpp"

namespace keychain {
namespace {

// Joins the lambdas into one visitor. There is no catch-all, so a new kind of error that none of
// them accepts stops the build at std::visit.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

std::unexpected<PasswordError> unsupported_error() {
  return std::unexpected(PasswordError(NoKeychain{std::string(kUnsupported)}));
}

}  // namespace

std::string fmt_password_error(const PasswordErrorKind& kind) {
  return std::visit(
      Overloaded{
          [](const setup_store::SetupError& e) { return e.text(); },
          [](const NoKeychain& e) {
            return "no system keychain to keep the password in: " + e.reason;
          },
          [](const Refused& e) { return "the system keychain refused: " + e.reason; },
          [](const Missing& e) {
            return "the keychain has no password for “" + e.machine_name +
                   "” — set it again in its settings";
          },
      },
      kind);
}

std::expected<std::optional<platform::Secret>, PasswordError> UnsupportedKeychain::get_password(
    std::string_view) const {
  return unsupported_error();
}

std::expected<void, PasswordError> UnsupportedKeychain::delete_password(std::string_view) const {
  return unsupported_error();
}

std::expected<std::vector<std::string>, PasswordError> UnsupportedKeychain::store_password(
    std::string_view, const platform::Secret&) const {
  return unsupported_error();
}

std::shared_ptr<Keychain> unsupported() {
  return std::make_shared<UnsupportedKeychain>();
}

std::shared_ptr<Keychain> system_keychain() {
  // Long enough for a service that has to be started on demand to be found on the bus, short
  // enough that a start without one is not noticed.
  constexpr int kProbeMs = 1500;
  return secret_service_available(kProbeMs) ? secret_service() : unsupported();
}

std::expected<std::optional<platform::Secret>, PasswordError> machine_password(
    const Keychain& keychain, const setup_store::SetupMachine& machine) {
  if (!machine.has_password) return std::nullopt;
  auto password = keychain.get_password(machine.id);
  if (!password) return std::unexpected(std::move(password.error()));
  // The keychain answered but holds nothing. Since the record promises a password, this becomes an
  // error, which leaves an empty answer to mean only that the record has none.
  if (!*password) return std::unexpected(PasswordError(Missing{machine.name}));
  return password;
}

}  // namespace keychain
