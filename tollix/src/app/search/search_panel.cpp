// The Search tab's two arms: Search in Files brings the tab forward with its input ready for
// typing, and the tab's own messages go to the search panel.
#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/search/search.hpp"

namespace tollix_app::arms {

Task handle(Workbench& wb, message::SearchInFiles&) {
  // Through the whole loop, so the panel shows the tab, the session is saved and the editor
  // gets its new size before the input takes the keyboard.
  Task shown = update(wb, message::ShowBottomTab{static_cast<std::uint8_t>(BottomTab::Search)});
  return Task::batch({std::move(shown), search::focus_search_input()});
}

Task handle(Workbench& wb, message::Search& m) {
  return search::handle_message(wb, std::move(m.message));
}

}  // namespace tollix_app::arms
