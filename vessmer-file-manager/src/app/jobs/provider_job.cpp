#include "vessmer-file-manager/src/app/jobs/provider_job.hpp"

#include <cstdio>

namespace app {

provider::ProviderError worker_failed(std::string_view description) {
  return {provider::ProviderErrorKind::Other,
          "Filesystem worker failed: " + std::string(description)};
}

provider::ProviderError remote_mount_timed_out(std::chrono::nanoseconds limit,
                                               std::string_view display) {
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(limit);
  std::string seconds = std::to_string(whole.count());
  if (const auto rest = (limit - whole).count(); rest != 0) {
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, "%09lld", static_cast<long long>(rest));
    std::string digits = fraction;
    while (digits.ends_with('0')) digits.pop_back();
    seconds += "." + digits;
  }
  return {provider::ProviderErrorKind::Unavailable,
          "Remote mount stopped responding after " + seconds + " seconds: " + std::string(display)};
}

}  // namespace app
