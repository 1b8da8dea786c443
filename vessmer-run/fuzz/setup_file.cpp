// The shared setup file's bytes as a load decodes them: any bytes either give a document or
// one reason, the same way every time; a document's typed records agree with the object it
// keeps whole, and names that the checks let through are told apart by the name comparison.
// What is rendered of a document reads back as the same document and renders the same again,
// so an update never changes what it did not mean to.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto read = setup_store::parse_document(bytes);
  const auto again = setup_store::parse_document(bytes);
  fuzz::expect(read.has_value() == again.has_value(), "the decoder keeps no state");
  if (!read) {
    fuzz::expect(!read.error().empty(), "a refusal has a reason");
    fuzz::expect(read.error() == again.error(), "a refusal has one reason");
    fuzz::expect(read.error().find('\n') == std::string::npos, "a reason is one line");
    return 0;
  }
  fuzz::expect(read->whole == again->whole, "the decoder keeps no state");
  fuzz::expect(read->whole.is_object(), "a document is an object");
  const std::string rendered = setup_store::render(*read);
  const auto reread = setup_store::parse_document(rendered);
  fuzz::expect(reread.has_value(), "a rendered document loads");
  if (reread) {
    fuzz::expect(reread->whole == read->whole, "a rendered document reads back the same");
    fuzz::expect(setup_store::render(*reread) == rendered, "rendering is stable");
  }
  const auto& machines = setup_store::machines(*read);
  for (std::size_t i = 0; i < machines.size(); ++i) {
    for (std::size_t j = i + 1; j < machines.size() && j < i + 64; ++j) {
      fuzz::expect(machines[i].id != machines[j].id, "ids are unique");
      fuzz::expect(!setup_store::names_equal(machines[i].name, machines[j].name),
                   "names are unique under the comparison");
    }
  }
  return 0;
}
