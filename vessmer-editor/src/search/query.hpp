// Text matching for the find bar, the search highlight, the Vim substitute command and the
// project search: a find term and its options become a matcher, the matcher lists the
// matches of the term in one UTF-8 text, and each match gets its replacement text. Every
// position is a character offset from the start of the searched text, end exclusive; no
// state survives a call.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vessmer-text/src/positions.hpp"

struct pcre2_real_code_8;

namespace vessmer_text {
class Rope;
}

namespace editor_search {

struct FindOptions {
  bool case_sensitive = false;
  bool whole_word = false;
  bool regex = false;
  friend bool operator==(const FindOptions&, const FindOptions&) = default;
};

// Never empty: start is below end.
struct FindSpan {
  vessmer_text::CharOffset start;
  vessmer_text::CharOffset end;
  friend bool operator==(const FindSpan&, const FindSpan&) = default;
};

struct FindMatch {
  vessmer_text::CharOffset start;
  vessmer_text::CharOffset end;
  std::string replacement;
  friend bool operator==(const FindMatch&, const FindMatch&) = default;
};

// One match of a compiled query as byte ranges of the searched text: the whole match first,
// then every capture group (empty when the group took no part).
struct ByteMatch {
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> groups;
};

// How much one search may spend before it gives up with a one-line error: the engine's own
// limits per match attempt, and a time budget for the whole text so a pattern that is slow
// at every position cannot hold the caller's thread.
struct MatchBudget {
  std::uint32_t match_limit = 2'000'000;
  std::uint32_t heap_limit_kib = 64 * 1024;
  std::chrono::milliseconds time{500};
};

class CompiledQuery {
 public:
  // The non-empty matches, leftmost first and without overlap, or why the search stopped
  // (a limit of the budget, or a text that is not UTF-8).
  std::expected<std::vector<ByteMatch>, std::string> matches(std::string_view text,
                                                             const MatchBudget& budget = {}) const;
  // The same over text known to be valid UTF-8 (a rope's), which is then not checked again.
  std::expected<std::vector<ByteMatch>, std::string> matches_in_valid(
      std::string_view text, const MatchBudget& budget = {}) const;

  // The non-empty matches of every line of a valid UTF-8 text whose lines end at "\n", each
  // line searched on its own (its ends are the text's ends for "^", "$" and "\b"), in text
  // order: `found` gets the line's byte range and the match's byte range within the text, and
  // answers false to stop. Where the pattern plainly begins with a literal only the lines that
  // hold it are tried, so a large text is read at the literal scan's speed. The budget's time
  // counts for the whole text. What the search could not finish is in its answer; an error
  // means it could not start.
  using LineMatchReport = bool (*)(void* context, std::size_t line_start, std::size_t line_end,
                                   std::size_t start, std::size_t end);
  struct LinesUnfinished {
    // The lines the engine's limits stopped before their end, by where each starts; the
    // search went on with the line after each.
    std::vector<std::size_t> given_up;
    // Where the time budget ran out: the start of the line then searched, from which on
    // nothing was searched; npos when the budget held.
    std::size_t out_of_time = std::string_view::npos;
  };
  std::expected<LinesUnfinished, std::string> each_line_match(std::string_view text,
                                                              LineMatchReport found, void* context,
                                                              const MatchBudget& budget = {}) const;

  // The matches of a valid UTF-8 text of `size` bytes that is read a window at a time (a
  // document whose pieces lie apart in memory), the same as `matches_in_valid` finds in the
  // whole text. `window` gives the text from byte `start` on, ending on a character boundary,
  // at least `least` bytes of it where the text has them (a shorter window still serves, read
  // on from its end; it only makes the windows more); `found` gets each match as a byte range
  // of the window it was found in, which starts at byte `window_start` of the text.
  struct Windows {
    std::string_view (*window)(void* context, std::size_t start, std::size_t least);
    void (*found)(void* context, std::string_view window, std::size_t window_start,
                  std::size_t start, std::size_t end);
    void* context;
    // Where set, told each match with its groups (byte ranges of the window) instead of
    // `found`: for replacements, which need the groups while their window is at hand.
    void (*found_groups)(void* context, std::string_view window, std::size_t window_start,
                         const ByteMatch& match) = nullptr;
  };
  // With `from` and `stop`, only the matches that start from byte `from` on and before `stop`,
  // as the whole text's search finds them from there.
  std::expected<void, std::string> matches_in_windows(
      std::size_t size, const Windows& windows, const MatchBudget& budget = {},
      std::size_t from = 0, std::size_t stop = std::string_view::npos) const;

 private:
  // The matches that start from byte `from` on and before `stop`, searched in the whole text.
  std::expected<std::vector<ByteMatch>, std::string> match_all(
      std::string_view text, const MatchBudget& budget, bool valid, std::size_t from = 0,
      std::size_t stop = std::string_view::npos) const;
  friend std::expected<CompiledQuery, std::string> compile_query(std::string_view term,
                                                                 FindOptions options);
  std::shared_ptr<pcre2_real_code_8> code_;
  bool jit_ = false;
  // The most characters any lookbehind of the pattern steps back.
  std::uint32_t max_lookbehind_ = 0;
  // What every match plainly begins with, when the pattern shows it (else empty): in a valid
  // text the pattern is tried only where that is found.
  std::string prefix_;
  bool prefix_case_sensitive_ = false;
};

std::expected<CompiledQuery, std::string> compile_query(std::string_view term, FindOptions options);

// Matches for painting: nothing for an empty term or a pattern that fails.
std::vector<FindSpan> find_spans(std::string_view text, std::string_view term, FindOptions options);

// Matches with their replacement texts; a pattern that fails gives its error text.
std::expected<std::vector<FindMatch>, std::string> find_matches(std::string_view text,
                                                                std::string_view term,
                                                                std::string_view replacement,
                                                                FindOptions options);

// Literal matching; `term` is not empty.
std::vector<FindSpan> find_literal(std::string_view text, std::string_view term,
                                   FindOptions options);

// The matches of `term` in a range of a rope, as ranges of the rope, put into `into` (cleared
// first; its storage is kept, so a search run again as the term is typed allocates nothing
// new); the range's ends count as the ends of the text. A term or a pattern is read from the
// rope's chunks where they lie (a loaded text is one block of memory until it is edited), so a
// search of a large document copies no more than a window of it at a time, about the places
// where its pieces lie apart. A pattern that fails gives its error text and leaves `into`
// empty.
std::expected<void, std::string> find_in_rope(const vessmer_text::Rope& rope,
                                              vessmer_text::CharRange range, std::string_view term,
                                              FindOptions options,
                                              std::vector<vessmer_text::CharRange>& into);

// The matches of `term` in a range of a rope with the text each is replaced by (a pattern's
// replacement with its groups put in, as `expand_template` does), read from the rope's chunks
// as `find_in_rope` reads them, so that nothing of the range is copied; the range's ends count
// as the ends of the text. With `only_at`, only a match that starts there, or none: for a
// pattern the one a search from there finds, for a term the one the range's search finds (a
// match the range's search found, asked for by its start, is that match either way). A
// pattern that fails gives its error text.
std::expected<std::vector<FindMatch>, std::string> find_replacements_in_rope(
    const vessmer_text::Rope& rope, vessmer_text::CharRange range, std::string_view term,
    std::string_view replacement, FindOptions options,
    std::optional<vessmer_text::CharOffset> only_at = std::nullopt);

// A byte range of `text` on character boundaries as character positions.
FindSpan char_span(std::string_view text, std::size_t byte_start, std::size_t byte_end);

// The replacement of one regular-expression match: `&` and `\0` the whole match, `\1`..`\9`
// its groups, `\n` and `\t` a line feed and a tab, `\` before anything else that character.
std::string expand_template(std::string_view replacement, std::string_view text,
                            const ByteMatch& match);

}  // namespace editor_search
