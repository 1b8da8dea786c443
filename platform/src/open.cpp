#include "platform/src/open.hpp"

#include "platform/src/files.hpp"
#include "platform/src/process.hpp"

#include <sys/stat.h>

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

}  // namespace

std::string file_url(std::string_view absolute_path) {
  return "file://" + files::percent_encode(absolute_path);
}

OsResult<void> open_with_default_program(const std::string& absolute_path,
                                         const OpenOptions& options) {
  const std::string context = "cannot open " + absolute_path;
  if (!absolute_path.starts_with('/')) {
    return fail(OsErrorKind::InvalidInput, context + ": the path is not absolute");
  }
  struct stat st {};
  if (::stat(absolute_path.c_str(), &st) != 0) return os_fail(errno, context);

  process::Command command;
  command.program = options.opener;
  command.arguments = {file_url(absolute_path)};
  command.environment = options.environment;
  // The opened program may outlive us and keep the opener's streams: nothing of ours there.
  command.kill_on_close = false;
  auto child = process::spawn(command);
  if (!child) return fail(child.error().kind, context + ": " + child.error().message);
  auto ended = child->wait_until(std::chrono::steady_clock::now() + options.time_limit);
  if (!ended) return fail(ended.error().kind, context + ": " + ended.error().message);
  if (!*ended || (*ended)->succeeded()) return {};
  const process::ExitStatus& status = **ended;
  std::string reason = options.opener + " ended with " + status.describe();
  if (status.exit_code) reason += opener_reason(*status.exit_code);
  return fail(OsErrorKind::Other, context + ": " + reason);
}

}  // namespace platform::desktop
