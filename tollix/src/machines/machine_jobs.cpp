#include "tollix/src/machines/machine_jobs.hpp"

#include "vessmer-run/src/etherload/etherload.hpp"

namespace machine_jobs {

std::chrono::seconds asset_time_limit(std::span<const Asset> assets) {
  std::uint64_t total = 0;
  for (const Asset& asset : assets) total += asset.bytes;
  return std::chrono::seconds(60 + total / 50'000);
}

void asset_transfer(const jobs::Sender<AssetTransferAnswer>& answer, const std::string&,
                    const std::vector<Asset>&, const std::optional<std::string>&,
                    std::chrono::seconds) {
  answer.send({false, "sending assets with mega65_ftp is not built yet"});
}

namespace {

// The services these jobs call come with the machine clients; until then each answers its own
// failure.
NetworkCheckAnswer listen_for_mega65() {
  return std::unexpected(std::string("listening for the MEGA65 is not built yet"));
}

std::expected<void, std::string> c64u_machine_command(const std::string&,
                                                      const std::optional<std::string>&,
                                                      MachineAction) {
  return std::unexpected(std::string("the C64 Ultimate's commands are not built yet"));
}
MachineRequestReply progress_text(MachineAction, const std::string& host,
                                  const std::expected<void, std::string>& result) {
  return {host + ": " + (result ? std::string("no reply is read yet") : result.error()), 2,
          std::nullopt};
}

ConnectionOutcome machines_connection_test(const std::string&, const std::optional<std::string>&,
                                           const std::optional<std::string>&) {
  return {ConnectionResult::CouldNotRun, "connection tests are not built yet"};
}
DrawerCheckAnswer machines_apollo_connection_test(const std::optional<std::string>&,
                                                  const std::string&) {
  return std::unexpected(std::string("checking the Apollo's drawer is not built yet"));
}

}  // namespace

void connection_test(const jobs::Sender<ConnectionOutcome>& answer, const std::string& run_target,
                     const std::optional<std::string>& address,
                     const std::optional<std::string>& password) {
  answer.send(machines_connection_test(run_target, address, password));
}

void apollo_drawer_check(const jobs::Sender<DrawerCheckAnswer>& answer, const std::string& drawer,
                         const std::optional<std::string>& address) {
  answer.send(machines_apollo_connection_test(address, drawer));
}

void mega65_network_check(const jobs::Sender<NetworkCheckAnswer>& answer) {
  answer.send(listen_for_mega65());
}

void mega65_reset(const jobs::Sender<MachineRequestReply>& answer, const std::string& program,
                  const std::vector<std::string>& arguments, ResetMode mode) {
  const auto reset = static_cast<etherload::ResetMode>(mode);
  const auto hint = etherload::reset_hint(reset, etherload::run_reset({program, arguments}, reset));
  answer.send({hint ? *hint : hint.error(), static_cast<std::uint8_t>(hint ? 0 : 2), std::nullopt});
}

void c64u_request(const jobs::Sender<MachineRequestReply>& answer, const std::string& host,
                  const std::optional<std::string>& password, MachineAction action) {
  answer.send(progress_text(action, host, c64u_machine_command(host, password, action)));
}

}  // namespace machine_jobs
