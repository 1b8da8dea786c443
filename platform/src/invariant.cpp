/*
 * Writes the failed condition and its source position to stderr, then ends the process.
 */
#include "platform/src/invariant.hpp"

#include <cstdio>
#include <cstdlib>

namespace platform {

void invariant_broken(const char* what, const char* file, int line) noexcept {
  std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", what, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform
