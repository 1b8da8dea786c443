// The maker's mirror address of a download, whose address and digest arrive with a hosted
// manifest: any address either gives nothing or an address under the mirror's folder of the
// digest, ending in the file name of the list's line with that digest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fuzz/check.hpp"
#include "tollix/src/manifest/mirrors.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool allowed = (data[0] & 1) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  // The address, a NUL, the digest, a NUL, then the mirror list's text.
  const std::string_view url = rest.substr(0, rest.find('\0'));
  rest.remove_prefix(std::min(rest.size(), url.size() + 1));
  const std::string_view digest = rest.substr(0, rest.find('\0'));
  rest.remove_prefix(std::min(rest.size(), digest.size() + 1));
  const std::vector<manifest::MirrorArchive> list = manifest::parse_mirror_list(rest);

  const std::string_view base = "https://downloads.example";
  const auto mirror = manifest::mirror_url(url, digest, allowed, base, list);
  fuzz::expect(mirror == manifest::mirror_url(url, digest, allowed, base, list),
               "the same question gets the same answer");
  if (!mirror) return 0;
  fuzz::expect(allowed, "an archive that may not be mirrored has no mirror address");
  const manifest::MirrorArchive* listed = nullptr;
  for (const auto& archive : list)
    if (archive.digest == digest) {
      listed = &archive;
      break;
    }
  fuzz::expect(listed != nullptr, "only a listed digest has a mirror address");
  const std::string head = std::string(base) + "/downloads/mirror/";
  fuzz::expect(mirror->starts_with(head), "the address lies in the mirror's folder");
  fuzz::expect(mirror->substr(mirror->rfind('/') + 1) == listed->file_name,
               "the address ends in the listed file name");
  return 0;
}
