// The workbench's task, for headers that only declare functions returning one: the message
// type stays declared, not defined, so they do not parse every message.
#pragma once

#include "toolkit/src/task.hpp"

namespace tollix_app {

class WorkbenchMessage;

using Task = toolkit::Task<WorkbenchMessage>;

}  // namespace tollix_app
