// What mega65_ftp prints for any operation, judged: the first byte sets the exit code's
// success and where the bytes split into standard output and standard error; the rest is read
// as ISO 8859-1. The byte count of a copy is read from the same output.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "vessmer-transfer/src/mega65ftp/operations.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = bytes.size() * (data[0] >> 1) / 127;
  mega65_ftp::FtpOutput output{mega65_ftp::latin1_to_utf8(bytes.substr(0, split)),
                               mega65_ftp::latin1_to_utf8(bytes.substr(split)), (data[0] & 1) != 0};
  const auto verdict = mega65_ftp::judge_output(output);
  if (!verdict) {
    const auto& error = verdict.error();
    fuzz::expect(std::holds_alternative<mega65_ftp::NoSuchDirectory>(error) ||
                     std::holds_alternative<mega65_ftp::NoSuchEntry>(error) ||
                     std::holds_alternative<mega65_ftp::AlreadyOnCard>(error) ||
                     std::holds_alternative<mega65_ftp::ToolFailed>(error),
                 "the verdict's own failures only");
    const std::string message = mega65_ftp::fmt_error(error);
    fuzz::expect(message.find_first_of("\r\n") == std::string::npos, "one line of text");
  } else {
    fuzz::expect(output.success, "a failed exit is never a success");
  }
  (void)mega65_ftp::downloaded_size(output.stdout_text);
  return 0;
}
