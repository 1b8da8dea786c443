#include "vessmer-editor/src/search/query.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/src/ascii_case.hpp"
#include "platform/src/huge_pages.hpp"
#include "platform/src/invariant.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-text/src/char_class.hpp"
#include "vessmer-text/src/parts.hpp"
#include "vessmer-text/src/rope.hpp"
#include "zqm-core/src/unicode.hpp"

namespace editor_search {
namespace {

using vessmer_text::ByteOffset;
using vessmer_text::CharOffset;
using vessmer_text::CharRange;

// The first `pairs` groups of the engine's answer.
ByteMatch byte_match(const PCRE2_SIZE* ovector, std::uint32_t pairs) {
  ByteMatch match;
  match.groups.reserve(pairs);
  for (std::uint32_t g = 0; g < pairs; ++g) {
    if (ovector[2 * g] == PCRE2_UNSET) {
      match.groups.emplace_back();
    } else {
      match.groups.emplace_back(std::pair{ovector[2 * g], ovector[2 * g + 1]});
    }
  }
  return match;
}

constexpr std::string_view kSyntaxCharacters = "#$&()*+-.?[\\]^{|}~";
constexpr std::string_view kTooMuchWork =
    "the search was stopped: this pattern takes too much work on this text";

bool is_word_char(char32_t c) {
  return vessmer_text::classify(c, vessmer_text::ClassScope::Motion) ==
         vessmer_text::CharClass::Word;
}

std::u32string decode_all(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto d = platform::utf8::decode(text, at);
    out.push_back(d.code);
    at += d.length;
  }
  return out;
}

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The characters of valid UTF-8 bytes: every byte but the continuation bytes, counted eight
// at a time.
std::size_t count_chars(const char* bytes, std::size_t n) {
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  std::size_t continuations = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, bytes + i, 8);
    // A continuation byte has its top bit set and the one below it clear.
    const std::uint64_t marks = x & ~(x << 1) & kHighs;
    continuations += ((marks >> 7) * kOnes) >> 56;
  }
  for (; i < n; ++i) continuations += is_continuation(bytes[i]);
  return n - continuations;
}

// Counts characters up to byte offsets that only grow, so a walk over ascending matches
// reads the text once. The bytes go by in blocks of sixteen: a search finds a match every few
// bytes in the worst case, and counting the bytes between two matches one at a time cost
// more than the search.
class CharCounter {
 public:
  explicit CharCounter(std::string_view text) : text_(text) {}
  std::size_t at(std::size_t byte) {
    byte = std::min(byte, text_.size());
#if defined(__SSE2__)
#if defined(__x86_64__)
    // Long stretches between matches go by 64 bytes at a time where the processor can.
    if (block_ + 64 <= byte && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) {
      const std::size_t groups = (byte - block_) / 64;
      chars_ += 64 * groups - continuations_avx2(text_.data() + block_, groups);
      block_ += 64 * groups;
    }
#endif
    for (; block_ + 16 <= byte; block_ += 16) chars_ += 16 - bits(continuations(block_));
    const std::size_t rest = byte - block_;
    if (rest == 0) return chars_;
    if (block_ + 16 <= text_.size()) {
      const unsigned before = continuations(block_) & ((1u << rest) - 1);
      return chars_ + rest - bits(before);
    }
    // The text's last bytes, fewer than a block.
    return chars_ + count_chars(text_.data() + block_, rest);
#else
    if (byte > block_) {
      chars_ += count_chars(text_.data() + block_, byte - block_);
      block_ = byte;
    }
    return chars_;
#endif
  }

 private:
#if defined(__SSE2__)
  // The set bits of a block's mask; most blocks of source text have none. Without a popcount
  // instruction in the baseline, std::popcount is a library call.
  static std::size_t bits(unsigned mask) {
    if (mask == 0) return 0;
    mask = mask - ((mask >> 1) & 0x5555u);
    mask = (mask & 0x3333u) + ((mask >> 2) & 0x3333u);
    mask = (mask + (mask >> 4)) & 0x0F0Fu;
    return (mask + (mask >> 8)) & 0x1Fu;
  }
#if defined(__x86_64__)
  // The bytes that continue a character in `groups` groups of 64 bytes from `bytes`.
  __attribute__((target("avx2,popcnt"))) static std::size_t continuations_avx2(const char* bytes,
                                                                               std::size_t groups) {
    const __m256i below = _mm256_set1_epi8(-64);
    std::size_t n = 0;
    for (std::size_t g = 0; g < groups; ++g, bytes += 64) {
      const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
      const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
      const auto low_mask =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(below, low)));
      const auto high_mask =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(below, high)));
      n += static_cast<std::size_t>(__builtin_popcount(low_mask) + __builtin_popcount(high_mask));
    }
    return n;
  }
#endif
  // Bit i is set when byte i of the block at `at` continues a character (0x80 to 0xBF).
  unsigned continuations(std::size_t at) const {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_.data() + at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-64))));
  }
#endif

  std::string_view text_;
  std::size_t block_ = 0;  // a multiple of 16 with SSE2, else the last offset
  std::size_t chars_ = 0;  // characters before block_
};

// Full lower-case mappings (one to three characters), looked up once per character.
class LowerCase {
 public:
  const std::u32string& of(char32_t c) {
    auto [it, fresh] = cache_.try_emplace(c);
    if (!fresh) return it->second;
    std::array<UChar, 2> in{};
    int32_t in_len = 0;
    U16_APPEND_UNSAFE(in.data(), in_len, static_cast<UChar32>(c));
    std::array<UChar, 8> out{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t out_len =
        u_strToLower(out.data(), static_cast<int32_t>(out.size()), in.data(), in_len, "", &status);
    if (U_FAILURE(status)) {
      it->second = std::u32string(1, c);
      return it->second;
    }
    for (int32_t i = 0; i < out_len;) {
      UChar32 cp;
      U16_NEXT(out.data(), i, out_len, cp);
      it->second.push_back(static_cast<char32_t>(cp));
    }
    return it->second;
  }

 private:
  std::unordered_map<char32_t, std::u32string> cache_;
};

char32_t ascii_lower(char32_t c) {
  return platform::ascii_lower(c);
}

bool passes_whole_word_bytes(std::string_view text, std::size_t start, std::size_t end) {
  if (start > 0) {
    std::size_t lead = start - 1;
    while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    if (is_word_char(platform::utf8::decode(text, lead).code)) return false;
  }
  if (end < text.size() && is_word_char(platform::utf8::decode(text, end).code)) return false;
  return true;
}

std::size_t next_char_end(std::string_view text, std::size_t at) {
  return at + platform::utf8::decode(text, at).length;
}

constexpr std::string_view kKelvinSign = "\xE2\x84\xAA";
// Where the planes with cased characters end (the Basic and the Supplementary Multilingual).
constexpr char32_t kCasedPlanesEnd = 0x20000;

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// How common a byte is in source text, from 0 (spaces, common lower-case letters) up: a
// literal's candidates are found by its two least common bytes.
int commonness(unsigned char b) {
  if (b == ' ' || b == '\n' || b == '\t') return 9;
  // A character beyond ASCII: its last bytes tell characters apart, its first ones only
  // scripts (the first byte of every accented Latin letter is 0xC3).
  if (b >= 0x80 && b < 0xC0) return 1;
  if (b >= 0xC0) return 4;
  if (b >= 'a' && b <= 'z')
    return std::string_view("etaoinsrlhdc").find(static_cast<char>(b)) != std::string_view::npos
               ? 7
               : 5;
  if ((b >= '0' && b <= '9') ||
      std::string_view(",;.()#$_").find(static_cast<char>(b)) != std::string_view::npos)
    return 5;
  if (b >= 'A' && b <= 'Z') return 3;
  return 2;
}

// A literal found by comparing bytes: any term with the case option, an ASCII term without
// it. Without the case option every letter is compared with bit 5 set on both sides, which
// joins exactly the two cases of an ASCII letter. The one character beyond ASCII whose lower
// case is an ASCII letter, the Kelvin sign (k), is left to the caller.
class LiteralScan {
 public:
  LiteralScan(std::string_view term, FindOptions options)
      : term_(term),
        chars_(count_chars(term.data(), term.size())),
        whole_word_(options.whole_word) {
    folds_.resize(term.size());
    for (std::size_t i = 0; i < term.size(); ++i) {
      const bool fold = !options.case_sensitive && is_ascii_letter(term[i]);
      folds_[i] = fold ? 0x20 : 0;
      term_[i] = static_cast<char>(term[i] | folds_[i]);
      folded_ = folded_ || fold;
    }
    // The two least common bytes (the first of equals); a one-byte term uses its byte twice.
    auto rank = [&](std::size_t i) { return commonness(static_cast<unsigned char>(term_[i])); };
    for (std::size_t i = 1; i < term_.size(); ++i)
      if (rank(i) < rank(probe_a_)) probe_a_ = i;
    probe_b_ = probe_a_ == 0 && term_.size() > 1 ? 1 : 0;
    for (std::size_t i = 0; i < term_.size(); ++i)
      if (i != probe_a_ && rank(i) < rank(probe_b_)) probe_b_ = i;
    if (term_.size() == 1) probe_b_ = 0;
  }

  static bool applies(std::string_view term, FindOptions options) {
    return options.case_sensitive || is_ascii(term);
  }
  // Whether a text with the Kelvin sign needs the full case comparison.
  bool watches_kelvin() const {
    for (std::size_t i = 0; i < term_.size(); ++i) {
      if (folds_[i] != 0 && term_[i] == 'k') return true;
    }
    return false;
  }
  std::size_t size() const { return term_.size(); }
  // A match has the term's bytes but for the case of ASCII letters: its length in characters
  // is the term's.
  std::size_t chars() const { return chars_; }

  // Reports the matches that start in [from, limit) of `text`, leftmost first, by their first
  // byte; a report that takes its match (answers true) makes the next ones start after it, so
  // that they do not overlap. Returns where the next scan of the same text goes on (past the
  // last match taken, and never before `limit`). `text` holds the bytes a match and its
  // neighbouring characters need.
  template <class Report>
  std::size_t scan(std::string_view text, std::size_t from, std::size_t limit,
                   Report&& report) const {
    const std::size_t n = term_.size();
    const char* bytes = text.data();
    std::size_t next = from;  // where the last match ended: no match starts before it
    const auto consider = [&](std::size_t at) {
      if (at < next || at >= limit || !equal_at(bytes + at)) return;
      if (whole_word_ && !passes_whole_word_bytes(text, at, at + n)) return;
      if (report(at)) next = at + n;
    };
    std::size_t at = from;
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) at = wide_avx2(text, at, limit, consider);
#endif
#if defined(__SSE2__)
    at = wide_sse2(text, at, limit, consider);
#endif
    const char probe = term_[probe_a_];
    const unsigned char fold = folds_[probe_a_];
    for (; at < limit; ++at) {
      if (static_cast<char>(bytes[at + probe_a_] | fold) == probe) consider(at);
    }
    return std::max(next, limit);
  }

 private:
  bool equal_at(const char* bytes) const {
    if (!folded_) return std::memcmp(bytes, term_.data(), term_.size()) == 0;
    for (std::size_t i = 0; i < term_.size(); ++i) {
      if (static_cast<char>(bytes[i] | folds_[i]) != term_[i]) return false;
    }
    return true;
  }

  // Many start positions at a time: the bytes at both probes must fit before a start is
  // compared in full. Each returns where the narrower loop goes on.
#if defined(__SSE2__)
  template <class Consider>
  std::size_t wide_sse2(std::string_view text, std::size_t at, std::size_t limit,
                        Consider& consider) const {
    const std::size_t n = term_.size();
    if (text.size() < n + 15) return at;
    const char* bytes = text.data();
    const std::size_t wide_end = std::min(limit, text.size() - n - 14);
    const __m128i fold_a = _mm_set1_epi8(static_cast<char>(folds_[probe_a_]));
    const __m128i byte_a = _mm_set1_epi8(term_[probe_a_]);
    const __m128i fold_b = _mm_set1_epi8(static_cast<char>(folds_[probe_b_]));
    const __m128i byte_b = _mm_set1_epi8(term_[probe_b_]);
    for (; at < wide_end; at += 16) {
      if ((at & 63) == 0) _mm_prefetch(bytes + at + 2048, _MM_HINT_T0);
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + probe_a_));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + probe_b_));
      const __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, fold_a), byte_a),
                                         _mm_cmpeq_epi8(_mm_or_si128(b, fold_b), byte_b));
      for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0;
           mask &= mask - 1)
        consider(at + static_cast<std::size_t>(__builtin_ctz(mask)));
    }
    return at;
  }
#endif
#if defined(__x86_64__)
  // 128 start positions a round, first by the least common byte alone: most rounds have none
  // of it, and the loop is then as fast as the memory it reads. A round that has is looked at
  // 32 starts at a time with both probes.
  template <class Consider>
  __attribute__((target("avx2"))) std::size_t wide_avx2(std::string_view text, std::size_t at,
                                                        std::size_t limit,
                                                        Consider& consider) const {
    const std::size_t n = term_.size();
    if (text.size() < n + 127) return at;
    const char* bytes = text.data();
    const std::size_t wide_end = std::min(limit, text.size() - n - 126);
    const __m256i fold_a = _mm256_set1_epi8(static_cast<char>(folds_[probe_a_]));
    const __m256i byte_a = _mm256_set1_epi8(term_[probe_a_]);
    const __m256i fold_b = _mm256_set1_epi8(static_cast<char>(folds_[probe_b_]));
    const __m256i byte_b = _mm256_set1_epi8(term_[probe_b_]);
    const char* const a = bytes + probe_a_;
    const char* const b = bytes + probe_b_;
    for (; at < wide_end; at += 128) {
      // Read ahead: a document is seldom in the caches when it is searched.
      _mm_prefetch(a + at + 2048, _MM_HINT_T0);
      _mm_prefetch(a + at + 2048 + 64, _MM_HINT_T0);
      const __m256i first =
          _mm256_or_si256(_mm256_or_si256(probe_avx2(a + at, fold_a, byte_a),
                                          probe_avx2(a + at + 32, fold_a, byte_a)),
                          _mm256_or_si256(probe_avx2(a + at + 64, fold_a, byte_a),
                                          probe_avx2(a + at + 96, fold_a, byte_a)));
      if (_mm256_testz_si256(first, first)) continue;
      for (std::size_t part = at; part < at + 128; part += 32) {
        const __m256i both = _mm256_and_si256(probe_avx2(a + part, fold_a, byte_a),
                                              probe_avx2(b + part, fold_b, byte_b));
        const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(both));
        if (mask != 0) report_hits(mask, part, consider);
      }
    }
    return at;
  }

  // Of 32 bytes, those equal to a probe's byte (after its fold).
  __attribute__((target("avx2"))) static __m256i probe_avx2(const char* at, __m256i fold,
                                                            __m256i byte) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return _mm256_cmpeq_epi8(_mm256_or_si256(x, fold), byte);
  }
#endif

  // The start positions of a mask's set bits, leftmost first; out of the wide loops, which
  // rarely get here.
  template <class Consider>
  [[gnu::noinline]] static void report_hits(std::uint64_t mask, std::size_t at,
                                            Consider& consider) {
    for (; mask != 0; mask &= mask - 1)
      consider(at + static_cast<std::size_t>(__builtin_ctzll(mask)));
  }

  std::string term_;  // letters in lower case where they are folded
  std::vector<unsigned char> folds_;
  std::size_t chars_;
  std::size_t probe_a_ = 0;  // the least common byte of the term
  std::size_t probe_b_ = 0;  // the next least common, elsewhere in the term
  bool folded_ = false;
  bool whole_word_;
};

// Full lower-case comparison of two characters, as a caseless term beyond ASCII is matched.
bool same_caseless(char32_t a, char32_t b, LowerCase& lower) {
  if (ascii_lower(a) == ascii_lower(b)) return true;
  if (a < 0x80 && b < 0x80) return false;
  return lower.of(a) == lower.of(b);
}

// The characters whose simple lower case is a given character, for every character that has
// one other than itself. With a character itself and its own simple lower case these are more
// than the characters of the same full lower case, never fewer: the one character whose full
// lower case is not its simple one (U+0130) lowers to two characters, so only it has its full
// lower case, and each candidate is compared in full anyway. No character beyond the first
// two planes has a case.
const std::vector<char32_t>& uppers_of(char32_t lower) {
  static const auto* const table = [] {
    auto* map = new std::unordered_map<char32_t, std::vector<char32_t>>;
    for (char32_t c = 0; c < kCasedPlanesEnd; ++c) {
      if (c == 0xD800) c = 0xE000;
      const auto l = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
      if (l != c) (*map)[l].push_back(c);
    }
    return map;
  }();
  static const std::vector<char32_t> kNone;
  const auto it = table->find(lower);
  return it == table->end() ? kNone : it->second;
}

// Every character that may equal `c` without the case option: `c`, its simple lower case and
// the characters with that lower case, each once.
std::vector<char32_t> case_variants(char32_t c) {
  const auto lower = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
  std::vector<char32_t> out{c};
  if (lower != c) out.push_back(lower);
  for (const char32_t other : uppers_of(lower)) {
    if (std::find(out.begin(), out.end(), other) == out.end()) out.push_back(other);
  }
  return out;
}

std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// A caseless term compared in full only where an anchor of it is found, without decoding the
// text. The anchor is the term's longest run of ASCII characters, looked for as a caseless
// literal (a character matches an ASCII one only when it is that letter in either case, or
// the Kelvin sign, which is left to the caller as for a literal); or, for a term with no
// ASCII character or a text with a Kelvin sign, one character of the term, looked for in each
// of its cases as a literal of its own. Each place an anchor is found is compared character
// by character from where the term would begin.
class FoldedScan {
 public:
  // By the longest ASCII run; by a character where the term has no ASCII character.
  static FoldedScan make(std::string_view term, FindOptions options) {
    const std::u32string needle = decode_all(term);
    std::size_t best = 0, best_length = 0;
    for (std::size_t i = 0; i < needle.size();) {
      std::size_t j = i;
      while (j < needle.size() && needle[j] < 0x80) ++j;
      if (j - i > best_length) {
        best = i;
        best_length = j - i;
      }
      i = j == i ? i + 1 : j;
    }
    if (best_length == 0) return by_character(term, options);
    std::string anchor;
    for (std::size_t i = best; i < best + best_length; ++i)
      anchor.push_back(static_cast<char>(needle[i]));
    std::vector<LiteralScan> anchors;
    anchors.emplace_back(anchor, FindOptions{});
    return FoldedScan(needle, best, std::move(anchors), options.whole_word);
  }

  // By the character of the term whose cases are fewest and least common in source text.
  static FoldedScan by_character(std::string_view term, FindOptions options) {
    const std::u32string needle = decode_all(term);
    std::size_t best = 0;
    int best_cost = 0;
    for (std::size_t i = 0; i < needle.size(); ++i) {
      int cost = 0;
      for (const char32_t variant : case_variants(needle[i])) {
        const std::string bytes = utf8_of(variant);
        int rarest = 9;
        for (const char b : bytes)
          rarest = std::min(rarest, commonness(static_cast<unsigned char>(b)));
        cost += rarest;
      }
      if (i == 0 || cost < best_cost) {
        best = i;
        best_cost = cost;
      }
    }
    std::vector<LiteralScan> anchors;
    for (const char32_t variant : case_variants(needle[best]))
      anchors.emplace_back(utf8_of(variant), FindOptions{.case_sensitive = true});
    return FoldedScan(needle, best, std::move(anchors), options.whole_word);
  }

  bool watches_kelvin() const { return anchors_.size() == 1 && anchors_[0].watches_kelvin(); }
  std::size_t anchor_size() const {
    std::size_t n = anchors_[0].size();
    for (const LiteralScan& a : anchors_) n = std::min(n, a.size());
    return n;
  }
  std::size_t match_chars() const { return needle_.size(); }
  // Bytes a window must hold before a place an anchor is found, and from it on.
  std::size_t needs_before() const { return 4 * chars_before_ + 4; }
  std::size_t needs_after() const { return 4 * (needle_.size() - chars_before_) + 4; }

  // Reports report(start, end) for the matches whose anchor starts in [from, limit) and that
  // start at or after `min_start`, leftmost first and without overlap; answers where the
  // next window's anchors and matches go on.
  template <class Report>
  std::pair<std::size_t, std::size_t> scan(std::string_view text, std::size_t from,
                                           std::size_t min_start, std::size_t limit,
                                           Report&& report) const {
    const auto compare = [&](std::size_t at) {
      std::size_t start = at;
      for (std::size_t i = 0; i < chars_before_; ++i) {
        if (start == 0) return false;
        --start;
        while (start > 0 && is_continuation(text[start])) --start;
      }
      if (start < min_start) return false;
      std::size_t end = start;
      for (const std::vector<std::string>& cases : cases_) {
        // A character's bytes, at most four, compared in place: most places differ in the first.
        const auto same = std::find_if(cases.begin(), cases.end(), [&](const std::string& bytes) {
          if (end + bytes.size() > text.size()) return false;
          for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (text[end + i] != bytes[i]) return false;
          }
          return true;
        });
        if (same == cases.end()) return false;
        end += same->size();
      }
      if (whole_word_ && !passes_whole_word_bytes(text, start, end)) return false;
      report(start, end);
      min_start = end;
      return false;  // the anchors of later matches may overlap this one's
    };
    if (anchors_.size() == 1) {
      anchors_[0].scan(text, from, limit, compare);
    } else {
      // The places of every case, in text order, a block at a time so that the text is read
      // from memory once and again from the caches for the other cases. No two cases are found
      // at one place, as no character's bytes begin another's.
      constexpr std::size_t kBlock = std::size_t{32} << 10;
      for (std::size_t block = from; block < limit; block += kBlock) {
        const std::size_t block_end = std::min(limit, block + kBlock);
        places_.clear();
        for (const LiteralScan& anchor : anchors_) {
          if (text.size() < anchor.size()) continue;
          const std::size_t own_end = std::min(block_end, text.size() - anchor.size() + 1);
          if (own_end <= block) continue;
          const std::size_t before = places_.size();
          anchor.scan(text, block, own_end, [&](std::size_t at) {
            places_.push_back(at);
            return false;
          });
          std::inplace_merge(places_.begin(), places_.begin() + static_cast<std::ptrdiff_t>(before),
                             places_.end());
        }
        for (const std::size_t at : places_) compare(at);
      }
    }
    return {std::max(from, limit), min_start};
  }

 private:
  FoldedScan(std::u32string needle, std::size_t chars_before, std::vector<LiteralScan> anchors,
             bool whole_word)
      : needle_(std::move(needle)),
        chars_before_(chars_before),
        anchors_(std::move(anchors)),
        whole_word_(whole_word) {
    LowerCase lower;
    for (const char32_t c : needle_) {
      std::vector<std::string>& cases = cases_.emplace_back();
      for (const char32_t variant : case_variants(c)) {
        if (same_caseless(variant, c, lower)) cases.push_back(utf8_of(variant));
      }
    }
  }

  std::u32string needle_;
  // The bytes of every character that equals the term's character at each place; no two of
  // one place begin alike, as no character's bytes begin another's.
  std::vector<std::vector<std::string>> cases_;
  std::size_t chars_before_;  // the term's characters before the anchor
  // One caseless ASCII run, or every case of one character; never whole words.
  std::vector<LiteralScan> anchors_;
  bool whole_word_;
  mutable std::vector<std::size_t> places_;
};

// The deadline check runs from a callout at the top of every pattern, which the engine
// passes once per start position; the engine's own match limit bounds each attempt.
struct Deadline {
  std::chrono::steady_clock::time_point end;
  std::uint32_t calls = 0;
  bool expired = false;
};

int check_deadline(pcre2_callout_block*, void* data) {
  auto* deadline = static_cast<Deadline*>(data);
  if ((++deadline->calls & 0x7) != 0) return 0;
  if (std::chrono::steady_clock::now() < deadline->end) return 0;
  deadline->expired = true;
  return PCRE2_ERROR_CALLOUT;
}

// The engine's match data and limits for one search of one text, with its deadline watched.
struct MatchSession {
  MatchSession(const pcre2_code* code, const MatchBudget& budget)
      : data(pcre2_match_data_create_from_pattern(code, nullptr), pcre2_match_data_free),
        context(pcre2_match_context_create(nullptr), pcre2_match_context_free),
        deadline{std::chrono::steady_clock::now() + budget.time} {
    if (!context) return;
    pcre2_set_match_limit(context.get(), budget.match_limit);
    pcre2_set_depth_limit(context.get(), budget.match_limit);
    pcre2_set_heap_limit(context.get(), budget.heap_limit_kib);
    pcre2_set_callout(context.get(), check_deadline, &deadline);
  }
  MatchSession(const MatchSession&) = delete;
  MatchSession& operator=(const MatchSession&) = delete;
  [[nodiscard]] bool ready() const { return data && context; }

  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data;
  std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)> context;
  // The callout counts its calls here.
  mutable Deadline deadline;
};

std::string engine_message(int code) {
  std::array<PCRE2_UCHAR, 256> buffer{};
  const int n = pcre2_get_error_message(code, buffer.data(), buffer.size());
  if (n < 0) return {};
  return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
}

// The last line of the engine's description, trimmed.
std::string error_text(std::string_view description) {
  while (!description.empty() && (description.back() == '\n' || description.back() == '\r'))
    description.remove_suffix(1);
  if (const auto cut = description.rfind('\n'); cut != std::string_view::npos)
    description.remove_prefix(cut + 1);
  description = zqm::unicode::trim(description);
  if (description.empty()) return "invalid pattern";
  return std::string(description);
}

// A literal beginning of every match as the byte scan can look for it: without the case option
// only ASCII without "k" and "s" will do, whose other cases are ASCII too (the Kelvin sign and
// the long s are not), so the beginning ends before the first other character.
std::string literal_beginning(std::string_view prefix, FindOptions options) {
  if (options.case_sensitive) return std::string(prefix);
  const auto other = std::find_if(prefix.begin(), prefix.end(), [](char c) {
    const char lower = platform::ascii_lower(c);
    return static_cast<unsigned char>(c) >= 0x80 || lower == 'k' || lower == 's';
  });
  return std::string(prefix.begin(), other);
}

// The literal every match of a pattern begins with, where the pattern plainly starts with one
// and has no alternative: its characters up to the first that has a meaning of its own, less
// the last when a quantifier follows it.
std::string pattern_prefix(std::string_view pattern, FindOptions options) {
  if (pattern.find('|') != std::string_view::npos) return {};
  constexpr std::string_view kMeaningful = "\\^$.|?*+()[]{}";
  std::size_t n = 0;
  while (n < pattern.size() && kMeaningful.find(pattern[n]) == std::string_view::npos) ++n;
  if (n < pattern.size() && std::string_view("?*+{").find(pattern[n]) != std::string_view::npos) {
    if (n == 0) return {};
    --n;
    while (n > 0 && is_continuation(pattern[n])) --n;
  }
  return literal_beginning(pattern.substr(0, n), options);
}

// The places a literal starts in a text, from any offset on, found a block at a time.
class CandidateFeed {
 public:
  // Places are looked for before `stop` only.
  CandidateFeed(std::string_view text, const LiteralScan& scan,
                std::size_t stop = std::string_view::npos)
      : text_(text), scan_(scan), stop_(stop) {}

  // The first place at or after `from`, or npos.
  std::size_t next(std::size_t from) {
    for (;;) {
      while (taken_ < found_.size() && found_[taken_] < from) ++taken_;
      if (taken_ < found_.size()) return found_[taken_];
      if (scanned_ >= last_start()) return std::string_view::npos;
      const std::size_t begin = std::max(from, scanned_);
      if (begin >= last_start()) return std::string_view::npos;
      const std::size_t block_end = std::min(last_start(), begin + kBlock);
      found_.clear();
      taken_ = 0;
      (void)scan_.scan(text_, begin, block_end, [&](std::size_t at) {
        found_.push_back(at);
        return false;
      });
      scanned_ = block_end;
    }
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::size_t last_start() const {
    return std::min(stop_, text_.size() >= scan_.size() ? text_.size() - scan_.size() + 1 : 0);
  }
  std::string_view text_;
  const LiteralScan& scan_;
  std::size_t stop_;
  std::vector<std::size_t> found_;
  std::size_t taken_ = 0;
  std::size_t scanned_ = 0;
};

}  // namespace

FindSpan char_span(std::string_view text, std::size_t byte_start, std::size_t byte_end) {
  CharCounter counter(text);
  const std::size_t start = counter.at(byte_start);
  return {CharOffset{start}, CharOffset{counter.at(byte_end)}};
}

std::expected<CompiledQuery, std::string> compile_query(std::string_view term,
                                                        FindOptions options) {
  std::string body;
  if (options.regex) {
    body = term;
  } else {
    for (char c : term) {
      if (kSyntaxCharacters.find(c) != std::string_view::npos) body += '\\';
      body += c;
    }
  }
  std::string source = options.case_sensitive ? "" : "(?i)";
  source += options.whole_word ? "\\b(?:" + body + ")\\b" : body;
  // The callout that watches the time budget wraps the whole source, so every alternative
  // of the user's pattern passes it.
  const std::string pattern = "(?C1)(?:" + source + ")";

  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* compiled =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                    PCRE2_UTF | PCRE2_UCP | PCRE2_NEVER_BACKSLASH_C, &code, &offset, nullptr);
  if (compiled == nullptr) return std::unexpected(error_text(engine_message(code)));
  CompiledQuery query;
  query.code_ = std::shared_ptr<pcre2_real_code_8>(compiled, pcre2_code_free);
  // The partial mode serves a text read a window at a time.
  query.jit_ = pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD) == 0;
  (void)pcre2_pattern_info(compiled, PCRE2_INFO_MAXLOOKBEHIND, &query.max_lookbehind_);
  query.prefix_ = options.regex ? pattern_prefix(term, options) : literal_beginning(term, options);
  query.prefix_case_sensitive_ = options.case_sensitive;
  return query;
}

std::expected<std::vector<ByteMatch>, std::string> CompiledQuery::matches(
    std::string_view text, const MatchBudget& budget) const {
  return match_all(text, budget, false);
}

std::expected<std::vector<ByteMatch>, std::string> CompiledQuery::matches_in_valid(
    std::string_view text, const MatchBudget& budget) const {
  // A large text in parts side by side, as the literal scans do (see `matches_in_parts`): each
  // part's matches are those that start in it, searched in the whole text from the part's
  // start, and a part that a match of the parts before reaches into is searched again from
  // that match's end. Each part has the budget's time.
  const std::size_t count = vessmer_text::parts::count_for(text.size());
  if (count < 2) return match_all(text, budget, true);
  std::vector<std::size_t> bounds{0};
  for (std::size_t k = 1; k < count; ++k) {
    std::size_t at = std::max(bounds.back(), text.size() / count * k);
    while (at < text.size() && is_continuation(text[at])) ++at;
    bounds.push_back(at);
  }
  bounds.push_back(text.size());
  std::vector<std::expected<std::vector<ByteMatch>, std::string>> found(count);
  vessmer_text::parts::run(count, [&](std::size_t k) {
    found[k] = match_all(text, budget, true, bounds[k], bounds[k + 1]);
  });
  std::size_t taken = 0;  // where the last match kept so far ends
  std::size_t total = 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (!found[k]) return std::unexpected(std::move(found[k].error()));
    if (!found[k]->empty() && found[k]->front().groups[0]->first < taken) {
      found[k] = match_all(text, budget, true, taken, bounds[k + 1]);
      if (!found[k]) return std::unexpected(std::move(found[k].error()));
    }
    if (!found[k]->empty()) taken = found[k]->back().groups[0]->second;
    total += found[k]->size();
  }
  std::vector<ByteMatch> out = std::move(*found.front());
  out.reserve(total);
  for (std::size_t k = 1; k < count; ++k)
    std::move(found[k]->begin(), found[k]->end(), std::back_inserter(out));
  return out;
}

std::expected<std::vector<ByteMatch>, std::string> CompiledQuery::match_all(
    std::string_view text, const MatchBudget& budget, bool valid, std::size_t from,
    std::size_t stop) const {
  ZQM_INVARIANT(code_ != nullptr, "a compiled query holds its pattern");
  const MatchSession session(code_.get(), budget);
  if (!session.ready()) return std::unexpected(std::string(kTooMuchWork));
  pcre2_match_data* data = session.data.get();
  pcre2_match_context* context = session.context.get();
  const Deadline& deadline = session.deadline;

  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  std::vector<ByteMatch> out;
  // The first call checks the text's UTF-8, later ones need not.
  std::uint32_t checked = valid ? PCRE2_NO_UTF_CHECK : 0;
  // In a valid text a pattern with a plain beginning is tried only where that beginning is,
  // anchored there, while those places are few; where they are many, one search from the
  // next of them goes on as far as it must (the engine then finds its own way).
  std::optional<LiteralScan> beginning;
  std::optional<CandidateFeed> places;
  if (valid && !prefix_.empty()) {
    beginning.emplace(prefix_, FindOptions{.case_sensitive = prefix_case_sensitive_});
    places.emplace(text, *beginning, stop);
  }
  std::size_t tried = 0;
  for (std::size_t at = from; at <= text.size();) {
    std::uint32_t anchored = 0;
    if (places) {
      const std::size_t place = places->next(at);
      if (place == std::string_view::npos || place >= stop) break;
      at = place;
      anchored = PCRE2_ANCHORED;
      // Many places: the engine's own search from here on, which reads the text but once.
      if (++tried > 64 && tried * 256 > at - from) {
        places.reset();
        anchored = 0;
      }
    }
    const int rc =
        pcre2_match(code_.get(), subject, text.size(), at, checked | anchored, data, context);
    checked = PCRE2_NO_UTF_CHECK;
    if (rc == PCRE2_ERROR_NOMATCH && anchored != 0) {
      ++at;  // the next place found lies on a character boundary
      continue;
    }
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc == PCRE2_ERROR_BADUTFOFFSET ||
        (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21))
      return std::unexpected(std::string("the searched text is not valid UTF-8"));
    if (rc < 0 || deadline.expired) return std::unexpected(std::string(kTooMuchWork));
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    const std::uint32_t pairs = pcre2_get_ovector_count(data);
    ZQM_INVARIANT(ovector[0] != PCRE2_UNSET, "group 0 always matches");
    const std::size_t start = ovector[0];
    const std::size_t end = ovector[1];
    if (start >= stop) break;
    if (end <= start) {
      // An empty match: step over one character and search again.
      if (start >= text.size()) break;
      at = next_char_end(text, start);
      continue;
    }
    out.push_back(byte_match(ovector, pairs));
    at = end;
  }
  return out;
}

std::expected<CompiledQuery::LinesUnfinished, std::string> CompiledQuery::each_line_match(
    std::string_view text, LineMatchReport found, void* report_context,
    const MatchBudget& budget) const {
  ZQM_INVARIANT(code_ != nullptr, "a compiled query holds its pattern");
  // A walk calls this once per file: the engine's match data and context of the last pattern
  // this thread matched are kept for the next text, the deadline started afresh.
  struct Kept {
    std::shared_ptr<pcre2_real_code_8> code;
    MatchBudget budget;
    std::unique_ptr<MatchSession> session;
  };
  thread_local Kept kept;
  if (kept.code != code_ || kept.budget.match_limit != budget.match_limit ||
      kept.budget.heap_limit_kib != budget.heap_limit_kib || !kept.session) {
    kept.session = std::make_unique<MatchSession>(code_.get(), budget);
    kept.code = code_;
    kept.budget = budget;
  }
  MatchSession& session = *kept.session;
  if (!session.ready()) return std::unexpected(std::string(kTooMuchWork));
  session.deadline = Deadline{std::chrono::steady_clock::now() + budget.time};
  pcre2_match_data* data = session.data.get();
  pcre2_match_context* context = session.context.get();
  const Deadline& deadline = session.deadline;

  std::optional<LiteralScan> beginning;
  std::optional<CandidateFeed> places;
  if (!prefix_.empty()) {
    beginning.emplace(prefix_, FindOptions{.case_sensitive = prefix_case_sensitive_});
    places.emplace(text, *beginning);
  }
  const char* bytes = text.data();
  LinesUnfinished unfinished;
  // Every match of one line, searched as a subject of its own; false when the search ends
  // here (the report stopped it, or the time ran out).
  const auto line_matches = [&](std::size_t line_start, std::size_t line_end) -> bool {
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(bytes + line_start);
    const std::size_t length = line_end - line_start;
    for (std::size_t at = 0; at <= length;) {
      const int rc =
          pcre2_match(code_.get(), subject, length, at, PCRE2_NO_UTF_CHECK, data, context);
      if (rc == PCRE2_ERROR_NOMATCH) break;
      if (deadline.expired) {
        unfinished.out_of_time = line_start;
        return false;
      }
      if (rc < 0) {
        // The engine's limits hold for one call: the next line starts afresh.
        unfinished.given_up.push_back(line_start);
        break;
      }
      const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
      const std::size_t start = ovector[0];
      const std::size_t end = ovector[1];
      if (end <= start) {
        if (start >= length) break;
        at = next_char_end(text.substr(line_start, length), start);
        continue;
      }
      if (!found(report_context, line_start, line_end, line_start + start, line_start + end))
        return false;
      at = end;
    }
    return true;
  };
  const auto line_end_from = [&](std::size_t at) {
    const void* nl = std::memchr(bytes + at, '\n', text.size() - at);
    return nl == nullptr ? text.size()
                         : static_cast<std::size_t>(static_cast<const char*>(nl) - bytes);
  };
  std::size_t line_start = 0;
  while (line_start < text.size()) {
    if (beginning) {
      // The next line that holds the literal; the lines before it cannot match.
      const std::size_t place = places->next(line_start);
      if (place == std::string_view::npos) break;
      const void* back =
          place == line_start ? nullptr : memrchr(bytes + line_start, '\n', place - line_start);
      if (back != nullptr)
        line_start = static_cast<std::size_t>(static_cast<const char*>(back) - bytes) + 1;
    }
    const std::size_t line_end = line_end_from(line_start);
    if (!line_matches(line_start, line_end)) break;
    line_start = line_end + 1;
  }
  return unfinished;
}

std::expected<void, std::string> CompiledQuery::matches_in_windows(std::size_t size,
                                                                   const Windows& windows,
                                                                   const MatchBudget& budget,
                                                                   std::size_t from,
                                                                   std::size_t stop) const {
  ZQM_INVARIANT(code_ != nullptr, "a compiled query holds its pattern");
  const MatchSession session(code_.get(), budget);
  if (!session.ready()) return std::unexpected(std::string(kTooMuchWork));
  pcre2_match_data* data = session.data.get();
  pcre2_match_context* context = session.context.get();
  const Deadline& deadline = session.deadline;

  // A window holds, before the place its search goes on, the characters that a lookbehind or
  // a \b there may read, with room for lookbehinds inside lookbehinds; after it, at least a
  // step of text, and twice what a match that went on past the last window's end had read.
  const std::size_t kept_before = 4 * (8 * std::size_t{max_lookbehind_} + 8);
  constexpr std::size_t kStep = std::size_t{256} << 10;
  std::optional<LiteralScan> beginning;
  if (!prefix_.empty())
    beginning.emplace(prefix_, FindOptions{.case_sensitive = prefix_case_sensitive_});
  bool by_places = beginning.has_value();
  std::size_t tried = 0;
  std::size_t pos = from;  // no match starts before this that is not reported
  std::size_t wanted = kStep;
  while (pos <= size && pos < stop) {
    const std::size_t asked = wanted;
    std::size_t window_start = pos > kept_before ? pos - kept_before : 0;
    std::string_view window =
        windows.window(windows.context, window_start, pos - window_start + wanted);
    // On a character boundary.
    while (window_start < pos && !window.empty() && is_continuation(window.front())) {
      window.remove_prefix(1);
      ++window_start;
    }
    const bool last = window_start + window.size() >= size;
    wanted = kStep;
    // The text before the window is there for lookbehinds, never a beginning for "^" or "\A";
    // before the text's end the engine reports a match that more text could change ("$", "\Z"
    // and "\b" at the window's end among them) as partial.
    const std::uint32_t options = PCRE2_NO_UTF_CHECK | (last ? 0 : PCRE2_PARTIAL_HARD) |
                                  (window_start > 0 ? PCRE2_NOTBOL : 0);
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(window.data());
    std::optional<CandidateFeed> places;
    // Places at or after the stop are not looked for.
    const std::size_t window_stop = stop > window_start ? stop - window_start : 0;
    if (by_places) places.emplace(window, *beginning, window_stop);
    std::size_t at = pos - window_start;
    std::size_t next_pos = std::string_view::npos;  // where the next window's search goes on
    while (next_pos == std::string_view::npos) {
      std::uint32_t anchored = 0;
      if (places) {
        const std::size_t place = places->next(at);
        if (place == std::string_view::npos) {
          if (last || window_stop <= window.size()) return {};
          // A beginning that may go on past the window is looked for again in the next one.
          std::size_t cut =
              window.size() >= prefix_.size() ? window.size() - prefix_.size() + 1 : 0;
          while (cut > at && is_continuation(window[cut])) --cut;
          next_pos = window_start + std::max(cut, at);
          break;
        }
        at = place;
        anchored = PCRE2_ANCHORED;
        if (++tried > 64 && tried * 256 > window_start + at - from) {
          by_places = false;
          places.reset();
          anchored = 0;
        }
      }
      const int rc =
          pcre2_match(code_.get(), subject, window.size(), at, options | anchored, data, context);
      if (rc == PCRE2_ERROR_NOMATCH && anchored != 0) {
        ++at;  // the next place found lies on a character boundary
        continue;
      }
      if (rc == PCRE2_ERROR_NOMATCH) {
        if (last) return {};
        next_pos = window_start + window.size();
        break;
      }
      const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
      if (rc == PCRE2_ERROR_PARTIAL) {
        // A match that may go on past the window: tried again from its start in a larger one.
        next_pos = window_start + ovector[0];
        wanted = std::max(kStep, 2 * (window.size() - ovector[0]));
        break;
      }
      if (rc < 0 || deadline.expired) return std::unexpected(std::string(kTooMuchWork));
      const std::size_t start = ovector[0];
      const std::size_t end = ovector[1];
      if (start >= window_stop) return {};
      if (end <= start) {
        // An empty match: step over one character and search again.
        if (start >= window.size()) {
          if (last) return {};
          next_pos = window_start + window.size();
          break;
        }
        at = next_char_end(window, start);
        continue;
      }
      if (windows.found_groups != nullptr) {
        windows.found_groups(windows.context, window, window_start,
                             byte_match(ovector, pcre2_get_ovector_count(data)));
      } else {
        windows.found(windows.context, window, window_start, start, end);
      }
      at = end;
      if (at >= window.size()) {
        if (last) return {};
        next_pos = window_start + at;
      }
    }
    // A window that settled nothing (a match that goes on past it from the first place
    // looked at) is asked again larger.
    if (next_pos == pos) wanted = std::max(wanted, 2 * asked);
    pos = next_pos;
  }
  return {};
}

std::vector<FindSpan> find_literal(std::string_view text, std::string_view term,
                                   FindOptions options) {
  std::vector<FindSpan> out;
  if (term.empty()) return out;
  if (LiteralScan::applies(term, options)) {
    const LiteralScan scan(term, options);
    if (!scan.watches_kelvin() || text.find(kKelvinSign) == std::string_view::npos) {
      CharCounter counter(text);
      const std::size_t limit = text.size() >= term.size() ? text.size() - term.size() + 1 : 0;
      scan.scan(text, 0, limit, [&](std::size_t start) {
        const std::size_t start_chars = counter.at(start);
        out.push_back({CharOffset{start_chars}, CharOffset{start_chars + scan.chars()}});
        return true;
      });
      return out;
    }
  }
  // Without the case option: a term beyond ASCII, or a text with a Kelvin sign that the byte
  // scan would miss, found by one character of the term in each of its cases instead.
  FoldedScan folded = FoldedScan::make(term, options);
  if (folded.watches_kelvin() && text.find(kKelvinSign) != std::string_view::npos)
    folded = FoldedScan::by_character(term, options);
  CharCounter counter(text);
  const std::size_t n = folded.anchor_size();
  const std::size_t limit = text.size() >= n ? text.size() - n + 1 : 0;
  folded.scan(text, 0, 0, limit, [&](std::size_t start, std::size_t) {
    const std::size_t start_chars = counter.at(start);
    out.push_back({CharOffset{start_chars}, CharOffset{start_chars + folded.match_chars()}});
  });
  return out;
}

std::string expand_template(std::string_view replacement, std::string_view text,
                            const ByteMatch& match) {
  ZQM_INVARIANT(!match.groups.empty() && match.groups[0].has_value(), "group 0 always matches");
  auto group = [&](std::size_t g) -> std::string_view {
    if (g >= match.groups.size() || !match.groups[g]) return {};
    const auto [start, end] = *match.groups[g];
    return text.substr(start, end - start);
  };
  std::string out;
  for (std::size_t i = 0; i < replacement.size(); ++i) {
    const char c = replacement[i];
    if (c == '&') {
      out += group(0);
    } else if (c != '\\') {
      out += c;
    } else if (i + 1 == replacement.size()) {
      out += '\\';
    } else {
      const char next = replacement[++i];
      if (next >= '0' && next <= '9') {
        out += group(static_cast<std::size_t>(next - '0'));
      } else if (next == 'n') {
        out += '\n';
      } else if (next == 't') {
        out += '\t';
      } else {
        // The escaped character whole, also when it takes several bytes.
        const std::size_t length = platform::utf8::decode(replacement, i).length;
        out += replacement.substr(i, length);
        i += length - 1;
      }
    }
  }
  return out;
}

std::vector<FindSpan> find_spans(std::string_view text, std::string_view term,
                                 FindOptions options) {
  auto found = find_matches(text, term, {}, options);
  if (!found) return {};
  std::vector<FindSpan> out;
  out.reserve(found->size());
  for (auto& m : *found) out.push_back({m.start, m.end});
  return out;
}

std::expected<std::vector<FindMatch>, std::string> find_matches(std::string_view text,
                                                                std::string_view term,
                                                                std::string_view replacement,
                                                                FindOptions options) {
  std::vector<FindMatch> out;
  if (term.empty()) return out;
  if (!options.regex) {
    for (const auto& span : find_literal(text, term, options))
      out.push_back({span.start, span.end, std::string(replacement)});
    return out;
  }
  auto query = compile_query(term, options);
  if (!query) return std::unexpected(std::move(query.error()));
  auto found = query->matches(text);
  if (!found) return std::unexpected(std::move(found.error()));
  CharCounter counter(text);
  out.reserve(found->size());
  for (const auto& m : *found) {
    const auto [start, end] = *m.groups[0];
    const std::size_t start_chars = counter.at(start);
    out.push_back({CharOffset{start_chars}, CharOffset{counter.at(end)},
                   expand_template(replacement, text, m)});
  }
  return out;
}

namespace {

// A match list grows by doubling into storage that may take huge pages: a search of a large
// document can find millions of matches, and where first touching memory is costly (in a
// virtual machine a page fault may cost tens of microseconds) faulting in the list page by
// page took ten times as long as the search itself.
void reserve_list(std::vector<CharRange>& list, std::size_t capacity) {
  std::vector<CharRange> bigger;
  bigger.reserve(capacity);
  // Only a hint: where the system refuses it the list is the same, only slower to fill.
  platform::advise_huge_pages(bigger.data(), bigger.capacity() * sizeof(CharRange),
                              platform::Filling::Gradually);
  bigger.assign(list.begin(), list.end());
  list.swap(bigger);
}

void grow(std::vector<CharRange>& list) {
  reserve_list(list, std::max<std::size_t>(4096, 2 * list.capacity()));
}

// The bytes of a rope from one offset on, as one view where its chunks lie side by side in
// memory (a loaded text is one block until it is edited), else as a copy: up to `most` bytes
// of a view, and up to `most_copied` of a copy, which is kept small so that it stays in the
// processor's caches. Never less than `least` bytes, where the rope has them. A view that has
// its `least` bytes ends where the next chunk lies elsewhere, so that only the few bytes about
// an edited place are copied, never the long stretch of the loaded block before it.
class RopeWindow {
 public:
  explicit RopeWindow(const vessmer_text::Rope& rope) : rope_(rope) {}

  std::string_view fill(std::size_t from, std::size_t end, std::size_t least, std::size_t most,
                        std::size_t most_copied) {
    copy_.clear();
    std::string_view view;
    bool copied = false;
    std::size_t at = from;
    rope_.visit_chunks(
        ByteOffset{from}, ByteOffset{end}, [&](const vessmer_text::RopeChunk& chunk) {
          const std::size_t skip = at - chunk.start.value;
          const std::string_view piece =
              chunk.text.substr(skip, std::min(chunk.text.size() - skip, end - at));
          if (!copied && (view.empty() || view.data() + view.size() == piece.data())) {
            view = {view.empty() ? piece.data() : view.data(), view.size() + piece.size()};
          } else if (!copied && view.size() >= least) {
            return false;
          } else {
            if (!copied) copy_.assign(view);
            copied = true;
            copy_.append(piece);
          }
          at += piece.size();
          const std::size_t size = copied ? copy_.size() : view.size();
          return size < std::max(least, copied ? most_copied : most);
        });
    return copied ? std::string_view(copy_) : view;
  }

 private:
  const vessmer_text::Rope& rope_;
  std::string copy_;
};

// How far apart two matches may lie for the second's character offset to be counted on from
// the first's rather than asked of the rope.
constexpr std::size_t kCountedReach = std::size_t{16} << 10;

// The rope's character offsets of byte offsets into a window of it that only grow: counted on
// from the offset before where that is near, else asked of the rope, so that matches far
// apart cost no count of the bytes between them.
class RopeChars {
 public:
  RopeChars(const vessmer_text::Rope& rope, std::string_view window, std::size_t window_start)
      : rope_(rope), window_(window), window_start_(window_start) {}

  std::size_t at(std::size_t byte) {
    if (!counter_ || byte - counted_from_ > kCountedReach) {
      counted_from_ = byte;
      counted_chars_ = rope_.byte_to_char(ByteOffset{window_start_ + byte}).value;
      counter_.emplace(window_.substr(byte));
      return counted_chars_;
    }
    return counted_chars_ + counter_->at(byte - counted_from_);
  }

 private:
  const vessmer_text::Rope& rope_;
  std::string_view window_;
  std::size_t window_start_;
  std::optional<CharCounter> counter_;
  std::size_t counted_from_ = 0;   // where in the window the counter starts
  std::size_t counted_chars_ = 0;  // the rope's characters before that
};

// A pattern's walk over a range of a rope for `CompiledQuery::matches_in_windows`: views of the
// loaded block where they reach, copies of a step's length elsewhere, and the rope's character
// positions of the bytes of the window at hand.
class PatternWalk {
 public:
  PatternWalk(const vessmer_text::Rope& rope, std::size_t from, std::size_t to)
      : rope_(rope), from_(from), to_(to), reader_(rope) {}

  static std::string_view window(void* context, std::size_t start, std::size_t least) {
    auto& w = *static_cast<PatternWalk*>(context);
    w.chars_.reset();
    w.chars_window_ = nullptr;
    return w.reader_.fill(w.from_ + start, w.to_, least, std::size_t{16} << 20, least);
  }

  // The match's character range in the rope, from its byte range in `window`.
  CharRange chars_of(std::string_view window, std::size_t window_start, std::size_t start,
                     std::size_t end) {
    if (chars_window_ != window.data()) {
      chars_.emplace(rope_, window, from_ + window_start);
      chars_window_ = window.data();
    }
    const std::size_t start_chars = chars_->at(start);
    return {CharOffset{start_chars}, CharOffset{chars_->at(end)}};
  }

 private:
  const vessmer_text::Rope& rope_;
  std::size_t from_;
  std::size_t to_;
  RopeWindow reader_;
  std::optional<RopeChars> chars_;
  const char* chars_window_ = nullptr;
};

// A literal as the window walk below takes it, like a FoldedScan.
class LiteralWindows {
 public:
  explicit LiteralWindows(const LiteralScan& scan) : scan_(scan) {}
  bool watches_kelvin() const { return scan_.watches_kelvin(); }
  std::size_t anchor_size() const { return scan_.size(); }
  std::size_t match_chars() const { return scan_.chars(); }
  std::size_t needs_before() const { return 4; }
  std::size_t needs_after() const { return scan_.size() + 3; }
  template <class Report>
  std::pair<std::size_t, std::size_t> scan(std::string_view text, std::size_t from,
                                           std::size_t min_start, std::size_t limit,
                                           Report&& report) const {
    const std::size_t n = scan_.size();
    const std::size_t resume =
        scan_.scan(text, std::max(from, min_start), limit, [&](std::size_t s) {
          report(s, s + n);
          return true;
        });
    return {resume, resume};
  }

 private:
  const LiteralScan& scan_;
};

// The matches of a range of the rope, read through a window of its chunks that moves along
// the range; false when the text holds a Kelvin sign the scan would have to compare.
// With `context`, the window starts that many characters before the range, which the scan
// reads as the text before its matches (a whole word's start) and finds none in.
template <class Scan>
bool matches_in_rope(const vessmer_text::Rope& rope, CharRange range, const Scan& scan,
                     std::vector<CharRange>& out, std::size_t context = 0) {
  // A copied window holds what a match and the characters around it need, with room to spare
  // so that the bytes read again by the next window are few; a view may be much larger.
  const std::size_t least = scan.needs_before() + scan.needs_after() + 64;
  const std::size_t most_copied = std::max<std::size_t>(std::size_t{64} << 10, 2 * least);
  const std::size_t most = std::max<std::size_t>(std::size_t{16} << 20, 2 * least);
  RopeWindow reader(rope);
  // Of the window, in the rope.
  std::size_t start = rope.char_to_byte(CharOffset{range.start.value - context}).value;
  const std::size_t end = rope.char_to_byte(range.end).value;
  // Where the window's first place to look is, and where its first match may start.
  std::size_t from = rope.char_to_byte(range.start).value - start;
  std::size_t min_start = from;
  std::size_t checked = start;  // the bytes before this were looked at for a Kelvin sign
  for (;;) {
    const std::string_view window = reader.fill(start, end, least, most, most_copied);
    const std::size_t window_end = start + window.size();
    if (scan.watches_kelvin() &&
        window.substr(checked - start).find(kKelvinSign) != std::string_view::npos)
      return false;
    checked = window_end;
    const bool last = window_end >= end;
    // Before the range's end a match must leave room for the whole character after it.
    std::size_t limit = 0;
    if (!last) {
      limit = window.size() - scan.needs_after();
    } else if (window.size() >= scan.anchor_size()) {
      limit = window.size() - scan.anchor_size() + 1;
    }
    RopeChars chars(rope, window, start);
    const auto [resume, next_start] =
        scan.scan(window, from, min_start, limit, [&](std::size_t s, std::size_t) {
          const std::size_t start_chars = chars.at(s);
          if (out.size() == out.capacity()) grow(out);
          out.push_back({CharOffset{start_chars}, CharOffset{start_chars + scan.match_chars()}});
        });
    if (last) return true;
    // The next window starts with what the places to look at after `resume` need before them.
    std::size_t cut = resume - scan.needs_before();
    while (cut > 0 && is_continuation(window[cut])) --cut;
    start += cut;
    from = resume - cut;
    min_start = next_start > cut ? next_start - cut : 0;
  }
}

// The matches of a large range, its parts scanned side by side on threads of their own: a
// search of a loaded file is bound by one core's speed through memory. A part's matches are
// those that start in it. It reads on past its end by a match and the character after it, and
// before its start by what a match needs to see there, so that it finds what one scan of the
// whole range finds from the part's start on; where a match of the part before reaches into
// it, it is scanned again from that match's end, as the one scan would go on.
template <class Scan>
bool matches_in_parts(const vessmer_text::Rope& rope, CharRange range, const Scan& scan,
                      std::vector<CharRange>& out) {
  const std::size_t from = rope.char_to_byte(range.start).value;
  const std::size_t to = rope.char_to_byte(range.end).value;
  const std::size_t count = vessmer_text::parts::count_for(to - from);
  if (count < 2) return matches_in_rope(rope, range, scan, out);
  std::vector<std::size_t> bounds{range.start.value};
  for (std::size_t k = 1; k < count; ++k) {
    const std::size_t at = rope.byte_to_char(ByteOffset{from + (to - from) / count * k}).value;
    bounds.push_back(std::clamp(at, bounds.back(), range.end.value));
  }
  bounds.push_back(range.end.value);
  const auto scan_part = [&](std::size_t k, std::size_t first, std::vector<CharRange>& into) {
    Scan own = scan;  // a scan may keep working lists of its own
    const std::size_t next = bounds[k + 1];
    const std::size_t end = std::min(range.end.value, next + scan.match_chars() + 1);
    const std::size_t context = k == 0 ? 0 : std::min(first, scan.needs_before());
    if (first >= next) return true;
    if (!matches_in_rope(rope, CharRange{CharOffset{first}, CharOffset{end}}, own, into, context))
      return false;
    while (!into.empty() && into.back().start.value >= next) into.pop_back();
    return true;
  };
  std::vector<std::vector<CharRange>> found(count);
  std::vector<char> scanned(count, 0);
  vessmer_text::parts::run(
      count, [&](std::size_t k) { scanned[k] = scan_part(k, bounds[k], found[k]) ? 1 : 0; });
  if (std::find(scanned.begin(), scanned.end(), 0) != scanned.end()) return false;
  std::size_t taken = 0;  // where the last match kept so far ends
  for (std::size_t k = 0; k < count; ++k) {
    if (!found[k].empty() && found[k].front().start.value < taken) {
      found[k].clear();
      if (!scan_part(k, taken, found[k])) return false;
    }
    if (!found[k].empty()) taken = found[k].back().end.value;
  }
  std::size_t total = 0;
  for (const auto& part : found) total += part.size();
  out = std::move(found.front());
  if (out.capacity() < total) reserve_list(out, total);
  for (std::size_t k = 1; k < count; ++k) out.insert(out.end(), found[k].begin(), found[k].end());
  return true;
}

}  // namespace

std::expected<void, std::string> find_in_rope(const vessmer_text::Rope& rope, CharRange range,
                                              std::string_view term, FindOptions options,
                                              std::vector<CharRange>& into) {
  into.clear();
  if (term.empty()) return {};
  if (!options.regex) {
    if (LiteralScan::applies(term, options)) {
      const LiteralScan scan(term, options);
      if (matches_in_parts(rope, range, LiteralWindows(scan), into)) return {};
    } else if (matches_in_parts(rope, range, FoldedScan::make(term, options), into)) {
      return {};
    }
    // A Kelvin sign where the scan would have to compare it: by one character of the term in
    // each of its cases, which needs no such care.
    into.clear();
    const bool found = matches_in_parts(rope, range, FoldedScan::by_character(term, options), into);
    ZQM_INVARIANT(found, "a search by a character's cases compares every place it finds");
    return {};
  }
  // A pattern: in place where the range lies in one block of memory, else a window at a time.
  auto query = compile_query(term, options);
  if (!query) return std::unexpected(std::move(query.error()));
  const std::size_t from = rope.char_to_byte(range.start).value;
  const std::size_t to = rope.char_to_byte(range.end).value;
  RopeWindow reader(rope);
  const std::string_view text = reader.fill(from, to, 0, to - from, 0);
  if (text.size() == to - from) {
    auto found = query->matches_in_valid(text);
    if (!found) return std::unexpected(std::move(found.error()));
    RopeChars chars(rope, text, from);
    into.reserve(found->size());
    for (const ByteMatch& m : *found) {
      const auto [start, end] = *m.groups[0];
      const std::size_t start_chars = chars.at(start);
      into.push_back({CharOffset{start_chars}, CharOffset{chars.at(end)}});
    }
    return {};
  }
  // Views of the loaded block where they reach, copies of a step's length elsewhere. A large
  // range in parts side by side, as `matches_in_parts` does for literals: the matches that
  // start in each part, and a part that a match of the parts before reaches into searched
  // again from that match's end.
  const auto search_part = [&](std::size_t first, std::size_t stop, std::vector<CharRange>& found) {
    struct Walk : PatternWalk {
      std::vector<CharRange>& into;
    } walk{{rope, from, to}, found};
    const CompiledQuery::Windows windows{
        .window = &PatternWalk::window,
        .found =
            [](void* context, std::string_view window, std::size_t window_start, std::size_t start,
               std::size_t end) {
              auto& w = static_cast<Walk&>(*static_cast<PatternWalk*>(context));
              if (w.into.size() == w.into.capacity()) grow(w.into);
              w.into.push_back(w.chars_of(window, window_start, start, end));
            },
        .context = static_cast<PatternWalk*>(&walk),
    };
    return query->matches_in_windows(to - from, windows, {}, first, stop);
  };
  const std::size_t count = vessmer_text::parts::count_for(to - from);
  std::vector<std::size_t> bounds{0};  // bytes from `from`, on character boundaries
  for (std::size_t k = 1; k < count; ++k) {
    const CharOffset at = rope.byte_to_char(ByteOffset{from + (to - from) / count * k});
    bounds.push_back(std::max(bounds.back(), rope.char_to_byte(at).value - from));
  }
  bounds.push_back(to - from);
  std::vector<std::vector<CharRange>> found(count);
  std::vector<std::expected<void, std::string>> searched(count);
  vessmer_text::parts::run(count, [&](std::size_t k) {
    searched[k] =
        search_part(bounds[k], k + 1 < count ? bounds[k + 1] : std::string_view::npos, found[k]);
  });
  std::size_t taken = range.start.value;  // where the last match kept so far ends
  std::size_t total = 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (!searched[k]) return std::unexpected(std::move(searched[k].error()));
    if (!found[k].empty() && found[k].front().start.value < taken) {
      found[k].clear();
      const std::size_t first = rope.char_to_byte(CharOffset{taken}).value - from;
      if (auto again =
              search_part(first, k + 1 < count ? bounds[k + 1] : std::string_view::npos, found[k]);
          !again)
        return std::unexpected(std::move(again.error()));
    }
    if (!found[k].empty()) taken = found[k].back().end.value;
    total += found[k].size();
  }
  into = std::move(found.front());
  if (into.capacity() < total) reserve_list(into, total);
  for (std::size_t k = 1; k < count; ++k) into.insert(into.end(), found[k].begin(), found[k].end());
  return {};
}

std::expected<std::vector<FindMatch>, std::string> find_replacements_in_rope(
    const vessmer_text::Rope& rope, CharRange range, std::string_view term,
    std::string_view replacement, FindOptions options, std::optional<CharOffset> only_at) {
  std::vector<FindMatch> out;
  if (term.empty()) return out;
  if (!options.regex) {
    // A literal's replacement is the text as typed.
    std::vector<CharRange> ranges;
    if (auto found = find_in_rope(rope, range, term, options, ranges); !found)
      return std::unexpected(std::move(found.error()));
    for (const CharRange& r : ranges)
      if (!only_at || r.start == *only_at)
        out.push_back({r.start, r.end, std::string(replacement)});
    return out;
  }
  auto query = compile_query(term, options);
  if (!query) return std::unexpected(std::move(query.error()));
  if (only_at && (*only_at < range.start || *only_at >= range.end)) return out;
  const std::size_t from = rope.char_to_byte(range.start).value;
  const std::size_t to = rope.char_to_byte(range.end).value;
  // Each replacement is made while its match's window is at hand.
  struct Walk : PatternWalk {
    std::string_view replacement;
    std::vector<FindMatch>& into;
  } walk{{rope, from, to}, replacement, out};
  const CompiledQuery::Windows windows{
      .window = &PatternWalk::window,
      .found = nullptr,
      .context = static_cast<PatternWalk*>(&walk),
      .found_groups =
          [](void* context, std::string_view window, std::size_t window_start,
             const ByteMatch& match) {
            auto& w = static_cast<Walk&>(*static_cast<PatternWalk*>(context));
            const auto [start, end] = *match.groups[0];
            const CharRange at = w.chars_of(window, window_start, start, end);
            w.into.push_back({at.start, at.end, expand_template(w.replacement, window, match)});
          },
  };
  const std::size_t first = only_at ? rope.char_to_byte(*only_at).value - from : 0;
  const std::size_t stop = only_at ? first + 1 : std::string_view::npos;
  if (auto searched = query->matches_in_windows(to - from, windows, {}, first, stop); !searched) {
    out.clear();
    return std::unexpected(std::move(searched.error()));
  }
  return out;
}

}  // namespace editor_search
