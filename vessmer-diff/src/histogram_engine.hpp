// The histogram algorithm shared by the line and the character diff. Only their two source
// files include this, so the template never reaches a widely included header.
//
// A sequence pair `Seq` provides:
//   std::uint64_t old_size() const, new_size() const;
//   std::uint64_t old_key(std::uint64_t i) const, new_key(std::uint64_t j) const;
//   bool same(std::uint64_t i, std::uint64_t j) const;  // old element i equals new element j
// Elements with equal keys may still differ (line hash collisions); `same` decides.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "vessmer-diff/src/lib.hpp"

namespace diff::engine {

// A key occurring more often than this in the old range never starts an anchor.
inline constexpr std::uint64_t kAnchorLimit = 64;

// Marks a working-list item that still has to be compared; no result op carries it.
inline constexpr auto kPending = static_cast<DiffTag>(255);

// `Pos` holds positions relative to the current old range: 32 bits when the inputs allow
// it, which halves the index's memory traffic on large files.
template <class Seq, class Pos>
class Histogram {
 public:
  explicit Histogram(const Seq& seq) : seq_(seq) {}

  std::vector<DiffOp> run() {
    std::vector<DiffOp> result;
    // A last-in, first-out list instead of recursion: no input depth can exhaust the stack.
    std::vector<DiffOp> work;
    work.push_back({0, seq_.old_size(), 0, seq_.new_size(), kPending});
    while (!work.empty()) {
      const DiffOp item = work.back();
      work.pop_back();
      if (item.tag != kPending) {
        result.push_back(item);
        continue;
      }
      const auto [os, ol, ns, nl, tag] = item;
      if (ol == 0 && nl == 0) continue;
      if (ol == 0) {
        result.push_back({os, 0, ns, nl, DiffTag::Insert});
        continue;
      }
      if (nl == 0) {
        result.push_back({os, ol, ns, 0, DiffTag::Delete});
        continue;
      }
      if (trim(item, work)) continue;
      build_index(os, ol);
      if (const std::optional<Run> best = find_anchor(item)) {
        const auto [a, b, len] = *best;
        work.push_back({a + len, os + ol - (a + len), b + len, ns + nl - (b + len), kPending});
        work.push_back({a, len, b, len, DiffTag::Equal});
        work.push_back({os, a - os, ns, b - ns, kPending});
      } else {
        result.push_back({os, ol, ns, 0, DiffTag::Delete});
        result.push_back({os + ol, 0, ns, nl, DiffTag::Insert});
      }
    }
    merge(result);
    return result;
  }

 private:
  struct Run {
    std::uint64_t old_start;
    std::uint64_t new_start;
    std::uint64_t len;
  };

  struct Entry {
    std::uint64_t key;
    Pos first;  // relative to the range start; the list continues through next_
    Pos count;
  };

  static constexpr Pos kNone = std::numeric_limits<Pos>::max();

  // Pushes the suffix, the middle and the prefix when the range has a common end; the
  // prefix is then emitted first, the middle resolved, the suffix emitted last.
  bool trim(const DiffOp& item, std::vector<DiffOp>& work) const {
    const auto [os, ol, ns, nl, tag] = item;
    const std::uint64_t shorter = std::min(ol, nl);
    std::uint64_t prefix = 0;
    while (prefix < shorter && seq_.same(os + prefix, ns + prefix)) ++prefix;
    const std::uint64_t rest = std::min(ol - prefix, nl - prefix);
    std::uint64_t suffix = 0;
    while (suffix < rest && seq_.same(os + ol - 1 - suffix, ns + nl - 1 - suffix)) ++suffix;
    if (prefix == 0 && suffix == 0) return false;
    if (suffix != 0)
      work.push_back({os + ol - suffix, suffix, ns + nl - suffix, suffix, DiffTag::Equal});
    work.push_back(
        {os + prefix, ol - prefix - suffix, ns + prefix, nl - prefix - suffix, kPending});
    if (prefix != 0) work.push_back({os, prefix, ns, prefix, DiffTag::Equal});
    return true;
  }

  static std::uint64_t mix(std::uint64_t key) {
    key ^= key >> 32;
    return key * 0x9E3779B97F4A7C15ULL;
  }

  // Open addressing over entry numbers (plus one; zero is an empty slot), at most half full.
  void build_index(std::uint64_t os, std::uint64_t ol) {
    range_start_ = os;
    const std::uint64_t slots = std::bit_ceil(std::max<std::uint64_t>(ol * 2, 16));
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots));
    slots_.assign(slots, 0);
    entries_.clear();
    entries_.reserve(ol);
    next_.resize(ol);
    entry_of_.resize(ol);
    // Visiting from the back and prepending leaves every list in ascending order.
    for (std::uint64_t rel = ol; rel-- > 0;) {
      const std::uint64_t key = seq_.old_key(os + rel);
      std::uint64_t slot = mix(key) >> shift_;
      while (true) {
        const Pos held = slots_[slot];
        if (held == 0) {
          slots_[slot] = static_cast<Pos>(entries_.size() + 1);
          entry_of_[rel] = static_cast<Pos>(entries_.size());
          entries_.push_back({key, static_cast<Pos>(rel), 1});
          next_[rel] = kNone;
          break;
        }
        Entry& entry = entries_[held - 1];
        if (entry.key == key) {
          entry_of_[rel] = static_cast<Pos>(held - 1);
          next_[rel] = entry.first;
          entry.first = static_cast<Pos>(rel);
          ++entry.count;
          break;
        }
        slot = (slot + 1) & (slots_.size() - 1);
      }
    }
  }

  const Entry* lookup(std::uint64_t key) const {
    std::uint64_t slot = mix(key) >> shift_;
    while (true) {
      const Pos held = slots_[slot];
      if (held == 0) return nullptr;
      const Entry& entry = entries_[held - 1];
      if (entry.key == key) return &entry;
      slot = (slot + 1) & (slots_.size() - 1);
    }
  }

  // The largest occurrence count among the old elements the run covers.
  std::uint64_t score(const Run& run) const {
    std::uint64_t best = 0;
    const std::uint64_t from = run.old_start - range_start_;
    for (std::uint64_t rel = from; rel < from + run.len; ++rel)
      best = std::max<std::uint64_t>(best, entries_[entry_of_[rel]].count);
    return best;
  }

  std::optional<Run> find_anchor(const DiffOp& item) const {
    const auto [os, ol, ns, nl, tag] = item;
    const std::uint64_t old_end = os + ol;
    const std::uint64_t new_end = ns + nl;
    std::optional<Run> best;
    // Scores matter only between runs of equal length, so they are computed on demand;
    // 0 means not yet computed (every real score is at least 1).
    std::uint64_t best_score = 0;
    std::uint64_t x = ns;
    while (x < new_end) {
      std::uint64_t step = 1;
      const Entry* entry = lookup(seq_.new_key(x));
      if (entry != nullptr && entry->count <= kAnchorLimit) {
        for (Pos rel = entry->first; rel != kNone; rel = next_[rel]) {
          const std::uint64_t m = os + rel;
          if (!seq_.same(m, x)) continue;
          std::uint64_t a = m;
          std::uint64_t b = x;
          while (a > os && b > ns && seq_.same(a - 1, b - 1)) --a, --b;
          std::uint64_t ea = m + 1;
          std::uint64_t eb = x + 1;
          while (ea < old_end && eb < new_end && seq_.same(ea, eb)) ++ea, ++eb;
          const Run run{a, b, ea - a};
          step = std::max(step, eb - x);
          if (!best || run.len > best->len) {
            best = run;
            best_score = 0;
          } else if (run.len == best->len) {
            if (best_score == 0) best_score = score(*best);
            const std::uint64_t candidate = score(run);
            if (candidate < best_score) {
              best = run;
              best_score = candidate;
            }
          }
        }
      }
      x += step;
    }
    return best;
  }

  // Neighbours with the same tag that continue each other on both sides become one op.
  static void merge(std::vector<DiffOp>& ops) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (kept != 0) {
        DiffOp& last = ops[kept - 1];
        const DiffOp& op = ops[i];
        if (last.tag == op.tag && last.old_start + last.old_len == op.old_start &&
            last.new_start + last.new_len == op.new_start) {
          last.old_len += op.old_len;
          last.new_len += op.new_len;
          continue;
        }
      }
      ops[kept++] = ops[i];
    }
    ops.resize(kept);
  }

  const Seq& seq_;
  std::uint64_t range_start_ = 0;
  unsigned shift_ = 64;
  std::vector<Pos> slots_;
  std::vector<Entry> entries_;
  std::vector<Pos> next_;
  std::vector<Pos> entry_of_;
};

// Runs the algorithm with the narrowest position type the inputs allow.
template <class Seq>
std::vector<DiffOp> run(const Seq& seq) {
  // kNone and the slot encoding (entry + 1) each need one value above the largest position.
  constexpr std::uint64_t narrow_limit = std::numeric_limits<std::uint32_t>::max() - 1;
  if (seq.old_size() < narrow_limit) return Histogram<Seq, std::uint32_t>(seq).run();
  return Histogram<Seq, std::uint64_t>(seq).run();
}

}  // namespace diff::engine
