/*
 * Holds a compiled-in list of mirrored archives and works out the mirror's address for a download.
 * The list text is parsed once, on first use, and shared from then on. mirror_url takes its list
 * as an argument, finds the digest in it, builds the address from the download's own file name and
 * gives it out only if that name agrees with the list.
 */
#include "tollix/src/manifest/mirrors.hpp"

#include <mutex>

#include "platform/src/ascii_case.hpp"
#include "platform/src/utf8.hpp"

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

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The last path segment with its %XX escapes decoded; nothing when an escape is broken.
std::optional<std::string> decoded_segment(std::string_view segment) {
  std::string bytes;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] != '%') {
      bytes += segment[i];
      continue;
    }
    // Two digits must follow the percent sign: "%41" passes with i at 0 and size 3, while "%4" is
    // broken.
    if (i + 2 >= segment.size()) return std::nullopt;
    const int high = hex_value(segment[i + 1]);
    const int low = hex_value(segment[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return platform::utf8::lossy(bytes);
}

}  // namespace

std::vector<MirrorArchive> parse_mirror_list(std::string_view text) {
  std::vector<MirrorArchive> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The rest is cut off before the line is examined, so a skipped line can't hold up the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // A last line without a line feed keeps its carriage return as part of the name.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    out.push_back({std::string(line.substr(0, space)), std::string(line.substr(space + 1))});
  }
  return out;
}

std::optional<std::string> mirror_url(std::string_view url, std::string_view sha256, bool allowed,
                                      std::string_view mirror_base,
                                      const std::vector<MirrorArchive>& list) {
  if (!allowed) return std::nullopt;
  const MirrorArchive* listed = nullptr;
  for (const MirrorArchive& archive : list)
    if (archive.digest == sha256) {
      listed = &archive;
      break;
    }
  if (listed == nullptr) return std::nullopt;
  // With "a%2Db.zip?x=1" as the end of the address, the query is cut off here, the segment is
  // "a%2Db.zip" and the decoded name "a-b.zip".
  std::string_view path = url.substr(0, url.find_first_of("?#"));
  // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is the segment.
  const std::string_view segment = path.substr(path.rfind('/') + 1);
  std::string name;
  std::string digest(sha256);
  if (auto decoded = decoded_segment(segment)) {
    name = std::move(*decoded);
    for (char& c : digest) c = platform::ascii_lower(c);
  } else {
    name = std::string(segment);
  }
  std::string mirror = std::string(mirror_base) + "/downloads/mirror/" + digest + "/" + name;
  // A matching digest is not enough: an address with another file name gets no mirror copy.
  if (std::string_view(mirror).substr(mirror.rfind('/') + 1) != listed->file_name)
    return std::nullopt;
  return mirror;
}

const std::vector<MirrorArchive>& mirror_archives() {
  static std::once_flag once;
  static std::vector<MirrorArchive> list;
  // Should parsing throw, the flag stays unset and the next call tries again.
  std::call_once(once, [] { list = parse_mirror_list(kMirrorList); });
  return list;
}

}  // namespace manifest
