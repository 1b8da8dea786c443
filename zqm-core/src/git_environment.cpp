/*
 * Unsets a fixed list of variables in the environment it is handed, which must be the one the git
 * run receives.
 */
#include "zqm-core/src/git_environment.hpp"

namespace os {

void forget_git_redirections(platform::Environment& environment) {
  for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
                           "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_COMMON_DIR", "GIT_NAMESPACE",
                           "GIT_PREFIX", "GIT_EXTERNAL_DIFF", "GIT_PAGER"}) {
    environment.unset(name);
  }
}

}  // namespace os
