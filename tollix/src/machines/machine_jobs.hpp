// The bodies of the jobs that talk to real machines on the network, each on a thread of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/src/secret.hpp"
#include "tollix/src/jobs/jobs.hpp"
#include "tollix/src/machines/connection_test.hpp"
#include "tollix/src/machines/mega65_connection.hpp"

namespace machine_jobs {

// One file for the MEGA65's SD card: where it is on this computer and the name it gets in the
// card's root.
struct AssetFile {
  std::filesystem::path path;
  std::string name;
  friend bool operator==(const AssetFile&, const AssetFile&) = default;
};

struct AssetTransferAnswer {
  bool success = false;
  std::string text;
  friend bool operator==(const AssetTransferAnswer&, const AssetTransferAnswer&) = default;
};

// What the deploy check hands the asset transfer: the tool, the files, the MEGA65's address
// when one is set (none lets the tool find it) and the time limit.
struct AssetUpload {
  std::filesystem::path program;
  std::vector<AssetFile> files;
  std::optional<std::string> address;
  std::chrono::seconds time_limit{60};
  // The files among `files` that lie outside the project folder, resolved: they are sent only
  // once the user has confirmed them, each time.
  std::vector<std::filesystem::path> outside = {};
  bool outside_confirmed = false;
};

// 60 seconds, and one more for every full 50,000 bytes of all files together.
[[nodiscard]] std::chrono::seconds asset_time_limit(std::uint64_t total_bytes);

// Copies each file to the SD card's root with `mega65_ftp`, stopping the tool at the limit.
void asset_transfer(const jobs::Sender<AssetTransferAnswer>& answer, const AssetUpload& upload);

// The addresses a MEGA65 announced itself from in three seconds of listening (possibly none),
// or why nobody could listen.
using NetworkCheckAnswer = mega65_connection::ListenResult;
void mega65_network_check(const jobs::Sender<NetworkCheckAnswer>& answer);

// A machine-control request's line for the status line, its level (kInfo, kWarning, kError)
// and the machine's paused state afterwards (nothing: unchanged).
struct MachineRequestReply {
  std::string text;
  std::uint8_t level = 0;
  std::optional<bool> paused;
  friend bool operator==(const MachineRequestReply&, const MachineRequestReply&) = default;
};

enum class ResetMode : std::uint8_t { C64 = 0, Mega65 = 1 };

// Resets a MEGA65 through `etherload`; never touches the paused state.
void mega65_reset(const jobs::Sender<MachineRequestReply>& answer, const std::string& program,
                  const std::vector<std::string>& arguments, ResetMode mode);

// The C64 Ultimate's machine commands, numbered as the machine actions carry them.
enum class MachineCommand : std::uint8_t {
  Reset = 0,
  Reboot = 1,
  MenuButton = 2,
  Pause = 3,
  Resume = 4,
  PowerOff = 5,
  CleanStart = 6,
};

// Sends the command to a C64 Ultimate's REST interface; the password goes only into the
// request's X-Password header. `password_kept_back`: the machine's password was not given
// because the target names a host of its own, which a refusal then says.
void c64u_request(const jobs::Sender<MachineRequestReply>& answer, const std::string& host,
                  const std::optional<platform::Secret>& password, MachineCommand command,
                  bool password_kept_back = false);

// Runs the connection test of a C64 Ultimate or an Apollo and sends its result.
void connection_test(const jobs::Sender<machines::ConnectionTestResult>& answer,
                     const std::string& run_target, const std::optional<std::string>& address,
                     const std::optional<platform::Secret>& password);

// Looks for the Apollo's deploy drawer on its file server and sends what it found.
void apollo_drawer_check(const jobs::Sender<machines::DrawerCheckResult>& answer,
                         const std::string& drawer, const std::optional<std::string>& address);

}  // namespace machine_jobs
