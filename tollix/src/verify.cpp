/*
 * Makes the uniquely named folder a proof build works in and reports how the proof ended. The
 * caller hands the folder from scratch_dir on to proof_build, which deletes it with everything in
 * it.
 */
#include "tollix/src/verify.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/src/os_error.hpp"

namespace verify {

std::expected<std::filesystem::path, std::string> scratch_dir() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  // The error_code overload reports failure instead of throwing, so a missing temporary folder
  // ends in this fallback.
  if (error) base = "/tmp";
  const auto since_1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  std::string name = (base / ("vessmer-tollix-proof-" + std::to_string(::getpid()) + "-" +
                              std::to_string(since_1970.count()) + "-XXXXXX"))
                         .native();
  // mkdtemp overwrites the six X's in place, so name must be a writable buffer and holds the real
  // path afterwards.
  if (::mkdtemp(name.data()) == nullptr) {
    return std::unexpected("could not make a scratch folder in " + base.native() + ": " +
                           platform::system_text(errno));
  }
  return std::filesystem::path(name);
}

ProofOutcome proof_build(const project::Target& target, const std::filesystem::path&,
                         const std::shared_ptr<const keychain::Keychain>&,
                         const std::filesystem::path& scratch) {
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return {target.name, std::unexpected("the proof build is not built yet"), target.machine};
}

}  // namespace verify
