#include "tollix/src/manifest/sha256.hpp"

#include <cpuid.h>
#include <immintrin.h>
#include <sodium.h>

#include <cstring>

namespace manifest {

namespace {

constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<std::uint32_t, 8> kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The compression of whole 64-byte blocks with the SHA instructions. The state is kept in the
// instructions' order, ABEF and CDGH, while the blocks are processed.
__attribute__((target("sha,sse4.1,ssse3"))) void compress_hardware(std::uint32_t* state,
                                                                   const unsigned char* data,
                                                                   std::size_t blocks) {
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abef_before = abef;
    const __m128i cdgh_before = cdgh;
    __m128i words[16];
#pragma GCC unroll 16
    for (int group = 0; group < 16; ++group) {
      if (group < 4) {
        words[group] = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * group)), byte_swap);
      } else {
        const __m128i partial =
            _mm_add_epi32(_mm_sha256msg1_epu32(words[group - 4], words[group - 3]),
                          _mm_alignr_epi8(words[group - 1], words[group - 2], 4));
        words[group] = _mm_sha256msg2_epu32(partial, words[group - 1]);
      }
      __m128i message = _mm_add_epi32(
          words[group],
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants.data() + 4 * group)));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
      message = _mm_shuffle_epi32(message, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }

  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

}  // namespace

bool hardware_sha256() {
  static const bool available = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    const bool sse41 = (ecx & bit_SSE4_1) != 0 && (ecx & bit_SSSE3) != 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    return sse41 && (ebx & bit_SHA) != 0;
  }();
  return available;
}

struct Sha256::State {
  bool hardware = false;
  crypto_hash_sha256_state portable{};
  std::array<std::uint32_t, 8> hash = kInitial;
  std::array<unsigned char, 64> pending{};
  std::size_t pending_size = 0;
  std::uint64_t total = 0;
};

Sha256::Sha256(bool hardware) : state_(std::make_unique<State>()) {
  state_->hardware = hardware && hardware_sha256();
  if (!state_->hardware) crypto_hash_sha256_init(&state_->portable);
}

Sha256::~Sha256() = default;

void Sha256::update(std::span<const unsigned char> bytes) {
  State& s = *state_;
  if (!s.hardware) {
    crypto_hash_sha256_update(&s.portable, bytes.data(), bytes.size());
    return;
  }
  s.total += bytes.size();
  if (s.pending_size > 0) {
    const std::size_t taken = std::min(bytes.size(), 64 - s.pending_size);
    std::memcpy(s.pending.data() + s.pending_size, bytes.data(), taken);
    s.pending_size += taken;
    bytes = bytes.subspan(taken);
    if (s.pending_size < 64) return;
    compress_hardware(s.hash.data(), s.pending.data(), 1);
    s.pending_size = 0;
  }
  const std::size_t blocks = bytes.size() / 64;
  if (blocks > 0) compress_hardware(s.hash.data(), bytes.data(), blocks);
  bytes = bytes.subspan(blocks * 64);
  std::memcpy(s.pending.data(), bytes.data(), bytes.size());
  s.pending_size = bytes.size();
}

Sha256::Digest Sha256::finish() {
  State& s = *state_;
  Digest digest{};
  if (!s.hardware) {
    crypto_hash_sha256_final(&s.portable, digest.data());
    return digest;
  }
  // The padding: a one bit, zeros to 56 bytes of the last block, the length in bits.
  std::array<unsigned char, 128> tail{};
  std::memcpy(tail.data(), s.pending.data(), s.pending_size);
  tail[s.pending_size] = 0x80;
  const std::size_t length = s.pending_size < 56 ? 64 : 128;
  const std::uint64_t bits = s.total * 8;
  for (int i = 0; i < 8; ++i) tail[length - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  compress_hardware(s.hash.data(), tail.data(), length / 64);
  for (std::size_t i = 0; i < 8; ++i)
    for (std::size_t b = 0; b < 4; ++b)
      digest[4 * i + b] = static_cast<unsigned char>(s.hash[i] >> (24 - 8 * b));
  return digest;
}

}  // namespace manifest
