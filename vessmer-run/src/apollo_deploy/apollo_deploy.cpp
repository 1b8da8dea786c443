#include "vessmer-run/src/apollo_deploy/apollo_deploy.hpp"

#include "vessmer-transfer/src/apollo/operations.hpp"

namespace apollo_deploy {

namespace {

char fold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_volume(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

std::expected<void, std::string> check_volume(std::string_view label, std::string_view volume,
                                              const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (same_volume(name, volume)) return {};
  }
  std::string listed;
  for (const std::string& name : names) {
    if (!listed.empty()) listed += ", ";
    listed += name;
  }
  return std::unexpected(std::string(label) + ": no volume named " + std::string(volume) +
                         ": on the machine \u2014 it has " + listed +
                         " (a wrong volume would freeze the server behind a system requester)");
}

std::expected<std::uint64_t, std::string> send_files(apollo::ApolloSession& session,
                                                     std::string_view executable_destination,
                                                     std::span<const char> executable,
                                                     std::string_view deploy_file_destination,
                                                     std::string_view deploy_line,
                                                     std::string_view label) {
  const auto sent = apollo::upload_to(session, executable_destination, executable);
  if (!sent) return std::unexpected(std::string(label) + ": " + apollo::fmt_error(sent.error()));
  const auto notified = apollo::upload_to(session, deploy_file_destination, deploy_line);
  if (!notified) {
    return std::unexpected(std::string(label) +
                           ": executable arrived, but varadad was not notified: " +
                           apollo::fmt_error(notified.error()));
  }
  return *sent;
}

}  // namespace apollo_deploy
