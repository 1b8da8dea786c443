/*
 * Holds a text with its line-ending record, its colouring state and its undo history, and changes
 * them together. `rewrite_range` and `put` work out a range and a replacement, then go through
 * `replace`, which checks everything before it touches anything. Each real change gets a fresh
 * revision and files the former state in the history, once per edit or once per open group. Text
 * and metadata have separate undo and redo lists that must stay equally long, because `restore`
 * takes one item from each.
 */
#include "vessmer-text/src/document.hpp"

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

#include "platform/src/invariant.hpp"
#include "zqm-core/src/unicode.hpp"

namespace vessmer_text {
namespace {

// Atomic, so documents made on different threads still get different ids; the id is part of the
// key that ties a syntax job to its document.
std::atomic<std::uint64_t> next_document_id{1};

std::size_t count_lfs(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TextError range_out_of_bounds(CharOffset end, CharOffset len) {
  return TextError{RangeError{RangeError::OutOfBounds{end, len}}};
}

}  // namespace

// `syntax_` is built from `id_`, so `id_` has to be declared before it in the class.
TextDocument::TextDocument(Rope text, TextMetadata metadata)
    : id_(next_document_id.fetch_add(1, std::memory_order_seq_cst)),
      text_(std::move(text)),
      metadata_(std::move(metadata)),
      syntax_(id_) {}

std::expected<TextDocument, TextError> TextDocument::create(std::string_view text) {
  if (codec::has_carriage_return(text))
    return std::unexpected(TextError{TextError::UnexpectedCarriageReturn{}});
  return TextDocument(Rope::from_utf8(text), TextMetadata{});
}

// The rope is not searched for carriage returns here, so it must already be free of them for the
// rule that `create` and `replace` enforce to hold.
TextDocument TextDocument::over_snapshot(Rope text) {
  return TextDocument(std::move(text), TextMetadata{});
}

TextDocument TextDocument::from_decoded(DecodedText decoded) {
  return TextDocument(Rope::adopt_utf8(std::move(decoded.text)), std::move(decoded.metadata));
}

// An offset equal to the length is allowed, as it is the position after the last character. The
// range is stamped with the revision it was checked against, and `resolve` refuses it at any
// other.
std::expected<CheckedRange, SelectionError> TextDocument::check_range(CharOffset start,
                                                                      CharOffset end) const {
  const CharOffset len = text_.end();
  if (start > len) return std::unexpected(SelectionError{SelectionError::OutOfBounds{start, len}});
  if (end > len) return std::unexpected(SelectionError{SelectionError::OutOfBounds{end, len}});
  return CheckedRange{{start, end}, revision_};
}

std::expected<CharRange, SelectionError> TextDocument::resolve(const CheckedRange& checked) const {
  if (checked.revision != revision_)
    return std::unexpected(SelectionError{SelectionError::Stale{checked.revision, revision_}});
  return checked.range;
}

std::expected<std::optional<Revision>, TextError> TextDocument::replace(CharOffset start,
                                                                        CharOffset end,
                                                                        std::string_view text) {
  // All refusals come before `record_change`, so a failed call leaves text, history and revision
  // as they were.
  if (codec::has_carriage_return(text))
    return std::unexpected(TextError{TextError::UnexpectedCarriageReturn{}});
  if (end > text_.end()) return std::unexpected(range_out_of_bounds(end, text_.end()));
  if (start > end) return std::unexpected(TextError{RangeError{RangeError::Reversed{start, end}}});

  // The kind for new breaks: the break that ends the line where the edit starts, or on
  // the last line the break before it. A uniform record stays uniform of its kind.
  const auto* per_break = std::get_if<LineEndings::PerBreak>(&metadata_.line_endings.value);
  // The list holds one kind for each line feed, in text order; the index arithmetic below relies
  // on that.
  if (per_break && per_break->kinds.size() != text_.len_lfs())
    return std::unexpected(TextError{FormatError{
        FormatError::LineEndingCountMismatch{text_.len_lfs(), per_break->kinds.size()}}});
  LineEnding chosen;
  std::vector<LineEnding> kinds;
  if (per_break) {
    // `a` counts the breaks before the edit and `b` those inside it. In "a\nb\nc" with kinds K0
    // and K1, replacing the first break by two gives a = 0 and b = 1, so the new list is K0, K0,
    // K1: three kinds for three breaks. An edit in "c" has a = 2, past the list, and takes K1.
    const std::size_t a = text_.lfs_before(start);
    const std::size_t b = text_.lfs_before(end) - a;
    const auto& list = per_break->kinds;
    chosen = a < list.size() ? list[a] : list[a - 1];  // a PerBreak list is never empty
    kinds.reserve(list.size() - b + count_lfs(text));
    kinds.insert(kinds.end(), list.begin(), list.begin() + a);
    kinds.insert(kinds.end(), count_lfs(text), chosen);
    kinds.insert(kinds.end(), list.begin() + a + b, list.end());
  } else {
    // `kinds` stays empty here; `store_line_endings` reads it only for a PerBreak record.
    chosen = std::get<LineEndings::Uniform>(metadata_.line_endings.value).kind;
  }

  // Putting the same text back makes no revision and no undo step, and keeps the redo list.
  // Comparing the lengths first spares the slice when they differ.
  if (end - start == zqm::unicode::count_chars(text) && text_.slice({start, end}) == text)
    return std::nullopt;
  // The order matters: history must capture the old text, and `note_edit` needs the rope before
  // the change and the old revision. The line endings come last and add the metadata item that
  // matches the history entry.
  const Revision revision = record_change();
  syntax_.note_edit(text_, start, end, text, revision_, revision);
  text_.replace({start, end}, text);
  revision_ = revision;
  store_line_endings(std::move(kinds), chosen);
  return revision;
}

Revision TextDocument::record_change() {
  ZQM_INVARIANT(next_revision_ != std::numeric_limits<std::uint64_t>::max(),
                "text revision overflow");
  // The counter is not turned back by undo. If edits made 5 and 6 and an undo returned to 5, the
  // next edit makes 7, so a range checked at 6 cannot pass for one in the new text.
  const Revision revision{next_revision_++};
  if (!group_open_) {
    undo_.push_back(current_entry());
    redo_.clear();
  } else if (!pending_) {
    // Only the first edit of a group is captured, so one undo takes back the whole group. A new
    // edit also clears redo, whose states no longer follow from this text.
    pending_ = current_entry();
    redo_.clear();
  }
  return revision;
}

void TextDocument::store_line_endings(std::vector<LineEnding> kinds, LineEnding chosen) {
  TextMetadata old = metadata_;
  if (std::holds_alternative<LineEndings::PerBreak>(metadata_.line_endings.value))
    metadata_.line_endings = LineEndings::compact(std::move(kinds), chosen);
  if (metadata_group_open_) {
    if (!pending_metadata_) {
      // Kept even when it equals the new metadata; `commit_pending` compares it with the metadata
      // at the end of the group.
      pending_metadata_ = std::move(old);
      metadata_redo_.clear();
    }
    return;
  }
  // An edit that leaves the metadata alone still files an empty item, or the metadata list would
  // fall behind the text list.
  if (old != metadata_)
    metadata_undo_.push_back(std::move(old));
  else
    metadata_undo_.push_back(std::nullopt);
  metadata_redo_.clear();
}

// Nothing is captured yet, so a group without a change leaves no undo step. Calling this again
// inside an open group continues that group.
void TextDocument::begin_group() {
  group_open_ = true;
  metadata_group_open_ = true;
}

// Ends the group and files the state from before its first edit. Undo and redo call this first, so
// an undo in the middle of a group takes back all its edits so far, and later edits are separate
// steps until `begin_group` is called again.
void TextDocument::commit_pending() {
  group_open_ = false;
  metadata_group_open_ = false;
  if (pending_) {
    undo_.push_back(std::move(*pending_));
    pending_.reset();
  }
  if (pending_metadata_) {
    if (*pending_metadata_ != metadata_)
      metadata_undo_.push_back(std::move(*pending_metadata_));
    else
      metadata_undo_.push_back(std::nullopt);
    pending_metadata_.reset();
  }
}

std::optional<Revision> TextDocument::undo() {
  commit_pending();
  return restore(undo_, redo_, metadata_undo_, metadata_redo_);
}

std::optional<Revision> TextDocument::redo() {
  commit_pending();
  return restore(redo_, undo_, metadata_redo_, metadata_undo_);
}

// Puts the last state of `from` back and files the current one in `to`; the metadata
// lists move in step, an empty item meaning that the step left the metadata alone.
std::optional<Revision> TextDocument::restore(
    std::vector<HistoryEntry>& from, std::vector<HistoryEntry>& to,
    std::vector<std::optional<TextMetadata>>& metadata_from,
    std::vector<std::optional<TextMetadata>>& metadata_to) {
  // Both lists are checked before either is popped, so with nothing to restore the document stays
  // as it is.
  if (metadata_from.empty() || from.empty()) return std::nullopt;
  std::optional<TextMetadata> metadata = std::move(metadata_from.back());
  metadata_from.pop_back();
  HistoryEntry entry = std::move(from.back());
  from.pop_back();
  // Filed before the fields below are overwritten, so that the opposite step can return here.
  to.push_back(current_entry());
  text_ = std::move(entry.text);
  revision_ = entry.revision;
  // The colours return with the revision they belong to, so a result whose key matched then can
  // match again without a new job.
  syntax_ = std::move(entry.syntax);
  if (metadata) {
    metadata_to.push_back(std::move(metadata_));
    metadata_ = std::move(*metadata);
  } else {
    metadata_to.push_back(std::nullopt);
  }
  return revision_;
}

bool TextDocument::set_language(const Language* language) {
  if (!syntax_.bind_language(language)) return false;
  // History entries are bound as well; otherwise an undo would bring back the former language
  // along with the old text.
  for (auto& e : undo_) e.syntax.bind_language(language);
  for (auto& e : redo_) e.syntax.bind_language(language);
  if (pending_) pending_->syntax.bind_language(language);
  return true;
}

std::expected<RewriteResult, TextError> TextDocument::rewrite_range(CharOffset start,
                                                                    CharOffset end, Shape shape,
                                                                    RangeOperation operation) {
  if (end > text_.end()) return std::unexpected(range_out_of_bounds(end, text_.end()));
  if (start > end) return std::unexpected(TextError{RangeError{RangeError::Reversed{start, end}}});
  RewriteResult result;
  // Read before `replace` runs, since the range would cover other text afterwards. A yank needs
  // only this and returns without an edit.
  result.removed = text_.slice({start, end}).to_string();
  result.linewise = shape == Shape::Linewise;
  result.caret = start;
  if (operation == RangeOperation::Yank) {
    result.outcome = {EditOutcome::Kind::NoEdit, {}};
    return result;
  }
  const bool line_break = operation == RangeOperation::Change && shape == Shape::Linewise;
  // A linewise change leaves one break in place of the removed lines, so there is a line to type
  // on; the other operations leave nothing.
  const std::string_view replacement = line_break ? "\n" : "";
  if (line_break && start < text_.end() && text_.char_at(start) == U'\n') result.caret = start + 1;
  const auto changed = replace(start, end, replacement);
  if (!changed) return std::unexpected(changed.error());
  // `replace` gives no revision when the text would stay the same, such as for deleting an empty
  // range; that is reported as Unchanged, not as an error.
  result.outcome = *changed ? EditOutcome{EditOutcome::Kind::Changed, **changed}
                            : EditOutcome{EditOutcome::Kind::Unchanged, {}};
  return result;
}

std::expected<PutResult, TextError> TextDocument::put(CharOffset offset, const RegisterText& value,
                                                      PutSide side, std::size_t count) {
  const auto position = offset_to_position(offset);
  if (!position) return std::unexpected(TextError{position.error()});
  const LineRange line = line_range(position->line);
  std::string text;
  // A count of 0 puts the text once, like 1.
  for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i) text += value.text;
  CharOffset at;
  std::size_t caret_shift = 0;
  if (value.linewise) {
    if (side == PutSide::After && line.content_end == line.next_start) {
      // No break after the line: open one, and the text's own last break is not needed.
      if (!text.empty() && text.back() == '\n') text.pop_back();
      text.insert(text.begin(), '\n');
      at = line.content_end;
      // Skips the break just added. Putting "x\n" after the last line of "a\nb" inserts "\nx" at
      // 3, and the caret lands at 4, on the "x".
      caret_shift = 1;
    } else {
      at = side == PutSide::After ? line.next_start : line.start;
    }
  } else {
    // The limit keeps the text on its own line: on an empty line, offset + 1 would lie beyond the
    // break.
    at = side == PutSide::After ? std::min(offset + 1, line.content_end) : offset;
  }
  const auto changed = replace(at, at, text);
  if (!changed) return std::unexpected(changed.error());
  PutResult result;
  result.outcome = *changed ? EditOutcome{EditOutcome::Kind::Changed, **changed}
                            : EditOutcome{EditOutcome::Kind::Unchanged, {}};
  // Offsets count characters, not bytes, so the length of the UTF-8 string would not do here.
  result.inserted = {at, at + zqm::unicode::count_chars(text)};
  result.caret = at + caret_shift;
  return result;
}

}  // namespace vessmer_text
