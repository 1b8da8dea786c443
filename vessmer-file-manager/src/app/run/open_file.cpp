/*
 * Turns the end of an opener process into an optional failure text, and finds the program to start
 * inside a macOS application bundle.
 */
#include "vessmer-file-manager/src/app/run/open_file.hpp"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "platform/src/utf8.hpp"
#include "zqm-core/src/unicode.hpp"

namespace run {

std::optional<std::string> open_file_task(platform::process::Child opener, std::string_view name) {
  auto ran = platform::process::run_started(std::move(opener), name, {});
  if (!ran) return std::string(name) + " did not answer: " + ran.error().message;
  const auto& status = ran->status;
  if (status.succeeded()) return std::nullopt;
  std::string said(zqm::unicode::trim(platform::utf8::lossy(ran->error)));
  if (!said.empty()) return said;
  std::string code;
  if (status.exit_code) {
    // Reinterpreted as unsigned so that negative codes read as status values: -1 becomes
    // 0xffffffff, while 3 stays "3".
    const auto bits = static_cast<std::uint32_t>(*status.exit_code);
    if ((bits & 0x80000000u) != 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%x", bits);
      code = hex;
    } else {
      code = std::to_string(bits);
    }
    return std::string(name) + " answered exit code: " + code;
  }
  return std::string(name) + " answered " + status.describe();
}

std::filesystem::path resolve_emulator_program(std::string_view key,
                                               const std::filesystem::path& chosen) {
  if (key != "program") return chosen;
  std::string extension = chosen.extension().string();
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension != ".app") return chosen;
  std::error_code failed;
  std::filesystem::directory_iterator inside(chosen / "Contents" / "MacOS", failed);
  if (failed) return chosen;
  std::optional<std::filesystem::path> only;
  for (const auto& entry : inside) {
    // A second entry makes the choice ambiguous, so the bundle path itself is kept; an empty or
    // unreadable folder ends the same way.
    if (only) return chosen;
    only = entry.path();
  }
  return only.value_or(chosen);
}

}  // namespace run
