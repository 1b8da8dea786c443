// The user's home and the base folders of settings and data. Never the working folder: with
// no home, callers get an error value and neither read nor write settings.
#pragma once

#include "platform/src/environment.hpp"
#include "platform/src/os_error.hpp"

#include <sys/types.h>

#include <string>

namespace platform::home {

// HOME when set and not empty, else the password database's entry for `uid`.
[[nodiscard]] OsResult<std::string> home_folder(const Environment& environment, uid_t uid);
[[nodiscard]] OsResult<std::string> home_folder(const Environment& environment);

// XDG_CONFIG_HOME and XDG_DATA_HOME count only when absolute; otherwise ~/.config and
// ~/.local/share.
[[nodiscard]] OsResult<std::string> config_home(const Environment& environment);
[[nodiscard]] OsResult<std::string> data_home(const Environment& environment);
// XDG_RUNTIME_DIR when absolute and a folder of ours that only we may enter; no fallback.
[[nodiscard]] OsResult<std::string> runtime_dir(const Environment& environment);

}  // namespace platform::home
