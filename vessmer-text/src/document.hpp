// The text model of every document the editor shows as text: a rope that never holds a
// carriage return, the record of the file's line endings and encoding, a revision that
// names every state of the text, and an undo history whose steps can gather several edits
// (edit groups). Every change goes through `replace`; undo and redo swap recorded
// snapshots back in, sharing the rope's nodes, so a history step copies no text.
//
// Owned and changed by one thread; the rope handles it gives out are immutable shares
// that any thread may read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-text/src/codec.hpp"
#include "vessmer-text/src/lines.hpp"
#include "vessmer-text/src/metadata.hpp"
#include "vessmer-text/src/positions.hpp"
#include "vessmer-text/src/register_text.hpp"
#include "vessmer-text/src/rope.hpp"
#include "vessmer-text/src/syntax_state.hpp"
#include "vessmer-text/src/text_error.hpp"

namespace vessmer_text {

enum class RangeOperation : std::uint8_t { Delete = 0, Change = 1, Yank = 2 };

// Where `put` inserts: after the caret (Vim p) or before it (Vim P).
enum class PutSide : std::uint8_t { After, Before };

// The outcome of an edit: the new revision, no change, or no edit attempted (a yank).
struct EditOutcome {
  enum class Kind : std::uint8_t { Changed, Unchanged, NoEdit };
  Kind kind = Kind::NoEdit;
  Revision revision;  // meaningful for Changed
  friend bool operator==(const EditOutcome&, const EditOutcome&) = default;
};

struct RewriteResult {
  EditOutcome outcome;
  std::string removed;
  CharOffset caret;
  bool linewise = false;
};

struct PutResult {
  EditOutcome outcome;
  CharRange inserted;
  CharOffset caret;
};

struct HistoryEntry {
  SyntaxState syntax;
  Rope text;
  Revision revision;
};

class TextDocument {
 public:
  // Refuses text holding U+000D; callers normalise line endings first (codec).
  static std::expected<TextDocument, TextError> create(std::string_view text);
  // Keeps the decoded record; the text is already free of U+000D.
  static TextDocument from_decoded(DecodedText decoded);
  // A document over a snapshot of another's text (the rope's shared nodes, nothing copied),
  // for reading it on another thread while the first goes on changing.
  static TextDocument over_snapshot(Rope text);

  TextDocument(TextDocument&&) = default;
  TextDocument& operator=(TextDocument&&) = default;
  TextDocument(const TextDocument&) = delete;
  TextDocument& operator=(const TextDocument&) = delete;

  std::uint64_t id() const { return id_; }
  Revision revision() const { return revision_; }
  const TextMetadata& metadata() const { return metadata_; }
  std::size_t len_chars() const { return text_.len_chars(); }
  // The whole text as a read-only slice.
  RopeSlice text() const { return text_.slice({CharOffset{0}, text_.end()}); }
  // The rope itself: copying it is a constant-time shared snapshot for another thread.
  const Rope& rope() const { return text_; }
  const SyntaxState& syntax() const { return syntax_; }
  SyntaxState& syntax() { return syntax_; }

  std::expected<CheckedRange, SelectionError> check_range(CharOffset start, CharOffset end) const;
  // The range again, or Stale when the text moved on since it was checked.
  std::expected<CharRange, SelectionError> resolve(const CheckedRange& checked) const;

  // The new revision, nothing when the replacement equals what it replaces, or the
  // refusal (the document then is exactly as it was). The text must be UTF-8.
  std::expected<std::optional<Revision>, TextError> replace(CharOffset start, CharOffset end,
                                                            std::string_view text);
  void begin_group();
  void commit_pending();
  std::optional<Revision> undo();
  std::optional<Revision> redo();

  // Binds the language (a registry record, or none) here and in every history snapshot, so
  // undo never brings back an older one; true when the live binding changed.
  bool set_language(const Language* language);

  // Colouring (the syntax service fills the state; see context/service.hpp).
  SyntaxStatus syntax_status() const { return syntax_.status(); }
  // The kept painted spans cut to [start, end): empty without a language, nothing when no
  // result is kept or its ranges do not cover the range.
  std::optional<std::vector<HighlightSpan>> spans_in(CharOffset start, CharOffset end) const {
    return syntax_.spans_in(start, end);
  }
  bool spans_into(CharOffset start, CharOffset end, std::vector<HighlightSpan>& out) const {
    return syntax_.spans_into(start, end, out);
  }
  std::optional<HighlightSpan> span_at(CharOffset offset) const { return syntax_.span_at(offset); }
  SyntaxAt syntax_at(CharOffset offset) const { return syntax_.syntax_at(offset); }

  std::expected<std::string, FormatError> encode() const {
    return codec::encode_rope(text_, metadata_);
  }

  // Lines and motions (see lines.hpp).
  std::size_t len_lines() const { return lines::len_lines(text_); }
  LineRange line_range(std::size_t line) const { return lines::line_range(text_, line); }
  std::string line_string(std::size_t line) const { return lines::line_string(text_, line); }
  std::expected<TextPosition, PositionError> offset_to_position(CharOffset offset) const {
    return lines::offset_to_position(text_, offset);
  }
  std::expected<CharOffset, PositionError> position_to_offset(TextPosition position) const {
    return lines::position_to_offset(text_, position);
  }
  std::expected<MotionTarget, PositionError> motion_target(CharOffset offset, Motion motion,
                                                           std::size_t count) const {
    return lines::motion_target(text_, offset, motion, count);
  }
  std::expected<TextObjectRange, PositionError> text_object_range(CharOffset offset,
                                                                  TextObject object,
                                                                  std::size_t count) const {
    return lines::text_object_range(text_, offset, object, count);
  }

  // Vim delete, change and yank over a range.
  std::expected<RewriteResult, TextError> rewrite_range(CharOffset start, CharOffset end,
                                                        Shape shape, RangeOperation operation);
  // Vim p (After) and P (Before).
  std::expected<PutResult, TextError> put(CharOffset offset, const RegisterText& value,
                                          PutSide side, std::size_t count);

 private:
  TextDocument(Rope text, TextMetadata metadata);
  Revision record_change();
  void store_line_endings(std::vector<LineEnding> kinds, LineEnding chosen);
  std::optional<Revision> restore(std::vector<HistoryEntry>& from, std::vector<HistoryEntry>& to,
                                  std::vector<std::optional<TextMetadata>>& metadata_from,
                                  std::vector<std::optional<TextMetadata>>& metadata_to);
  HistoryEntry current_entry() const { return {syntax_.snapshot(), text_, revision_}; }

  std::uint64_t id_;
  Rope text_;
  Revision revision_{0};
  std::uint64_t next_revision_ = 1;
  TextMetadata metadata_;
  SyntaxState syntax_;
  std::vector<HistoryEntry> undo_;
  std::vector<HistoryEntry> redo_;
  std::optional<HistoryEntry> pending_;
  bool group_open_ = false;
  std::vector<std::optional<TextMetadata>> metadata_undo_;
  std::vector<std::optional<TextMetadata>> metadata_redo_;
  std::optional<TextMetadata> pending_metadata_;
  bool metadata_group_open_ = false;
};

}  // namespace vessmer_text
