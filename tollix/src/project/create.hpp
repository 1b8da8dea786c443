// New projects: the seven templates of the New Project dialog, and creating a project folder
// with its starter source file and its project file.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "tollix/src/project/project.hpp"

namespace project {

struct ProjectTemplate {
  std::string_view title;
  std::string_view target_name;
  std::string_view machine;
  std::string_view language;
  std::string_view dialect;
  std::string_view toolchain;
  std::string_view run_target;
  std::string_view starter_name;
  std::string_view starter_text;
};

// The dialog's rows, in order.
[[nodiscard]] std::span<const ProjectTemplate> project_templates();
// The row of that index; an index past the last row gives the last row.
[[nodiscard]] const ProjectTemplate& template_row(std::uint64_t index);

// The project in `<parent>/<name trimmed>`; a blank name, one holding a path separator and "."
// or ".." are refused before anything is made.
[[nodiscard]] std::expected<OpenProject, std::string> create_named(const Path& parent,
                                                                   std::string_view name,
                                                                   const ProjectTemplate& row,
                                                                   bool add_hardware);
// The project in that folder (made with its parents): the row's starter file unless one of
// that name is there already, and the project file with the row's target, and a copy on the
// machine's hardware when `add_hardware`. Refused when the folder has a project file. What was
// made before a failure stays.
[[nodiscard]] std::expected<OpenProject, std::string> create_project(const Path& folder,
                                                                     std::string_view name,
                                                                     const ProjectTemplate& row,
                                                                     bool add_hardware);

}  // namespace project
