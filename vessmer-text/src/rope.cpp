#include "vessmer-text/src/rope.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/src/invariant.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-text/src/parts.hpp"

namespace vessmer_text {
namespace rope_detail {

struct Summary {
  std::size_t bytes = 0;
  std::size_t chars = 0;
  std::size_t lfs = 0;
  std::size_t breaks = 0;

  Summary& operator+=(const Summary& o) {
    bytes += o.bytes;
    chars += o.chars;
    lfs += o.lfs;
    breaks += o.breaks;
    return *this;
  }
  std::size_t lines_of(LineBreaks kind) const { return kind == LineBreaks::Unicode ? breaks : lfs; }
};

// A child with its counts kept in the parent, so that a descent reads one node's memory
// per level instead of every child's.
struct Child {
  NodePtr node;
  Summary sum;
};

struct Node {
  Summary sum;
  unsigned height = 0;  // 0 for a leaf
  // Leaves only: whether the text lies in an adopted block rather than in `own`.
  bool adopted = false;
  std::string_view text;
  std::string own;
  std::vector<Child> children;

  bool is_leaf() const { return height == 0; }
};

// A whole loaded text and the leaves over it in one allocation: each leaf's pointer shares
// the block's count, so the text lives as long as any leaf over it, and a hundred thousand
// leaves cost no allocation of their own.
struct AdoptedBlock {
  std::string text;
  std::vector<Node> leaves;
};

}  // namespace rope_detail

namespace {

using rope_detail::Child;
using rope_detail::Node;
using rope_detail::NodePtr;
using rope_detail::Summary;

constexpr std::size_t kMinChunkBytes = kMaxChunkBytes / 4;
constexpr std::size_t kMaxChildren = 16;
constexpr std::size_t kMinChildren = 4;

bool is_continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

char32_t decode_at(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return b0;
  const std::size_t n = sequence_length(b0);
  char32_t c = b0 & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return c;
}

// Length of the break that ends at byte i (its last byte), or 0 when byte i ends none.
// A CR followed by LF is no break of its own: the LF ends the pair. The lookahead may read
// past `end` inside the chunk, because a pair is never split between chunks.
bool ends_break(std::string_view s, std::size_t i, LineBreaks kind) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b == '\n') return true;
  if (kind == LineBreaks::LfOnly) return false;
  switch (b) {
    case 0x0B:
    case 0x0C:
      return true;
    case '\r':
      return i + 1 >= s.size() || s[i + 1] != '\n';
    case 0x85:  // NEL is C2 85
      return i >= 1 && static_cast<unsigned char>(s[i - 1]) == 0xC2;
    case 0xA8:
    case 0xA9:  // LS and PS are E2 80 A8 and E2 80 A9
      return i >= 2 && static_cast<unsigned char>(s[i - 1]) == 0x80 &&
             static_cast<unsigned char>(s[i - 2]) == 0xE2;
    default:
      return false;
  }
}

// Eight bytes at a time: most text is plain, and a block of plain bytes needs no look
// at each byte. The tests below only say whether some byte of the word qualifies.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
bool has_zero(std::uint64_t w) {
  return ((w - kOnes) & ~w & kHighs) != 0;
}
bool has_byte(std::uint64_t w, unsigned char b) {
  return has_zero(w ^ (kOnes * b));
}
// Some byte lies in 0x0A..0x0D (LF, VT, FF, CR).
bool has_control_break(std::uint64_t w) {
  const std::uint64_t low = w & (kOnes * 127);
  return ((kOnes * (127 + 0x0E) - low) & ~w & (low + kOnes * (127 - 0x09)) & kHighs) != 0;
}
// Bytes that can end a multi-byte break: NEL ends in 0x85, LS and PS in 0xA8 and 0xA9.
bool has_wide_break(std::uint64_t w) {
  return (w & kHighs) != 0 && (has_byte(w, 0x85) || has_byte(w, 0xA8) || has_byte(w, 0xA9));
}
bool may_break(std::uint64_t w, LineBreaks kind) {
  if (kind == LineBreaks::LfOnly) return has_byte(w, '\n');
  return has_control_break(w) || has_wide_break(w);
}
// Exactly the bytes equal to b, as one high bit each.
std::uint64_t bytes_equal(std::uint64_t w, unsigned char b) {
  const std::uint64_t t = w ^ (kOnes * b);
  const std::uint64_t low7 = kOnes * 0x7F;
  return ~(((t & low7) + low7) | t) & kHighs;
}
std::size_t count_marks(std::uint64_t marks) {
  return static_cast<std::size_t>(((marks >> 7) * kOnes) >> 56);
}

std::size_t leads_in(std::uint64_t w) {
  // One high bit per continuation byte; the multiply sums them into the top byte.
  const std::uint64_t continuation = (w & ~(w << 1) & kHighs) >> 7;
  return 8 - static_cast<std::size_t>((continuation * kOnes) >> 56);
}

// Counts over the first `end` bytes of a chunk.
Summary count_prefix(std::string_view s, std::size_t end) {
  Summary sum;
  sum.bytes = end;
  std::size_t i = 0;
  while (i < end) {
    if (i + 8 <= end) {
      const std::uint64_t w = load8(s.data() + i);
      if (!may_break(w, LineBreaks::Unicode)) {
        sum.chars += leads_in(w);
        i += 8;
        continue;
      }
      // Plain ASCII with LF, VT or FF but no CR (whose pair may reach past the block).
      if ((w & kHighs) == 0 && !has_byte(w, '\r')) {
        const std::size_t lfs = count_marks(bytes_equal(w, '\n'));
        sum.chars += 8;
        sum.lfs += lfs;
        sum.breaks += lfs + count_marks(bytes_equal(w, 0x0B) | bytes_equal(w, 0x0C));
        i += 8;
        continue;
      }
    }
    const std::size_t stop = std::min(end, i + 8);
    for (; i < stop; ++i) {
      const auto b = static_cast<unsigned char>(s[i]);
      if (!is_continuation(b)) ++sum.chars;
      if (b == '\n') ++sum.lfs;
      if (ends_break(s, i, LineBreaks::Unicode)) ++sum.breaks;
    }
  }
  return sum;
}

std::size_t chars_in_prefix(std::string_view s, std::size_t end) {
  std::size_t n = 0, i = 0;
  for (; i + 8 <= end; i += 8) n += leads_in(load8(s.data() + i));
  for (; i < end; ++i) n += !is_continuation(static_cast<unsigned char>(s[i]));
  return n;
}

std::size_t byte_of_char(std::string_view s, std::size_t chars) {
  std::size_t i = 0;
  while (chars > 0) {
    if (i + 8 <= s.size()) {
      const std::size_t leads = leads_in(load8(s.data() + i));
      if (leads < chars) {
        // Every character starting in the block is skipped; so are the continuation bytes
        // that finish the last of them.
        chars -= leads;
        i += 8;
        while (i < s.size() && is_continuation(static_cast<unsigned char>(s[i]))) ++i;
        continue;
      }
    }
    i += sequence_length(static_cast<unsigned char>(s[i]));
    --chars;
  }
  return i;
}

// Calls `end(i + 1)` for each break that ends at byte i, in order, until it returns false;
// whether it stopped early.
template <class End>
bool each_break(std::string_view s, LineBreaks kind, const End& end) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (i + 8 <= s.size()) {
      const std::uint64_t w = load8(s.data() + i);
      if (!may_break(w, kind)) {
        i += 8;
        continue;
      }
      // ASCII without CR: the breaks are exactly its LF bytes (and VT and FF in Unicode),
      // taken from the word's marks lowest first (the bytes are in memory order).
      static_assert(std::endian::native == std::endian::little, "byte k of a word is bits 8k..");
      if ((w & kHighs) == 0 && !has_byte(w, '\r')) {
        std::uint64_t marks = bytes_equal(w, '\n');
        if (kind == LineBreaks::Unicode) marks |= bytes_equal(w, 0x0B) | bytes_equal(w, 0x0C);
        for (; marks != 0; marks &= marks - 1)
          if (!end(i + static_cast<std::size_t>(std::countr_zero(marks)) / 8 + 1)) return true;
        i += 8;
        continue;
      }
    }
    for (const std::size_t stop = std::min(s.size(), i + 8); i < stop; ++i)
      if (ends_break(s, i, kind) && !end(i + 1)) return true;
  }
  return false;
}

// The byte just after the `line`-th break of the chunk (1-based count).
std::size_t byte_after_break(std::string_view s, std::size_t line, LineBreaks kind) {
  std::size_t found = s.size();
  const bool stopped = each_break(s, kind, [&](std::size_t end) {
    found = end;
    return --line != 0;
  });
  ZQM_INVARIANT(stopped, "line break inside the chunk the counts point to");
  return found;
}

// Whether the only breaks of the text are its LF bytes: always counting LF alone; counting
// every break, when it is ASCII without VT, FF or CR.
bool only_lf_breaks(std::string_view s, LineBreaks kind) {
  if (kind == LineBreaks::LfOnly) return true;
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    const std::uint64_t w = load8(s.data() + i);
    // Bytes of 0x80 and above, and the high bit of each byte below them in 0x0B..0x0D.
    const std::uint64_t low = w & (kOnes * 127);
    seen |= w | ((kOnes * (127 + 0x0E) - low) & ~w & (low + kOnes * (127 - 0x0A)));
  }
  for (; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x80 || (b >= 0x0B && b <= 0x0D)) return false;
  }
  return (seen & kHighs) == 0;
}

}  // namespace

std::vector<std::size_t> break_ends(std::string_view s, LineBreaks kind) {
  std::vector<std::size_t> out;
  if (only_lf_breaks(s, kind)) {
    // Most source: the LFs are found by the library's search, a block at a time.
    for (std::size_t at = 0; at < s.size();) {
      const void* lf = std::memchr(s.data() + at, '\n', s.size() - at);
      if (lf == nullptr) break;
      at = std::size_t(static_cast<const char*>(lf) - s.data()) + 1;
      out.push_back(at);
    }
    return out;
  }
  each_break(s, kind, [&](std::size_t end) {
    out.push_back(end);
    return true;
  });
  return out;
}

std::size_t count_utf8_chars(std::string_view text) {
  return chars_in_prefix(text, text.size());
}

namespace {

// A leaf of `text`, whose counts are `sum`.
Child make_leaf(std::string text, const Summary& sum) {
  auto node = std::make_shared<Node>();
  node->own = std::move(text);
  node->text = node->own;
  node->sum = sum;
  return {std::move(node), sum};
}

Child make_leaf(std::string text) {
  const Summary sum = count_prefix(text, text.size());
  return make_leaf(std::move(text), sum);
}

// The counts of a leaf's text after bytes [from, to) are replaced by `text`, from the counts
// before: what went and what came are counted, not the rest of the leaf. Counts add up over
// pieces of text but for a CR that ends one piece and an LF that begins the next, which are
// one break together.
Summary edited_sum(const Node& leaf, std::size_t from, std::size_t to, std::string_view text) {
  const std::string_view before = leaf.text.substr(0, from),
                         gone = leaf.text.substr(from, to - from);
  const std::string_view after = leaf.text.substr(to);
  const auto pair = [](std::string_view left, std::string_view right) -> std::size_t {
    return !left.empty() && !right.empty() && left.back() == '\r' && right.front() == '\n';
  };
  // The text just before `after`: the last of the replaced or the new bytes, else `before`'s.
  const std::string_view old_left = gone.empty() ? before : gone;
  const std::string_view new_left = text.empty() ? before : text;
  const Summary went = count_prefix(gone, gone.size()), came = count_prefix(text, text.size());
  Summary sum = leaf.sum;
  sum.bytes = sum.bytes - went.bytes + came.bytes;
  sum.chars = sum.chars - went.chars + came.chars;
  sum.lfs = sum.lfs - went.lfs + came.lfs;
  sum.breaks = sum.breaks - went.breaks + came.breaks + pair(before, gone) + pair(old_left, after) -
               pair(before, text) - pair(new_left, after);
  return sum;
}

Child make_internal(std::vector<Child> children) {
  auto node = std::make_shared<Node>();
  node->height = children.front().node->height + 1;
  for (const auto& c : children) node->sum += c.sum;
  node->children = std::move(children);
  const Summary sum = node->sum;
  return {std::move(node), sum};
}

// A cut before byte `cut` that splits neither a UTF-8 sequence nor a CR LF pair.
std::size_t safe_cut(std::string_view s, std::size_t cut) {
  while (cut > 0 && (is_continuation(static_cast<unsigned char>(s[cut])) ||
                     (s[cut] == '\n' && s[cut - 1] == '\r')))
    --cut;
  ZQM_INVARIANT(cut > 0, "a chunk can be cut");
  return cut;
}

// Cuts text into pieces of at most `most` bytes, as even as the cuts allow, and hands each
// to `piece`.
template <class Piece>
void cut_chunks(std::string_view s, std::size_t most, Piece piece) {
  while (s.size() > most) {
    const std::size_t count = (s.size() + most - 1) / most;
    const std::size_t cut = safe_cut(s, (s.size() + count - 1) / count);
    piece(s.substr(0, cut));
    s.remove_prefix(cut);
  }
  if (!s.empty()) piece(s);
}

void chunk_text(std::string_view s, std::vector<Child>& out) {
  cut_chunks(s, kMaxChunkBytes,
             [&](std::string_view piece) { out.push_back(make_leaf(std::string(piece))); });
}

// Counts the leaves of an adopted block in parts: the counting reads every byte of the text.
void count_leaves(std::vector<Node>& leaves, std::size_t bytes) {
  const std::size_t count = parts::count_for(bytes);
  const std::size_t share = (leaves.size() + count - 1) / count;
  parts::run(count, [&](std::size_t part) {
    const std::size_t to = std::min(leaves.size(), (part + 1) * share);
    for (std::size_t i = part * share; i < to; ++i)
      leaves[i].sum = count_prefix(leaves[i].text, leaves[i].text.size());
  });
}

// Groups siblings of one height under parents of at most kMaxChildren, spread evenly.
std::vector<Child> group(const std::vector<Child>& nodes) {
  const std::size_t parents = (nodes.size() + kMaxChildren - 1) / kMaxChildren;
  std::vector<Child> out;
  out.reserve(parents);
  std::size_t from = 0;
  for (std::size_t p = 0; p < parents; ++p) {
    const std::size_t take = (nodes.size() - from) / (parents - p);
    out.push_back(make_internal({nodes.begin() + from, nodes.begin() + from + take}));
    from += take;
  }
  return out;
}

bool is_small(const Child& c) {
  // A leaf's size is in the kept counts, which spares reading the neighbour itself.
  return c.node->height == 0 ? c.sum.bytes < kMinChunkBytes
                             : c.node->children.size() < kMinChildren;
}

// Rebuilds the changed siblings kids[lo, hi) and their two neighbours when one of them is
// under-filled, regrouping their contents so that nodes stay reasonably full.
void refill(std::vector<Child>& kids, std::size_t lo, std::size_t hi) {
  lo = lo > 0 ? lo - 1 : 0;
  hi = std::min(hi + 1, kids.size());
  if (hi - lo < 2) return;
  bool small = false;
  for (std::size_t i = lo; i < hi; ++i) small = small || is_small(kids[i]);
  if (!small) return;
  std::vector<Child> merged;
  if (kids[lo].node->is_leaf()) {
    std::string text;
    for (std::size_t i = lo; i < hi; ++i) text += kids[i].node->text;
    chunk_text(text, merged);
  } else {
    std::vector<Child> grandchildren;
    for (std::size_t i = lo; i < hi; ++i)
      grandchildren.insert(grandchildren.end(), kids[i].node->children.begin(),
                           kids[i].node->children.end());
    merged = group(grandchildren);
  }
  kids.erase(kids.begin() + lo, kids.begin() + hi);
  kids.insert(kids.begin() + lo, merged.begin(), merged.end());
}

// Replaces bytes [from, to) under `node` by `text`, appending to `out` the nodes of the
// same height that take its place (none when it empties).
void edit(const Node& node, std::size_t from, std::size_t to, std::string_view text,
          std::vector<Child>& out) {
  if (node.is_leaf()) {
    std::string s;
    s.reserve(node.text.size() - (to - from) + text.size());
    s.append(node.text, 0, from).append(text).append(node.text, to);
    // A typed key's leaf stays one leaf: its counts follow from the edit alone.
    if (!s.empty() && s.size() <= kMaxChunkBytes) {
      out.push_back(make_leaf(std::move(s), edited_sum(node, from, to, text)));
      return;
    }
    chunk_text(s, out);
    return;
  }
  std::vector<Child> kids;
  kids.reserve(node.children.size() + 4);
  std::size_t lo = std::string::npos, hi = 0;
  std::size_t pos = 0;
  bool placed = false;
  for (const auto& child : node.children) {
    const std::size_t cs = pos, ce = pos + child.sum.bytes;
    pos = ce;
    const bool target = !placed && from <= ce;
    const bool overlaps = cs < to && ce > from;
    if (!target && !overlaps) {
      kids.push_back(child);
      continue;
    }
    if (lo == std::string::npos) lo = kids.size();
    const bool covered = from <= cs && ce <= to;
    if (target || !covered) {
      const std::size_t f = std::max(from, cs) - cs, t = std::min(to, ce) - cs;
      edit(*child.node, f, std::max(f, t), target ? text : std::string_view{}, kids);
    }
    placed = placed || target;
    hi = kids.size();
  }
  ZQM_INVARIANT(placed, "edit lies inside the node");
  refill(kids, lo, hi);
  if (kids.empty()) return;
  if (kids.size() > kMaxChildren) {
    auto parents = group(kids);
    out.insert(out.end(), parents.begin(), parents.end());
  } else {
    out.push_back(make_internal(std::move(kids)));
  }
}

enum class Unit : std::uint8_t { Bytes, Chars };
enum class Bias : std::uint8_t { Left, Right };

std::size_t measure(const Summary& s, Unit unit) {
  return unit == Unit::Bytes ? s.bytes : s.chars;
}

struct Located {
  const Node* leaf;
  Summary before;
};

// The leaf that holds the target; at a boundary between leaves, Left takes the one that
// ends there and Right the one that starts there.
Located find(const Node* node, Unit unit, std::size_t target, Bias bias) {
  Summary before;
  while (!node->is_leaf()) {
    const std::size_t last = node->children.size() - 1;
    std::size_t i = 0;
    for (; i < last; ++i) {
      const std::size_t m = measure(before, unit) + measure(node->children[i].sum, unit);
      if (bias == Bias::Left ? target <= m : target < m) break;
      before += node->children[i].sum;
    }
    node = node->children[i].node.get();
  }
  return {node, before};
}

// The leaf that holds the `line`-th break (line >= 1).
Located find_break(const Node* node, std::size_t line, LineBreaks kind) {
  Summary before;
  while (!node->is_leaf()) {
    const std::size_t last = node->children.size() - 1;
    std::size_t i = 0;
    for (; i < last; ++i) {
      if (before.lines_of(kind) + node->children[i].sum.lines_of(kind) >= line) break;
      before += node->children[i].sum;
    }
    node = node->children[i].node.get();
  }
  return {node, before};
}

bool same_counts(const Summary& a, const Summary& b) {
  return a.bytes == b.bytes && a.chars == b.chars && a.lfs == b.lfs && a.breaks == b.breaks;
}

void validate_node(const Node& n, bool is_root, std::string& problem) {
  if (!problem.empty()) return;
  if (n.is_leaf()) {
    if (n.text.empty() && !is_root) problem = "empty leaf";
    if (n.text.size() > (n.adopted ? kMaxAdoptedChunkBytes : kMaxChunkBytes))
      problem = "oversized leaf";
    if (!platform::utf8::valid(n.text)) problem = "leaf is not UTF-8";
    if (!same_counts(count_prefix(n.text, n.text.size()), n.sum)) problem = "leaf counts";
    return;
  }
  if (n.children.empty() || n.children.size() > kMaxChildren) problem = "child count";
  Summary s;
  for (std::size_t i = 0; i < n.children.size(); ++i) {
    const Node& c = *n.children[i].node;
    if (c.height + 1 != n.height) problem = "uneven depth";
    if (!same_counts(c.sum, n.children[i].sum)) problem = "kept child counts";
    if (i > 0) {
      const Node* left = n.children[i - 1].node.get();
      const Node* right = &c;
      while (!left->is_leaf()) left = left->children.back().node.get();
      while (!right->is_leaf()) right = right->children.front().node.get();
      if (left->text.back() == '\r' && right->text.front() == '\n') problem = "split CR LF";
    }
    s += c.sum;
    validate_node(c, false, problem);
  }
  if (!same_counts(s, n.sum)) problem = "node counts";
}

// The common prefix of the two nodes' texts, or less: shared children are skipped whole and
// only where the trees part are they read.
// How many bytes two texts share at their start, and at their end. A typed key's edit leaves a
// leaf of a kilobyte or two equal but for a few bytes, and every key compares it with the leaf
// it replaced: eight bytes at a time, then the bytes of the word that differs.
std::size_t common_prefix(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i + 8 <= n && load8(a.data() + i) == load8(b.data() + i)) i += 8;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

std::size_t common_suffix(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  const char* x = a.data() + a.size();
  const char* y = b.data() + b.size();
  std::size_t i = 0;
  while (i + 8 <= n && load8(x - i - 8) == load8(y - i - 8)) i += 8;
  while (i < n && x[-1 - static_cast<std::ptrdiff_t>(i)] == y[-1 - static_cast<std::ptrdiff_t>(i)])
    ++i;
  return i;
}

std::size_t shared_prefix(const Node* a, const Node* b) {
  if (a == b) return a->sum.bytes;
  if (a->is_leaf() && b->is_leaf()) return common_prefix(a->text, b->text);
  // A node's text begins with its first child's: what that child shares, the node shares.
  if (a->height > b->height) return shared_prefix(a->children.front().node.get(), b);
  if (b->height > a->height) return shared_prefix(a, b->children.front().node.get());
  std::size_t done = 0;
  const std::size_t n = std::min(a->children.size(), b->children.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Node* x = a->children[i].node.get();
    const Node* y = b->children[i].node.get();
    if (x != y) return done + shared_prefix(x, y);
    done += a->children[i].sum.bytes;
  }
  return done;
}

std::size_t shared_suffix(const Node* a, const Node* b) {
  if (a == b) return a->sum.bytes;
  if (a->is_leaf() && b->is_leaf()) return common_suffix(a->text, b->text);
  if (a->height > b->height) return shared_suffix(a->children.back().node.get(), b);
  if (b->height > a->height) return shared_suffix(a, b->children.back().node.get());
  std::size_t done = 0;
  const std::size_t n = std::min(a->children.size(), b->children.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Node* x = a->children[a->children.size() - 1 - i].node.get();
    const Node* y = b->children[b->children.size() - 1 - i].node.get();
    if (x != y) return done + shared_suffix(x, y);
    done += x->sum.bytes;
  }
  return done;
}

}  // namespace

Rope::Rope() : root_(make_leaf({}).node) {}

Rope Rope::from_utf8(std::string_view text) {
  ZQM_INVARIANT(platform::utf8::valid(text), "rope text is UTF-8");
  std::vector<Child> level;
  level.reserve(text.size() / kMaxChunkBytes + 1);
  chunk_text(text, level);
  if (level.empty()) return Rope();
  while (level.size() > 1) level = group(level);
  return Rope(std::move(level.front().node));
}

Rope Rope::adopt_utf8(std::string text) {
#ifndef NDEBUG
  ZQM_INVARIANT(platform::utf8::valid(text), "rope text is UTF-8");
#endif
  if (text.size() <= kMaxChunkBytes) return from_utf8(text);
  auto block = std::make_shared<rope_detail::AdoptedBlock>();
  block->text = std::move(text);
  std::vector<Node>& leaves = block->leaves;
  leaves.reserve(block->text.size() / (kMaxAdoptedChunkBytes / 2) + 2);
  cut_chunks(block->text, kMaxAdoptedChunkBytes, [&](std::string_view piece) {
    Node& leaf = leaves.emplace_back();
    leaf.adopted = true;
    leaf.text = piece;
  });
  count_leaves(leaves, block->text.size());
  std::vector<Child> level;
  level.reserve(leaves.size());
  for (const Node& leaf : leaves) level.push_back({NodePtr(block, &leaf), leaf.sum});
  while (level.size() > 1) level = group(level);
  return Rope(std::move(level.front().node));
}

Rope::SharedEnds Rope::shared_ends(const Rope& other) const {
  const std::size_t shorter = std::min(len_bytes(), other.len_bytes());
  SharedEnds ends;
  ends.prefix = std::min(shared_prefix(root_.get(), other.root_.get()), shorter);
  ends.suffix = std::min(shared_suffix(root_.get(), other.root_.get()), shorter - ends.prefix);
  return ends;
}

std::size_t Rope::len_bytes() const {
  return root_->sum.bytes;
}
std::size_t Rope::len_chars() const {
  return root_->sum.chars;
}
std::size_t Rope::len_lfs() const {
  return root_->sum.lfs;
}
std::size_t Rope::len_breaks(LineBreaks kind) const {
  return root_->sum.lines_of(kind);
}
std::size_t Rope::height() const {
  return root_->height;
}

ByteOffset Rope::char_to_byte(CharOffset offset) const {
  ZQM_INVARIANT(offset.value <= len_chars(), "character offset inside the rope");
  const Located at = find(root_.get(), Unit::Chars, offset.value, Bias::Left);
  return ByteOffset{at.before.bytes + byte_of_char(at.leaf->text, offset.value - at.before.chars)};
}

CharOffset Rope::byte_to_char(ByteOffset offset) const {
  ZQM_INVARIANT(offset.value <= len_bytes(), "byte offset inside the rope");
  const Located at = find(root_.get(), Unit::Bytes, offset.value, Bias::Left);
  return CharOffset{at.before.chars +
                    chars_in_prefix(at.leaf->text, offset.value - at.before.bytes)};
}

std::size_t Rope::char_to_line(CharOffset offset, LineBreaks kind) const {
  ZQM_INVARIANT(offset.value <= len_chars(), "character offset inside the rope");
  const Located at = find(root_.get(), Unit::Chars, offset.value, Bias::Left);
  const std::size_t k = byte_of_char(at.leaf->text, offset.value - at.before.chars);
  return at.before.lines_of(kind) + count_prefix(at.leaf->text, k).lines_of(kind);
}

std::size_t Rope::byte_to_line(ByteOffset offset, LineBreaks kind) const {
  ZQM_INVARIANT(offset.value <= len_bytes(), "byte offset inside the rope");
  const Located at = find(root_.get(), Unit::Bytes, offset.value, Bias::Left);
  return at.before.lines_of(kind) +
         count_prefix(at.leaf->text, offset.value - at.before.bytes).lines_of(kind);
}

ByteOffset Rope::line_to_byte(std::size_t line, LineBreaks kind) const {
  ZQM_INVARIANT(line <= len_breaks(kind), "line inside the rope");
  if (line == 0) return ByteOffset{0};
  const Located at = find_break(root_.get(), line, kind);
  return ByteOffset{at.before.bytes +
                    byte_after_break(at.leaf->text, line - at.before.lines_of(kind), kind)};
}

CharOffset Rope::line_to_char(std::size_t line, LineBreaks kind) const {
  ZQM_INVARIANT(line <= len_breaks(kind), "line inside the rope");
  if (line == 0) return CharOffset{0};
  const Located at = find_break(root_.get(), line, kind);
  const std::size_t k = byte_after_break(at.leaf->text, line - at.before.lines_of(kind), kind);
  return CharOffset{at.before.chars + chars_in_prefix(at.leaf->text, k)};
}

Rope::LineSpan Rope::line_span(std::size_t line, LineBreaks kind) const {
  ZQM_INVARIANT(line <= len_breaks(kind), "line inside the rope");
  const bool last = line == len_breaks(kind);
  const Located at = line == 0 ? find(root_.get(), Unit::Bytes, 0, Bias::Right)
                               : find_break(root_.get(), line, kind);
  const std::string_view leaf = at.leaf->text;
  const std::size_t k =
      line == 0 ? 0 : byte_after_break(leaf, line - at.before.lines_of(kind), kind);
  LineSpan span;
  span.start = CharOffset{at.before.chars + chars_in_prefix(leaf, k)};
  if (last) {
    span.next = end();
    return span;
  }
  // The line's own break, when it ends in this leaf; a CR that ends the leaf may be the
  // first half of a CR LF whose LF begins the next one.
  std::size_t e = 0;
  each_break(leaf.substr(k), kind, [&](std::size_t found) {
    e = k + found;
    return false;
  });
  if (e > k && !(e == leaf.size() && leaf[e - 1] == '\r')) {
    span.next = CharOffset{span.start.value + chars_in_prefix(leaf.substr(k), e - k)};
    if (leaf[e - 1] == '\n') span.newline = e >= k + 2 && leaf[e - 2] == '\r' ? 2 : 1;
    return span;
  }
  // Elsewhere (a later leaf, or a CR LF that a leaf boundary splits): one more walk.
  span.next = line_to_char(line + 1, kind);
  if (char_at(span.next - 1) == U'\n')
    span.newline = span.next - 1 > span.start && char_at(span.next - 2) == U'\r' ? 2 : 1;
  return span;
}

char32_t Rope::char_at(CharOffset offset) const {
  ZQM_INVARIANT(offset.value < len_chars(), "character offset inside the rope");
  const Located at = find(root_.get(), Unit::Chars, offset.value, Bias::Right);
  return decode_at(at.leaf->text, byte_of_char(at.leaf->text, offset.value - at.before.chars));
}

RopeChunk Rope::chunk_at_byte(ByteOffset offset) const {
  if (offset.value >= len_bytes()) return {{}, ByteOffset{len_bytes()}, CharOffset{len_chars()}};
  const Located at = find(root_.get(), Unit::Bytes, offset.value, Bias::Right);
  return {at.leaf->text, ByteOffset{at.before.bytes}, CharOffset{at.before.chars}};
}

namespace {

// The leaves under `node` (whose text starts at `start`) that hold bytes of [from, to), in
// order; false once the visitor has answered false.
template <typename Visitor>
bool walk_leaves(const Node* node, Summary start, std::size_t from, std::size_t to,
                 Visitor& visitor) {
  if (node->is_leaf())
    return visitor.visit(RopeChunk{node->text, ByteOffset{start.bytes}, CharOffset{start.chars}});
  for (const Child& child : node->children) {
    if (start.bytes >= to) break;
    if (start.bytes + child.sum.bytes > from &&
        !walk_leaves(child.node.get(), start, from, to, visitor))
      return false;
    start += child.sum;
  }
  return true;
}

}  // namespace

void Rope::walk_chunks(ByteOffset from, ByteOffset to, ChunkVisitor& visitor) const {
  if (from >= to || from.value >= len_bytes()) return;
  walk_leaves(root_.get(), Summary{}, from.value, to.value, visitor);
}

std::string Rope::copy_bytes(ByteOffset from, ByteOffset to) const {
  ZQM_INVARIANT(from <= to && to.value <= len_bytes(), "byte range inside the rope");
  std::string out;
  out.reserve(to - from);
  std::size_t at = from.value;
  while (at < to.value) {
    const RopeChunk c = chunk_at_byte(ByteOffset{at});
    const std::size_t begin = at - c.start.value;
    const std::size_t n = std::min(c.text.size() - begin, to.value - at);
    out.append(c.text.substr(begin, n));
    at += n;
  }
  return out;
}

std::string Rope::to_string() const {
  return copy_bytes(ByteOffset{0}, ByteOffset{len_bytes()});
}

CharCursor Rope::cursor_at(CharOffset offset) const {
  return slice(CharRange{CharOffset{0}, end()}).chars_at(offset);
}

RopeSlice Rope::slice(CharRange range) const {
  return RopeSlice(*this, range);
}

void Rope::edit_bytes(std::size_t from, std::size_t to, std::string_view text) {
  std::vector<Child> out;
  edit(*root_, from, to, text, out);
  if (out.empty()) {
    root_ = make_leaf({}).node;
    return;
  }
  while (out.size() > 1) out = group(out);
  NodePtr root = std::move(out.front().node);
  while (!root->is_leaf() && root->children.size() == 1) root = root->children.front().node;
  root_ = std::move(root);
}

// An edit can bring a CR and an LF together across a chunk boundary at either end of the
// new text; moving the LF into the CR's chunk keeps every break inside one chunk.
void Rope::keep_crlf_together(std::size_t at) {
  if (at == 0 || at >= len_bytes()) return;
  const RopeChunk right = chunk_at_byte(ByteOffset{at});
  if (right.start.value != at || right.text.front() != '\n') return;
  const RopeChunk left = chunk_at_byte(ByteOffset{at - 1});
  if (left.text.back() != '\r') return;
  edit_bytes(at - 1, at + 1, "\r\n");
}

void Rope::replace(CharRange range, std::string_view text) {
  ZQM_INVARIANT(range.start <= range.end && range.end.value <= len_chars(),
                "edit range inside the rope");
  ZQM_INVARIANT(platform::utf8::valid(text), "rope text is UTF-8");
  if (range.empty() && text.empty()) return;
  const std::size_t from = char_to_byte(range.start).value;
  const std::size_t to = range.empty() ? from : char_to_byte(range.end).value;
  edit_bytes(from, to, text);
  if (text.empty() || text.front() == '\n') keep_crlf_together(from);
  if (!text.empty() && text.back() == '\r') keep_crlf_together(from + text.size());
}

void Rope::insert(CharOffset at, std::string_view text) {
  replace(CharRange{at, at}, text);
}

void Rope::remove(CharRange range) {
  replace(range, {});
}

bool operator==(const Rope& a, const Rope& b) {
  if (a.shares_root(b)) return true;
  return a.slice({CharOffset{0}, a.end()}) == b.slice({CharOffset{0}, b.end()});
}

std::string Rope::validate() const {
  std::string problem;
  validate_node(*root_, true, problem);
  return problem;
}

void CharCursor::load_chunk_at(std::size_t byte) {
  const rope_detail::Node* root = root_.get();
  const Located at = find(root, Unit::Bytes, byte, Bias::Right);
  chunk_ = at.leaf->text;
  chunk_start_ = at.before.bytes;
  pos_ = byte - chunk_start_;
}

std::optional<char32_t> CharCursor::next() {
  if (offset_ >= bounds_.end) return std::nullopt;
  if (pos_ == chunk_.size()) load_chunk_at(chunk_start_ + pos_);
  const char32_t c = decode_at(chunk_, pos_);
  pos_ += sequence_length(static_cast<unsigned char>(chunk_[pos_]));
  offset_ = offset_ + 1;
  return c;
}

std::optional<char32_t> CharCursor::prev() {
  if (offset_ <= bounds_.start) return std::nullopt;
  if (pos_ == 0) {
    load_chunk_at(chunk_start_ - 1);
    ++pos_;
  }
  do --pos_;
  while (is_continuation(static_cast<unsigned char>(chunk_[pos_])));
  offset_ = offset_ - 1;
  return decode_at(chunk_, pos_);
}

std::optional<char32_t> CharCursor::peek_next() const {
  CharCursor copy = *this;
  return copy.next();
}

std::optional<char32_t> CharCursor::peek_prev() const {
  CharCursor copy = *this;
  return copy.prev();
}

RopeSlice::RopeSlice(Rope rope, CharRange range) : rope_(std::move(rope)), range_(range) {
  ZQM_INVARIANT(range.start <= range.end && range.end.value <= rope_.len_chars(),
                "slice range inside the rope");
}

CharCursor RopeSlice::chars() const {
  return chars_at(range_.start);
}

CharCursor RopeSlice::chars_at(CharOffset offset) const {
  ZQM_INVARIANT(range_.start <= offset && offset <= range_.end, "cursor inside the slice");
  CharCursor c;
  c.root_ = rope_.root_;
  c.bounds_ = range_;
  c.offset_ = offset;
  const std::size_t byte = rope_.char_to_byte(offset).value;
  const RopeChunk chunk = rope_.chunk_at_byte(ByteOffset{byte});
  c.chunk_ = chunk.text;
  c.chunk_start_ = chunk.start.value;
  c.pos_ = byte - chunk.start.value;
  return c;
}

std::string RopeSlice::to_string() const {
  return rope_.copy_bytes(rope_.char_to_byte(range_.start), rope_.char_to_byte(range_.end));
}

namespace {

// Compares bytes [af, af + n) of `a` with bytes [bf, bf + n) of `b` chunk by chunk.
bool equal_bytes(const Rope& a, std::size_t af, const Rope& b, std::size_t bf, std::size_t n) {
  while (n > 0) {
    const RopeChunk ca = a.chunk_at_byte(ByteOffset{af});
    const RopeChunk cb = b.chunk_at_byte(ByteOffset{bf});
    const std::string_view va = ca.text.substr(af - ca.start.value);
    const std::string_view vb = cb.text.substr(bf - cb.start.value);
    const std::size_t k = std::min({va.size(), vb.size(), n});
    if (va.substr(0, k) != vb.substr(0, k)) return false;
    af += k;
    bf += k;
    n -= k;
  }
  return true;
}

}  // namespace

bool operator==(const RopeSlice& a, const RopeSlice& b) {
  if (a.len_chars() != b.len_chars()) return false;
  if (a.rope_.shares_root(b.rope_) && a.range_ == b.range_) return true;
  const std::size_t af = a.rope_.char_to_byte(a.range_.start).value;
  const std::size_t an = a.rope_.char_to_byte(a.range_.end).value - af;
  const std::size_t bf = b.rope_.char_to_byte(b.range_.start).value;
  const std::size_t bn = b.rope_.char_to_byte(b.range_.end).value - bf;
  return an == bn && equal_bytes(a.rope_, af, b.rope_, bf, an);
}

bool operator==(const RopeSlice& a, std::string_view text) {
  const std::size_t af = a.rope_.char_to_byte(a.range_.start).value;
  const std::size_t an = a.rope_.char_to_byte(a.range_.end).value - af;
  if (an != text.size()) return false;
  std::size_t at = af;
  while (!text.empty()) {
    const RopeChunk c = a.rope_.chunk_at_byte(ByteOffset{at});
    const std::string_view v = c.text.substr(at - c.start.value);
    const std::size_t k = std::min(v.size(), text.size());
    if (v.substr(0, k) != text.substr(0, k)) return false;
    text.remove_prefix(k);
    at += k;
  }
  return true;
}

}  // namespace vessmer_text
