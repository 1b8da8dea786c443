// The error values of the text document. Variant and field names are shared with the
// editor, which matches on them; `message` turns any of them into one line for a status.
#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "vessmer-text/src/positions.hpp"

namespace vessmer_text {

// Sorts failures into families, each a struct around a std::variant of small cases, so callers
// compare errors by value and pick out the case that applies. Cases carry the offsets, ranges,
// counts or revisions involved where there are any. TextError is the outer layer: it wraps four of
// the families and adds a case of its own, while SelectionError stays outside it. The message
// overloads take a family or the wrapper.
struct RangeError {
  struct Reversed {
    CharOffset start;
    CharOffset end;
    friend bool operator==(const Reversed&, const Reversed&) = default;
  };
  struct OutOfBounds {
    CharOffset end;
    CharOffset len;
    friend bool operator==(const OutOfBounds&, const OutOfBounds&) = default;
  };
  std::variant<Reversed, OutOfBounds> value;
  friend bool operator==(const RangeError&, const RangeError&) = default;
};

// Refusals of a batch of edits; no operation of the document itself produces one.
struct TransactionError {
  struct OutOfBounds {
    CharRange range;
    CharOffset len;
    friend bool operator==(const OutOfBounds&, const OutOfBounds&) = default;
  };
  struct Overlap {
    CharRange first;
    CharRange second;
    friend bool operator==(const Overlap&, const Overlap&) = default;
  };
  struct AmbiguousInsertions {
    CharOffset at;
    friend bool operator==(const AmbiguousInsertions&, const AmbiguousInsertions&) = default;
  };
  struct Stale {
    Revision transaction_revision;
    Revision buffer_revision;
    friend bool operator==(const Stale&, const Stale&) = default;
  };
  std::variant<OutOfBounds, Overlap, AmbiguousInsertions, Stale> value;
  friend bool operator==(const TransactionError&, const TransactionError&) = default;
};

struct PositionError {
  struct OffsetOutOfBounds {
    CharOffset offset;
    CharOffset len;
    friend bool operator==(const OffsetOutOfBounds&, const OffsetOutOfBounds&) = default;
  };
  // Both fields are plain counts, not CharOffset, so a line number cannot be mixed up with a
  // character offset.
  struct LineOutOfBounds {
    std::size_t line;
    std::size_t line_count;
    friend bool operator==(const LineOutOfBounds&, const LineOutOfBounds&) = default;
  };
  struct ColumnOutOfBounds {
    TextPosition position;
    std::size_t line_length;
    friend bool operator==(const ColumnOutOfBounds&, const ColumnOutOfBounds&) = default;
  };
  std::variant<OffsetOutOfBounds, LineOutOfBounds, ColumnOutOfBounds> value;
  friend bool operator==(const PositionError&, const PositionError&) = default;
};

struct FormatError {
  struct UnexpectedCarriageReturn {
    friend bool operator==(const UnexpectedCarriageReturn&,
                           const UnexpectedCarriageReturn&) = default;
  };
  // "a\nb\n" with three recorded kinds gives text_breaks 2 and metadata_breaks 3. Only a per-break
  // record can disagree this way, as a uniform one holds a single kind and no count.
  struct LineEndingCountMismatch {
    std::size_t text_breaks;
    std::size_t metadata_breaks;
    friend bool operator==(const LineEndingCountMismatch&,
                           const LineEndingCountMismatch&) = default;
  };
  // Holds the whole code point, not its UTF-8 bytes. Encoding "é€" as Latin-1 passes U+00E9 and
  // reports U+20AC.
  struct UnrepresentableLatin1 {
    char32_t character;
    friend bool operator==(const UnrepresentableLatin1&, const UnrepresentableLatin1&) = default;
  };
  std::variant<UnexpectedCarriageReturn, LineEndingCountMismatch, UnrepresentableLatin1> value;
  friend bool operator==(const FormatError&, const FormatError&) = default;
};

struct SelectionError {
  // position is the end of the selection that lies outside: with 10 characters, 3..12 reports 12,
  // and 11..12 reports 11.
  struct OutOfBounds {
    CharOffset position;
    CharOffset len;
    friend bool operator==(const OutOfBounds&, const OutOfBounds&) = default;
  };
  // Offsets mean something only in the text they were checked against, so a differing revision is
  // refused even when they would still fit.
  struct Stale {
    Revision selection_revision;
    Revision buffer_revision;
    friend bool operator==(const Stale&, const Stale&) = default;
  };
  std::variant<OutOfBounds, Stale> value;
  friend bool operator==(const SelectionError&, const SelectionError&) = default;
};

struct TextError {
  struct UnexpectedCarriageReturn {
    friend bool operator==(const UnexpectedCarriageReturn&,
                           const UnexpectedCarriageReturn&) = default;
  };
  // Equality compares the held alternative before its content. The carriage return case here
  // therefore differs from the one inside FormatError, though both are empty structs.
  std::variant<RangeError, TransactionError, FormatError, PositionError, UnexpectedCarriageReturn>
      value;
  friend bool operator==(const TextError&, const TextError&) = default;
};

std::string message(const RangeError& error);
std::string message(const TransactionError& error);
std::string message(const PositionError& error);
std::string message(const FormatError& error);
std::string message(const SelectionError& error);
std::string message(const TextError& error);

}  // namespace vessmer_text
