/*
 * Checks a saved machine by pinging it, asking for its API version or listing its volumes and
 * drawer, and sorts the failures into separate result types. Both entry points trim the address
 * first and stop when nothing is left. connection_test then picks the check by target id, while
 * apollo_connection_test uses one session for both listings, volumes first, so that a missing
 * volume is told apart from a missing drawer.
 */
#include "tollix/src/machines/connection_test.hpp"

#include <algorithm>
#include <chrono>

#include "platform/src/ascii_case.hpp"
#include "platform/src/process.hpp"
#include "platform/src/quoted.hpp"
#include "tollix/src/machines/provenance.hpp"
#include "vessmer-transfer/src/apollo/operations.hpp"
#include "vessmer-transfer/src/apollo/protocol.hpp"
#include "vessmer-transfer/src/ultimate_api.hpp"
#include "zqm-core/src/unicode.hpp"

namespace machines {

namespace {

namespace cr = connection_result;
namespace dr = drawer_result;

// Three requests of a second each; the limit only guards against a ping that hangs.
constexpr std::chrono::seconds kPingLimit{15};

// Absent, empty and blank text all come out as nullopt, so callers need a single test. The result
// is a copy, as `kept` only views the argument.
std::optional<std::string> trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view kept = zqm::unicode::trim(*text);
  if (kept.empty()) return std::nullopt;
  return std::string(kept);
}

ConnectionTestResult ping(const std::string& host) {
  // A leading '-' would read as one of ping's options.
  if (host.starts_with('-')) return cr::NotTested{platform::quoted(host) + " is not a host name"};
  namespace process = platform::process;
  process::Command command;
  command.program = "ping";
  command.arguments = {"-c", "3", "-W", "1", host};
  // Ping's words stay English, so "ttl=" reads the same everywhere.
  command.environment.set("LC_ALL", "C");
  process::RunOptions options;
  options.time_limit = kPingLimit;
  auto run = process::run(std::move(command), options);
  // A ping that never started says nothing about the machine, so this is NotTested rather than
  // NoAnswer.
  if (!run) return cr::NotTested{"could not start ping: " + run.error().message};
  // The way the run ended is tested first, so an exit code counts only for a run that finished.
  const bool success = run->end == process::RunEnd::Finished && run->status.exit_code == 0;
  return ping_result(success, run->output, run->error);
}

ConnectionTestResult ultimate(const std::string& host,
                              const std::optional<platform::Secret>& password) {
  // Surrounding blanks are cut from the password, and one made only of blanks is treated as none
  // at all.
  std::optional<platform::Secret> sent;
  if (password) {
    const std::string_view kept = zqm::unicode::trim(password->reveal());
    if (!kept.empty()) sent.emplace(kept);
  }
  const auto client =
      ultimate_api::connect(host, std::move(sent), ultimate_api::kConnectionTestTimeouts);
  // A failed connect is folded into the version result, so the error sorting below serves both
  // steps.
  const auto version = client ? ultimate_api::version(*client)
                              : ultimate_api::UltimateResult<ultimate_api::UltimateApiVersion>(
                                    std::unexpected(client.error()));
  if (version) return cr::Answered{"Ultimate API " + ultimate_api::fmt_version(*version)};
  // An error outside the transport means the request got further than the network, hence Refused
  // with the error's own text.
  const auto* transport = std::get_if<ultimate_api::Http>(&version.error());
  if (transport == nullptr) return cr::Refused{ultimate_api::fmt_error(version.error())};
  // A refused connection shows that the host is reachable but the port is closed, which has a
  // remedy to offer. The remaining transport errors fall through to NoAnswer.
  if (const auto* connect = std::get_if<http_client::Connect>(&transport->error);
      connect != nullptr && connect->cause.refused()) {
    return cr::Refused{
        "the machine is on the network, but nothing is listening for Tollix \u2014 turn on "
        "\"Web Remote Control Service\" in its network settings"};
  }
  return cr::NoAnswer{http_client::fmt_error(transport->error)};
}

bool same_volume(std::string_view a, std::string_view b) {
  // Names of different length are unequal, and case is folded for ASCII letters only: "Work"
  // matches "WORK", while other bytes must be identical.
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return platform::ascii_lower(c); };
    return lower(x) == lower(y);
  });
}

}  // namespace

ConnectionTestResult connection_test(std::string_view run_target,
                                     const std::optional<std::string>& address,
                                     const std::optional<platform::Secret>& password) {
  const auto host = trimmed(address);
  if (!host) return cr::NoHost{};
  if (run_target == "apollo") return ping(*host);
  if (run_target == "c64-ultimate") return ultimate(*host, password);
  return cr::NotTested{"Tollix has no connection test for " + std::string(run_target)};
}

DrawerCheckResult apollo_connection_test(const std::optional<std::string>& address,
                                         std::string_view drawer_text) {
  const auto host = trimmed(address);
  if (!host) return dr::NoHost{};
  std::string drawer(zqm::unicode::trim(drawer_text));
  const auto volume = apollo::volume_name(drawer);
  // Checked before connecting, so a drawer without a volume is reported without any network wait.
  if (!volume) {
    return dr::Failed{platform::quoted(drawer) + " names no volume \u2014 a drawer looks like " +
                      default_apollo_drawer()};
  }
  auto session = apollo::connect(*host, apollo::kConnectionTestTimeouts);
  if (!session) {
    const apollo::ApolloError& error = session.error();
    // Must precede the wider test below, which also matches Connect and would report a refused
    // connection as NoAnswer.
    if (const auto* connect = std::get_if<apollo::Connect>(&error);
        connect != nullptr && connect->cause.refused()) {
      return dr::NotListening{};
    }
    if (std::holds_alternative<apollo::Resolve>(error) ||
        std::holds_alternative<apollo::Connect>(error) ||
        std::holds_alternative<apollo::Stalled>(error)) {
      return dr::NoAnswer{apollo::fmt_error(error)};
    }
    return dr::Failed{apollo::fmt_error(error)};
  }
  auto volumes = apollo::list_volumes(*session);
  if (!volumes) return dr::Failed{apollo::fmt_error(volumes.error())};
  const bool listed = std::ranges::any_of(
      *volumes, [&](const std::string& name) { return same_volume(name, *volume); });
  // The list can be moved out because this return is its last use.
  if (!listed) return dr::VolumeMissing{*volume, std::move(*volumes)};
  while (drawer.ends_with('/')) drawer.pop_back();
  // Trailing slashes are gone by now: "Work:Demos//" is listed as "Work:Demos", and "Work:" keeps
  // its colon.
  auto entries = apollo::list_drawer(*session, drawer);
  if (entries) return dr::DrawerFound{};
  // The volume was found above, so Missing here can be put down to the drawer.
  if (std::holds_alternative<apollo::Missing>(entries.error())) return dr::DrawerMissing{};
  return dr::Failed{apollo::fmt_error(entries.error())};
}

}  // namespace machines
