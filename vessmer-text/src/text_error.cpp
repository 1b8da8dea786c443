/*
 * Turns error values into one-line English messages for display. Each error type holds a variant
 * in `value`, and its `message` overload visits that variant with one lambda per alternative. The
 * overload for TextError passes nested errors on to the others, chosen by type. The `n` helpers
 * format the numbers, and nothing here keeps state or changes the error it is given.
 */
#include "vessmer-text/src/text_error.hpp"

#include <cstdio>
#include <type_traits>

namespace vessmer_text {
namespace {

// Merges several lambdas into one callable: it inherits from each, and the using declaration puts
// their call operators into one overload set. std::visit then picks by the alternative's type, and
// an alternative that no lambda accepts fails to compile, so a new error case cannot be forgotten
// here.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

std::string n(std::size_t v) {
  return std::to_string(v);
}
std::string n(CharOffset v) {
  return std::to_string(v.value);
}
std::string n(Revision v) {
  return std::to_string(v.value);
}
// Start and end are printed as stored, so a range from 3 to 7 reads "3..7" and an empty one at 5
// reads "5..5".
std::string n(CharRange r) {
  return n(r.start) + ".." + n(r.end);
}

}  // namespace

// A range from 9 to 4 reads "range start 9 is after its end 4"; one ending at 12 in a text of 10
// reads "range end 12 is past the text length 10".
std::string message(const RangeError& error) {
  return std::visit(Overloaded{
                        [](const RangeError::Reversed& e) {
                          return "range start " + n(e.start) + " is after its end " + n(e.end);
                        },
                        [](const RangeError::OutOfBounds& e) {
                          return "range end " + n(e.end) + " is past the text length " + n(e.len);
                        },
                    },
                    error.value);
}

std::string message(const TransactionError& error) {
  return std::visit(Overloaded{
                        [](const TransactionError::OutOfBounds& e) {
                          return "edit " + n(e.range) + " is outside the text length " + n(e.len);
                        },
                        [](const TransactionError::Overlap& e) {
                          // Both ranges are shown in the order the error holds them, as in "edits
                          // 3..7 and 5..9 overlap".
                          return "edits " + n(e.first) + " and " + n(e.second) + " overlap";
                        },
                        [](const TransactionError::AmbiguousInsertions& e) {
                          return "two insertions at offset " + n(e.at);
                        },
                        [](const TransactionError::Stale& e) {
                          return "edits were made for revision " + n(e.transaction_revision) +
                                 " but the text is at revision " + n(e.buffer_revision);
                        },
                    },
                    error.value);
}

std::string message(const PositionError& error) {
  return std::visit(Overloaded{
                        [](const PositionError::OffsetOutOfBounds& e) {
                          return "offset " + n(e.offset) + " is past the text length " + n(e.len);
                        },
                        [](const PositionError::LineOutOfBounds& e) {
                          return "line " + n(e.line) + " is past the line count " + n(e.line_count);
                        },
                        [](const PositionError::ColumnOutOfBounds& e) {
                          // Line and column are printed as stored, with no 1 added for the reader.
                          return "column " + n(e.position.column) + " of line " +
                                 n(e.position.line) + " is past the line length " +
                                 n(e.line_length);
                        },
                    },
                    error.value);
}

std::string message(const FormatError& error) {
  return std::visit(
      Overloaded{
          [](const FormatError::UnexpectedCarriageReturn&) {
            // std::visit needs the same return type from every lambda, so the bare literal is made
            // a std::string like the joined messages beside it.
            return std::string("the text holds a carriage return");
          },
          [](const FormatError::LineEndingCountMismatch& e) {
            return "the text has " + n(e.text_breaks) +
                   " line breaks but the line-ending record has " + n(e.metadata_breaks);
          },
          [](const FormatError::UnrepresentableLatin1& e) {
            char code[16];
            // At least four hex digits, more when needed: 0x20AC gives "U+20AC" and 0x1F600 gives
            // "U+1F600". A 32-bit value takes at most eight digits, which with the prefix and the
            // terminator is 11 bytes of the 16.
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(e.character));
            return std::string("character ") + code + " cannot be written as Latin-1";
          },
      },
      error.value);
}

std::string message(const SelectionError& error) {
  return std::visit(Overloaded{
                        [](const SelectionError::OutOfBounds& e) {
                          return "position " + n(e.position) + " is past the text length " +
                                 n(e.len);
                        },
                        [](const SelectionError::Stale& e) {
                          return "the range was checked at revision " + n(e.selection_revision) +
                                 " but the text is at revision " + n(e.buffer_revision);
                        },
                    },
                    error.value);
}

// The generic lambda also matches UnexpectedCarriageReturn, but overload resolution prefers the
// non-template one on a tie. Every other alternative reaches the `message` overload for its own
// type, so a new nested error needs such an overload too.
std::string message(const TextError& error) {
  return std::visit(Overloaded{
                        [](const TextError::UnexpectedCarriageReturn&) {
                          return std::string("the text holds a carriage return");
                        },
                        [](const auto& e) { return message(e); },
                    },
                    error.value);
}

}  // namespace vessmer_text
