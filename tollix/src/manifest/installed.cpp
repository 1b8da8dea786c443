/*
 * Derives a pin's place on disk from the pin and the environment, and decides by the marker and
 * the file system whether a copy there counts as installed. The path grows in steps: data home,
 * tools folder, the folder of vendor and version, then the member. `add_to_marker` records the
 * digests that `marker_names` later looks for, and `existing_install` joins that test with a check
 * that the program exists. `builtin_tool` chooses which pin to ask about.
 */
#include "tollix/src/manifest/installed.hpp"

#include <system_error>

#include "platform/src/files.hpp"
#include "platform/src/home.hpp"
#include "tollix/src/manifest/hosted.hpp"
#include "tollix/src/manifest/pin_tables.hpp"

namespace manifest {
namespace fs = std::filesystem;

namespace {

// Far more than every digest of a folder shared by several pins.
constexpr std::size_t kMarkerLimit = 64 * 1024;

std::expected<fs::path, std::string> in_data_home(const platform::Environment& environment,
                                                  std::string_view name) {
  auto data = platform::home::data_home(environment);
  if (!data) return std::unexpected(std::move(data.error().message));
  return fs::path(*data) / name;
}

// A marker that cannot be read gives nothing, which `marker_names` takes as not installed and
// `add_to_marker` as an empty list.
std::optional<std::string> read_marker(const fs::path& install_folder) {
  auto text = platform::files::read_file((install_folder / kInstallMarker).string(), kMarkerLimit);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// Compares whole lines, so "ab" is not found in "abc". With "aa\nbb" the first pass compares "aa"
// and drops three characters; the second compares "bb", which needs no closing newline.
bool lists_line(std::string_view text, std::string_view line) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (text.substr(0, end) == line) return true;
    // Must come before the removal: `npos + 1` wraps to 0, nothing would be removed and the loop
    // would never end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

std::expected<fs::path, std::string> install_root(const platform::Environment& environment) {
  return in_data_home(environment, "Programs");
}

std::expected<fs::path, std::string> data_root(const platform::Environment& environment) {
  return in_data_home(environment, "tollix");
}

std::expected<fs::path, std::string> tools_folder(const ToolPin& pin,
                                                  const platform::Environment& environment) {
  if (pin.programs_folder) return install_root(environment);
  auto data = data_root(environment);
  if (!data) return data;
  return *data / "tools";
}

// Pins with equal vendor and version share this folder within one tools folder, which is why a
// marker can hold several digests.
fs::path install_folder(const ToolPin& pin, const fs::path& tools_folder) {
  return tools_folder / (pin.vendor + "-" + pin.version);
}

fs::path installed_program_path(const ToolPin& pin, const fs::path& tools_folder) {
  return install_folder(pin, tools_folder) / pin.member;
}

bool marker_names(const fs::path& install_folder, std::string_view digest) {
  const auto text = read_marker(install_folder);
  // An empty digest is refused because it would match a blank line in the marker.
  return text && !digest.empty() && lists_line(*text, digest);
}

std::optional<std::string> add_to_marker(const fs::path& install_folder, std::string_view digest) {
  std::string text = read_marker(install_folder).value_or("");
  // A digest already listed counts as success and leaves the file untouched.
  if (lists_line(text, digest)) return std::nullopt;
  // Keeps the new digest off an unfinished last line: "aa" plus "bb" becomes "aa\nbb\n", not
  // "aabb\n".
  if (!text.empty() && !text.ends_with('\n')) text += '\n';
  text.append(digest);
  text += '\n';
  auto written = platform::files::replace_file((install_folder / kInstallMarker).string(), text);
  if (!written) return std::move(written.error().message);
  return std::nullopt;
}

std::optional<fs::path> existing_install(const ToolPin& pin,
                                         const platform::Environment& environment) {
  const auto tools = tools_folder(pin, environment);
  if (!tools) return std::nullopt;
  if (!marker_names(install_folder(pin, *tools), pin.sha256)) return std::nullopt;
  fs::path program = installed_program_path(pin, *tools);
  std::error_code error;
  // The overload with an error code makes a failed lookup read as absent instead of throwing.
  if (!fs::exists(program, error)) return std::nullopt;
  return program;
}

std::optional<fs::path> builtin_tool(std::string_view adapter_id, std::string_view field_key) {
  return builtin_tool(adapter_id, field_key, hosted::pins_in_force(), builtin_pins(),
                      platform::Environment::current());
}

std::optional<fs::path> builtin_tool(std::string_view adapter_id, std::string_view field_key,
                                     std::span<const ToolPin> in_force,
                                     std::span<const ToolPin> builtin,
                                     const platform::Environment& environment) {
  const ToolPin* pin = find_pin(in_force, adapter_id, field_key);
  if (pin == nullptr) return std::nullopt;
  if (auto found = existing_install(*pin, environment)) return found;
  // A copy installed from the built-in pin stays visible after a hosted manifest moves the
  // tool to a version whose folder does not exist yet.
  const ToolPin* embedded = find_pin(builtin, adapter_id, field_key);
  if (embedded == nullptr) return std::nullopt;
  return existing_install(*embedded, environment);
}

}  // namespace manifest
