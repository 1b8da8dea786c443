// Proving a machine setup: a throwaway sample project built in a scratch folder of its own.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "tollix/src/project/manifest.hpp"

namespace keychain {
class Keychain;
}

namespace verify {

// Creates a new private folder for one proof build, named after the process and the time
// ("vessmer-tollix-proof-{pid}-{ns}-" and a unique suffix) in the system's temporary folder,
// so that two proofs never share one and nobody can make it first.
[[nodiscard]] std::expected<std::filesystem::path, std::string> scratch_dir();

// How a proof build ended: the target's name, the published artifact or why the proof
// failed, and the label of what was built.
struct ProofOutcome {
  std::string target;
  std::expected<std::filesystem::path, std::string> artifact;
  std::string label;
};

// Lays a sample project out in the scratch folder, builds it through the build service and
// removes it again.
[[nodiscard]] ProofOutcome proof_build(const project::Target& target,
                                       const std::filesystem::path& setup_file,
                                       const std::shared_ptr<const keychain::Keychain>& keychain,
                                       const std::filesystem::path& scratch);

}  // namespace verify
