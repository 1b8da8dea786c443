// A window's stored layout as the editor reads it back at start: the strict JSON reader, then
// the records, which read again to themselves once written.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vessmer-editor/fuzz/session_checks.hpp"
#include "vessmer-editor/src/session/records.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = session::parse_session(text);
  if (!read) return 0;
  fuzz::expect_round_trip(*read);
  return 0;
}
