/*
 * Decides whether a file may be opened, and opens it through the desktop's opener. Both refusal
 * tests look at the extension first and query the file only when the name settles nothing; they
 * differ in the execute-bit rule alone. open_file_task makes neither test itself, so its caller
 * has to ask open_refusal beforehand. It then turns each way the opener can fail into one line of
 * text.
 */
#include "vessmer-file-manager/src/run/open_refusal.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "platform/src/utf8.hpp"
#include "vessmer-file-manager/src/run/text_file.hpp"

namespace run {
namespace {

constexpr std::string_view kFirmware = "A core or bitstream is firmware, never opened";
constexpr std::string_view kWouldRun =
    "Opening it would run it, and File Manager never executes a file";
constexpr std::string_view kUnreadable = "Its permissions could not be read, so it might run";

constexpr std::array<std::string_view, 2> kFirmwareExtensions = {"cor", "bit"};
constexpr std::array<std::string_view, 19> kRunnableExtensions = {
    "app", "pkg", "jar", "run", "exe",  "com",  "bat",     "cmd",     "ps1",     "msi",
    "msp", "scr", "pif", "lnk", "tool", "mpkg", "command", "desktop", "appimage"};

// The lists hold lower-case extensions without the full stop, as lower_extension returns them.
// Only the last extension counts: "setup.txt.EXE" gives "exe" and is refused, while
// "setup.exe.txt" gives "txt" and passes this test.
std::optional<std::string_view> refusal_by_extension(const std::filesystem::path& path) {
  const std::optional<std::string> extension = lower_extension(path.native());
  if (!extension) return std::nullopt;
  if (std::ranges::find(kFirmwareExtensions, *extension) != kFirmwareExtensions.end())
    return kFirmware;
  if (std::ranges::find(kRunnableExtensions, *extension) != kRunnableExtensions.end())
    return kWouldRun;
  return std::nullopt;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kSpace);
  // Text of white space alone ends here, as substr would throw for a start of npos.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// A notice holds one line: the first of what the opener said, and "…" when more followed.
std::string first_line(std::string_view said) {
  const std::size_t end = said.find_first_of("\r\n");
  if (end == std::string_view::npos) return std::string(said);
  return std::string(trim(said.substr(0, end))) + "\u2026";
}

// The last component of the opener command: what the texts call it.
std::string display_name(std::string_view opener) {
  const std::size_t slash = opener.rfind('/');
  return std::string(slash == std::string_view::npos ? opener : opener.substr(slash + 1));
}

std::string status_text(const platform::process::ExitStatus& status) {
  if (status.exit_code) return "exit code: " + std::to_string(*status.exit_code);
  return status.describe();
}

}  // namespace

std::optional<std::string_view> open_refusal_for_editor(const std::filesystem::path& path) {
  if (auto refused = refusal_by_extension(path)) return refused;
  struct stat st {};
  // stat follows links, so a link whose target is gone is refused here too.
  if (::stat(path.c_str(), &st) != 0) return kUnreadable;
  return std::nullopt;
}

std::optional<std::string_view> open_refusal(const std::filesystem::path& path) {
  if (auto refused = refusal_by_extension(path)) return refused;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return kUnreadable;
  // One execute bit of the three is enough: mode 0644 passes, 0654 is refused. The bits of a
  // folder mean search permission, so only regular files are tested.
  if (S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return kWouldRun;
  return std::nullopt;
}

std::optional<std::string> open_file_task(const std::filesystem::path& path,
                                          const platform::desktop::OpenOptions& options) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return error.message();
  auto opened = platform::desktop::open_file_explained(absolute.native(), options);
  if (opened) return std::nullopt;
  const platform::desktop::OpenFailure& failure = opened.error();
  const std::string name = display_name(options.opener);
  switch (failure.cause) {
    case platform::desktop::OpenFailure::Cause::Refused:
      return failure.reason;
    case platform::desktop::OpenFailure::Cause::NotStarted:
      return name + " could not start: " + failure.reason;
    case platform::desktop::OpenFailure::Cause::Failed:
      break;
  }
  // Without an exit status there is no answer to quote, so only the reason is given.
  if (!failure.status) return name + " did not answer: " + failure.reason;
  const std::string said = platform::utf8::lossy(failure.error_output);
  // Trimming comes before first_line, so leading blank lines are skipped and a final line break
  // adds no "…": "\nNo viewer\n" gives "No viewer". The view points into said, which has to
  // outlive it.
  if (const std::string_view text = trim(said); !text.empty()) return first_line(text);
  return name + " answered " + status_text(*failure.status);
}

}  // namespace run
