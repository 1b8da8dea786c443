// Making a File Manager: the constructor the workbench calls for its pane, and the boot that
// fills the state from its settings, reports what went wrong reading them once, moves older
// connection fields into the shared setup and starts listing both panes.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "vessmer-file-manager/src/app/update.hpp"
#include "vessmer-file-manager/src/machines/targets.hpp"

namespace app {

inline constexpr std::string_view kAppName = "vessmer-file-manager";
inline constexpr std::string_view kFallbackTheme = "neon-retro";
inline constexpr std::string_view kM65ConnectFtp = machines::kMega65FtpDefault;

struct BootInputs {
  std::shared_ptr<router::ProviderRouter> router;
  std::shared_ptr<local::LocalProvider> local_provider;
  config::Config config;
  std::optional<std::string> config_read_error;
  provider::ProviderLocation left;
  provider::ProviderLocation right;
  SurfaceKind surface = SurfaceKind::WorkbenchPane;
  std::optional<std::filesystem::path> config_path;  // none without a home folder
  std::filesystem::path setup_path;
  // The program's one keychain; a File Manager with its own window takes the system's when
  // none is given.
  std::shared_ptr<keychain::Keychain> keychain;
};

[[nodiscard]] std::pair<FileManager, Task> file_manager_boot(BootInputs inputs);

// The File Manager of a workbench pane, with the workbench's keychain.
[[nodiscard]] std::pair<FileManager, Task> new_embedded(
    provider::ProviderLocation left, provider::ProviderLocation right,
    std::shared_ptr<keychain::Keychain> keychain);

}  // namespace app
