// The session's round trip, shared by the session and settings targets: what reads is written
// and read again to the same records, but for what is accepted and never written.
#pragma once

#include <cmath>
#include <variant>

#include "platform/fuzz/check.hpp"
#include "vessmer-editor/src/session/records.hpp"

namespace fuzz {

// JSON has no infinite number: a scroll read from one past the float range is infinite, is
// written as null and reads back as no scroll.
inline void drop_infinite_scroll(session::PaneConfig& pane) {
  if (auto* leaf = std::get_if<session::EditorLeaf>(&pane.node)) {
    if (leaf->doc_scroll && !std::isfinite(*leaf->doc_scroll)) leaf->doc_scroll.reset();
    return;
  }
  for (session::PaneConfig& half : std::get<session::Split>(pane.node).halves) {
    drop_infinite_scroll(half);
  }
}

inline void expect_round_trip(const session::EditorSession& read) {
  session::EditorSession expected = read;
  for (session::TabConfig& tab : expected.tabs) {
    tab.group.reset();
    drop_infinite_scroll(tab.panes);
  }
  auto again = session::parse_session(session::write_session(read));
  expect(again && *again == expected, "the written session reads back to itself");
}

}  // namespace fuzz
