// A stream of frames on a helper pipe, read as the helper reads requests and as the client
// reads answers: frame after frame into one reused body buffer until the stream ends or
// breaks. The bytes arrive in small pieces, as a pipe delivers them. Every frame read encodes
// to a frame that reads back to the same value.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <variant>

#include "platform/fuzz/check.hpp"
#include "vessmer-editor/src/fs_agent/frame.hpp"

namespace {

// Pieces of 1 to 13 bytes, so every read of a length word or body is split somewhere.
class TrickleInput : public frame::Input {
 public:
  explicit TrickleInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::expected<std::size_t, int> read_some(std::span<std::uint8_t> into) override {
    step_ = (step_ * 7 + 3) % 13;
    const std::size_t n = std::min({into.size(), bytes_.size(), step_ + 1});
    if (n > 0) std::memcpy(into.data(), bytes_.data(), n);
    bytes_ = bytes_.subspan(n);
    return n;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t step_ = 0;
};

template <class T, class Read, class Encode>
void read_all(std::span<const std::uint8_t> bytes, Read read, Encode encode) {
  TrickleInput input(bytes);
  wire::Bytes body;
  while (true) {
    auto next = read(input, body);
    if (!next) {
      (void)next.error().text();
      return;
    }
    if (std::holds_alternative<frame::EndOfStream>(*next)) return;
    const T& value = std::get<T>(*next);
    auto framed = encode(value);
    fuzz::expect(framed.has_value(), "a frame read encodes");
    frame::MemoryInput again(*framed);
    wire::Bytes again_body;
    auto back = read(again, again_body);
    fuzz::expect(back && std::holds_alternative<T>(*back) && std::get<T>(*back) == value,
                 "the encoded frame reads back to the same value");
  }
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  read_all<fs_agent::HelperRequest>(bytes, frame::read_request, frame::encode_request);
  read_all<fs_agent::HelperAnswer>(bytes, frame::read_answer, frame::encode_answer);
  return 0;
}
