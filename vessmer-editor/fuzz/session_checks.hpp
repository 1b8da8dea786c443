// The session's round trip, shared by the session and settings targets: what reads is written
// and read again to the same records, but for the one field that is accepted and never written.
#pragma once

#include <cmath>
#include <variant>

#include "platform/fuzz/check.hpp"
#include "vessmer-editor/src/session/records.hpp"

namespace fuzz {

// known fault: JSON has no infinite number, so an infinite scroll came from one past the float
// range.
inline bool scroll_out_of_range(const session::PaneConfig& pane) {
  if (const auto* leaf = std::get_if<session::EditorLeaf>(&pane.node)) {
    return leaf->doc_scroll && !std::isfinite(*leaf->doc_scroll);
  }
  for (const session::PaneConfig& half : std::get<session::Split>(pane.node).halves) {
    if (scroll_out_of_range(half)) return true;
  }
  return false;
}

inline bool scroll_out_of_range(const session::EditorSession& s) {
  for (const session::TabConfig& tab : s.tabs) {
    if (scroll_out_of_range(tab.panes)) return true;
  }
  return false;
}

inline void expect_round_trip(const session::EditorSession& read) {
  session::EditorSession expected = read;
  for (session::TabConfig& tab : expected.tabs) tab.group.reset();
  auto again = session::parse_session(session::write_session(read));
  expect(again && *again == expected, "the written session reads back to itself");
}

}  // namespace fuzz
