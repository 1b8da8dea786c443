/*
 * Builds the two errors a job can report without its provider: one for a worker that failed, one
 * for a remote mount that took too long.
 */
#include "vessmer-file-manager/src/app/jobs/provider_job.hpp"

#include <cstdio>

namespace app {

namespace {

// What the runtime's description of a failed work ("task 3 panicked", with ' with message
// "…"' for an exception) says went wrong, as the end of a sentence about the job's item.
std::string what_failed(std::string_view description) {
  constexpr std::string_view kMessage = " with message \"";
  const std::size_t at = description.find(kMessage);
  if (at == std::string_view::npos) {
    // Without a quoted message, the 'task ' prefix marks work that had begun; other descriptions
    // are taken as a failure to start.
    if (description.starts_with("task ")) return "stopped unexpectedly";
    return "could not run: " + provider::display_text(description);
  }
  std::string_view message = description.substr(at + kMessage.size());
  // Drops just the closing quote, so 'task 3 panicked with message "disk gone"' ends as 'stopped:
  // disk gone'.
  if (message.ends_with('"')) message.remove_suffix(1);
  if (message == "std::bad_alloc") return "ran out of memory";
  return "stopped: " + provider::display_text(message);
}

}  // namespace

provider::ProviderError worker_failed(std::string_view item, std::string_view description) {
  std::string sentence = std::string(item) + " " + what_failed(description);
  if (!sentence.ends_with('.')) sentence += '.';
  return {provider::ProviderErrorKind::Other, "Filesystem worker failed: " + sentence};
}

provider::ProviderError remote_mount_timed_out(std::chrono::nanoseconds limit,
                                               std::string_view display) {
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(limit);
  std::string seconds = std::to_string(whole.count());
  if (const auto rest = (limit - whole).count(); rest != 0) {
    char fraction[16];
    // Padding to nine digits keeps the leading zeros: 2.05 s leaves 50000000 ns, printed as
    // 050000000 and trimmed to 05, giving 2.05. The rest is nonzero, so trimming stops at a digit.
    std::snprintf(fraction, sizeof fraction, "%09lld", static_cast<long long>(rest));
    std::string digits = fraction;
    while (digits.ends_with('0')) digits.pop_back();
    seconds += "." + digits;
  }
  return {provider::ProviderErrorKind::Unavailable,
          "Remote mount stopped responding after " + seconds + " seconds: " + std::string(display)};
}

}  // namespace app
