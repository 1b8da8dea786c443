/*
 * Adapts two character spans to the shared histogram engine and returns the edit list it builds,
 * without copying the characters.
 */
#include "vessmer-diff/src/char_diff.hpp"

#include "vessmer-diff/src/histogram_engine.hpp"

namespace char_diff {
namespace {

// Characters are their own keys.
struct CharPair {
  std::span<const char32_t> old_chars;
  std::span<const char32_t> new_chars;

  std::uint64_t old_size() const { return old_chars.size(); }
  std::uint64_t new_size() const { return new_chars.size(); }
  std::uint64_t old_key(std::uint64_t i) const { return old_chars[i]; }
  std::uint64_t new_key(std::uint64_t j) const { return new_chars[j]; }
  bool same(std::uint64_t i, std::uint64_t j) const { return old_chars[i] == new_chars[j]; }
};

}  // namespace

std::vector<diff::DiffOp> diff(std::span<const char32_t> old_chars,
                               std::span<const char32_t> new_chars) {
  // The temporary pair lives until this full expression ends, so the engine can hold it by
  // reference throughout the run.
  return diff::engine::run(CharPair{old_chars, new_chars});
}

}  // namespace char_diff
