// The quick checks of a saved machine before the first deploy: does a C64 Ultimate or an Apollo
// answer, and does the Apollo have the deploy drawer. Each call talks to the machine once,
// changes nothing on it and blocks its caller (a worker thread) for a few seconds at most.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/src/secret.hpp"

namespace machines {

namespace connection_result {
// No address was given, so nothing was tested.
struct NoHost {
  friend bool operator==(const NoHost&, const NoHost&) = default;
};
// How the machine answered: "a ping reply", or "Ultimate API " and its version.
struct Answered {
  std::string text;
  friend bool operator==(const Answered&, const Answered&) = default;
};
// The closest thing to a reason: a line of ping's output, "no reply", or the network error.
struct NoAnswer {
  std::string text;
  friend bool operator==(const NoAnswer&, const NoAnswer&) = default;
};
// The machine is there but nothing listens for us, or it refused the request.
struct Refused {
  std::string text;
  friend bool operator==(const Refused&, const Refused&) = default;
};
// The test could not be made at all.
struct NotTested {
  std::string text;
  friend bool operator==(const NotTested&, const NotTested&) = default;
};
}  // namespace connection_result

using ConnectionTestResult = std::variant<connection_result::NoHost, connection_result::Answered,
                                          connection_result::NoAnswer, connection_result::Refused,
                                          connection_result::NotTested>;

namespace drawer_result {
struct NoHost {
  friend bool operator==(const NoHost&, const NoHost&) = default;
};
struct DrawerFound {
  friend bool operator==(const DrawerFound&, const DrawerFound&) = default;
};
// The volume is there, the drawer is not.
struct DrawerMissing {
  friend bool operator==(const DrawerMissing&, const DrawerMissing&) = default;
};
// The address answers, but the file server refused the connection (ApolloExplorer is off).
struct NotListening {
  friend bool operator==(const NotListening&, const NotListening&) = default;
};
// Unreachable, or it stopped answering; the error's text.
struct NoAnswer {
  std::string text;
  friend bool operator==(const NoAnswer&, const NoAnswer&) = default;
};
struct Failed {
  std::string text;
  friend bool operator==(const Failed&, const Failed&) = default;
};
// The drawer names a volume the Apollo does not have: the volume as typed, and the Apollo's
// volumes in its own order.
struct VolumeMissing {
  std::string volume;
  std::vector<std::string> volumes;
  friend bool operator==(const VolumeMissing&, const VolumeMissing&) = default;
};
}  // namespace drawer_result

using DrawerCheckResult =
    std::variant<drawer_result::NoHost, drawer_result::DrawerFound, drawer_result::DrawerMissing,
                 drawer_result::NotListening, drawer_result::NoAnswer, drawer_result::Failed,
                 drawer_result::VolumeMissing>;

// `run_target` is `c64-ultimate` (its API version is asked for) or `apollo` (it is pinged);
// any other id is not tested. The password goes only into the C64 Ultimate's request header.
[[nodiscard]] ConnectionTestResult connection_test(std::string_view run_target,
                                                   const std::optional<std::string>& address,
                                                   const std::optional<platform::Secret>& password);

// Connects to the Apollo's file server, lists its volumes and then the drawer.
[[nodiscard]] DrawerCheckResult apollo_connection_test(const std::optional<std::string>& address,
                                                       std::string_view drawer);

// What three echo requests of `ping -c 3 -W 1` came to: a reply when it exited with success and
// printed "ttl="; otherwise the one line that says most about why not. Ping's own header and
// statistics are set aside first; of the lines left (trimmed, blank ones dropped) a single one is
// the reason, of several the second, and none reads "no reply". Standard error speaks when
// standard output leaves nothing (an unknown host).
[[nodiscard]] ConnectionTestResult ping_result(bool exited_with_success, std::string_view output,
                                               std::string_view error);

}  // namespace machines
