// The tool archives the download mirror keeps a copy of, each named by the SHA-256 its pin
// expects and by its file name (the last segment of its download address).
#pragma once

#include <optional>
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

// The maker's copy of an archive with the address and digest, when it may be mirrored and the
// list holds it: the mirror base, "/downloads/mirror/", the digest, "/" and the file name.
[[nodiscard]] std::optional<std::string> mirror_url(std::string_view url, std::string_view sha256,
                                                    bool allowed, std::string_view mirror_base,
                                                    const std::vector<MirrorArchive>& list);

}  // namespace manifest
