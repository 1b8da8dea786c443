// The bodies of the jobs that talk to real machines on the network, each on a thread of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tollix/src/jobs.hpp"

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

}  // namespace machine_jobs
