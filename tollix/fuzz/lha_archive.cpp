// An LHA archive unpacked from memory into a fresh folder: any bytes either unpack, listing
// files that are there under the destination, or fail; a failure other than a write leaves
// the folder empty, and nothing ever appears beside it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "platform/fuzz/check.hpp"
#include "tollix/src/manifest/member_path.hpp"
#include "tollix/src/manifest/tool_install.hpp"

namespace fs = std::filesystem;

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  char pattern[] = "/tmp/fuzz-lha-archive-XXXXXX";
  fuzz::expect(::mkdtemp(pattern) != nullptr, "a scratch folder");
  const fs::path root(pattern);
  const fs::path destination = root / "dest";
  fs::create_directory(destination);

  const auto result = tool_install::unpack_lha(
      std::as_bytes(std::span(reinterpret_cast<const char*>(data), size)), destination);
  if (result) {
    for (const std::string& path : *result) {
      fuzz::expect(tool_install::safe_member_path(path) == path, "a listed path is safe as it is");
      fuzz::expect(fs::is_regular_file(destination / path), "a listed file is there");
    }
  } else {
    fuzz::expect(!tool_install::fmt_unpack_error(result.error()).empty(), "a failure has a text");
    if (!std::holds_alternative<tool_install::lha_unpack_error::Write>(result.error())) {
      fuzz::expect(fs::is_empty(destination), "nothing is written before every member passed");
    }
  }
  std::size_t beside = 0;
  for (const auto& entry : fs::directory_iterator(root)) beside += entry.path() != destination;
  fuzz::expect(beside == 0, "nothing is written beside the destination");
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
