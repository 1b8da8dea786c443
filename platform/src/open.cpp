/*
 * Turns a path or link into the single argument of an opener program and reports how that program
 * ended. The two explained functions check their input first, so a refused address starts no
 * process. What passes goes to run_opener, which spawns the opener, waits up to the time limit
 * and, if it ended badly, keeps its exit status and error text. The shorter variants call the
 * explained ones and keep only the OsError.
 */
#include "platform/src/open.hpp"

#include "platform/src/ascii_case.hpp"
#include "platform/src/files.hpp"
#include "platform/src/process.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::desktop {
namespace {

// xdg-open's documented exit codes.
std::string_view opener_reason(int code) {
  switch (code) {
    case 1:
      return " (error in the command line)";
    case 2:
      return " (the file does not exist)";
    case 3:
      return " (a required tool is missing)";
    case 4:
      return " (the action failed)";
    default:
      return "";
  }
}

constexpr std::size_t kErrorOutputKept = 64 * 1024;

// What the opener left in its in-memory standard error, from the start.
std::string error_output(const UniqueFd& fd) {
  std::string text(kErrorOutputKept, '\0');
  std::size_t have = 0;
  // The opener's descriptor and ours share one file offset, which its writes have moved on, so
  // pread with an offset of our own is what reads from the start. It also leaves the shared offset
  // alone for a program still writing. An empty descriptor skips the loop and gives an empty text.
  while (fd && have < text.size()) {
    const ssize_t n = ::pread(fd.get(), text.data() + have, text.size() - have, off_t(have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += std::size_t(n);
  }
  text.resize(have);
  return text;
}

std::unexpected<OpenFailure> failure(OpenFailure::Cause cause, OsErrorKind kind,
                                     const std::string& context, std::string reason) {
  OpenFailure f;
  f.cause = cause;
  // The message copies reason, so it has to be built before reason is moved from.
  f.error = OsError{kind, context + ": " + reason};
  f.reason = std::move(reason);
  return std::unexpected(std::move(f));
}

// Runs the opener on one argument and turns its ending into the result.
std::expected<void, OpenFailure> run_opener(const std::string& argument, const std::string& context,
                                            const OpenOptions& options) {
  process::Command command;
  command.program = options.opener;
  command.arguments = {argument};
  command.environment = options.environment;
  // The opened program may outlive us and keep the opener's streams: nothing of ours there
  // but an in-memory file, which never fills and never breaks.
  command.error = process::Stream::Memory;
  // If this were true, leaving this function would kill the opener's process group, and with it an
  // opened program still in that group.
  command.kill_on_close = false;
  auto child = process::spawn(command);
  if (!child)
    return failure(OpenFailure::Cause::NotStarted, child.error().kind, context,
                   child.error().message);
  UniqueFd errors = child->take_error();
  auto ended = child->wait_until(std::chrono::steady_clock::now() + options.time_limit);
  if (!ended)
    return failure(OpenFailure::Cause::Failed, ended.error().kind, context, ended.error().message);
  // An empty optional means the time limit passed with the opener still running, so it has to be
  // tested before the status is read.
  if (!*ended || (*ended)->succeeded()) return {};
  const process::ExitStatus& status = **ended;
  std::string reason = options.opener + " ended with " + status.describe();
  // After a signal exit_code is empty and describe() stands alone. Exit code 3 gives "xdg-open
  // ended with exit code 3 (a required tool is missing)".
  if (status.exit_code) reason += opener_reason(*status.exit_code);
  auto failed = failure(OpenFailure::Cause::Failed, OsErrorKind::Other, context, std::move(reason));
  failed.error().status = status;
  failed.error().error_output = error_output(errors);
  return failed;
}

OsResult<void> as_os_result(std::expected<void, OpenFailure> opened) {
  if (opened) return {};
  return std::unexpected(std::move(opened.error().error));
}

bool starts_with_scheme(std::string_view url, std::string_view scheme) {
  if (url.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    char c = url[i];
    c = platform::ascii_lower(c);
    if (c != scheme[i]) return false;
  }
  return true;
}

}  // namespace

std::string file_url(std::string_view absolute_path) {
  return "file://" + files::percent_encode(absolute_path);
}

std::expected<void, OpenFailure> open_file_explained(const std::string& absolute_path,
                                                     const OpenOptions& options) {
  const std::string context = "cannot open " + absolute_path;
  if (!absolute_path.starts_with('/')) {
    return failure(OpenFailure::Cause::Refused, OsErrorKind::InvalidInput, context,
                   "the path is not absolute");
  }
  struct stat st {};
  // stat follows symbolic links, so a link whose target is gone is refused here too.
  if (::stat(absolute_path.c_str(), &st) != 0) {
    const int error = errno;
    return failure(OpenFailure::Cause::Refused, os_error_kind(error), context, system_text(error));
  }
  return run_opener(file_url(absolute_path), context, options);
}

OsResult<void> open_with_default_program(const std::string& absolute_path,
                                         const OpenOptions& options) {
  return as_os_result(open_file_explained(absolute_path, options));
}

std::expected<void, OpenFailure> open_url_explained(const std::string& url,
                                                    const OpenOptions& options) {
  // Checked first, so that the message below stays one line.
  for (unsigned char c : url) {
    // c is unsigned so that UTF-8 bytes from 0x80 up pass; as signed values they would be negative
    // and count as control characters.
    if (c <= 0x20 || c == 0x7F) {
      OpenFailure refused;
      refused.reason = "it holds a space or a control character";
      refused.error = OsError{OsErrorKind::InvalidInput, "cannot open the link: " + refused.reason};
      return std::unexpected(std::move(refused));
    }
  }
  const std::string context = "cannot open " + url;
  if (!starts_with_scheme(url, "http:") && !starts_with_scheme(url, "https:") &&
      !starts_with_scheme(url, "mailto:")) {
    return failure(OpenFailure::Cause::Refused, OsErrorKind::InvalidInput, context,
                   "only http:, https: and mailto: links are opened");
  }
  return run_opener(url, context, options);
}

OsResult<void> open_url(const std::string& url, const OpenOptions& options) {
  return as_os_result(open_url_explained(url, options));
}

}  // namespace platform::desktop
