#include "vessmer-run/src/c64u/c64u_plan.hpp"

#include "platform/src/ascii_case.hpp"
#include "platform/src/utf8.hpp"
#include "zqm-core/src/unicode.hpp"

namespace c64u {

namespace {

constexpr const char* kLabel = "C64 Ultimate";

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = platform::ascii_lower(c);
  return out;
}

// The part of the file name after its last dot; a name whose only dot leads has none.
std::string extension_of(const std::filesystem::path& image) {
  const std::string name = image.filename().native();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  std::string extension = name.substr(dot + 1);
  return platform::utf8::valid(extension) ? extension : std::string();
}

struct Device {
  std::string host;
  std::optional<platform::Secret> password;
  bool password_kept_back = false;
};

std::expected<Device, std::string> device(const run::LaunchSettings& settings) {
  auto host = configured_host(settings);
  if (!host) return std::unexpected(std::move(host.error()));
  if (!*host) return std::unexpected(missing_host_text());
  auto password = network_password(settings);
  if (!password) return std::unexpected(std::move(password.error()));
  return Device{std::move(**host), std::move(*password),
                settings.password_kept_back("c64-ultimate")};
}

}  // namespace

std::string missing_host_text() {
  return "no C64 Ultimate host configured \u2014 add a default C64 Ultimate in the Settings "
         "\u25B8 Machine machine list, e.g. c64u.local";
}

std::string own_host_refusal_text() {
  return "the device refused the request without a password \u2014 the target names its own "
         "host, and passwords go only to a named machine's address";
}

run::SettingAnswer configured_host(const run::LaunchSettings& settings) {
  auto host = settings.machine_setting("c64-ultimate", "host");
  if (!host || !*host) return host;
  const std::string_view trimmed = zqm::unicode::trim(**host);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

run::PasswordAnswer network_password(const run::LaunchSettings& settings) {
  return settings.machine_password("c64-ultimate");
}

run::PlanResult plan(const run::RunRequest& request, const run::LaunchSettings& settings) {
  const std::string& format = request.format;
  if (format != "c64-prg" && format != "c64-crt" && format != "c64-sid") {
    return std::unexpected("the C64 Ultimate runs c64-prg, c64-crt and c64-sid artifacts, not " +
                           format);
  }
  auto target = device(settings);
  if (!target) return std::unexpected(std::move(target.error()));
  auto& [host, password, kept_back] = *target;
  run::RemoteAction action = run::RunPrg{host, password, kept_back};
  if (format == "c64-crt") action = run::RunCrt{host, password, kept_back};
  if (format == "c64-sid") action = run::PlaySid{host, password, kept_back};
  return run::Remote{request.artifact, kLabel, std::move(action)};
}

run::PlanResult plan_mount(const run::LaunchSettings& settings, const std::filesystem::path& image,
                           bool run_after_mount) {
  const std::string extension = extension_of(image);
  const std::string lowered = ascii_lower(extension);
  std::uint8_t drive_type = 0;
  if (lowered == "d64") {
    drive_type = 0;
  } else if (lowered == "d71") {
    drive_type = 1;
  } else if (lowered == "d81") {
    drive_type = 2;
  } else if (lowered == "g64" || lowered == "g71") {
    return std::unexpected(extension +
                           " mounting is refused: the C64 Ultimate firmware 1.1.0 mount mapping "
                           "is broken");
  } else {
    return std::unexpected("The C64 Ultimate cannot mount ." + extension + " through this action");
  }
  auto target = device(settings);
  if (!target) return std::unexpected(std::move(target.error()));
  return run::Remote{image, kLabel,
                     run::Mount{std::move(target->host), std::move(target->password),
                                run_after_mount, drive_type, target->password_kept_back}};
}

}  // namespace c64u
