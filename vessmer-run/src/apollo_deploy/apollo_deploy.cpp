#include "vessmer-run/src/apollo_deploy/apollo_deploy.hpp"

#include "platform/src/ascii_case.hpp"
#include "vessmer-run/src/deploy/amiga_command.hpp"
#include "vessmer-transfer/src/apollo/operations.hpp"
#include "vessmer-transfer/src/unicode_text.hpp"
#include "zqm-core/src/unicode.hpp"

namespace apollo_deploy {

namespace {

char fold(char c) {
  return platform::ascii_lower(c);
}

// Amiga names, of volumes as of files, ignore the case of ASCII letters.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// Why a file did not arrive: the delete of the file it was to replace failed, or something else
// did.
struct PlaceFailure {
  bool replacing = false;
  apollo::ApolloError error;
};

std::unexpected<PlaceFailure> place_failure(apollo::ApolloError error, bool replacing = false) {
  return std::unexpected(PlaceFailure{replacing, std::move(error)});
}

// The server refuses an upload onto an existing entry, so a file listed under the destination's
// name in its drawer (the same name to the Amiga, whatever the case of its letters) is deleted
// first: after every check the upload makes before it sends, so that an upload refused there
// never costs the old file. Only the destination itself is ever deleted; a drawer there is
// refused.
std::expected<std::uint64_t, PlaceFailure> place(apollo::ApolloSession& session,
                                                 std::string_view destination,
                                                 std::span<const char> bytes) {
  auto encoded = apollo::check_upload(destination, bytes.size());
  if (!encoded) return place_failure(std::move(encoded.error()));
  // The check found a volume, so both hold a ":"; ":" and "/" are one byte in either form.
  const std::size_t cut = destination.find_last_of(":/");
  const std::string_view drawer = destination.substr(0, destination[cut] == ':' ? cut + 1 : cut);
  // The name as it goes on the wire, without the closing zero byte, as the listing holds it.
  const std::string_view wire(encoded->data(), encoded->size() - 1);
  const std::string_view name = wire.substr(wire.find_last_of(":/") + 1);
  if (!name.empty()) {
    auto listed = apollo::list_drawer(session, drawer);
    if (!listed) return place_failure(std::move(listed.error()));
    for (const apollo::ApolloEntry& entry : *listed) {
      if (!same_name(entry.raw_name, name)) continue;
      if (entry.is_drawer) return place_failure(apollo::already_exists(destination, true));
      auto deleted = apollo::delete_file(session, destination);
      if (!deleted) return place_failure(std::move(deleted.error()), true);
      break;
    }
  }
  auto sent = apollo::upload_to(session, destination, bytes);
  if (!sent) return place_failure(std::move(sent.error()));
  return *sent;
}

// A failed delete has its own text; anything else follows `before`.
std::string failure_text(std::string_view label, std::string_view destination,
                         const PlaceFailure& failure, std::string_view before) {
  if (failure.replacing) {
    return std::string(label) + ": could not replace " + std::string(destination) + ": " +
           apollo::fmt_error(failure.error);
  }
  return std::string(label) + std::string(before) + apollo::fmt_error(failure.error);
}

}  // namespace

std::expected<void, std::string> check_volume(std::string_view label, std::string_view volume,
                                              const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (same_name(name, volume)) return {};
  }
  // The names are the server's: shown without their control characters.
  std::string listed;
  for (const std::string& name : names) {
    if (!listed.empty()) listed += ", ";
    listed += unicode_text::one_line(name);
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
  const auto sent = place(session, executable_destination, executable);
  if (!sent)
    return std::unexpected(failure_text(label, executable_destination, sent.error(), ": "));
  const auto notified = place(session, deploy_file_destination, deploy_line);
  if (!notified) {
    return std::unexpected(failure_text(label, deploy_file_destination, notified.error(),
                                        ": executable arrived, but varadad was not notified: "));
  }
  return *sent;
}

std::expected<std::string, std::string> required_setting(const run::LaunchSettings& settings,
                                                         std::string_view field,
                                                         std::string_view label) {
  auto value = settings.machine_setting("apollo", field);
  if (!value) return std::unexpected(std::move(value.error()));
  if (*value) {
    const std::string_view trimmed = zqm::unicode::trim(**value);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  if (field == "host") {
    return std::unexpected(std::string(
        "no Apollo host configured \u2014 add a default Apollo in the Settings \u25B8 Machine "
        "machine list"));
  }
  return std::unexpected("no Apollo " + std::string(label) +
                         " configured \u2014 set it in Settings \u25B8 Machine");
}

run::PlanResult plan(const run::LaunchSettings& settings, const run::RunRequest& request) {
  if (request.format != "amiga-exe") {
    return std::unexpected("the Apollo runs amiga-exe artifacts, not " + request.format);
  }
  auto host = required_setting(settings, "host", "host");
  if (!host) return std::unexpected(std::move(host.error()));
  auto drawer = required_setting(settings, "drawer", "deploy drawer");
  if (!drawer) return std::unexpected(std::move(drawer.error()));
  if (!apollo::volume_name(*drawer)) {
    return std::unexpected(
        "the Apollo deploy drawer must name a volume, like Personal:Sources \u2014 got " +
        apollo::quoted_path(*drawer) + "; fix it in Settings \u25B8 " +
        settings.settings_page("apollo", "drawer"));
  }
  auto command = deploy::amiga_file_name(request.artifact, request.run_arguments);
  if (!command) return std::unexpected(std::move(command.error()));
  const std::string prefix =
      drawer->ends_with('/') || drawer->ends_with(':') ? *drawer : *drawer + '/';
  return run::Remote{
      request.artifact, "Apollo",
      run::ApolloDeploy{std::move(*host), prefix + request.artifact.filename().native(),
                        prefix + "deploy.txt", std::move(*command)}};
}

}  // namespace apollo_deploy
