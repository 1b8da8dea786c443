// Conditions a correct program never breaks. A broken one stops the program at once with
// the message that names it ("focused pane", "a visible item names a live tab").
#pragma once

namespace platform {
[[noreturn]] void invariant_broken(const char* what, const char* file, int line) noexcept;
}

#define ZQM_INVARIANT(condition, what)                            \
  do {                                                            \
    if (!(condition)) [[unlikely]]                                \
      ::platform::invariant_broken((what), __FILE__, __LINE__);   \
  } while (false)
