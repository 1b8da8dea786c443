/*
 * Derives the time limit of an asset transfer from the combined size of its files, and answers a
 * transfer through the sender it is handed.
 */
#include "tollix/src/machine_jobs.hpp"

namespace machine_jobs {

std::chrono::seconds asset_time_limit(std::span<const Asset> assets) {
  std::uint64_t total = 0;
  for (const Asset& asset : assets) total += asset.bytes;
  // Integer division drops the remainder: 49,999 bytes give 60 seconds, 125,000 give 62, and an
  // empty list gives 60.
  return std::chrono::seconds(60 + total / 50'000);
}

void asset_transfer(const jobs::Sender<AssetTransferAnswer>& answer, const std::string&,
                    const std::vector<Asset>&, const std::optional<std::string>&,
                    std::chrono::seconds) {
  answer.send({false, "sending assets with mega65_ftp is not built yet"});
}

}  // namespace machine_jobs
