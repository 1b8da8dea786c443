#include "platform/src/mounts.hpp"

#include "platform/src/files.hpp"

#include <charconv>

namespace platform::mounts {
namespace {

std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  while (!line.empty()) {
    std::size_t space = line.find(' ');
    if (space != 0) fields.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return fields;
}

bool octal(char c) {
  return c >= '0' && c <= '7';
}

}  // namespace

std::string decode_octal_escapes(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && octal(text[i + 1]) && octal(text[i + 2]) &&
        octal(text[i + 3])) {
      int value = (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
      decoded += static_cast<char>(value);
      i += 3;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::vector<MountedVolume> parse_mountinfo(std::string_view text) {
  std::vector<MountedVolume> volumes;
  while (!text.empty()) {
    std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::vector<std::string_view> fields = fields_of(line);
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (fields.size() < 6 || dash + 2 >= fields.size()) continue;
    std::string_view numbers = fields[2];
    std::size_t colon = numbers.find(':');
    if (colon == std::string_view::npos) continue;
    MountedVolume volume;
    auto major = std::from_chars(numbers.data(), numbers.data() + colon, volume.major);
    auto minor =
        std::from_chars(numbers.data() + colon + 1, numbers.data() + numbers.size(), volume.minor);
    if (major.ec != std::errc() || minor.ec != std::errc()) continue;
    volume.root = decode_octal_escapes(fields[3]);
    volume.mount_point = decode_octal_escapes(fields[4]);
    volume.fs_type = decode_octal_escapes(fields[dash + 1]);
    volume.device = decode_octal_escapes(fields[dash + 2]);
    volumes.push_back(std::move(volume));
  }
  return volumes;
}

OsResult<std::vector<MountedVolume>> mounted_volumes() {
  auto text = files::read_file("/proc/self/mountinfo", std::size_t{16} << 20);
  if (!text) return std::unexpected(text.error());
  return parse_mountinfo(*text);
}

const MountedVolume* volume_of(const std::vector<MountedVolume>& volumes,
                               std::string_view absolute_path) {
  const MountedVolume* best = nullptr;
  std::size_t best_depth = 0;
  for (const MountedVolume& volume : volumes) {
    if (!files::is_under(absolute_path, volume.mount_point)) continue;
    std::size_t depth = files::components(volume.mount_point).size();
    // Later lines are mounted over earlier ones at the same place.
    if (best == nullptr || depth >= best_depth) {
      best = &volume;
      best_depth = depth;
    }
  }
  return best;
}

}  // namespace platform::mounts
