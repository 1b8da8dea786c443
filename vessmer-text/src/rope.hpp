// The rope every text document keeps its characters in: a B-tree of UTF-8 chunks whose
// nodes carry byte, character, LF and line-break counts, so that offsets, bytes and lines
// convert in logarithmic time and no edit scans the whole text.
//
// Nodes are immutable once built and shared through atomic reference counts: copying a
// Rope copies one pointer, an edit copies only the path it changes, and any copy may be
// read on another thread while the original goes on being edited.
//
// Invariants of the tree (checked by `Rope::validate`):
// - every leaf holds valid UTF-8 of at most `kMaxChunkBytes` bytes (`kMaxAdoptedChunkBytes`
//   for a leaf over an adopted text) and is never empty, except the single leaf of an empty
//   rope;
// - no chunk boundary splits a UTF-8 sequence or a CR LF pair, so every break is counted
//   inside one chunk;
// - all leaves sit at the same depth, and each node's counts are the sums of its children.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-text/src/positions.hpp"

namespace vessmer_text {

// Which characters end a line. `Unicode` is the set the documents' lines use: LF, VT, FF,
// CR, NEL, LS and PS, with CR LF as one break. `LfOnly` counts U+000A alone, as line-ending
// records and parser rows do.
enum class LineBreaks : std::uint8_t { Unicode, LfOnly };

inline constexpr std::size_t kMaxChunkBytes = 1024;
// Leaves over an adopted text are larger: a loaded file has fewer leaves to count and keep,
// and an edit splits the one it touches into leaves of the usual size.
inline constexpr std::size_t kMaxAdoptedChunkBytes = 2 * kMaxChunkBytes;

namespace rope_detail {
struct Node;
using NodePtr = std::shared_ptr<const Node>;
}  // namespace rope_detail

// One leaf of the rope: its whole text and where it starts. The view stays valid while any
// rope that shares the leaf lives.
struct RopeChunk {
  std::string_view text;
  ByteOffset start;
  CharOffset start_char;
};

// The byte offsets just past each line break in `text`, in order, as a rope counts breaks.
// The text must not cut a CR LF pair at its end (a rope's lines, read whole, never do).
std::vector<std::size_t> break_ends(std::string_view text, LineBreaks kind = LineBreaks::Unicode);
// The characters of UTF-8 text (the bytes that do not continue a sequence), eight at a time.
std::size_t count_utf8_chars(std::string_view text);

// Walks the characters of a rope (or of a slice of it) in both directions from any offset.
// Holds a share of the rope, so it stays valid while the rope it came from is edited.
class CharCursor {
 public:
  // The character at the cursor, moving past it; nothing at the end of the bounds.
  std::optional<char32_t> next();
  // The character before the cursor, moving before it; nothing at the start of the bounds.
  std::optional<char32_t> prev();
  std::optional<char32_t> peek_next() const;
  std::optional<char32_t> peek_prev() const;
  CharOffset offset() const { return offset_; }

 private:
  friend class Rope;
  friend class RopeSlice;
  void load_chunk_at(std::size_t byte);

  rope_detail::NodePtr root_;
  CharRange bounds_;
  CharOffset offset_;
  std::string_view chunk_;
  std::size_t chunk_start_ = 0;  // byte offset of chunk_ in the rope
  std::size_t pos_ = 0;          // byte offset of the cursor inside chunk_
};

class RopeSlice;

class Rope {
 public:
  Rope();
  // The text must be valid UTF-8: a rope never holds anything else.
  static Rope from_utf8(std::string_view text);
  // The same over a text it takes: the leaves share its one block instead of copying it, so a
  // large loaded text is neither copied nor held twice. The text comes from the codec, which
  // has just checked it; only debug builds check it again.
  static Rope adopt_utf8(std::string text);

  std::size_t len_bytes() const;
  std::size_t len_chars() const;
  CharOffset end() const { return CharOffset{len_chars()}; }
  std::size_t len_lfs() const;
  std::size_t len_breaks(LineBreaks kind = LineBreaks::Unicode) const;
  std::size_t len_lines(LineBreaks kind = LineBreaks::Unicode) const {
    return len_breaks(kind) + 1;
  }

  ByteOffset char_to_byte(CharOffset offset) const;
  CharOffset byte_to_char(ByteOffset offset) const;
  // The number of breaks that end before the offset: its 0-based line.
  std::size_t char_to_line(CharOffset offset, LineBreaks kind = LineBreaks::Unicode) const;
  std::size_t byte_to_line(ByteOffset offset, LineBreaks kind = LineBreaks::Unicode) const;
  // The first character of a line; `line` must not exceed the break count.
  CharOffset line_to_char(std::size_t line, LineBreaks kind = LineBreaks::Unicode) const;
  // A line's first character, the first of the next line (the end on the last line), and the
  // characters before that the line's closing LF or CR LF takes (0 for another break or none):
  // found with one walk down the tree when the line ends in the leaf it starts in.
  struct LineSpan {
    CharOffset start;
    CharOffset next;
    std::size_t newline = 0;
  };
  LineSpan line_span(std::size_t line, LineBreaks kind = LineBreaks::Unicode) const;
  ByteOffset line_to_byte(std::size_t line, LineBreaks kind = LineBreaks::Unicode) const;
  // Number of LF characters before the offset.
  std::size_t lfs_before(CharOffset offset) const {
    return char_to_line(offset, LineBreaks::LfOnly);
  }

  char32_t char_at(CharOffset offset) const;
  // The chunk that holds the byte; an empty chunk at or past the end of the text.
  RopeChunk chunk_at_byte(ByteOffset offset) const;
  // Gives the chunks that hold bytes from `from` up to `to`, in order, to `visit` until it
  // answers false: one walk of the tree for them all, where finding each by its offset would
  // go down from the root every time.
  template <typename Visit>
  void visit_chunks(ByteOffset from, ByteOffset to, Visit&& visit) const {
    ChunkVisitorOf<Visit> visitor{visit};
    walk_chunks(from, to, visitor);
  }
  // The bytes of a range joined into one string (for text spanning several chunks).
  std::string copy_bytes(ByteOffset from, ByteOffset to) const;

  CharCursor cursor_at(CharOffset offset) const;
  RopeSlice slice(CharRange range) const;
  std::string to_string() const;

  // Edits change this handle only; copies taken before keep the text they had.
  void insert(CharOffset at, std::string_view text);
  void remove(CharRange range);
  void replace(CharRange range, std::string_view text);

  // True when both handles share one tree: equal text without looking at it.
  bool shares_root(const Rope& other) const { return root_ == other.root_; }
  // How many bytes at the start and at the end the two texts surely have in common, found
  // from the nodes they share (an edited copy shares all but the path it changed), so in time
  // that grows with the change, not the text. Never more than the shorter text together.
  struct SharedEnds {
    std::size_t prefix = 0;
    std::size_t suffix = 0;
  };
  SharedEnds shared_ends(const Rope& other) const;
  friend bool operator==(const Rope& a, const Rope& b);

  // Empty when the tree keeps its invariants, else what is broken (for tests).
  std::string validate() const;
  std::size_t height() const;

 private:
  friend class RopeSlice;
  explicit Rope(rope_detail::NodePtr root) : root_(std::move(root)) {}
  struct ChunkVisitor {
    virtual bool visit(const RopeChunk& chunk) = 0;

   protected:
    ~ChunkVisitor() = default;
  };
  template <typename Visit>
  struct ChunkVisitorOf final : ChunkVisitor {
    explicit ChunkVisitorOf(Visit& f) : visit_(f) {}
    bool visit(const RopeChunk& chunk) override { return visit_(chunk); }
    Visit& visit_;
  };
  void walk_chunks(ByteOffset from, ByteOffset to, ChunkVisitor& visitor) const;
  void edit_bytes(std::size_t from, std::size_t to, std::string_view text);
  void keep_crlf_together(std::size_t at);

  rope_detail::NodePtr root_;
};

// A read-only view of a character range of a rope; shares the rope's nodes.
class RopeSlice {
 public:
  RopeSlice(Rope rope, CharRange range);

  CharRange range() const { return range_; }
  std::size_t len_chars() const { return range_.size(); }
  const Rope& rope() const { return rope_; }
  // A cursor at the slice's start, bounded by the slice; offsets are those of the rope.
  CharCursor chars() const;
  CharCursor chars_at(CharOffset offset) const;
  std::string to_string() const;

  friend bool operator==(const RopeSlice& a, const RopeSlice& b);
  friend bool operator==(const RopeSlice& a, std::string_view text);

 private:
  Rope rope_;
  CharRange range_;
};

}  // namespace vessmer_text
