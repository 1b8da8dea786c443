#include "vessmer-run/src/run/hdf_boot.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"
#include "platform/src/os_error.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-run/src/emulator_config/uae_config.hpp"
#include "vessmer-run/src/run/amiga_launchers.hpp"
#include "vessmer-transfer/src/mega65ftp/operations.hpp"

namespace run {
namespace {

namespace fs = std::filesystem;
using amiberry::hdf::Mode;

std::atomic<std::uint64_t> winuae_counter{0};
std::atomic<std::uint64_t> amiberry_counter{0};

std::atomic<std::uint64_t>& counter_of(BootLauncher launcher) {
  return launcher == BootLauncher::WinUae ? winuae_counter : amiberry_counter;
}

std::string_view stem_of(BootLauncher launcher) {
  return launcher == BootLauncher::WinUae ? "winuae" : "amiberry";
}

std::optional<std::string> real_path(const fs::path& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

// The path goes into a configuration line, where a line feed would add lines of its own and
// any other control character or a byte that is not UTF-8 would name another file.
std::expected<void, std::string> check_line_path(std::string_view who, const std::string& path) {
  bool control = false;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) control = true;
  }
  if (!control && platform::utf8::valid(path)) return {};
  return std::unexpected(std::string(who) +
                         " hard-file paths must be UTF-8 without control characters: the path "
                         "is written into a configuration line: " +
                         mega65_ftp::escape_text(path));
}

TextResult config_text(std::string_view who, const fs::path& config) {
  auto text = amiga::read_config(config);
  if (!text) {
    return std::unexpected("the " + std::string(who) + " config " + config.native() + ": " +
                           text.error());
  }
  return text;
}

PlanResult spawn_for(std::string program, std::vector<std::string> arguments,
                     const std::string& hard_disk) {
  return Spawn{ProcessPlan{.program = std::move(program),
                           .arguments = std::move(arguments),
                           .working_folder = amiga::folder_of(hard_disk),
                           .environment = {}}};
}

}  // namespace

bool same_config_path(const fs::path& a, const fs::path& b) {
  if (platform::files::same_path(a.native(), b.native())) return true;
  const auto first = real_path(a);
  if (!first) return false;
  const auto second = real_path(b);
  return second && platform::files::same_path(*first, *second);
}

std::uint64_t next_boot_counter_for_tests(BootLauncher launcher) {
  return counter_of(launcher).load();
}

std::expected<fs::path, std::string> write_boot_config(const fs::path& selected,
                                                       const fs::path& folder,
                                                       BootLauncher launcher,
                                                       std::string_view text) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return std::unexpected(folder.native() + ": " + error.message());
  const std::string stem(stem_of(launcher));
  const fs::path derived = folder / (stem + "-hdf-boot.uae");
  if (same_config_path(derived, selected)) {
    return std::unexpected(
        std::string("The derived boot config must not overwrite the selected config"));
  }
  const std::uint64_t counter = counter_of(launcher).fetch_add(1);
  const fs::path temporary = folder / ("." + stem + "-hdf-" + std::to_string(::getpid()) + "-" +
                                       std::to_string(counter) + ".tmp");
  // Made only when no file of the name exists, and never through a link: a leftover of the
  // name is not written into.
  platform::UniqueFd fd(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return std::unexpected(temporary.native() + ": " + platform::system_text(errno));
  auto fail = [&](int errnum) {
    fd.reset();
    ::unlink(temporary.c_str());
    return std::unexpected(derived.native() + ": " + platform::system_text(errnum));
  };
  if (auto written = platform::files::write_all(fd.get(), text); !written)
    return fail(written.error());
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (::close(fd.release()) != 0) return fail(errno);
  if (::rename(temporary.c_str(), derived.c_str()) != 0) return fail(errno);
  platform::UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Some file systems cannot sync a folder; the derived file is in place either way.
  if (directory && ::fsync(directory.get()) != 0 && errno != EINVAL && errno != EROFS) {
    return std::unexpected(derived.native() + ": " + platform::system_text(errno));
  }
  return derived;
}

PlanResult plan_winuae_hdf(const LaunchSettings& settings, const fs::path& hard_disk,
                           const fs::path& config, Mode mode, const fs::path& folder) {
  auto program = winuae_program(settings);
  if (!program) return std::unexpected(program.error());
  const std::string& path = hard_disk.native();
  if (path.find(',') != std::string::npos) {
    return std::unexpected(
        std::string("WinUAE hard-file paths cannot contain a comma: hardfile2 is comma-separated"));
  }
  if (auto checked = check_line_path("WinUAE", path); !checked) {
    return std::unexpected(checked.error());
  }
  auto text = config_text("WinUAE", config);
  if (!text) return std::unexpected(text.error());
  auto drives = amiberry::hdf::rewrite_drives(*text, config.native(), mode);
  if (!drives) return std::unexpected(drives.error());
  auto rdsk = amiberry::hdf::has_rdsk(hard_disk);
  if (!rdsk) return std::unexpected(rdsk.error());
  const std::string value = "rw,DH" + std::to_string(drives->free_dh) + ":" + path + "," +
                            (*rdsk ? "0,0,0,512" : "32,1,2,512") + "," +
                            (mode == Mode::Boot ? "0" : "-128") + ",,uae0";
  std::vector<std::string> arguments{"-f"};
  if (mode == Mode::Attach) {
    arguments.push_back(amiga::path_argument(config));
    arguments.emplace_back("-s");
    arguments.push_back("hardfile2=" + value);
  } else {
    std::string boot = std::move(drives->text);
    if (!boot.empty() && !boot.ends_with('\n')) boot += '\n';
    boot += "hardfile2=" + value + "\n";
    boot += "uaehf" + std::to_string(next_uaehf_index(*text)) + "=hdf," + value + "\n";
    auto derived = write_boot_config(config, folder, BootLauncher::WinUae, boot);
    if (!derived) return std::unexpected(derived.error());
    arguments.push_back(amiga::path_argument(*derived));
  }
  arguments.emplace_back("-s");
  arguments.emplace_back("use_gui=no");
  return spawn_for(std::move(*program), std::move(arguments), path);
}

PlanResult plan_amiberry_hdf(const LaunchSettings& settings, const fs::path& hard_disk,
                             const fs::path& config, Mode mode, const fs::path& folder) {
  auto program = amiberry_program(settings);
  if (!program) return std::unexpected(program.error());
  const std::string& path = hard_disk.native();
  if (auto checked = check_line_path("Amiberry", path); !checked) {
    return std::unexpected(checked.error());
  }
  auto text = config_text("Amiberry", config);
  if (!text) return std::unexpected(text.error());
  auto drives = amiberry::hdf::rewrite_drives(*text, config.native(), mode);
  if (!drives) return std::unexpected(drives.error());
  fs::path start = config;
  if (mode == Mode::Boot) {
    auto derived = write_boot_config(config, folder, BootLauncher::Amiberry, drives->text);
    if (!derived) return std::unexpected(derived.error());
    start = std::move(*derived);
  }
  std::vector<std::string> arguments{"-f", amiga::path_argument(start), "-W",
                                     "DH" + std::to_string(drives->free_dh) + ":" + path, "-G"};
  return spawn_for(std::move(*program), std::move(arguments), path);
}

}  // namespace run
