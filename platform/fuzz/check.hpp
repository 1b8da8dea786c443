// The contract checks of fuzz targets: a broken one says which, then aborts, which libFuzzer
// reports as a fault with the input saved.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "==fuzz== broken: %s\n", what);
  std::abort();
}

}  // namespace fuzz
