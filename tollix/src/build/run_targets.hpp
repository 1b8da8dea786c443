// Where a built program runs: the eight run destinations behind one interface, each planning a
// run from the build's context and the artifact, and listing its settings fields; and the
// request every destination hands to the run planners.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tollix/src/adapter.hpp"

namespace run {

// What a run needs: the program, its kind, where it goes and with what.
struct RunRequest {
  std::filesystem::path artifact;
  std::string kind;         // "c64-prg", "mega65-prg" or "amiga-exe"
  std::string destination;  // a run-target key
  std::filesystem::path project_folder;
  std::optional<std::string> run_arguments;
  std::optional<std::string> machine;  // a shared machine's id
  friend bool operator==(const RunRequest&, const RunRequest&) = default;
};

// A prepared launch; the planners of the run destinations make it and the run executor starts
// it. Its process and remote-action forms come with those planners.
struct RunPlan {
  RunRequest request;
};

// The plan for the request's destination; starts nothing.
[[nodiscard]] std::expected<RunPlan, std::string> plan_for_destination(
    const toolchains::BuildContext& settings, const RunRequest& request);

}  // namespace run

namespace machine_settings {

// The request for running the artifact on the run target of that key: the target's run
// arguments, and the machine its settings name for the key when that is text.
[[nodiscard]] run::RunRequest run_context(const toolchains::BuildContext& context,
                                          std::string_view key, const build::Artifact& artifact);

}  // namespace machine_settings

namespace run_targets {

// One run destination; stateless, shared.
class RunTarget {
 public:
  [[nodiscard]] virtual std::expected<run::RunPlan, std::string> plan(
      const toolchains::BuildContext& context, const build::Artifact& artifact) const = 0;
  [[nodiscard]] virtual std::span<const toolchains::SettingField> settings_fields() const = 0;

 protected:
  RunTarget() = default;
  ~RunTarget() = default;
};

// The destination of exactly that key (case-sensitive), or nothing.
[[nodiscard]] const RunTarget* by_id(std::string_view key);

}  // namespace run_targets
