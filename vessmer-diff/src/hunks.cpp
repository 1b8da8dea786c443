/*
 * Groups an edit list into hunks, each a stretch of changes with up to `context` unchanged
 * elements on either side. The ops must be in order and contiguous, with neighbouring Equal runs
 * already merged, because a hunk's extent comes from its first and last op and its outer context
 * from a single adjacent op. A list without changes gives no hunks.
 */
#include <algorithm>
#include <utility>

#include "platform/src/invariant.hpp"
#include "vessmer-diff/src/lib.hpp"

namespace diff {
namespace {

bool is_change(const DiffOp& op) {
  return op.tag != DiffTag::Equal;
}

// An unchanged run this long splits two hunks: it holds more than both contexts together.
bool splits(const DiffOp& equal, std::uint64_t context) {
  // With a context of 3, a run of 6 stays inside one hunk and a run of 7 splits. Subtracting
  // avoids the overflow that doubling a huge context would risk.
  return equal.old_len > context && equal.old_len - context > context;
}

}  // namespace

std::vector<Hunk> hunks(std::span<const DiffOp> ops, std::uint64_t context) {
  std::vector<Hunk> result;
  const std::size_t n = ops.size();
  // "No change follows this op" is one comparison against the last change's index.
  std::size_t last_change = n;
  for (std::size_t k = n; k-- > 0;) {
    if (is_change(ops[k])) {
      last_change = k;
      break;
    }
  }
  if (last_change == n) return result;

  std::size_t i = 0;
  while (i < n) {
    std::size_t c = i;
    while (c < n && !is_change(ops[c])) ++c;
    if (c == n) break;

    Hunk hunk;
    if (c > 0 && !is_change(ops[c - 1])) {
      const DiffOp& before = ops[c - 1];
      const std::uint64_t k = std::min(context, before.old_len);
      if (k > 0)
        hunk.ops.push_back({before.old_start + before.old_len - k, k,
                            before.new_start + before.old_len - k, k, DiffTag::Equal});
    }

    std::size_t j = c;
    for (std::size_t w = c; w < n; ++w) {
      const DiffOp& op = ops[w];
      if (is_change(op)) {
        hunk.ops.push_back(op);
        j = w;
        continue;
      }
      // An Equal run after the last change is not taken whole; the trailing context below clips
      // it.
      if (w + 1 == n || w > last_change || splits(op, context)) break;
      hunk.ops.push_back(op);
    }

    if (j + 1 < n && !is_change(ops[j + 1])) {
      const DiffOp& after = ops[j + 1];
      const std::uint64_t k = std::min(after.old_len, context);
      if (k > 0) hunk.ops.push_back({after.old_start, k, after.new_start, k, DiffTag::Equal});
    }

    ZQM_INVARIANT(std::any_of(hunk.ops.begin(), hunk.ops.end(), is_change),
                  "a hunk holds at least one change");
    const DiffOp& first = hunk.ops.front();
    const DiffOp& last = hunk.ops.back();
    hunk.old_start = first.old_start;
    hunk.old_len = last.old_start + last.old_len - first.old_start;
    hunk.new_start = first.new_start;
    hunk.new_len = last.new_start + last.new_len - first.new_start;
    result.push_back(std::move(hunk));
    // Skips the Equal run that ended this hunk; the next pass still reads it as ops[c - 1] for its
    // leading context.
    i = j + 2;
  }
  return result;
}

}  // namespace diff
