// The bodies of the jobs that talk to real machines on the network, each on a thread of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tollix/src/jobs/jobs.hpp"

namespace machine_jobs {

// One file for the MEGA65's SD card: where it is, the plain name it gets in the card's root,
// and its size.
struct Asset {
  std::filesystem::path source;
  std::string sd_name;
  std::uint64_t bytes = 0;
};

struct AssetTransferAnswer {
  bool success = false;
  std::string text;
  friend bool operator==(const AssetTransferAnswer&, const AssetTransferAnswer&) = default;
};

// What the deploy check hands the asset transfer: the tool, the MEGA65's address when one is
// set, the files and the time limit.
struct SendPlan {
  std::string program;
  std::optional<std::string> address;
  std::vector<Asset> assets;
  std::chrono::seconds time_limit{60};
};

// 60 seconds, and one more for every full 50,000 bytes of all assets together.
[[nodiscard]] std::chrono::seconds asset_time_limit(std::span<const Asset> assets);

// Copies each asset to the SD card's root with `mega65_ftp`, stopping the tool at the limit.
void asset_transfer(const jobs::Sender<AssetTransferAnswer>& answer, const std::string& program,
                    const std::vector<Asset>& assets, const std::optional<std::string>& address,
                    std::chrono::seconds time_limit);

// The addresses a MEGA65 announced itself from in three seconds of listening (possibly none),
// or why nobody could listen.
using NetworkCheckAnswer = std::expected<std::vector<std::string>, std::string>;
void mega65_network_check(const jobs::Sender<NetworkCheckAnswer>& answer);

// A machine-control request's line for the status line, its level (0 info, 2 error) and the
// machine's paused state afterwards (nothing: unchanged).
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

// The Machine menu's request: a kind byte and a command byte, passed through unchanged.
struct MachineAction {
  std::uint8_t kind = 0;
  std::uint8_t command = 0;
};

// Sends the action's command to a C64 Ultimate's REST interface.
void c64u_request(const jobs::Sender<MachineRequestReply>& answer, const std::string& host,
                  const std::optional<std::string>& password, MachineAction action);

// How a connection test of a C64 Ultimate or an Apollo ended, with its text.
enum class ConnectionResult : std::uint8_t {
  NothingTested,  // no address
  Reachable,
  NoAnswer,
  NotListening,  // a C64 Ultimate that answers ping but not on HTTP
  CouldNotRun,
};
struct ConnectionOutcome {
  ConnectionResult result = ConnectionResult::CouldNotRun;
  std::string text;
  friend bool operator==(const ConnectionOutcome&, const ConnectionOutcome&) = default;
};
void connection_test(const jobs::Sender<ConnectionOutcome>& answer, const std::string& run_target,
                     const std::optional<std::string>& address,
                     const std::optional<std::string>& password);

// Whether an Apollo's deploy drawer was found on its file server, or what failed.
using DrawerCheckAnswer = std::expected<std::string, std::string>;
void apollo_drawer_check(const jobs::Sender<DrawerCheckAnswer>& answer, const std::string& drawer,
                         const std::optional<std::string>& address);

}  // namespace machine_jobs
