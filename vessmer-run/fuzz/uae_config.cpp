// A configuration text as the hard-disk planners read it: any bytes either rewrite or give one
// line of refusal. Attach mode copies the text as it is; boot mode changes only boot priority
// fields, so a boot text rewrites to itself with the same free DH device. The lookups give
// one-line values, and the next hard-file index is a key no line holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "vessmer-run/src/amiberry/hdf.hpp"
#include "vessmer-run/src/emulator_config/uae_config.hpp"

namespace {

std::size_t count_lines(std::string_view text) {
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using amiberry::hdf::Mode;
  const auto attach = amiberry::hdf::rewrite_drives(text, "fuzz.uae", Mode::Attach);
  const auto boot = amiberry::hdf::rewrite_drives(text, "fuzz.uae", Mode::Boot);
  fuzz::expect(attach.has_value() == boot.has_value(), "both modes check the same lines");
  if (!attach) {
    fuzz::expect(attach.error() == boot.error(), "one refusal in both modes");
    fuzz::expect(attach.error().starts_with("fuzz.uae: "), "a refusal names the configuration");
    fuzz::expect(attach.error().find('\n') == std::string::npos, "a refusal is one line");
  } else {
    fuzz::expect(attach->text == text, "attach mode copies the text");
    fuzz::expect(attach->free_dh == boot->free_dh, "both modes find the same free device");
    fuzz::expect(count_lines(boot->text) == count_lines(text), "boot mode keeps the lines");
    const auto again = amiberry::hdf::rewrite_drives(boot->text, "fuzz.uae", Mode::Boot);
    fuzz::expect(again.has_value(), "a boot text rewrites");
    if (again) {
      fuzz::expect(again->text == boot->text, "a boot text rewrites to itself");
      fuzz::expect(again->free_dh == boot->free_dh, "and keeps its free device");
    }
  }
  for (const char* key : {"nr_floppies", "floppy1type"}) {
    const auto value = run::uae_config_value(text, key);
    fuzz::expect(!value || value->find('\n') == std::string::npos, "a value is one line");
  }
  const auto count = run::fsuae_config_value(text, "floppy_drive_count");
  fuzz::expect(!count || count->find('\n') == std::string::npos, "a value is one line");
  const std::uint64_t next = run::next_uaehf_index(text);
  fuzz::expect(!run::uae_config_value(text, "uaehf" + std::to_string(next)),
               "the next hard-file index is free");
  return 0;
}
