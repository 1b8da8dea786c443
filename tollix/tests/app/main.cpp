// Test programs whose workbench starts its file services: the helper those start is this very
// program, so it answers to the helper's flag before anything else, as the real one does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <span>

#include "vessmer-editor/src/fs_agent/helper.hpp"

int main(int argc, char** argv) {
  if (fs_helper::is_helper_invocation(std::span<char* const>(argv, static_cast<std::size_t>(argc))))
    std::_Exit(fs_helper::main());
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
