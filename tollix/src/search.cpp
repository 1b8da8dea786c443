/*
 * Answers a request for a definition with an error on the status line.
 */
#include "tollix/src/search.hpp"

#include "tollix/src/app/status.hpp"

namespace search {

void go_to_definition(tollix_app::Workbench& wb, std::string_view) {
  tollix_app::set_status(wb, "go to definition is not built yet", tollix_app::kError);
}

}  // namespace search
