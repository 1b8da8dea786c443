// What a C64 Ultimate's FTP server sends on its control connection, and the lines of its
// listings. Any bytes read as a run of replies through the bounded line buffer, in chunks of
// every size, end in a reason that is one line; every reply has a three-digit code and lines
// of UTF-8 without line breaks; listing facts name a suffix of their line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-file-manager/src/ultimate/ftp/reply.hpp"

namespace {

// Hands out the bytes in chunks whose sizes the first byte chooses.
class Chunks final : public ultimate_ftp::ByteSource {
 public:
  Chunks(std::string_view bytes, std::size_t step) : bytes_(bytes), step_(step) {}
  std::expected<std::size_t, std::string> receive(std::span<char> into) override {
    const std::size_t n = std::min({step_, into.size(), bytes_.size()});
    std::copy_n(bytes_.data(), n, into.data());
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t step_;
};

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + static_cast<std::size_t>(data[0]) * 37;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  Chunks source(bytes, step);
  ultimate_ftp::LineReader reader;
  std::size_t replies = 0;
  for (;;) {
    auto reply = ultimate_ftp::read_reply(reader, source);
    if (!reply) {
      fuzz::expect(reply.error().find('\n') == std::string::npos, "a failure is one line");
      fuzz::expect(reply.error().size() <= 400, "a failure names at most the line's start");
      break;
    }
    ++replies;
    fuzz::expect(replies <= bytes.size() / 5, "every reply takes at least five bytes");
    fuzz::expect(reply->code <= 999, "three digits");
    fuzz::expect(!reply->lines.empty(), "a reply has its first line");
    std::size_t held = 0;
    for (const std::string& line : reply->lines) {
      fuzz::expect(platform::utf8::valid(line), "lines are UTF-8");
      fuzz::expect(line.find('\n') == std::string::npos, "lines hold no line feed");
      held += line.size();
    }
    // Each byte shows as at most one U+FFFD, three bytes.
    fuzz::expect(held <= 3 * ultimate_ftp::kReplyLimit, "a reply is bounded as a whole");
    fuzz::expect(reply->display().find('\n') == std::string::npos, "the display form is one line");
    (void)ultimate_ftp::passive_port(*reply);
  }
  if (auto facts = ultimate_ftp::parse_mlsx_line(bytes)) {
    fuzz::expect(!facts->name.empty() && bytes.ends_with(facts->name), "the name ends the line");
    fuzz::expect(facts->kind != provider::EntryKind::File || facts->size <= UINT64_MAX,
                 "a file's size");
  }
  return 0;
}
