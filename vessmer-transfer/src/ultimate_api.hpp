// The client of a C64 Ultimate's REST interface ("Web Remote Control Service"). Every
// operation is one blocking exchange on a fresh connection; a client holds no state between
// calls and may be used from any worker thread.
//
// The device speaks plain HTTP only, so the network password goes to the host the client was
// built with and nowhere else: no redirect is followed, and `connect` pins the address that
// answered. The password stays in a Secret and never reaches an error text.
#pragma once

#include "platform/src/secret.hpp"
#include "vessmer-transfer/src/http_client.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ultimate_api {

using http_client::HttpTimeouts;

// What the callers use: ordinary operations, the power-off command (the machine may never
// answer) and the connection test of saved machines.
inline constexpr HttpTimeouts kOrdinaryTimeouts{std::chrono::seconds(3), std::chrono::seconds(10),
                                                std::chrono::seconds(10)};
inline constexpr HttpTimeouts kPowerOffTimeouts{std::chrono::seconds(3), std::chrono::seconds(10),
                                                std::chrono::seconds(3)};
inline constexpr HttpTimeouts kConnectionTestTimeouts{
    std::chrono::seconds(3), std::chrono::seconds(3), std::chrono::seconds(3)};

class UltimateClient {
 public:
  // An empty password counts as none: no header goes out for it.
  UltimateClient(std::string host, std::optional<platform::Secret> password, HttpTimeouts timeouts);

  [[nodiscard]] const std::string& host() const noexcept { return host_; }
  [[nodiscard]] const std::optional<platform::Secret>& password() const noexcept {
    return password_;
  }
  [[nodiscard]] const HttpTimeouts& timeouts() const noexcept { return timeouts_; }

 private:
  std::string host_;
  std::optional<platform::Secret> password_;
  HttpTimeouts timeouts_;
};

struct UltimateInfo {
  std::string product;
  std::string firmware_version;
  std::string fpga_version;
  std::optional<std::string> core_version;
  std::string hostname;
  std::optional<std::string> unique_id;
  friend bool operator==(const UltimateInfo&, const UltimateInfo&) = default;
};

struct UltimateApiVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  friend bool operator==(const UltimateApiVersion&, const UltimateApiVersion&) = default;
};

enum class UltimateDriveType : std::uint8_t { D64 = 0, D71 = 1, D81 = 2 };

struct Http {
  http_client::HttpError error;
};
struct PasswordRejected {};
// 404 without an "errors" list: something answers HTTP there, but not the Ultimate API.
struct NotUltimateApi {
  std::uint16_t status = 0;
};
struct Refused {
  std::vector<std::string> texts;
  std::uint16_t status = 0;
};
struct Unexpected {
  std::string text;
};
struct NotLoadable {
  std::string text;
};

using UltimateError =
    std::variant<Http, PasswordRejected, NotUltimateApi, Refused, Unexpected, NotLoadable>;

template <class T>
using UltimateResult = std::expected<T, UltimateError>;

// Pins the device's address: the client's host becomes the address that accepted a
// connection ("10.0.0.5:80", "[fe80::1%2]:80"), so no later request resolves the name again.
[[nodiscard]] UltimateResult<UltimateClient> connect(std::string_view host,
                                                     std::optional<platform::Secret> password,
                                                     HttpTimeouts timeouts);

[[nodiscard]] UltimateResult<UltimateApiVersion> version(const UltimateClient& client);
[[nodiscard]] UltimateResult<UltimateInfo> info(const UltimateClient& client);
[[nodiscard]] UltimateResult<std::string> get_json(const UltimateClient& client,
                                                   std::string_view path);
[[nodiscard]] UltimateResult<void> run_prg(const UltimateClient& client,
                                           std::span<const char> program);
[[nodiscard]] UltimateResult<void> run_crt(const UltimateClient& client,
                                           std::span<const char> cartridge);
[[nodiscard]] UltimateResult<void> sidplay(const UltimateClient& client,
                                           std::span<const char> tune);
[[nodiscard]] UltimateResult<void> mount(const UltimateClient& client, std::span<const char> image,
                                         UltimateDriveType type);
// "reset", "reboot", "pause", "resume", "poweroff", "menu_button"; any word is sent.
[[nodiscard]] UltimateResult<void> machine_command(const UltimateClient& client,
                                                   std::string_view word);
[[nodiscard]] UltimateResult<std::string> read_memory(const UltimateClient& client,
                                                      std::uint16_t address, std::uint16_t length);
[[nodiscard]] UltimateResult<void> write_memory(const UltimateClient& client, std::uint16_t address,
                                                std::span<const char> bytes);

// The steps every operation is made of, for callers and tests that check one of them.
[[nodiscard]] UltimateResult<http_client::HttpResponse> request(const UltimateClient& client,
                                                                std::string_view method,
                                                                std::string_view path,
                                                                std::span<const char> body);
[[nodiscard]] UltimateResult<void> check_status(const http_client::HttpResponse& response);
[[nodiscard]] UltimateResult<void> check_errors(const http_client::HttpResponse& response);
// The "version" field's text as major.minor, each part trimmed, decimal, optionally with "+".
[[nodiscard]] std::optional<UltimateApiVersion> parse_version(std::string_view text);

// One line: the device's own texts in it (its "errors" list) have their control characters
// replaced; the error keeps them as they came.
[[nodiscard]] std::string fmt_error(const UltimateError& error);
[[nodiscard]] std::string fmt_version(const UltimateApiVersion& version);
// The name a device goes by where it is listed: its product and firmware version joined by one
// space, shown on one line. The info keeps the fields as the device sent them.
[[nodiscard]] std::string device_label(const UltimateInfo& info);

}  // namespace ultimate_api
