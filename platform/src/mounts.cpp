/*
 * Turns the kernel's mount table into volume records, finds the record that holds a path, and adds
 * labels and removable flags in a separate step. mounted_volumes reads the table and passes it to
 * parse_mountinfo; volume_of then searches the records. The device facts take two calls:
 * read_device_facts gathers them by mount source and leaves the volumes alone, and
 * apply_device_facts writes them in. Until that second call a parsed volume has an empty label and
 * a false removable flag.
 */
#include "platform/src/mounts.hpp"

#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>

namespace platform::mounts {
namespace {

// The fields are views into the text of `line` and must not outlive it. Neighbouring spaces give
// no empty field: "a  b" yields "a" and "b".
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
    // An escape cut short by the end of the text, or with a digit above 7, is copied as it stands.
    if (text[i] == '\\' && i + 3 < text.size() && octal(text[i + 1]) && octal(text[i + 2]) &&
        octal(text[i + 3])) {
      // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. Decoding is a single pass: "\134040"
      // becomes a backslash followed by "040", not a space.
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
    // The fixed fields fill indexes 0 to 5, so the "-" is looked for from 6 on. With no optional
    // fields it stands at 6, the type at 7 and the source at 8; one optional field moves all three
    // up by one.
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
    // Decoding has to come after the split: a decoded space in a mount point would otherwise cut
    // the field in two.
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

// The result points into `volumes`, so it is valid only until that vector changes or goes away.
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

namespace {

bool hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// The path with every link resolved, or nothing when it cannot be.
std::optional<std::string> resolved(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, so it is released with free
  // and not delete.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

// The first byte of a small file of the system's, "1" for a set flag.
bool flag_set(const std::string& path) {
  // A file that is empty or cannot be opened or read counts as a flag that is not set.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  char first = 0;
  return fd && ::read(fd.get(), &first, 1) == 1 && first == '1';
}

// lstat does not follow a final link, so a link whose target is gone still exists here.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A partition's removable flag is its disk's: the folder its entry leads to is the disk's.
bool removable_device(const std::string& class_block, const std::string& device_name) {
  // For sda1 the entry is a link to a folder like .../block/sda/sda1. That folder has a
  // "partition" file, so the flag is read from its parent, .../block/sda/removable.
  const std::string entry = files::join(class_block, device_name);
  if (!exists(entry + "/partition")) return flag_set(entry + "/removable");
  auto real = resolved(entry);
  return real && flag_set(files::join(files::parent_of(*real), "removable"));
}

}  // namespace

// Works like decode_octal_escapes with two hex digits after "\x": "USB\x20Disk" becomes "USB
// Disk", as 2 * 16 + 0 = 32. Incomplete escapes stay as they are.
std::string decode_udev_escapes(std::string_view name) {
  std::string decoded;
  decoded.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hex_digit(name[i + 2]) &&
        hex_digit(name[i + 3])) {
      decoded += static_cast<char>(hex_value(name[i + 2]) * 16 + hex_value(name[i + 3]));
      i += 3;
    } else {
      decoded += name[i];
    }
  }
  return decoded;
}

DeviceFacts read_device_facts(const std::vector<MountedVolume>& volumes,
                              const DeviceFolders& folders) {
  // The device each source is, by its resolved path.
  std::map<std::string, std::string> device_of;
  // Sources outside the devices folder, such as "tmpfs", have no facts to look up. A source
  // mounted in several places is resolved once.
  for (const MountedVolume& volume : volumes) {
    if (!files::is_under(volume.device, folders.devices) || device_of.contains(volume.device)) {
      continue;
    }
    // A source that cannot be resolved keeps its own path, so its removable flag can still be
    // looked up by name.
    device_of[volume.device] = resolved(volume.device).value_or(volume.device);
  }
  DeviceFacts facts;
  if (device_of.empty()) return facts;

  std::map<std::string, std::string> label_of_device;
  if (DIR* listing = ::opendir(folders.by_label.c_str())) {
    while (const dirent* item = ::readdir(listing)) {
      const std::string_view name = item->d_name;
      if (name == "." || name == "..") continue;
      // Both the label links and the mount sources are resolved, so a source that is itself a
      // link, such as one in /dev/mapper, still meets its label at the real device node.
      if (auto device = resolved(files::join(folders.by_label, name))) {
        // emplace keeps the first label found when two links lead to the same device.
        label_of_device.emplace(std::move(*device), decode_udev_escapes(name));
      }
    }
    ::closedir(listing);
  }
  // Facts are stored under the source as the mount table spells it, not the resolved path, because
  // apply_device_facts looks them up by volume.device.
  for (const auto& [source, device] : device_of) {
    if (auto label = label_of_device.find(device); label != label_of_device.end()) {
      facts.labels[source] = label->second;
    }
    if (removable_device(folders.class_block, files::name_of(device))) {
      facts.removable.insert(source);
    }
  }
  return facts;
}

void apply_device_facts(std::vector<MountedVolume>& volumes, const DeviceFacts& facts) {
  for (MountedVolume& volume : volumes) {
    auto label = facts.labels.find(volume.device);
    // A volume without a fact is reset, so applying newer facts leaves no old label or flag
    // behind.
    volume.label = label != facts.labels.end() ? label->second : std::string();
    volume.removable = facts.removable.contains(volume.device);
  }
}

}  // namespace platform::mounts
