// Whether every button of a drawn pane's toolbar can be brought into view: each in turn, the
// toolbar scrolled sideways just far enough for it, must then lie wholly in view, inside its own
// pane and above the toolbar's scroll bar.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "toolkit/src/operation.hpp"
#include "toolkit/src/simulator.hpp"
#include "vessmer-file-manager/src/app/records.hpp"
#include "vessmer-file-manager/src/views/pane_view.hpp"
#include "vessmer-file-manager/tests/screen_tasks.hpp"

namespace toolbar_reach {

struct Reach {
  std::vector<std::string> faults;  // one line per button out of reach
  bool scrolled = false;            // some button lay beyond the toolbar's edge
};

// `count`: how many buttons the side's toolbar has.
inline Reach reach(toolkit::Simulator& sim, app::Side side, std::size_t count) {
  using screen_tasks::bounds_of;
  Reach out;
  const std::string strip = view::toolbar_scroll_id(side);
  // The pane's own width: its listing box, inside the frame's padding, and 5 on either side for
  // the box's padding and border.
  const auto listing = bounds_of(
      sim, side == app::Side::Left ? "fm-pane-tree-scroll-left" : "fm-pane-tree-scroll-right",
      false);
  if (!listing) return {{"no listing drawn"}, false};
  const float pane_left = listing->x - 5 - 0.01f, pane_right = listing->right() + 5 + 0.01f;
  const float bar = 6 + 1;  // the scroll bar's width and margin
  for (std::size_t i = 0; i < count; ++i) {
    const std::string id = view::toolbar_button_id(side, i);
    auto whole = bounds_of(sim, id, false);
    if (!whole) {
      out.faults.push_back(id + " is not drawn");
      continue;
    }
    if (const auto area = bounds_of(sim, strip, false)) {
      float by = 0;
      if (whole->right() > area->right()) by = whole->right() - area->right();
      if (whole->x < area->x) by = whole->x - area->x;
      sim.ui().operate(*toolkit::operation::scroll_by(strip, {by, 0}));
      whole = bounds_of(sim, id, false);
      out.scrolled |= screen_tasks::offset_of(sim, strip).x > 0;
      if (whole->bottom() > area->bottom() - bar + 0.01f)
        out.faults.push_back(id + " lies under the toolbar's scroll bar");
    }
    const auto seen = bounds_of(sim, id, true);
    if (!seen || seen->width < whole->width - 0.01f || seen->height < whole->height - 0.01f)
      out.faults.push_back(id + " is not wholly in view");
    else if (seen->x < pane_left || seen->right() > pane_right)
      out.faults.push_back(id + " lies outside its pane");
  }
  return out;
}

}  // namespace toolbar_reach
