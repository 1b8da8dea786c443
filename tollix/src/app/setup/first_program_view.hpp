// The last step of a machine kind's wizard: the sample that becomes the user's first program,
// for a language whose tool is ready, the check that the tools build it, the two ways to take
// it into the projects folder, and what the walk saved and still has to do.
#pragma once

#include <optional>
#include <string>

#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/view.hpp"

namespace tollix_app {
struct Workbench;
}

namespace setup {

// The keys the step's texts name: Build's and Run's, nothing for a command without a key.
struct FirstProgramKeys {
  std::optional<std::string> build;
  std::optional<std::string> run;
};
// Build's and Run's keys as the shortcut table shows them here.
[[nodiscard]] FirstProgramKeys first_program_keys();

// The step's body; the rows are the wizard's tool rows with the kind they were found for.
[[nodiscard]] tollix_app::Element first_program_view(const tollix_app::Workbench& wb,
                                                     const SetupWizard& wizard,
                                                     const ToolRows& rows);
[[nodiscard]] tollix_app::Element first_program_view(const tollix_app::Workbench& wb,
                                                     const SetupWizard& wizard,
                                                     const ToolRows& rows,
                                                     const FirstProgramKeys& keys);

}  // namespace setup
