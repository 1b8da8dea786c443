/*
 * Builds the report's system and machine lines from os-release, uname and sysfs, and folds an
 * opener's error output into one line. The functions that read the computer hand optional texts to
 * the formatters, where a missing or blank text gives a shorter line or a fixed wording instead of
 * an error. Outside text is trimmed first and passed through the lossy UTF-8 conversion on its way
 * into the result.
 */
#include <sys/utsname.h>

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/src/utf8.hpp"
#include "tollix/src/report/report.hpp"
#include "zqm-core/src/unicode.hpp"

// The report's lines about this computer, and the opener's complaint made one line: texts that
// come from outside, kept apart from the dialog's jobs.
namespace report {
// Named after the file: in a unity batch its helpers meet other sources' own.
namespace report_system {

// One value of an os-release file: KEY=value, the value maybe quoted, with backslash escapes
// inside double quotes.
std::optional<std::string> os_release_value(std::string_view text, std::string_view key) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = zqm::unicode::trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The "=" must follow the key at once, so a longer key that begins with this one is passed
    // over.
    if (!line.starts_with(key) || line.substr(key.size(), 1) != "=") continue;
    std::string_view raw = line.substr(key.size() + 1);
    std::string value;
    // A lone quote mark stays part of the value; the size check also keeps the size minus two from
    // wrapping.
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') &&
        raw.back() == raw.front()) {
      const char quote = raw.front();
      raw = raw.substr(1, raw.size() - 2);
      for (std::size_t i = 0; i < raw.size(); ++i) {
        // Skipping the backslash takes the next character as it is: "a\"b" becomes a"b. Between
        // single quotes a backslash is ordinary.
        if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size()) ++i;
        value += raw[i];
      }
    } else {
      value = std::string(raw);
    }
    found = std::move(value);  // the last assignment wins, as in a shell
  }
  return found;
}

// Gives at most the first 4096 bytes, and nothing when the file cannot be opened; an empty file
// gives an empty text.
std::optional<std::string> read_small_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(4096, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  // A file shorter than the buffer ends the read early, but gcount still tells what arrived, so no
  // padding zeros stay.
  text.resize(std::size_t(in.gcount()));
  return text;
}

}  // namespace report_system

using report_system::os_release_value;
using report_system::read_small_file;

std::string system_line(const std::optional<std::string>& os_release,
                        const std::optional<std::string>& kernel_release) {
  std::string name;
  if (os_release) {
    for (std::string_view key : {"NAME", "VERSION_ID"}) {
      const std::optional<std::string> value = os_release_value(*os_release, key);
      const std::string_view part = value ? zqm::unicode::trim(*value) : std::string_view{};
      // A blank value counts as missing and adds no stray space.
      if (part.empty()) continue;
      if (!name.empty()) name += ' ';
      name += platform::utf8::lossy(part);
    }
  }
  if (name.empty()) name = "Linux";
  std::string_view kernel = kernel_release ? zqm::unicode::trim(*kernel_release) : "";
  return name + " (" +
         (kernel.empty() ? std::string("version unknown") : platform::utf8::lossy(kernel)) + ")";
}

std::string os_version() {
  std::optional<std::string> os_release = read_small_file("/etc/os-release");
  if (!os_release) os_release = read_small_file("/usr/lib/os-release");
  std::optional<std::string> kernel;
  struct utsname names {};
  if (::uname(&names) == 0) kernel = std::string(names.release);
  return system_line(os_release, kernel);
}

std::string machine_line(const std::optional<std::string>& product_name,
                         std::string_view architecture) {
  const std::string_view model = product_name ? zqm::unicode::trim(*product_name) : "";
  if (model.empty()) return std::string(architecture);
  return platform::utf8::lossy(model) + ", " + std::string(architecture);
}

std::string machine_model() {
  return machine_line(read_small_file("/sys/devices/virtual/dmi/id/product_name"), architecture());
}

// Chosen at build time, so a 32-bit x86 build says "x86" even on a 64-bit kernel.
std::string_view architecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#elif defined(__powerpc64__)
  return "powerpc64";
#else
  return "unknown";
#endif
}

std::string one_line_complaint(std::string_view error_output) {
  std::string said;
  for (std::string_view rest = error_output; !rest.empty();) {
    // A "\r\n" pair leaves an empty line between its two characters, which is skipped below, so no
    // doubled space appears.
    const std::size_t end = rest.find_first_of("\r\n");
    const std::string_view line = zqm::unicode::trim(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty()) continue;
    if (!said.empty()) said += ' ';
    said += line;
  }
  // Its last words are its conclusion; what it tried on the way comes before them.
  constexpr std::size_t kShown = 300;
  // Of 350 bytes the first 50 go. The cut may split a character, so it comes before the lossy
  // conversion, which replaces the broken piece.
  if (said.size() > kShown) said = "\u2026" + said.substr(said.size() - kShown);
  return platform::utf8::lossy(said);
}

}  // namespace report
