/*
 * Runs the shared histogram engine over lines that already carry their hashes, so indexing reads
 * only the stored hash and the text is needed just to confirm a match.
 */
#include "vessmer-diff/src/histogram.hpp"

#include "vessmer-diff/src/histogram_engine.hpp"

namespace histogram {
namespace {

// Lines are keyed by their hash; equal hashes still need equal texts.
struct LinePair {
  std::span<const diff::DiffLine> old_lines;
  std::span<const diff::DiffLine> new_lines;

  std::uint64_t old_size() const { return old_lines.size(); }
  std::uint64_t new_size() const { return new_lines.size(); }
  std::uint64_t old_key(std::uint64_t i) const { return old_lines[i].hash; }
  std::uint64_t new_key(std::uint64_t j) const { return new_lines[j].hash; }
  bool same(std::uint64_t i, std::uint64_t j) const {
    const diff::DiffLine& a = old_lines[i];
    const diff::DiffLine& b = new_lines[j];
    // Comparing hashes first rejects lines whose hashes differ without reading their text, which
    // matters because trimming and anchor growth call this repeatedly.
    return a.hash == b.hash && a.text == b.text;
  }
};

}  // namespace

std::vector<diff::DiffOp> diff(std::span<const diff::DiffLine> old_lines,
                               std::span<const diff::DiffLine> new_lines) {
  return diff::engine::run(LinePair{old_lines, new_lines});
}

}  // namespace histogram
