// The binary test of a file's bytes and what else one pass over them tells, for the editor's
// loads and for Search in Files.
#include "vessmer-editor/src/io/content.hpp"

#include <cstdint>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/src/utf8.hpp"
#include "vessmer-text/src/parts.hpp"

namespace editor_io {

namespace {

// What one pass over bytes finds: a zero byte, the control bytes (0-8, 11, 12, 14-31, 127), a
// byte of 0x80 or above, a carriage return.
struct Scan {
  bool nul = false;
  bool high = false;
  bool carriage_return = false;
  std::uint64_t control = 0;

  void add(const Scan& other) {
    nul = nul || other.nul;
    high = high || other.high;
    carriage_return = carriage_return || other.carriage_return;
    control += other.control;
  }
};

bool is_control(unsigned char b) {
  return (b <= 8) || b == 11 || b == 12 || (b >= 14 && b <= 31) || b == 127;
}

Scan scan_bytes(const char* bytes, std::size_t size) {
  Scan out;
  for (std::size_t i = 0; i < size; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out.nul = out.nul || b == 0;
    out.high = out.high || b >= 0x80;
    out.carriage_return = out.carriage_return || b == '\r';
    out.control += is_control(b) ? 1 : 0;
  }
  return out;
}

#if defined(__SSE2__)
// Sixteen bytes at a time. Each control byte adds one to its lane's byte counter, which is
// summed up before it can wrap.
Scan scan_sse2(const char* bytes, std::size_t size, std::size_t& done) {
  const __m128i highest_control = _mm_set1_epi8(0x1F);
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i line_feed = _mm_set1_epi8('\n');
  const __m128i carriage_return = _mm_set1_epi8('\r');
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i zero = _mm_setzero_si128();
  __m128i nul = zero;
  __m128i high = zero;
  __m128i cr = zero;
  __m128i sums = zero;
  std::size_t i = 0;
  while (i + 16 <= size) {
    __m128i counts = zero;
    for (int round = 0; round < 255 && i + 16 <= size; ++round, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      const __m128i below_space = _mm_cmpeq_epi8(_mm_min_epu8(v, highest_control), v);
      const __m128i is_cr = _mm_cmpeq_epi8(v, carriage_return);
      const __m128i breaks =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, line_feed)), is_cr);
      const __m128i found =
          _mm_or_si128(_mm_andnot_si128(breaks, below_space), _mm_cmpeq_epi8(v, del));
      counts = _mm_sub_epi8(counts, found);
      nul = _mm_or_si128(nul, _mm_cmpeq_epi8(v, zero));
      high = _mm_or_si128(high, v);
      cr = _mm_or_si128(cr, is_cr);
    }
    sums = _mm_add_epi64(sums, _mm_sad_epu8(counts, zero));
  }
  done = i;
  Scan out;
  out.nul = _mm_movemask_epi8(nul) != 0;
  out.high = _mm_movemask_epi8(high) != 0;
  out.carriage_return = _mm_movemask_epi8(cr) != 0;
  out.control = static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
                static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  return out;
}
#endif

#if defined(__x86_64__)
// The same, thirty-two bytes at a time, a byte's class looked up by its two halves: bit 0 for
// the first sixteen values but tab, line feed and carriage return, bit 1 for the next sixteen,
// bit 2 for DEL. A zero byte is found as the smallest.
struct ScanTables {
  __m256i by_high;
  __m256i by_low;
  __m256i nibble;
  __m256i one;
  __m256i carriage_return;
};
struct ScanFlags {
  __m256i smallest;
  __m256i high;
  __m256i cr;
};

[[gnu::always_inline]] __attribute__((target("avx2"))) inline void scan_block_avx2(
    const char* at, const ScanTables& t, __m256i& counts, ScanFlags& flags) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i upper = _mm256_and_si256(_mm256_srli_epi16(v, 4), t.nibble);
  const __m256i lower = _mm256_and_si256(v, t.nibble);
  const __m256i kind =
      _mm256_and_si256(_mm256_shuffle_epi8(t.by_high, upper), _mm256_shuffle_epi8(t.by_low, lower));
  counts = _mm256_add_epi8(counts, _mm256_min_epu8(kind, t.one));
  flags.smallest = _mm256_min_epu8(flags.smallest, v);
  flags.high = _mm256_or_si256(flags.high, v);
  flags.cr = _mm256_or_si256(flags.cr, _mm256_cmpeq_epi8(v, t.carriage_return));
}

__attribute__((target("avx2"))) Scan scan_avx2(const char* bytes, std::size_t size,
                                               std::size_t& done) {
  const ScanTables tables{_mm256_setr_epi8(1, 2, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0,
                                           0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0),
                          _mm256_setr_epi8(3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 3, 3, 2, 3, 7, 3, 3, 3,
                                           3, 3, 3, 3, 3, 3, 2, 2, 3, 3, 2, 3, 7),
                          _mm256_set1_epi8(0x0F), _mm256_set1_epi8(1), _mm256_set1_epi8('\r')};
  const __m256i zero = _mm256_setzero_si256();
  ScanFlags flags{_mm256_set1_epi8(-1), zero, zero};
  __m256i sums = zero;
  std::size_t i = 0;
  while (i + 32 <= size) {
    __m256i counts = zero;
    for (int round = 0; round < 255 && i + 32 <= size; ++round, i += 32)
      scan_block_avx2(bytes + i, tables, counts, flags);
    sums = _mm256_add_epi64(sums, _mm256_sad_epu8(counts, zero));
  }
  done = i;
  Scan out;
  out.nul = _mm256_movemask_epi8(_mm256_cmpeq_epi8(flags.smallest, zero)) != 0;
  out.high = _mm256_movemask_epi8(flags.high) != 0;
  out.carriage_return = _mm256_movemask_epi8(flags.cr) != 0;
  alignas(32) std::uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums);
  out.control = lanes[0] + lanes[1] + lanes[2] + lanes[3];
  return out;
}
#endif

// One pass over the bytes, the widest the processor has.
Scan scan(std::string_view content) {
  std::size_t done = 0;
  Scan out;
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) {
    out = scan_avx2(content.data(), content.size(), done);
  } else
#endif
  {
#if defined(__SSE2__)
    out = scan_sse2(content.data(), content.size(), done);
#endif
  }
  out.add(scan_bytes(content.data() + done, content.size() - done));
  return out;
}

bool binary_by(const Scan& found, std::size_t size) {
  return found.nul ||
         (found.control != 0 && found.control * 100 >= static_cast<std::uint64_t>(size));
}

}  // namespace

bool looks_binary(std::string_view content) {
  if (content.empty()) return false;
  // A large file is looked at in parts on a few threads.
  const std::size_t count = vessmer_text::parts::count_for(content.size());
  if (count == 1) return binary_by(scan(content), content.size());
  const std::size_t share = content.size() / count;
  std::vector<Scan> found(count);
  vessmer_text::parts::run(count, [&](std::size_t part) {
    const std::size_t from = part * share;
    found[part] = scan(content.substr(from, part + 1 == count ? content.npos : share));
  });
  Scan all;
  for (const Scan& part : found) all.add(part);
  return binary_by(all, content.size());
}

ContentKind content_kind(std::string_view content) {
  const Scan found = scan(content);
  if (binary_by(found, content.size())) return ContentKind::Binary;
  if (found.carriage_return) return ContentKind::Text;
  if (found.high && !platform::utf8::valid(content)) return ContentKind::Text;
  return ContentKind::PlainText;
}

}  // namespace editor_io
