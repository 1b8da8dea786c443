// A chunked body as a device may send it, read by the client's chunk decoder behind a fixed
// head that announces chunks. The first byte sets how many bytes each receive hands over (1 to
// 256), so sizes, data and line ends are split at every place a network could split them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "vessmer-transfer/src/http_client.hpp"

namespace {

constexpr std::string_view kHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

class Chunks final : public http_client::ResponseSource {
 public:
  Chunks(std::string_view data, std::size_t step) : data_(data), step_(step) {}
  std::expected<std::size_t, http_client::Cause> read(std::span<char> into) override {
    const std::size_t n = std::min({into.size(), step_, data_.size()});
    std::copy_n(data_.data(), n, into.data());
    data_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view data_;
  std::size_t step_;
};

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string reply = std::string(kHead) + body;
  Chunks source(reply, std::size_t{data[0]} + 1);
  const auto r = http_client::parse_response(source);
  if (r) {
    fuzz::expect(r->status == 200, "the status is the head's");
    fuzz::expect(r->body.size() <= http_client::kBodyLimit, "the data stays within its limit");
    // The last chunk's size line and the blank line after the trailers take three bytes at
    // least, beyond the data and the framing of the chunks before them.
    fuzz::expect(r->body.size() + 3 <= body.size(), "the data holds only bytes that arrived");
  } else {
    const std::string text = http_client::fmt_error(r.error());
    fuzz::expect(text.find('\n') == std::string::npos, "an error is one line");
    fuzz::expect(std::holds_alternative<http_client::InvalidResponse>(r.error()) ||
                     std::holds_alternative<http_client::ConnectionFailed>(r.error()),
                 "a body fails as malformed or as a failed read");
  }
  return 0;
}
