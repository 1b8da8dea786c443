// Names compared as the devices compare them: A-Z equal to a-z, every other byte exact.
#pragma once

#include "platform/src/ascii_case.hpp"

namespace provider {

using platform::ascii_lower;
using platform::equal_ignoring_ascii_case;

}  // namespace provider
