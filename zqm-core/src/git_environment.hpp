// The environment every git run of the applications shares.
#pragma once

#include "platform/src/environment.hpp"

namespace os {

// Removes the variables that point git at another repository, index or object store than the
// folder's (GIT_DIR and its family), or at another pager or diff program. A program started
// from inside a git hook inherits them.
void forget_git_redirections(platform::Environment& environment);

}  // namespace os
