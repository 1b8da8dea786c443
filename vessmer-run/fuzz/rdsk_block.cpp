// A hard-disk file's first bytes: the Rigid Disk Block test looks at the complete 512-byte
// blocks of the first 8192 bytes only, and a block it accepts starts with "RDSK".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "vessmer-run/src/amiberry/hdf.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool found = amiberry::hdf::has_rdsk_block(bytes);
  fuzz::expect(found == amiberry::hdf::has_rdsk_block(bytes.substr(0, 8192)),
               "bytes past 8192 do not count");
  fuzz::expect(found == amiberry::hdf::has_rdsk_block(bytes.substr(0, size - size % 512)),
               "an incomplete last block does not count");
  bool tagged = false;
  for (std::size_t at = 0; at + 512 <= size && at < 8192; at += 512) {
    tagged = tagged || bytes.substr(at, 4) == "RDSK";
  }
  fuzz::expect(!found || tagged, "an accepted block starts with RDSK");
  return 0;
}
