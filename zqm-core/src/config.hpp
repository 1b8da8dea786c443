// Where the user's home folder is and where each application's settings file lies. Paths
// only: nothing here creates, reads or writes a file.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/src/environment.hpp"

namespace config {

// HOME when set and not empty, else the password database's entry for this user, else
// nothing (the current process's environment, or the one given). Used exactly as given: not
// trimmed, normalised or tested for existence.
std::optional<std::filesystem::path> home_dir();
std::optional<std::filesystem::path> home_dir(const platform::Environment& environment);

// The settings folder of an application under a given home: home/.config/<app id>.
std::filesystem::path settings_dir_in(const std::filesystem::path& home, std::string_view app_id);
// home/.config/<app id>/config.json.
std::filesystem::path config_file_path_in(const std::filesystem::path& home,
                                          std::string_view app_id);

// The settings file of the application, or nothing when there is no home folder: settings
// are then neither read nor written (never in the working folder), and the caller shows
// no_home_status().
std::optional<std::filesystem::path> config_file_path(std::string_view app_id);
std::optional<std::filesystem::path> config_file_path(std::string_view app_id,
                                                      const platform::Environment& environment);

// The status text for a missing home folder.
std::string_view no_home_status();

}  // namespace config
