// The windowed workbench's start: the one state record the first frame is drawn from.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tollix/src/app/message.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/settings/shared_setup.hpp"
#include "tollix/src/settings/tollix_config.hpp"

namespace tollix_app {

// `arguments` are the process's, the program path first; a second one names the project to
// open. Never stops on a settings problem: defaults, a status line and a line on standard
// error stand in.
// `files`: the file services when the program started them already (so that the helper loads
// while the window system starts); otherwise boot starts them.
[[nodiscard]] std::pair<Workbench, Task> boot(const std::vector<std::string>& arguments,
                                              std::optional<FileServices> files = std::nullopt);
// The same over the adoption's notice and the settings file as boot reads them.
[[nodiscard]] std::pair<Workbench, Task> boot_with(
    const std::vector<std::string>& arguments, tollix_config::ConfigRead read,
    std::optional<shared_setup::Notice> adopted, std::shared_ptr<keychain::Keychain> keys,
    std::optional<FileServices> files = std::nullopt);
// File services whose helper starts loading now.
[[nodiscard]] FileServices start_file_services_early();

}  // namespace tollix_app
