#include "vessmer-run/src/run/amiga_launchers.hpp"

#include <sys/stat.h>

#include <system_error>
#include <vector>

#include "platform/src/decimal.hpp"
#include "platform/src/files.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-run/src/deploy/amiga_command.hpp"
#include "vessmer-run/src/emulator_config/uae_config.hpp"
#include "vessmer-run/src/run/emulator_launchers.hpp"
#include "zqm-core/src/config.hpp"
#include "zqm-core/src/unicode.hpp"

namespace run {
namespace {

namespace fs = std::filesystem;

struct AmigaLauncher {
  ProgramLookup program;
  std::string_view config_label;
  // Whether a deploy launch names its configuration after "-f" (closing with "-s",
  // "use_gui=no") or as its one plain argument.
  bool config_after_f;
};

constexpr AmigaLauncher kWinUae{
    {"winuae", "WinUAE", "WINUAE", "winuae64", true}, "config (.uae)", true};
constexpr AmigaLauncher kFsUae{
    {"fs-uae", "FS-UAE", "FSUAE", "fs-uae", true}, "config (.fs-uae)", false};
constexpr AmigaLauncher kAmiberry{
    {"amiberry", "Amiberry", "AMIBERRY", "amiberry", true}, "config (.uae)", true};

// Configurations are a few kilobytes; the bound keeps a mistaken choice (a disk image) from
// being read whole.
constexpr std::size_t kConfigLimit = std::size_t{16} << 20;

bool names_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool names_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string fix_it(const LaunchSettings& settings, const AmigaLauncher& launcher,
                   std::string_view field) {
  return " \u2014 fix it in Settings \u25B8 " +
         settings.settings_page(launcher.program.tool, field);
}

DeploySettingsResult deploy_settings(const LaunchSettings& settings,
                                     const AmigaLauncher& launcher) {
  const ProgramLookup& names = launcher.program;
  auto program = resolve_program(settings, names);
  if (!program) return std::unexpected(program.error());
  auto config =
      required_setting(settings, names.tool, names.display_name, "config", launcher.config_label);
  if (!config) return std::unexpected(config.error());
  if (!names_file(*config)) {
    return std::unexpected("the " + std::string(names.display_name) +
                           " config does not point at a file: " + *config +
                           fix_it(settings, launcher, "config"));
  }
  auto folder =
      required_setting(settings, names.tool, names.display_name, "deploy_dir", "deploy directory");
  if (!folder) return std::unexpected(folder.error());
  if (!names_folder(*folder)) {
    return std::unexpected("the " + std::string(names.display_name) +
                           " deploy directory does not exist: " + *folder +
                           fix_it(settings, launcher, "deploy_dir"));
  }
  return AmigaDeploySettings{std::move(*program), std::move(*config), std::move(*folder)};
}

// The FS-UAE hard-drive keys looked at: more than a configuration ever mounts.
constexpr int kHardDrives = 20;

// A configured path as FS-UAE reads it: "~" and "$HOME" at its start name the home folder, and
// a relative path is read from the configuration's folder.
fs::path fsuae_path(std::string_view value, const fs::path& config_folder) {
  const std::optional<fs::path> home = config::home_dir();
  for (const std::string_view prefix : {std::string_view("~"), std::string_view("$HOME")}) {
    if (!home || !value.starts_with(prefix)) continue;
    const std::string_view rest = value.substr(prefix.size());
    if (rest.empty()) return *home;
    if (rest.front() == '/') return *home / fs::path(rest.substr(1));
  }
  const fs::path path(value);
  return path.is_absolute() ? path : config_folder / path;
}

bool same_folder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

// Why the program copied into the deploy folder will not reach the Amiga, when the FS-UAE
// configuration mounts no hard drive at that folder; nothing when it does or cannot be read
// (the emulator then says so itself).
std::optional<std::string> fsuae_mount_hint(const std::string& config, const std::string& folder) {
  auto text = amiga::read_config(config);
  if (!text) return std::nullopt;
  const fs::path config_folder = amiga::folder_of(amiga::path_argument(config));
  for (int i = 0; i < kHardDrives; ++i) {
    const auto value = fsuae_config_value(*text, "hard_drive_" + std::to_string(i));
    if (!value) continue;
    const std::string_view trimmed = zqm::unicode::trim(*value);
    if (!trimmed.empty() && same_folder(fsuae_path(trimmed, config_folder), folder))
      return std::nullopt;
  }
  return "the program will not reach the Amiga: " + config +
         " mounts no hard drive at the deploy directory " + folder +
         " \u2014 add hard_drive_0 = " + folder + " to it, and run varadad on the Amiga";
}

PlanResult plan_deploy(const LaunchSettings& settings, const RunRequest& request,
                       const AmigaLauncher& launcher) {
  if (request.format != "amiga-exe") {
    return std::unexpected(std::string(launcher.program.tool) + " runs amiga-exe artifacts, not " +
                           request.format);
  }
  auto found = deploy_settings(settings, launcher);
  if (!found) return std::unexpected(found.error());
  auto command = deploy::amiga_file_name(request.artifact, request.run_arguments);
  if (!command) return std::unexpected(command.error());
  std::vector<std::string> arguments;
  std::optional<std::string> hint;
  if (launcher.config_after_f) {
    arguments = {"-f", found->config, "-s", "use_gui=no"};
  } else {
    // FS-UAE takes its configuration as a plain argument.
    arguments = {amiga::path_argument(found->config)};
    hint = fsuae_mount_hint(found->config, found->deploy_folder);
  }
  return Deploy{.executable = request.artifact,
                .deploy_folder = found->deploy_folder,
                .command = std::move(*command),
                .launch = ProcessPlan{.program = std::move(found->program),
                                      .arguments = std::move(arguments),
                                      .working_folder = request.working_folder,
                                      .environment = {}},
                .hint = std::move(hint)};
}

PlanResult spawn_in(std::string program, std::vector<std::string> arguments,
                    const std::string& file) {
  return Spawn{ProcessPlan{.program = std::move(program),
                           .arguments = std::move(arguments),
                           .working_folder = amiga::folder_of(file),
                           .environment = {}}};
}

TextResult config_text(const AmigaLauncher& launcher, const fs::path& config) {
  auto text = amiga::read_config(config);
  if (!text) {
    return std::unexpected("the " + std::string(launcher.program.display_name) + " config " +
                           config.native() + ": " + text.error());
  }
  return text;
}

// WinUAE and Amiberry: the configuration, the drives the run needs switched on, the image in
// its drive, then the launcher's closing arguments.
PlanResult plan_uae_floppy(const LaunchSettings& settings, const fs::path& image,
                           const fs::path& config, std::uint8_t drive,
                           const AmigaLauncher& launcher,
                           std::initializer_list<const char*> closing) {
  auto program = resolve_program(settings, launcher.program);
  if (!program) return std::unexpected(program.error());
  auto text = config_text(launcher, config);
  if (!text) return std::unexpected(text.error());
  std::vector<std::string> arguments{"-f", amiga::path_argument(config)};
  const std::uint64_t needed = std::uint64_t{drive} + 1;
  const auto configured = uae_config_value(*text, "nr_floppies");
  const std::uint64_t enabled = configured ? platform::parse_decimal(*configured).value_or(1) : 1;
  if (enabled < needed) {
    arguments.emplace_back("-s");
    arguments.push_back("nr_floppies=" + std::to_string(needed));
  }
  for (unsigned i = 1; i <= drive; ++i) {
    const std::string key = "floppy" + std::to_string(i) + "type";
    const auto type = uae_config_value(*text, key);
    if (!type || *type == "-1") {
      arguments.emplace_back("-s");
      arguments.push_back(key + "=0");
    }
  }
  arguments.push_back("-" + std::to_string(drive));
  const std::string image_argument = amiga::path_argument(image);
  arguments.push_back(image_argument);
  arguments.insert(arguments.end(), closing.begin(), closing.end());
  return spawn_in(std::move(*program), std::move(arguments), image_argument);
}

}  // namespace

namespace amiga {

TextResult read_config(const fs::path& path) {
  auto bytes = platform::files::read_file(path.native(), kConfigLimit);
  if (!bytes) {
    if (bytes.error().kind == platform::OsErrorKind::TooLarge) {
      return std::unexpected("larger than " + std::to_string(kConfigLimit) + " bytes");
    }
    // The message names the path already; the caller names it in its own words.
    std::string message = std::move(bytes.error().message);
    for (const char* verb : {"cannot open ", "cannot read "}) {
      const std::string prefix = verb + path.native() + ": ";
      if (message.starts_with(prefix)) return std::unexpected(message.substr(prefix.size()));
    }
    return std::unexpected(std::move(message));
  }
  if (!platform::utf8::valid(*bytes)) {
    return std::unexpected(std::string("not UTF-8 text"));
  }
  return std::move(*bytes);
}

std::string path_argument(const fs::path& path) {
  // Absolute, so that neither a leading "-" reads as an option nor the emulator's own working
  // folder (the file's folder) changes which file a relative path names.
  if (path.is_absolute() || path.empty()) return path.native();
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return error ? "./" + path.native() : absolute.native();
}

fs::path folder_of(const fs::path& path) {
  return platform::files::parent_of(path.native());
}

}  // namespace amiga

TextResult winuae_program(const LaunchSettings& settings) {
  return resolve_program(settings, kWinUae.program);
}

TextResult fsuae_program(const LaunchSettings& settings) {
  return resolve_program(settings, kFsUae.program);
}

TextResult amiberry_program(const LaunchSettings& settings) {
  return resolve_program(settings, kAmiberry.program);
}

TextResult required_setting(const LaunchSettings& settings, std::string_view tool,
                            std::string_view display_name, std::string_view field,
                            std::string_view label) {
  const SettingAnswer answer = settings.tool_path(tool, field);
  if (!answer) return std::unexpected(answer.error());
  if (*answer) {
    const std::string_view trimmed = zqm::unicode::trim(**answer);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::unexpected("the " + std::string(display_name) + " " + std::string(label) +
                         " is not configured \u2014 set it in Settings \u25B8 " +
                         settings.settings_page(tool, field));
}

DeploySettingsResult winuae_deploy_settings(const LaunchSettings& settings) {
  return deploy_settings(settings, kWinUae);
}

DeploySettingsResult fsuae_deploy_settings(const LaunchSettings& settings) {
  return deploy_settings(settings, kFsUae);
}

DeploySettingsResult amiberry_deploy_settings(const LaunchSettings& settings) {
  return deploy_settings(settings, kAmiberry);
}

PlanResult plan_winuae(const LaunchSettings& settings, const RunRequest& request) {
  return plan_deploy(settings, request, kWinUae);
}

PlanResult plan_fsuae(const LaunchSettings& settings, const RunRequest& request) {
  return plan_deploy(settings, request, kFsUae);
}

PlanResult plan_amiberry(const LaunchSettings& settings, const RunRequest& request) {
  return plan_deploy(settings, request, kAmiberry);
}

PlanResult plan_winuae_floppy(const LaunchSettings& settings, const fs::path& image,
                              const fs::path& config, std::uint8_t drive) {
  return plan_uae_floppy(settings, image, config, drive, kWinUae,
                         {"-s", "floppy_speed=0", "-s", "use_gui=no"});
}

PlanResult plan_amiberry_floppy(const LaunchSettings& settings, const fs::path& image,
                                const fs::path& config, std::uint8_t drive) {
  return plan_uae_floppy(settings, image, config, drive, kAmiberry, {"-s", "floppy_speed=0", "-G"});
}

PlanResult plan_fsuae_floppy(const LaunchSettings& settings, const fs::path& image,
                             const fs::path& config, std::uint8_t drive) {
  auto program = resolve_program(settings, kFsUae.program);
  if (!program) return std::unexpected(program.error());
  auto text = config_text(kFsUae, config);
  if (!text) return std::unexpected(text.error());
  std::string count = "auto";
  if (const auto value = fsuae_config_value(*text, "floppy_drive_count")) {
    if (const auto number = platform::parse_decimal(*value)) {
      count = std::to_string(std::max(*number, std::uint64_t{drive} + 1));
    }
  }
  std::vector<std::string> arguments{
      amiga::path_argument(config),
      "--floppy-drive-" + std::to_string(drive) + "=" + image.native(),
      "--floppy-drive-count=" + count,
      "--floppy-drive-speed=0",
  };
  return spawn_in(std::move(*program), std::move(arguments), image.native());
}

}  // namespace run
