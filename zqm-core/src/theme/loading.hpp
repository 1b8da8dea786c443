// Loading a theme by name: user files in the application's themes folder shadow the
// built-ins, `extends` chains are resolved recursively and each file is laid over its base.
// Also the names for the pickers, stepping to the next name and the example file.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/src/environment.hpp"
#include "platform/src/os_error.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/theme/theme_file.hpp"

namespace theme {

namespace error {
struct NotFound {
  std::string name;
};
struct Read {
  std::string error;
};
struct Invalid {
  ThemeFileError error;
};
struct MissingBase {
  std::string base;
};
struct EmptyList {
  std::string key;
};
struct Cycle {
  std::vector<std::string> chain;
};
}  // namespace error
struct ThemeError;
namespace error {
// The base named by `extends` exists but failed to load; `inner` says why.
struct BaseFailed {
  std::string base;
  std::shared_ptr<const ThemeError> inner;
};
}  // namespace error

struct ThemeError {
  std::variant<error::NotFound, error::Read, error::Invalid, error::MissingBase, error::EmptyList,
               error::Cycle, error::BaseFailed>
      kind;
  std::string message() const;
};

template <class T>
using ThemeResult = std::expected<T, ThemeError>;

// A themes folder, or nothing when there is no home folder: then only built-ins exist and
// nothing is read or written.
using ThemesFolder = std::optional<std::filesystem::path>;

ThemesFolder themes_dir(std::string_view app_id);
ThemesFolder themes_dir(std::string_view app_id, const platform::Environment& environment);

ThemeResult<ResolvedTheme> load(std::string_view app_id, std::string_view name);
ThemeResult<ResolvedTheme> load_from(const ThemesFolder& folder, std::string_view name);

// Always a theme; after a failure a built-in (the fall-back, else neon-retro) with the error.
struct LoadOutcome {
  ResolvedTheme theme;
  std::optional<ThemeError> error;
};
LoadOutcome load_or_default(std::string_view app_id, std::optional<std::string_view> requested,
                            std::string_view fallback);
LoadOutcome load_or_default_from(const ThemesFolder& folder,
                                 std::optional<std::string_view> requested,
                                 std::string_view fallback);

// The built-in names and the stems of *.toml entries, once each, in byte order.
std::vector<std::string> available_names(std::string_view app_id);
std::vector<std::string> available_names_in(const ThemesFolder& folder);

std::optional<std::string> next_name(const std::vector<std::string>& names,
                                     std::string_view current);

// Creates the folder and writes my-theme.toml into it when it holds no entry at all.
platform::OsResult<std::filesystem::path> create_template(std::string_view app_id);
platform::OsResult<std::filesystem::path> write_template(const std::filesystem::path& folder);

// The example file's text.
std::string_view template_text();

// Internal steps, exposed for the tests of layering.
ThemeResult<ResolvedTheme> resolve(const ThemesFolder& folder, std::string_view name,
                                   std::vector<std::string>& visited);
ThemeResult<ResolvedTheme> merge(const ThemeFile& file, const ThemesFolder& folder,
                                 std::vector<std::string>& visited);

}  // namespace theme
