#include "vessmer-run/src/run/emulator_launchers.hpp"

#include <system_error>

#include "platform/src/environment.hpp"
#include "platform/src/utf8.hpp"
#include "zqm-core/src/unicode.hpp"

namespace run {
namespace {

namespace fs = std::filesystem;

constexpr ProgramLookup kVice{"vice-x64sc", "VICE x64sc", "X64SC", "x64sc", false};
constexpr ProgramLookup kXemu{"xemu-xmega65", "Xemu xmega65", "XMEGA65", "xmega65", true};

// The artifact's own bytes: a path is a byte string here, and a lossy text would name another
// file. A relative path starting with "-" would read as an option, so it is made absolute
// against the folder the emulator runs in, which names the same file.
std::string artifact_argument(const RunRequest& request) {
  const std::string& path = request.artifact.native();
  if (!path.starts_with('-')) return path;
  std::error_code error;
  const fs::path folder = fs::absolute(request.working_folder, error);
  if (error) return "./" + path;
  return (folder / request.artifact).native();
}

PlanResult spawn(std::string program, std::vector<std::string> arguments, fs::path folder) {
  return Spawn{ProcessPlan{.program = std::move(program),
                           .arguments = std::move(arguments),
                           .working_folder = std::move(folder),
                           .environment = {}}};
}

}  // namespace

std::expected<std::string, std::string> resolve_program(const LaunchSettings& settings,
                                                        const ProgramLookup& launcher) {
  const SettingAnswer configured = settings.tool_path(launcher.tool, "program");
  if (!configured) return std::unexpected(configured.error());
  std::optional<std::string> candidate = *configured;
  if (candidate && launcher.trims_setting) {
    const std::string_view trimmed = zqm::unicode::trim(*candidate);
    candidate = trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
  }
  if (!candidate) {
    const platform::Environment environment = platform::Environment::current();
    const auto value = environment.get_non_empty(launcher.variable);
    candidate = value && platform::utf8::valid(*value) ? std::string(*value)
                                                       : std::string(launcher.default_program);
  }
  return check_program(settings, launcher.tool, launcher.display_name, std::move(*candidate));
}

std::expected<std::string, std::string> vice_program(const LaunchSettings& settings) {
  return resolve_program(settings, kVice);
}

std::expected<std::string, std::string> xemu_program(const LaunchSettings& settings) {
  return resolve_program(settings, kXemu);
}

PlanResult plan_vice(const LaunchSettings& settings, const RunRequest& request) {
  std::vector<std::string> arguments;
  if (request.format == "c64-image") {
    arguments.emplace_back("-autostart");
  } else if (request.format == "c64-crt") {
    arguments.emplace_back("-cartcrt");
  } else if (request.format != "c64-prg") {
    return std::unexpected("vice-x64sc runs c64-prg, c64-image and c64-crt artifacts, not " +
                           request.format);
  }
  arguments.push_back(artifact_argument(request));
  auto program = vice_program(settings);
  if (!program) return std::unexpected(program.error());
  return spawn(std::move(*program), std::move(arguments), request.working_folder);
}

PlanResult plan_xemu_prg(const LaunchSettings& settings, const RunRequest& request) {
  if (request.format != "mega65-prg") {
    return std::unexpected("xemu-xmega65 runs mega65-prg artifacts, not " + request.format);
  }
  auto program = xemu_program(settings);
  if (!program) return std::unexpected(program.error());
  return spawn(std::move(*program), {"-prg", artifact_argument(request)}, request.working_folder);
}

PlanResult plan_xemu_disk(const LaunchSettings& settings, const fs::path& image, bool run) {
  auto program = xemu_program(settings);
  if (!program) return std::unexpected(program.error());
  if (image.empty()) {
    return std::unexpected("the D81 image : cannot make an empty path absolute");
  }
  std::error_code error;
  const fs::path absolute = fs::absolute(image, error);
  if (error) return std::unexpected("the D81 image " + image.native() + ": " + error.message());
  std::vector<std::string> arguments{"-8", absolute.native()};
  if (run) arguments.emplace_back("-autoload");
  fs::path folder = absolute.parent_path();
  if (folder.empty()) folder = "/";
  return spawn(std::move(*program), std::move(arguments), std::move(folder));
}

}  // namespace run
