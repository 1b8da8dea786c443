// Results of the card operations as one readable string for tables of cases: "ok", or the
// error's alternative and its display text ("NoSuchEntry: the SD card has no X.PRG").
#pragma once

#include "vessmer-transfer/src/mega65ftp/driver.hpp"

#include <array>
#include <string>
#include <string_view>

namespace transfer_test {

inline std::string describe(const mega65_ftp::Mega65FtpError& error) {
  static constexpr std::array<std::string_view, 11> kNames = {
      "NoAssets",    "AssetMissing",  "Unsendable", "StartFailed",   "NoVerdict", "NoSuchDirectory",
      "NoSuchEntry", "AlreadyOnCard", "ShortCopy",  "ListingBroken", "ToolFailed"};
  static_assert(kNames.size() == std::variant_size_v<mega65_ftp::Mega65FtpError>);
  return std::string(kNames[error.index()]) + ": " + mega65_ftp::fmt_error(error);
}

template <class T>
std::string describe(const mega65_ftp::FtpResult<T>& result) {
  return result ? std::string("ok") : describe(result.error());
}

}  // namespace transfer_test
