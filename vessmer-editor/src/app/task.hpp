// The editor's task, for headers that only declare functions returning one: the message type
// stays declared, not defined, so they do not parse every message.
#pragma once

#include "toolkit/src/task.hpp"

namespace editor_app {

class EditorMessage;

using Task = toolkit::Task<EditorMessage>;

}  // namespace editor_app
