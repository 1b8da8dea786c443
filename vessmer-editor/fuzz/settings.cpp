// The editor's settings file as it is read at start: strictly, one fault refusing the whole
// file. What reads is written and read again to the same settings; the session keys of older
// files are read but never written, and a font size past the 32-bit range reads as infinity,
// which is written as null.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/fuzz/check.hpp"
#include "vessmer-editor/fuzz/session_checks.hpp"
#include "vessmer-editor/src/session/config_file.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  using namespace session;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = parse_config(text);
  if (!read) return 0;

  // The windows and the one window's keys of an older file are sessions, and hold to the
  // session's own round trip.
  std::vector<EditorSession> sessions = read->windows;
  sessions.push_back(EditorSession{read->tabs, read->active_tab, read->groups});
  for (const EditorSession& window : sessions) {
    fuzz::expect_round_trip(window);
  }

  EditorConfig expected = *read;
  expected.windows.clear();
  expected.focused_window = 0;
  expected.tabs.clear();
  expected.active_tab = 0;
  expected.groups.clear();
  if (expected.font_size && !std::isfinite(*expected.font_size)) expected.font_size.reset();
  auto written = write_config(*read);
  fuzz::expect(written.has_value(), "read settings can be written");
  auto again = parse_config(*written);
  fuzz::expect(again && *again == expected, "the written settings read back to themselves");
  return 0;
}
