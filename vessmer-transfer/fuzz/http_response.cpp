// An HTTP answer as a device may send it, read by the client's answer reader. The first byte
// sets how many bytes each receive hands over (1 to 256), so lines and bodies are split at
// every place a network could split them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "vessmer-transfer/src/http_client.hpp"

namespace {

class Chunks final : public http_client::ResponseSource {
 public:
  Chunks(std::string_view data, std::size_t step) : data_(data), step_(step) {}
  std::expected<std::size_t, http_client::Cause> read(std::span<char> into) override {
    const std::size_t n = std::min({into.size(), step_, data_.size()});
    std::copy_n(data_.data(), n, into.data());
    data_.remove_prefix(n);
    return n;
  }
  void begin_part() override { ++parts_; }
  int parts_ = 0;

 private:
  std::string_view data_;
  std::size_t step_;
};

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  Chunks source(bytes, std::size_t{data[0]} + 1);
  const auto r = http_client::parse_response(source);
  fuzz::expect(source.parts_ >= 1 && source.parts_ <= 2,
               "the head and the body, each one deadline");
  if (r) {
    fuzz::expect(r->body.size() <= http_client::kBodyLimit, "the body stays within its limit");
    fuzz::expect(r->body.size() <= bytes.size(), "the body holds only bytes that arrived");
    fuzz::expect(source.parts_ == 2, "a body is read under its own deadline");
  } else {
    const std::string text = http_client::fmt_error(r.error());
    fuzz::expect(text.find('\n') == std::string::npos, "an error is one line");
    fuzz::expect(!std::holds_alternative<http_client::InvalidRequest>(r.error()) &&
                     !std::holds_alternative<http_client::Connect>(r.error()),
                 "reading an answer fails only as reading fails");
  }
  return 0;
}
