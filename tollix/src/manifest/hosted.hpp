// The hosted tool manifest in force: fetched from the maker's download server at most once per
// run, verified, kept on this computer as the verified copy and put in force at the next start,
// and the pin table it re-pins. The process-wide values are set at most once and read from any
// thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tollix/src/manifest/hosted_status.hpp"
#include "tollix/src/manifest/hosted_verify.hpp"
#include "tollix/src/manifest/manifest_records.hpp"
#include "tollix/src/manifest/tool_pin.hpp"

namespace manifest::hosted {

inline constexpr std::string_view kManifestPath = "/downloads/tollix/manifest-v1.json";
inline constexpr std::string_view kManifestFile = "manifest-v1.json";
inline constexpr std::string_view kSignatureFile = "manifest-v1.json.sig";
// The most either download may hold.
inline constexpr std::size_t kDocumentLimit = 1'048'576;

// The manifest in force and the status built from it.
struct HostedState {
  Manifest manifest;
  ManifestStatus status;
};

// Applies the entries meant for this build onto a copy of `table`, in order; later entries see
// the rows as earlier ones left them.
[[nodiscard]] std::pair<std::vector<ToolPin>, std::vector<PinNote>> apply_pins(
    std::span<const ToolPin> table, const std::vector<Entry>& entries);
// The same onto this build's built-in table.
[[nodiscard]] std::pair<std::vector<ToolPin>, std::vector<PinNote>> apply_pins(
    const std::vector<Entry>& entries);

[[nodiscard]] HostedState build_state(const Manifest& manifest, ManifestSource source,
                                      std::optional<ManifestNote> note,
                                      std::span<const ToolPin> table);

// Where one kind of run finds the manifest: the server's address before the manifest's path
// (a scheme and a host, "https://downloads.example"), the key it must be signed with, the
// folder that keeps the verified copy (or why there is none), and the built-in table its
// entries re-pin.
struct FetchSettings {
  std::string base;
  PublicKey key{};
  std::expected<std::filesystem::path, std::string> folder;
  std::span<const ToolPin> table;
};

// This computer's verified copy in `folder`, absent when a file cannot be read or the copy no
// longer verifies.
[[nodiscard]] std::optional<Manifest> read_verified_copy(const std::filesystem::path& folder,
                                                         const PublicKey& key);

// Removes from `folder` the download files of fetches whose process no longer runs (a run
// killed during its fetch leaves them); those of a fetch still running stay.
void remove_fetch_leftovers(const std::filesystem::path& folder);

// The three values of one run: the hosted state in force, the pin table derived from it and
// the fetch outcome. The process has one (`process_manifest`); a test makes its own.
class HostedManifests {
 public:
  explicit HostedManifests(FetchSettings settings);
  HostedManifests(const HostedManifests&) = delete;
  HostedManifests& operator=(const HostedManifests&) = delete;

  // Puts the verified copy in force unless a state already is; failures leave the built-in
  // table in force and are not reported.
  void load_saved_copy();
  // The fetch outcome: the first caller fetches, callers meanwhile wait, and every caller gets
  // a copy of the same value. `meanwhile` runs on the caller's thread while the network is
  // asked (after the fetch when another caller fetched): work that would otherwise wait for it.
  [[nodiscard]] ManifestStatus fetch_outcome(const std::function<void()>& meanwhile = {});
  // The built-in table while no state is in force, else the table the state re-pins.
  [[nodiscard]] std::span<const ToolPin> pins_in_force();
  // The status of the state in force, absent while there is none.
  [[nodiscard]] std::optional<ManifestStatus> status_in_force() const;

 private:
  [[nodiscard]] ManifestStatus fetch(const std::function<void()>& meanwhile);
  // Sets the state in force if it is still empty; answers the state in force.
  const HostedState& offer_state(HostedState state);

  FetchSettings settings_;
  mutable std::mutex mutex_;
  std::optional<HostedState> in_force_;
  std::once_flag pins_once_;
  std::vector<ToolPin> pins_;
  std::once_flag fetch_once_;
  std::optional<ManifestStatus> outcome_;
};

// The process's values, with the build's server, key and built-in table.
[[nodiscard]] HostedManifests& process_manifest();

void load_saved_copy();
[[nodiscard]] ManifestStatus fetch_outcome(const std::function<void()>& meanwhile = {});
[[nodiscard]] std::span<const ToolPin> pins_in_force();

}  // namespace manifest::hosted
