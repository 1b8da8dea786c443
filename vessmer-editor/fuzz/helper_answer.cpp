// An answer body as the client decodes it from the helper's pipe. What decodes encodes to a
// frame that decodes to the same answer, and its paths turn into native paths and texts as
// the editor's views turn them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/fuzz/check.hpp"
#include "vessmer-editor/src/fs_agent/frame.hpp"
#include "vessmer-editor/src/fs_agent/wire.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"

namespace {

using namespace fs_agent;

// Native paths come back as the same units: escaped bytes and text alike.
void check_path(const WirePath& path) {
  const std::string native = wire_path::into_path(path);
  (void)wire_path::display(path);
  fuzz::expect(wire_path::into_path(wire_path::from_path(native)) == native,
               "a native path survives its units");
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  auto answer = wire::decode_answer_body(std::span(data, size));
  if (!answer) return 0;
  auto framed = frame::encode_answer(*answer);
  fuzz::expect(framed.has_value(), "a decoded answer encodes");
  auto again = wire::decode_answer_body(std::span(*framed).subspan(4));
  fuzz::expect(again && *again == *answer, "the encoded answer decodes to itself");

  (void)kind_name(answer->kind);
  if (answer->subject) check_path(*answer->subject);
  if (!answer->outcome) return 0;
  if (const auto* list = std::get_if<HelperPayload::List>(&answer->outcome->value)) {
    for (const ListEntry& entry : list->entries) {
      check_path(entry.path);
      check_path(entry.name);
    }
  } else if (const auto* read = std::get_if<HelperPayload::Read>(&answer->outcome->value)) {
    check_path(read->path);
  }
  return 0;
}
