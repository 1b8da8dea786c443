// SipHash-c-d over a byte stream. Only line_hash uses it (1-3, zero keys); the round counts
// are parameters so the reference 2-4 vectors can check the same code.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace diff::siphash {

struct State {
  std::uint64_t v0, v1, v2, v3;
};

inline void round(State& s) {
  s.v0 += s.v1;
  s.v1 = std::rotl(s.v1, 13);
  s.v1 ^= s.v0;
  s.v0 = std::rotl(s.v0, 32);
  s.v2 += s.v3;
  s.v3 = std::rotl(s.v3, 16);
  s.v3 ^= s.v2;
  s.v0 += s.v3;
  s.v3 = std::rotl(s.v3, 21);
  s.v3 ^= s.v0;
  s.v2 += s.v1;
  s.v1 = std::rotl(s.v1, 17);
  s.v1 ^= s.v2;
  s.v2 = std::rotl(s.v2, 32);
}

inline State init(std::uint64_t k0, std::uint64_t k1) {
  return {k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
}

template <int C>
inline void compress(State& s, std::uint64_t m) {
  s.v3 ^= m;
  for (int i = 0; i < C; ++i) round(s);
  s.v0 ^= m;
}

inline std::uint64_t load_le(const char* p) {
  std::uint64_t m;
  std::memcpy(&m, p, 8);
  if constexpr (std::endian::native == std::endian::big) m = std::byteswap(m);
  return m;
}

// Streaming hasher: whole 8-byte words are compressed as they arrive; the last partial
// word waits in `tail` until finish().
template <int C, int D>
class Hasher {
 public:
  Hasher(std::uint64_t k0, std::uint64_t k1) : s_(init(k0, k1)) {}

  void update(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    length_ += n;
    while (tail_len_ != 0 && n != 0) {
      push_tail(static_cast<unsigned char>(*p++));
      --n;
    }
    for (; n >= 8; n -= 8, p += 8) compress<C>(s_, load_le(p));
    for (; n != 0; --n) push_tail(static_cast<unsigned char>(*p++));
  }

  [[nodiscard]] std::uint64_t finish() const {
    State s = s_;
    const std::uint64_t b = ((length_ & 0xffU) << 56) | tail_;
    compress<C>(s, b);
    s.v2 ^= 0xff;
    for (int i = 0; i < D; ++i) round(s);
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  }

 private:
  void push_tail(unsigned char byte) {
    tail_ |= static_cast<std::uint64_t>(byte) << (8 * tail_len_);
    if (++tail_len_ == 8) {
      compress<C>(s_, tail_);
      tail_ = 0;
      tail_len_ = 0;
    }
  }

  State s_;
  std::uint64_t tail_ = 0;
  std::uint64_t length_ = 0;
  unsigned tail_len_ = 0;
};

}  // namespace diff::siphash
