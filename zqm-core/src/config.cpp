/*
 * Builds the settings path step by step: home folder, then the application's folder, then
 * config.json. The overloads without an environment pass the process's current one to those that
 * take it, and a missing home comes out as nullopt.
 */
#include "zqm-core/src/config.hpp"

#include "platform/src/home.hpp"

namespace config {

std::optional<std::filesystem::path> home_dir(const platform::Environment& environment) {
  auto home = platform::home::home_folder(environment);
  // An empty home counts as none, because the joins below would turn it into a path relative to
  // the working folder.
  if (!home || home->empty()) return std::nullopt;
  return std::filesystem::path(*home);
}

std::optional<std::filesystem::path> home_dir() {
  return home_dir(platform::Environment::current());
}

// app_id has to be relative: operator/ drops the left side when the right one is absolute.
std::filesystem::path settings_dir_in(const std::filesystem::path& home, std::string_view app_id) {
  // operator/ inserts a separator only when the path does not already end with one.
  return home / ".config" / std::filesystem::path(app_id);
}

std::filesystem::path config_file_path_in(const std::filesystem::path& home,
                                          std::string_view app_id) {
  return settings_dir_in(home, app_id) / "config.json";
}

std::optional<std::filesystem::path> config_file_path(std::string_view app_id) {
  return config_file_path(app_id, platform::Environment::current());
}

std::optional<std::filesystem::path> config_file_path(std::string_view app_id,
                                                      const platform::Environment& environment) {
  auto home = home_dir(environment);
  if (!home) return std::nullopt;
  return config_file_path_in(*home, app_id);
}

std::string_view no_home_status() {
  return "No home folder was found (HOME is unset and the user has no home in the password "
         "database), so settings are not read or saved.";
}

}  // namespace config
