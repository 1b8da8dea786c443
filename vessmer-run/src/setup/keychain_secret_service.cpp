// The keychain of a desktop session: the Secret Service on the session bus, through libsecret.
// Each machine's password is one item of the default collection under our own schema, found by
// the machine id alone. The service's own notion of trusted applications is not used, so items
// carry no trust entries and none are wanted.
#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "vessmer-run/src/setup/keychain.hpp"

namespace keychain {
namespace {

constexpr const char* kIdAttribute = "machine-id";

const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "com.vessmer-labs.MachinePassword",
      SECRET_SCHEMA_NONE,
      {{kIdAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &kSchema;
}

// Owns a GError and frees it on every way out.
struct Error {
  GError* error = nullptr;
  Error() = default;
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  ~Error() {
    if (error != nullptr) g_error_free(error);
  }
  GError** out() { return &error; }
  [[nodiscard]] std::string text() const {
    return error != nullptr && error->message != nullptr ? std::string(error->message)
                                                         : std::string("unknown error");
  }
};

// The service vanished under us (stopped, or the bus went away) rather than turned us down.
bool gone(const GError* error) {
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        return true;
      default:
        return false;
    }
  }
  return error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CLOSED;
}

std::unexpected<PasswordError> failure(const Error& error) {
  if (error.error != nullptr && gone(error.error)) {
    return std::unexpected(PasswordError(NoKeychain{error.text()}));
  }
  return std::unexpected(PasswordError(Refused{error.text()}));
}

// The session bus has an address to connect to, without starting one: GLib would otherwise try
// to launch a bus of its own for a process that has none.
bool bus_address_known() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime != nullptr && *runtime != '\0' &&
         std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

class SecretServiceKeychain final : public Keychain {
 public:
  [[nodiscard]] std::expected<std::optional<platform::Secret>, PasswordError> get_password(
      std::string_view machine_id) const override {
    const std::lock_guard hold(mutex_);
    if (auto reached = reach(); !reached) return std::unexpected(std::move(reached.error()));
    const std::string id(machine_id);
    Error error;
    SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, error.out(),
                                                            kIdAttribute, id.c_str(), nullptr);
    if (error.error != nullptr) return failure(error);
    if (value == nullptr) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    platform::Secret password{std::string_view(bytes, length)};
    secret_value_unref(value);
    return password;
  }

  [[nodiscard]] std::expected<void, PasswordError> delete_password(
      std::string_view machine_id) const override {
    const std::lock_guard hold(mutex_);
    if (auto reached = reach(); !reached) return std::unexpected(std::move(reached.error()));
    const std::string id(machine_id);
    Error error;
    static_cast<void>(
        secret_password_clear_sync(schema(), nullptr, error.out(), kIdAttribute, id.c_str(),
                                   nullptr));
    if (error.error != nullptr) return failure(error);
    return {};
  }

  [[nodiscard]] std::expected<std::vector<std::string>, PasswordError> store_password(
      std::string_view machine_id, const platform::Secret& password) const override {
    const std::lock_guard hold(mutex_);
    if (auto reached = reach(); !reached) return std::unexpected(std::move(reached.error()));
    const std::string id(machine_id);
    const std::string label = "Vessmer machine password (" + id + ")";
    SecretValue* value = secret_value_new(password.reveal().data(),
                                          static_cast<gssize>(password.size()), "text/plain");
    Error error;
    const gboolean stored = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, error.out(),
        kIdAttribute, id.c_str(), nullptr);
    secret_value_unref(value);
    if (error.error != nullptr || !stored) return failure(error);
    return std::vector<std::string>{};
  }

 private:
  // The service with a session open; failing here means there is no keychain to ask.
  static std::expected<void, PasswordError> reach() {
    if (!bus_address_known()) {
      return std::unexpected(PasswordError(NoKeychain{"the session has no message bus"}));
    }
    Error error;
    SecretService* service =
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out());
    if (service == nullptr) {
      return std::unexpected(PasswordError(NoKeychain{error.text()}));
    }
    g_object_unref(service);
    return {};
  }

  // libsecret's calls block on a loop of their own; one at a time keeps them apart.
  mutable std::mutex mutex_;
};

}  // namespace

std::shared_ptr<Keychain> secret_service() {
  return std::make_shared<SecretServiceKeychain>();
}

bool secret_service_available(int timeout_ms) {
  if (!bus_address_known()) return false;
  Error error;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
  if (bus == nullptr) return false;
  const auto ask = [&](const char* method, GVariant* arguments) {
    Error call_error;
    return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", method, arguments, nullptr,
                                       G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms, nullptr,
                                       call_error.out());
  };
  bool found = false;
  if (GVariant* owned = ask("NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"))) {
    gboolean has_owner = FALSE;
    g_variant_get(owned, "(b)", &has_owner);
    found = has_owner != FALSE;
    g_variant_unref(owned);
  }
  if (!found) {
    if (GVariant* names = ask("ListActivatableNames", nullptr)) {
      GVariantIter* iter = nullptr;
      g_variant_get(names, "(as)", &iter);
      const gchar* name = nullptr;
      while (!found && g_variant_iter_loop(iter, "&s", &name)) {
        found = g_strcmp0(name, "org.freedesktop.secrets") == 0;
      }
      g_variant_iter_free(iter);
      g_variant_unref(names);
    }
  }
  g_object_unref(bus);
  return found;
}

}  // namespace keychain
