#include "tollix/src/manifest/mirrors.hpp"

#include <mutex>

namespace manifest {
namespace {

// Each digest is the one the pin tables pin for the same archive, and changes with it. None is
// proven yet (no archive has been hashed), so each is written as 64 zeros, as in the tables.
#define TOLLIX_UNPROVEN "0000000000000000000000000000000000000000000000000000000000000000"
// clang-format off
constexpr std::string_view kMirrorList =
    TOLLIX_UNPROVEN " eb138ae78513a1d88c7b9c6c2b4769d806908797.tar.gz\r\n"
    TOLLIX_UNPROVEN " vasmm68k_mot_Win64.zip\r\n"
    TOLLIX_UNPROVEN " vbcc_bin_win64.zip\r\n"
    TOLLIX_UNPROVEN " vbcc0_9hP2.tar.gz\r\n"
    TOLLIX_UNPROVEN " OpenJDK21U-jdk_aarch64_mac_hotspot_21.0.12.1_1.tar.gz\r\n"
    TOLLIX_UNPROVEN " xemu-binaries-osx.zip\r\n"
    TOLLIX_UNPROVEN " vlink0_18a.tar.gz\r\n"
    TOLLIX_UNPROVEN " xemu-binaries-win64.zip\r\n"
    TOLLIX_UNPROVEN " vasm2_0f.tar.gz\r\n"
    TOLLIX_UNPROVEN " vbcc_target_m68k-amigaos.lha\r\n";
// clang-format on
#undef TOLLIX_UNPROVEN

}  // namespace

std::vector<MirrorArchive> parse_mirror_list(std::string_view text) {
  std::vector<MirrorArchive> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    out.push_back({std::string(line.substr(0, space)), std::string(line.substr(space + 1))});
  }
  return out;
}

const std::vector<MirrorArchive>& mirror_archives() {
  static std::once_flag once;
  static std::vector<MirrorArchive> list;
  std::call_once(once, [] { list = parse_mirror_list(kMirrorList); });
  return list;
}

}  // namespace manifest
