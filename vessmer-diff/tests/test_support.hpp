// Helpers shared by the diff tests: readable op builders, a printer, and a checker of the
// guarantees every result keeps.
#pragma once

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-diff/src/lib.hpp"

namespace diff {

inline void PrintTo(const DiffOp& op, std::ostream* os) {
  static constexpr const char* names[] = {"Equal", "Delete", "Insert"};
  const auto tag = static_cast<unsigned>(op.tag);
  *os << (tag < 3 ? names[tag] : "?") << "{" << op.old_start << ", " << op.old_len << ", "
      << op.new_start << ", " << op.new_len << "}";
}

}  // namespace diff

namespace diff_test {

using diff::DiffOp;
using diff::DiffTag;

inline DiffOp E(std::uint64_t os, std::uint64_t ol, std::uint64_t ns, std::uint64_t nl) {
  return {os, ol, ns, nl, DiffTag::Equal};
}
inline DiffOp D(std::uint64_t os, std::uint64_t ol, std::uint64_t ns, std::uint64_t nl) {
  return {os, ol, ns, nl, DiffTag::Delete};
}
inline DiffOp I(std::uint64_t os, std::uint64_t ol, std::uint64_t ns, std::uint64_t nl) {
  return {os, ol, ns, nl, DiffTag::Insert};
}

// "a b c" -> "a\nb\nc\n": one line per space-separated word.
inline std::string lines(std::string_view words) {
  std::string text;
  std::size_t start = 0;
  while (start < words.size()) {
    std::size_t end = words.find(' ', start);
    if (end == std::string_view::npos) end = words.size();
    if (end > start) {
      text.append(words.substr(start, end - start));
      text.push_back('\n');
    }
    start = end + 1;
  }
  return text;
}

// Empty when the ops keep every guarantee over sequences of these lengths and every Equal
// op pairs equal elements; otherwise what broke.
template <class Old, class New>
std::string broken_guarantee(const std::vector<DiffOp>& ops, const Old& old_seq,
                             const New& new_seq) {
  std::ostringstream why;
  const std::uint64_t old_n = old_seq.size();
  const std::uint64_t new_n = new_seq.size();
  if (old_n == 0 && new_n == 0) return ops.empty() ? "" : "ops for two empty inputs";
  std::uint64_t o = 0;
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const DiffOp& op = ops[i];
    if (op.old_start != o || op.new_start != n) why << "gap or overlap before op " << i << "; ";
    switch (op.tag) {
      case DiffTag::Equal:
        if (op.old_len != op.new_len || op.old_len == 0) why << "bad Equal " << i << "; ";
        for (std::uint64_t k = 0; k < op.old_len && k < op.new_len; ++k)
          if (op.old_start + k < old_n && op.new_start + k < new_n &&
              !(old_seq[op.old_start + k] == new_seq[op.new_start + k]))
            why << "Equal " << i << " pairs different elements; ";
        break;
      case DiffTag::Delete:
        if (op.new_len != 0 || op.old_len == 0) why << "bad Delete " << i << "; ";
        break;
      case DiffTag::Insert:
        if (op.old_len != 0 || op.new_len == 0) why << "bad Insert " << i << "; ";
        break;
      default:
        why << "unknown tag at " << i << "; ";
    }
    if (i > 0) {
      const DiffTag prev = ops[i - 1].tag;
      if (prev == op.tag) why << "neighbours " << i - 1 << " and " << i << " share a tag; ";
      if (prev == DiffTag::Insert && op.tag == DiffTag::Delete)
        why << "Insert followed by Delete at " << i << "; ";
    }
    o += op.old_len;
    n += op.new_len;
  }
  if (o != old_n || n != new_n)
    why << "ops cover " << o << "/" << n << " of " << old_n << "/" << new_n << "; ";
  if (old_n == new_n && old_n > 0) {
    bool identical = true;
    for (std::uint64_t k = 0; k < old_n && identical; ++k) identical = old_seq[k] == new_seq[k];
    if (identical && ops.size() != 1) why << "identical inputs give more than one op; ";
  }
  return why.str();
}

// The new sequence rebuilt from the old one and the ops: Equal copies old elements, Insert
// takes new ones, Delete drops old ones.
template <class Seq>
Seq apply(const std::vector<DiffOp>& ops, const Seq& old_seq, const Seq& new_seq) {
  Seq out;
  for (const DiffOp& op : ops) {
    if (op.tag == DiffTag::Equal)
      for (std::uint64_t k = 0; k < op.old_len; ++k) out.push_back(old_seq[op.old_start + k]);
    if (op.tag == DiffTag::Insert)
      for (std::uint64_t k = 0; k < op.new_len; ++k) out.push_back(new_seq[op.new_start + k]);
  }
  return out;
}

}  // namespace diff_test
