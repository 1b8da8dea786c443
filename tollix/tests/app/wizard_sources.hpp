// Sources of the setup wizard that the test makes: a shared setup it holds (or none, which
// cannot be read), tool searches that run until the test ends, and a C compiler it names.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tollix/src/app/setup/setup_wizard.hpp"

namespace tollix_test {

class FakeSources final : public setup::WizardSources {
 public:
  std::expected<setup_store::SetupDocument, std::string> load_setup(
      const std::filesystem::path&) override {
    if (!document) return std::unexpected("cannot read the shared setup");
    return *document;
  }
  std::expected<jobs::Receiver<discovery::Findings>, std::string> start_tool_search(
      const std::filesystem::path& path) override {
    searched.push_back(path);
    auto [sender, receiver] = jobs::channel<discovery::Findings>();
    senders.push_back(std::move(sender));  // the search runs until the test ends
    return std::move(receiver);
  }
  std::expected<std::filesystem::path, std::string> find_c_compiler() override {
    ++compiler_lookups;
    if (!compiler) return std::unexpected("this computer has no C compiler");
    return *compiler;
  }
  // The manifest status is not asked here.
  tool_jobs::JoinSlot<manifest::ManifestStatus> start_manifest_status() override {
    return std::nullopt;
  }

  std::optional<setup_store::SetupDocument> document = setup_store::SetupDocument{};
  std::optional<std::filesystem::path> compiler;
  std::vector<std::filesystem::path> searched;
  std::vector<jobs::Sender<discovery::Findings>> senders;
  int compiler_lookups = 0;
};

}  // namespace tollix_test
