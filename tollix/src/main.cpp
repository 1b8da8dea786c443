// The program's entry: the command line decides which process this is before anything else.
#include "vessmer-editor/src/fs_agent/helper.hpp"

#include <cstdio>
#include <cstdlib>
#include <span>

int main(int argc, char** argv) {
  const std::span<char* const> arguments(argv, static_cast<std::size_t>(argc));
  if (fs_helper::is_helper_invocation(arguments)) {
    // The helper ends at once with its status: its other threads are not waited for.
    std::_Exit(fs_helper::main());
  }
  std::puts("The Tollix window is not built yet.");
  return 0;
}
