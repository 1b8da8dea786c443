// The tool archives the download mirror keeps a copy of, each named by the SHA-256 its pin
// expects and by its file name (the last segment of its download address).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace manifest {

struct MirrorArchive {
  std::string digest;  // 64 lower-case hexadecimal digits
  std::string file_name;
  friend bool operator==(const MirrorArchive&, const MirrorArchive&) = default;
};

// The list compiled in, built from its text on the first call (from any thread, once) and
// shared for the rest of the run.
[[nodiscard]] const std::vector<MirrorArchive>& mirror_archives();

// One archive per line of "{digest} {file name}": lines end at a line feed (a carriage return
// before it is dropped), the name is everything after the first space, and a line without a
// space gives nothing.
[[nodiscard]] std::vector<MirrorArchive> parse_mirror_list(std::string_view text);

}  // namespace manifest
