/*
 * Reads, proposes and rewrites the line numbers of a listing. renumber makes two passes: the first
 * checks the numbers and maps old to new, the second writes the text and sends the part behind
 * each number through rewrite_body, which looks jump targets up in that map. The map has to be
 * complete before any line is written, because a jump may point forward. Lines are decoded first,
 * so that keyword matching, digit reading and copying share the same indexes. Failures come back
 * as values whose message() gives the wording.
 */
#include "vessmer-text/src/lang/basic/renumber.hpp"

#include <algorithm>

#include "platform/src/utf8.hpp"
#include "vessmer-text/src/lang/basic/syntax.hpp"
#include "vessmer-text/src/lang/line_scan.hpp"

namespace vessmer_text::basic {
namespace {

using scan_detail::decode_line;
using scan_detail::is_digit;
using scan_detail::is_space;

// The largest 32-bit value. digits_value still accepts it as a number, and it also stands in
// reports for digit runs beyond it.
constexpr std::uint64_t kTooLong = 4294967295u;

// Splits at "\n", dropping a "\r" before it; a trailing "\n" does not start another line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  // Empty text gives no lines at all; a last line without a newline leaves through the break
  // below.
  while (from < text.size()) {
    const std::size_t nl = text.find('\n', from);
    std::size_t to = nl == std::string_view::npos ? text.size() : nl;
    // The views point into the text, so they hold only as long as it does.
    std::string_view line = text.substr(from, to - from);
    // A carriage return is dropped only directly ahead of a newline; one at the end of an
    // unterminated last line stays part of that line.
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    from = nl + 1;
  }
  return out;
}

void append_range(std::string& out, const std::u32string& chars, std::size_t from, std::size_t to) {
  out += scan_detail::encode_chars(chars, from, to);
}

// True for an empty line as well, since all_of holds for an empty range.
bool is_blank(const std::u32string& chars) {
  return std::ranges::all_of(chars, is_space);
}

std::size_t skip_space(const std::u32string& chars, std::size_t at) {
  while (at < chars.size() && is_space(chars[at])) ++at;
  return at;
}

std::size_t digits_end(const std::u32string& chars, std::size_t at) {
  while (at < chars.size() && is_digit(chars[at])) ++at;
  return at;
}

// The value of a digit run, or nothing past 32 bits.
std::optional<std::uint32_t> digits_value(const std::u32string& chars, std::size_t from,
                                          std::size_t to) {
  std::uint64_t v = 0;
  for (std::size_t i = from; i < to; ++i) {
    v = v * 10 + (chars[i] - U'0');
    // Testing after each digit keeps v within 64 bits however long the run is: it can reach at
    // most 4294967295 * 10 + 9 before the return.
    if (v > kTooLong) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// Yields one byte per character, so the size of the result equals the length of the matched
// keyword.
std::string upper_ascii(const std::u32string& chars, std::size_t from, std::size_t to) {
  std::string w;
  for (std::size_t i = from; i < to; ++i) {
    const char32_t c = chars[i];
    w.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32)
                : c < 0x80           ? static_cast<char>(c)
                                     : '?');
  }
  return w;
}

bool contains(std::span<const std::string_view> words, std::string_view w) {
  return std::ranges::find(words, w) != words.end();
}

// Old number -> new number, keys ascending (the first pass refuses any other order).
using NumberMap = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// A binary search, which works only while the keys ascend. A number that no line of the listing
// carries gives nothing.
std::optional<std::uint32_t> lookup(const NumberMap& map, std::uint32_t old) {
  auto it = std::ranges::lower_bound(map, old, {}, &NumberMap::value_type::first);
  if (it == map.end() || it->first != old) return std::nullopt;
  return it->second;
}

// Rewrites the statements after a line's number.
void rewrite_body(const std::u32string& chars, std::size_t at, std::uint64_t line_index,
                  const NumberMap& map, const BasicDialect& dialect, std::string& out,
                  std::vector<std::pair<std::uint64_t, std::uint32_t>>& unresolved) {
  // expect_number is true while a number would be a jump target; after_go remembers a GO whose TO
  // may still follow.
  bool expect_number = false;
  bool after_go = false;
  const std::size_t n = chars.size();
  while (at < n) {
    const char32_t c = chars[at];
    if (c == U'"') {
      // Quoted text is copied whole, so the 10 in `PRINT "GOTO 10"` stays. An unclosed quote runs
      // to the end of the line.
      std::size_t close = at + 1;
      while (close < n && chars[close] != U'"') ++close;
      const std::size_t to = close < n ? close + 1 : n;
      append_range(out, chars, at, to);
      at = to;
      expect_number = after_go = false;
      continue;
    }
    // Keywords are tried at each position outside quotes, DATA and REM, even inside a name, as the
    // scanner does. With a dialect object other than the two built-in ones, each call builds its
    // index again.
    if (const auto k = match_keyword(chars, at, dialect)) {
      const std::string word = upper_ascii(chars, at, at + *k);
      append_range(out, chars, at, at + *k);
      at += *k;
      // Everything behind REM is remark text, so digits there are not targets.
      if (word == "REM") {
        append_range(out, chars, at, n);
        return;
      }
      if (word == "DATA") {
        // DATA items run up to a colon outside quotes. In `DATA "A:B",5:GOTO 10` the first colon
        // is passed, the copy stops at the second, and the main loop goes on to handle GOTO.
        bool quoted = false;
        std::size_t to = at;
        while (to < n && (quoted || chars[to] != U':')) {
          if (chars[to] == U'"') quoted = !quoted;
          ++to;
        }
        append_range(out, chars, at, to);
        at = to;
        expect_number = after_go = false;
        continue;
      }
      // A keyword that takes no line number ends the wait for one: in `THEN PRINT 5` THEN sets the
      // flag, PRINT clears it, and the 5 stays.
      if (contains(dialect.line_number_keywords, word)) {
        expect_number = true;
        after_go = word == "GO";
      } else {
        // Handles GO TO written as two words: GO sets after_go, the space keeps it, and TO then
        // expects a number. The TO in `FOR I=1 TO 9` finds after_go false, so the 9 stays.
        expect_number = after_go && word.size() == 2 ? word == "TO" : false;
        after_go = word == "GO";
      }
      continue;
    }
    if (expect_number && is_digit(c)) {
      const std::size_t to = digits_end(chars, at);
      const auto old = digits_value(chars, at, to);
      const auto target = old ? lookup(map, *old) : std::nullopt;
      if (target) {
        out += std::to_string(*target);
      } else {
        // A target without a line keeps its digits as written and is recorded at each occurrence,
        // so the same missing number can be listed more than once.
        append_range(out, chars, at, to);
        unresolved.emplace_back(line_index, old.value_or(static_cast<std::uint32_t>(kTooLong)));
      }
      at = to;
      continue;
    }
    platform::utf8::append(out, c);
    ++at;
    // Spaces and commas keep both flags, so in `ON X GOTO 10,20` both numbers are replaced. A
    // colon ends the list, and digits after it are plain numbers again.
    if (c == U' ' || c == U',') continue;
    expect_number = false;
    after_go = after_go && scan_detail::is_letter(c);
  }
}

}  // namespace

std::string RenumberError::message() const {
  switch (kind) {
    case RenumberErrorKind::NothingToRenumber:
      return "no line numbers to renumber";
    case RenumberErrorKind::MissingLineNumber:
      return "line " + std::to_string(line_index + 1) + " has no line number";
    case RenumberErrorKind::OutOfOrder:
      return "line " + std::to_string(line_index + 1) + " is numbered " + std::to_string(number) +
             ", out of order — renumber expects a listing";
    case RenumberErrorKind::PastLimit:
      return "would reach line " + std::to_string(number) + ", past BASIC's limit of " +
             std::to_string(kMaxLineNumber);
    case RenumberErrorKind::ZeroStep:
      return "a step of 0 would give every line the same number";
  }
  // Reached only with a kind outside the enumerators.
  return {};
}

std::string NoFreeLineNumber::message() const {
  if (previous && next) {
    return "no free line number between " + std::to_string(*previous) + " and " +
           std::to_string(*next);
  }
  // With no numbered line below, next_line_number can fail only by passing the limit.
  if (previous) {
    return "no line number after " + std::to_string(*previous) + ": " +
           std::to_string(kMaxLineNumber) + " is the highest BASIC accepts";
  }
  // next_line_number gives this when the first number below is 0 or 1: half of it rounds down to
  // 0, which is not offered.
  if (next) return "no free line number above " + std::to_string(*next);
  return "no free line number";
}

std::optional<std::uint32_t> line_number(std::string_view line) {
  const std::u32string chars = decode_line(line);
  const std::size_t from = skip_space(chars, 0);
  const std::size_t to = digits_end(chars, from);
  if (to == from) return std::nullopt;
  return digits_value(chars, from, to);
}

std::expected<std::uint32_t, NoFreeLineNumber> next_line_number(std::string_view text,
                                                                std::uint64_t before_line) {
  const auto lines = split_lines(text);
  std::optional<std::uint64_t> c_before;  // last number above the new line
  std::optional<std::uint64_t> c_before2;
  std::size_t before_count = 0;
  std::optional<std::uint64_t> next;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto n = line_number(lines[i]);
    // Lines without a usable number, blank ones included, are passed over on both sides of the
    // insertion point.
    if (!n) continue;
    if (i < before_line) {
      c_before2 = c_before;
      c_before = *n;
      ++before_count;
    } else {
      next = *n;
      break;
    }
  }
  std::uint64_t candidate = 10;
  std::uint64_t c = 0;
  if (before_count > 0) {
    c = *c_before;
    std::uint64_t step = 10;
    // Continues the spacing of the last two numbers: 100 and 105 give 110. Where they do not rise,
    // the step is 1, since the unsigned difference would be 0 or wrap round.
    if (before_count > 1) step = c > *c_before2 ? c - *c_before2 : 1;
    candidate = c + step;
  }
  bool room = true;
  if (next && candidate >= *next) {
    // Takes the middle: between 10 and 20 the candidate 20 becomes 15. Between 10 and 11 it
    // becomes 21 / 2 = 10, which is not above c, so there is no room. With no number above, c is
    // 0.
    candidate = (c + *next) / 2;
    room = candidate > c;
  }
  if (room && candidate <= kMaxLineNumber) return static_cast<std::uint32_t>(candidate);
  NoFreeLineNumber error;
  if (before_count > 0) error.previous = static_cast<std::uint32_t>(c);
  if (next) error.next = static_cast<std::uint32_t>(*next);
  return std::unexpected(error);
}

std::expected<Renumbered, RenumberError> renumber(std::string_view text, std::uint32_t start,
                                                  std::uint32_t step, const BasicDialect& dialect) {
  if (step == 0) return std::unexpected(RenumberError{RenumberErrorKind::ZeroStep});
  const auto lines = split_lines(text);
  std::vector<std::u32string> decoded;
  decoded.reserve(lines.size());
  for (const auto line : lines) decoded.push_back(decode_line(line));

  NumberMap map;
  // Kept in 64 bits so that adding a large step cannot wrap round ahead of the limit test.
  std::uint64_t next_new = start;
  std::optional<std::uint32_t> previous;
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    const auto& chars = decoded[i];
    if (is_blank(chars)) continue;
    const std::size_t from = skip_space(chars, 0);
    const std::size_t to = digits_end(chars, from);
    if (to == from) return std::unexpected(RenumberError{RenumberErrorKind::MissingLineNumber, i});
    const auto number = digits_value(chars, from, to);
    if (!number) return std::unexpected(RenumberError{RenumberErrorKind::OutOfOrder, i, kTooLong});
    // Equal numbers are refused too, because a jump to a number carried by two lines would have no
    // single new target.
    if (previous && *number <= *previous) {
      return std::unexpected(RenumberError{RenumberErrorKind::OutOfOrder, i, *number});
    }
    // Tested only when a line needs the number. Start 63990 with step 10 fits one line; a second
    // line gives the error with 64000.
    if (next_new > kMaxLineNumber) {
      return std::unexpected(RenumberError{RenumberErrorKind::PastLimit, 0, next_new});
    }
    map.emplace_back(*number, static_cast<std::uint32_t>(next_new));
    previous = number;
    next_new += step;
  }
  if (map.empty()) return std::unexpected(RenumberError{RenumberErrorKind::NothingToRenumber});

  Renumbered result;
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    const auto& chars = decoded[i];
    if (is_blank(chars)) {
      // Blank lines are copied and counted, so the indexes in unresolved match the lines of the
      // input.
      result.text += lines[i];
    } else {
      const std::size_t from = skip_space(chars, 0);
      const std::size_t to = digits_end(chars, from);
      append_range(result.text, chars, 0, from);
      // Neither optional can be empty here: the first pass read the same digits and stored them as
      // a key.
      result.text += std::to_string(*lookup(map, *digits_value(chars, from, to)));
      rewrite_body(chars, to, i, map, dialect, result.text, result.unresolved);
    }
    result.text += '\n';
    ++result.lines;
  }
  // The loop ends each line with a newline, so the last one is taken off when the input had none.
  // A map that is not empty means at least one line was written, so there is a character to
  // remove.
  if (text.empty() || text.back() != '\n') result.text.pop_back();
  return result;
}

}  // namespace vessmer_text::basic
