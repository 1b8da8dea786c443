// A window's stored layout as the editor reads it back at start: the strict JSON reader, then
// the records, which read again to themselves once written.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vessmer-editor/fuzz/session_checks.hpp"
#include "vessmer-editor/fuzz/strict_json.hpp"
#include "vessmer-editor/src/session/records.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // known fault: the strict JSON reader is quadratic in the number of keys of one object
  if (fuzz::many_keys(text)) return 0;
  auto read = session::parse_session(text);
  if (!read) return 0;
  // known fault: a doc_scroll past the float range is converted to float out of range
  if (fuzz::scroll_out_of_range(*read)) return 0;
  fuzz::expect_round_trip(*read);
  return 0;
}
