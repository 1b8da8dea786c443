/*
 * Gives each request the same path: connect, run one lambda on the open session, return its
 * result. The lambdas capture their arguments by reference, which is sound because the exchange
 * has finished before the request returns. The connector's host and time-outs are only read, so
 * the methods can be const and share no session.
 */
#include "vessmer-file-manager/src/apollo_volume/connector.hpp"

#include <utility>

namespace apollo_volume {

namespace {

// Connects, runs the exchange on the session and drops the session (closing its socket) on
// every way out.
template <class Exchange>
auto on_new_connection(const std::string& host, const apollo::ApolloTimeouts& timeouts,
                       Exchange&& exchange)
    -> decltype(exchange(std::declval<apollo::ApolloSession&>())) {
  auto session = apollo::connect(host, timeouts);
  // A failed connect hands back its error without calling the exchange, so an exchange can rely on
  // a live session.
  if (!session) return std::unexpected(std::move(session.error()));
  return exchange(*session);
}

}  // namespace

apollo::ApolloResult<Probe> ApolloConnector::connect_and_probe() const {
  // The return type is spelled out because the lambda returns both std::unexpected and Probe,
  // which deduction could not reconcile.
  return on_new_connection(host_, timeouts_,
                           [](apollo::ApolloSession& session) -> apollo::ApolloResult<Probe> {
                             auto version = apollo::version(session);
                             // The first failure ends the probe: without a version the volumes are
                             // not asked for, and a half-filled Probe is not returned.
                             if (!version) return std::unexpected(std::move(version.error()));
                             auto volumes = apollo::list_volumes(session);
                             if (!volumes) return std::unexpected(std::move(volumes.error()));
                             return Probe{*version, std::move(*volumes)};
                           });
}

apollo::ApolloResult<std::vector<apollo::ApolloEntry>> ApolloConnector::connect_and_list_drawer(
    std::string_view path) const {
  return on_new_connection(host_, timeouts_, [&](apollo::ApolloSession& session) {
    return apollo::list_drawer(session, path);
  });
}

apollo::ApolloResult<void> ApolloConnector::connect_and_create_drawer(std::string_view path) const {
  return on_new_connection(host_, timeouts_, [&](apollo::ApolloSession& session) {
    return apollo::create_drawer(session, path);
  });
}

apollo::ApolloResult<void> ApolloConnector::connect_and_delete_file(std::string_view path) const {
  return on_new_connection(host_, timeouts_, [&](apollo::ApolloSession& session) {
    return apollo::delete_file(session, path);
  });
}

apollo::ApolloResult<void> ApolloConnector::connect_and_delete_drawer(std::string_view path) const {
  return on_new_connection(host_, timeouts_, [&](apollo::ApolloSession& session) {
    return apollo::delete_drawer(session, path);
  });
}

apollo::ApolloResult<std::uint64_t> ApolloConnector::connect_and_download(
    std::string_view path, apollo::ApolloWriter& sink) const {
  return on_new_connection(host_, timeouts_, [&](apollo::ApolloSession& session) {
    return apollo::download(session, path, sink);
  });
}

apollo::ApolloResult<std::uint64_t> ApolloConnector::connect_and_upload(
    std::string_view path, std::uint64_t size, apollo::ApolloReader& source) const {
  // The reader is borrowed for the length of this call, so it must outlive the call but is not
  // kept afterwards.
  return on_new_connection(host_, timeouts_, [&](apollo::ApolloSession& session) {
    return apollo::upload(session, path, size, source);
  });
}

}  // namespace apollo_volume
