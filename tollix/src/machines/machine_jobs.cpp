/*
 * Runs each machine request as a job body: it calls one function of another module, waits for its
 * result, and sends a single answer through the Sender it was given. Failures travel in that
 * answer as text or as the callee's own result type, so the receiver learns of them the same way
 * as of success. The bodies share no state; everything they need comes in as arguments.
 */
#include "tollix/src/machines/machine_jobs.hpp"

#include "tollix/src/machines/c64u_remote.hpp"
#include "vessmer-run/src/etherload/etherload.hpp"
#include "vessmer-transfer/src/mega65ftp/operations.hpp"

namespace machine_jobs {

std::chrono::seconds asset_time_limit(std::uint64_t total_bytes) {
  // Integer division drops the remainder: 49,999 bytes give 60 seconds, 100,000 give 62.
  return std::chrono::seconds(60 + total_bytes / 50'000);
}

// Reads neither `outside` nor `outside_confirmed`, so the user's confirmation has to be settled
// before this job starts.
void asset_transfer(const jobs::Sender<AssetTransferAnswer>& answer, const AssetUpload& upload) {
  std::vector<mega65_ftp::CardAsset> files;
  files.reserve(upload.files.size());
  for (const AssetFile& file : upload.files) files.push_back({file.path.string(), file.name});
  // The count is signed, so a negative limit would wrap to a huge one here; asset_time_limit gives
  // at least 60.
  const auto seconds = static_cast<std::uint64_t>(upload.time_limit.count());
  auto sent = mega65_ftp::send_assets(upload.program.string(), upload.address, files, {seconds, 0});
  if (sent) {
    answer.send({true, std::move(*sent)});
  } else {
    answer.send({false, mega65_ftp::fmt_error(sent.error())});
  }
}

void connection_test(const jobs::Sender<machines::ConnectionTestResult>& answer,
                     const std::string& run_target, const std::optional<std::string>& address,
                     const std::optional<platform::Secret>& password) {
  answer.send(machines::connection_test(run_target, address, password));
}

void apollo_drawer_check(const jobs::Sender<machines::DrawerCheckResult>& answer,
                         const std::string& drawer, const std::optional<std::string>& address) {
  answer.send(machines::apollo_connection_test(address, drawer));
}

void mega65_network_check(const jobs::Sender<NetworkCheckAnswer>& answer) {
  answer.send(mega65_connection::listen_for_mega65());
}

void mega65_reset(const jobs::Sender<MachineRequestReply>& answer, const std::string& program,
                  const std::vector<std::string>& arguments, ResetMode mode) {
  // The number is carried across unchanged, so both enums must number their modes alike.
  const auto reset = static_cast<etherload::ResetMode>(mode);
  const auto hint = etherload::reset_hint(reset, etherload::run_reset({program, arguments}, reset));
  // Success and failure both end up as the reply's text; only the level, 0 or 2, tells them apart.
  answer.send({hint ? *hint : hint.error(), static_cast<std::uint8_t>(hint ? 0 : 2), std::nullopt});
}

void c64u_request(const jobs::Sender<MachineRequestReply>& answer, const std::string& host,
                  const std::optional<platform::Secret>& password, MachineCommand command,
                  bool password_kept_back) {
  answer.send(c64u_remote::outcome_reply(command, host,
                                         c64u_remote::c64u_machine_command(host, password, command),
                                         password_kept_back));
}

}  // namespace machine_jobs
