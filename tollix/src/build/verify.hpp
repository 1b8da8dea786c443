// Proving a machine setup: a throwaway copy of a sample project built in a scratch folder of
// its own with the configured tools, reporting the program that came out or why none did.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "tollix/src/project/manifest.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"

namespace keychain {
class Keychain;
}
namespace samples {
struct Sample;
}

namespace verify {

// Creates a new private folder (mode 0700) for one proof build, named after the process and
// the time ("vessmer-tollix-proof-{pid}-{ns}-" and a unique suffix) in TMPDIR when that is
// absolute, else /tmp, so that nobody can make it first or plant a link there.
[[nodiscard]] std::expected<std::filesystem::path, std::string> scratch_dir();

// The program a proof build made: its file name and size in bytes.
struct ProvenProgram {
  std::string file_name;
  std::uint64_t size = 0;
  friend bool operator==(const ProvenProgram&, const ProvenProgram&) = default;
};

struct ProofOutcome {
  std::string target_name;
  std::expected<ProvenProgram, std::string> result = std::unexpected(std::string());
  std::string sample;  // the sample's id
};

inline constexpr std::chrono::seconds kProofTimeLimit{120};

struct ProofInput {
  project::Target target;
  const samples::Sample* sample = nullptr;
  std::shared_ptr<keychain::Keychain> keychain;
  setup_store::SetupDocument setup;
  std::filesystem::path scratch;
  std::chrono::milliseconds limit = kProofTimeLimit;
};

// Lays the sample out in the scratch folder, builds the target there through the build service
// (stopping the tool at the time limit) and removes the scratch folder again. Blocks its thread.
[[nodiscard]] ProofOutcome proof_build(ProofInput input);

}  // namespace verify
