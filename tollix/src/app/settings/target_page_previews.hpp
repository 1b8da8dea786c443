// What the Target page shows under its command line and run arguments: the build command and
// the deploy line the unsaved form would give, through the same adapters and checks a real
// build and deploy use, and the command line's list of placeholders. Nothing here starts a
// tool; each call reads the shared setup file afresh.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tollix_app {
struct Workbench;
}
namespace toolchains {
class ToolchainAdapter;
}
namespace target_page {
struct TargetForm;
}

namespace target_previews {

// The deploy line's limit in bytes, its line feed left out.
inline constexpr std::size_t kDeployLineLimit = 118;

// "Runs: {program and arguments}" or "Cannot run: {why}"; the bool says whether it runs.
struct PreviewLine {
  std::string text;
  bool ok = false;
};
[[nodiscard]] PreviewLine command_preview(const tollix_app::Workbench& wb,
                                          const target_page::TargetForm& form);
// "Runs on Amiga: {line}  ·  {bytes} / 118 bytes" or "Cannot deploy: {why}".
[[nodiscard]] PreviewLine deploy_preview(const tollix_app::Workbench& wb,
                                         const target_page::TargetForm& form);

// The program and its arguments on one line, a piece that is empty or holds white space in
// double quotes.
[[nodiscard]] std::string shown_command(std::string_view program,
                                        const std::vector<std::string>& arguments);

// The Markdown help of the command line: the adapter's placeholders, then entry, root, build.
[[nodiscard]] std::string placeholder_help(const toolchains::ToolchainAdapter& adapter);

}  // namespace target_previews
