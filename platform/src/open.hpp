// Opening a file or folder with the desktop's default program, or a web or mail address with
// its handler, through xdg-open: no shell, one argument, and the opener's exit status
// collected so that a failure is reported as one.
#pragma once

#include "platform/src/environment.hpp"
#include "platform/src/os_error.hpp"
#include "platform/src/process.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace platform::desktop {

struct OpenOptions {
  std::string opener = "xdg-open";
  // An opener still running at the limit has started a program in the foreground: that counts
  // as opened, and it is left running.
  std::chrono::milliseconds time_limit{10000};
  Environment environment = Environment::current();
};

// "file://" and the percent-encoded absolute path.
[[nodiscard]] std::string file_url(std::string_view absolute_path);

// A relative path is refused; so is a path that does not exist.
[[nodiscard]] OsResult<void> open_with_default_program(const std::string& absolute_path,
                                                       const OpenOptions& options = {});

// Why an opener did not open, for callers that word the failure themselves.
struct OpenFailure {
  enum class Cause : std::uint8_t {
    Refused,     // the address was refused before the opener started
    NotStarted,  // the opener could not be started
    Failed,      // it ended unsuccessfully
  };
  Cause cause = Cause::Refused;
  OsError error;       // the whole one-line message, as `open_url` gives it
  std::string reason;  // the same without "cannot open …: " before it
  // Failed only: how it ended and what it wrote to its standard error (at most 64 KiB).
  std::optional<process::ExitStatus> status;
  std::string error_output;
};
// `open_with_default_program` with the failure explained: a relative or missing path is
// Refused before the opener starts.
[[nodiscard]] std::expected<void, OpenFailure> open_file_explained(const std::string& absolute_path,
                                                                   const OpenOptions& options = {});
[[nodiscard]] std::expected<void, OpenFailure> open_url_explained(const std::string& url,
                                                                  const OpenOptions& options = {});

// Opens a web or mail address with the desktop's handler. Only http:, https: and mailto:
// addresses are passed on (the scheme in any case); anything else, and any address holding
// a control character or a space, is refused before the opener starts.
[[nodiscard]] OsResult<void> open_url(const std::string& url, const OpenOptions& options = {});

}  // namespace platform::desktop
