// The kind of a file from its name and first bytes, both chosen by whoever made the file. The
// input is a name, a NUL, then the head. Only four bytes of the head count, the kind is one of
// the ten or none, only a program has a load address, and every kind maps to a machine or a
// reason.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "platform/fuzz/check.hpp"
#include "vessmer-file-manager/src/run/file_kind.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = bytes.find('\0');
  const std::string_view name = bytes.substr(0, nul);
  const std::string_view head = nul == std::string_view::npos ? "" : bytes.substr(nul + 1);

  const run::FileKind kind = run::sniff_file_header(name, head);
  fuzz::expect(kind == run::sniff_file_header(name, head.substr(0, 4)),
               "only the first four bytes count");
  const std::uint16_t code = run::kind_code(kind);
  fuzz::expect(code <= 9 || code == run::kNoProgramKind, "a known kind or none");
  if (code > 2) fuzz::expect(kind.load_address == 0, "only a program has a load address");
  const run::MachineForKind machine = run::machine_for_kind(code, kind.load_address);
  if (const auto* reason = std::get_if<run::MachineReason>(&machine)) {
    fuzz::expect(!reason->text.empty() && reason->text.find('\n') == std::string::npos,
                 "a reason is one line");
  }
  return 0;
}
