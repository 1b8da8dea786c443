// The ACME entries of New Project's C64 and MEGA65 rows, and a project folder to build them
// in, for the tests and the build benchmark.
#pragma once

#include <filesystem>
#include <string>

#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/create.hpp"

namespace tollix_test {

// The templates' starter texts are string literals, so their views end in a NUL.
inline const char* const kC64AcmeMain = project::template_row(1).starter_text.data();
inline const char* const kMega65AcmeMain = project::template_row(3).starter_text.data();

// An ACME target of that machine whose entry is main.asm in the folder.
inline project::ActiveTarget acme_context(const std::filesystem::path& folder,
                                          const std::string& machine) {
  project::ActiveTarget context;
  context.project_folder = folder;
  context.target.name = machine;
  context.target.machine = machine;
  context.target.toolchain = "acme";
  context.target.entry = "main.asm";
  return context;
}

}  // namespace tollix_test
