// The one visit over the workbench's messages: each goes to its own arm, and a message without
// one does not compile.
#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/update.hpp"

namespace tollix_app {

Task dispatch(Workbench& wb, WorkbenchMessage& message) {
  WorkbenchMessageVariant& variant = message;
  return std::visit([&wb](auto& m) { return arms::handle(wb, m); }, variant);
}

}  // namespace tollix_app
