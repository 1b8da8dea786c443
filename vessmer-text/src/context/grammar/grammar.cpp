/*
 * Turns a language key into a compiled Tree-sitter highlight query and decides whether a match of
 * that query satisfies the text predicates written in it. On a cache miss, load compiles the
 * query, parses its predicates into a table indexed by pattern, maps capture names to highlight
 * kinds and stores the result. passes_predicates then reads that table for one match at a time,
 * fetching captured text from the rope, so it needs a Grammar that load has finished. The
 * process-wide cache is reached only under its mutex, while compiling runs outside it.
 */
#include "vessmer-text/src/context/grammar/grammar.hpp"

// Must come before pcre2.h: the width selects the function variants, and 8 makes them work on
// bytes, as std::string_view does.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/src/invariant.hpp"
#include "vessmer-text/grammar_queries.hpp"
#include "vessmer-text/src/context/grammar/classify.hpp"
#include "vessmer-text/src/rope.hpp"

extern "C" {
// The parsers export C symbols; without extern "C" these names would be mangled and fail to link.
const TSLanguage* tree_sitter_bash();
const TSLanguage* tree_sitter_c();
const TSLanguage* tree_sitter_css();
const TSLanguage* tree_sitter_html();
const TSLanguage* tree_sitter_javascript();
const TSLanguage* tree_sitter_json();
const TSLanguage* tree_sitter_perl();
const TSLanguage* tree_sitter_php();
const TSLanguage* tree_sitter_python();
const TSLanguage* tree_sitter_rust();
const TSLanguage* tree_sitter_yaml();
const TSLanguage* tree_sitter_zsh();
}

namespace vessmer_text::grammar {
namespace {

// Makes a view without copying, so the bytes must outlive every use of the result.
std::string_view as_text(std::span<const unsigned char> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The query is a function rather than a string so that the Rust text, which is joined at run time,
// is built only when first asked for.
struct Entry {
  std::string_view key;
  const TSLanguage* (*language)();
  std::string_view (*query)();
};

// Fish is not here: its grammar is only published as WebAssembly, which this build cannot
// link, so Fish documents stay uncoloured.
const Entry kGrammars[] = {
    {"c", tree_sitter_c, [] { return as_text(grammar_queries::c()); }},
    {"css", tree_sitter_css, [] { return as_text(grammar_queries::css()); }},
    {"javascript", tree_sitter_javascript, [] { return as_text(grammar_queries::javascript()); }},
    {"php", tree_sitter_php, [] { return as_text(grammar_queries::php()); }},
    {"html", tree_sitter_html, [] { return as_text(grammar_queries::html()); }},
    {"perl", tree_sitter_perl, [] { return as_text(grammar_queries::perl()); }},
    {"python", tree_sitter_python, [] { return as_text(grammar_queries::python()); }},
    {"json", tree_sitter_json, [] { return as_text(grammar_queries::json()); }},
    {"yaml", tree_sitter_yaml, [] { return as_text(grammar_queries::yaml()); }},
    {"bash", tree_sitter_bash, [] { return as_text(grammar_queries::bash()); }},
    {"zsh", tree_sitter_zsh, [] { return as_text(grammar_queries::zsh()); }},
    {"rust", tree_sitter_rust, [] { return std::string_view(rust_query()); }},
};

// Keys must match exactly, including case; an unknown key gives null, which callers turn into an
// error or an empty text.
const Entry* find_entry(std::string_view key) {
  for (const Entry& entry : kGrammars) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

// The published Rust query's constant pattern carries a stray quote and never matches;
// this tail adds the intended one and colours loop labels.
constexpr std::string_view kRustTail =
    "\n((identifier) @constant (#match? @constant \"^[A-Z][A-Z\\\\d_]+$\"))\n(label) @label\n";

// The std::less<> comparator lets find take a std::string_view without building a std::string for
// each lookup.
struct Cache {
  std::mutex mutex;
  bool poisoned = false;
  std::map<std::string, GrammarPtr, std::less<>> grammars;
};

Cache& cache() {
  static Cache instance;
  return instance;
}

// Runs `step` under the cache lock; a holder that fails marks the cache poisoned.
template <typename Step>
auto with_cache(Step step) {
  Cache& c = cache();
  // The lock is held until the step's result has been built, so a returned GrammarPtr is copied
  // under it. A step must not call load or with_cache itself, since std::mutex is not recursive.
  std::lock_guard lock(c.mutex);
  ZQM_INVARIANT(!c.poisoned, "grammar cache poisoned");
  try {
    return step(c.grammars);
  } catch (...) {
    c.poisoned = true;
    throw;
  }
}

const char* query_error_name(TSQueryError error) {
  switch (error) {
    case TSQueryErrorSyntax:
      return "syntax error";
    case TSQueryErrorNodeType:
      return "invalid node type";
    case TSQueryErrorField:
      return "invalid field";
    case TSQueryErrorCapture:
      return "invalid capture";
    case TSQueryErrorStructure:
      return "impossible pattern";
    case TSQueryErrorLanguage:
      return "incompatible language";
    case TSQueryErrorNone:
      break;
  }
  return "error";
}

// Converts a byte offset to a position counted from one. For the text "ab\nc" and offset 3, the
// loop passes the newline and ends at row 1, column 0, reported as row 2, column 1. Columns count
// bytes, not characters.
std::string describe_query_error(std::string_view text, uint32_t offset, TSQueryError error) {
  std::size_t row = 0;
  std::size_t column = 0;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++row;
      column = 0;
    } else {
      ++column;
    }
  }
  return concat(query_error_name(error), " at row ", row + 1, ", column ", column + 1, " (byte ",
                offset, ")");
}

}  // namespace

// One text predicate of a pattern, as parsed from the query once.
struct Predicate {
  enum class Op : std::uint8_t { Eq, Match, AnyOf };
  Op op = Op::Eq;
  bool negated = false;
  bool any = false;  // any- forms: one node of a quantified capture suffices
  std::uint32_t capture = 0;
  std::optional<std::uint32_t> other_capture;  // #eq? against a second capture
  std::string literal;
  std::vector<std::string> words;
  pcre2_code* regex = nullptr;
};

// Owns the compiled expressions through the raw regex pointers, so the table is handed on by
// unique_ptr; a copy would free each expression twice.
struct PredicateTable {
  std::vector<std::vector<Predicate>> by_pattern;
  ~PredicateTable() {
    for (auto& pattern : by_pattern) {
      // The pointer is null for Eq and AnyOf, which pcre2_code_free accepts.
      for (Predicate& predicate : pattern) pcre2_code_free(predicate.regex);
    }
  }
};

Grammar::~Grammar() {
  // The query is null when load drops a Grammar whose query did not compile; when only the
  // predicates fail, this releases the compiled query.
  if (query != nullptr) ts_query_delete(query);
}

namespace {

// Parses the predicates we evaluate; others (#lua-match?, #is-not?, #set!) are left out
// so their patterns match as if they were absent.
std::expected<std::unique_ptr<PredicateTable>, std::string> parse_predicates(const TSQuery* query) {
  auto table = std::make_unique<PredicateTable>();
  const uint32_t patterns = ts_query_pattern_count(query);
  table->by_pattern.resize(patterns);
  for (uint32_t p = 0; p < patterns; ++p) {
    uint32_t count = 0;
    const TSQueryPredicateStep* steps = ts_query_predicates_for_pattern(query, p, &count);
    uint32_t i = 0;
    // Each predicate is a run of steps closed by a Done step. For #eq? @a "x" the steps are
    // string, capture, string, Done: i is 0, end is 3, args is 2, and the next predicate starts at
    // 4.
    while (i < count) {
      uint32_t end = i;
      while (end < count && steps[end].type != TSQueryPredicateStepTypeDone) ++end;
      if (end > i && steps[i].type == TSQueryPredicateStepTypeString) {
        uint32_t length = 0;
        const char* spelled = ts_query_string_value_for_id(query, steps[i].value_id, &length);
        std::string_view name(spelled, length);
        Predicate predicate;
        bool known = true;
        if (name.starts_with("not-")) {
          predicate.negated = true;
          name.remove_prefix(4);
        }
        // any-of? is an operator of its own, so its prefix stays; cutting it would leave "of?",
        // which is unknown. not-any-of? has already lost its not- here and becomes a negated
        // any-of?.
        if (name.starts_with("any-") && name != "any-of?") {
          predicate.any = true;
          name.remove_prefix(4);
        }
        if (name == "eq?") {
          predicate.op = Predicate::Op::Eq;
        } else if (name == "match?") {
          predicate.op = Predicate::Op::Match;
        } else if (name == "any-of?") {
          predicate.op = Predicate::Op::AnyOf;
        } else {
          known = false;
        }
        const uint32_t args = end - i - 1;
        // The first argument names the capture under test. A predicate without one is dropped, so
        // it no longer restricts its pattern.
        if (known && args >= 1 && steps[i + 1].type == TSQueryPredicateStepTypeCapture) {
          predicate.capture = steps[i + 1].value_id;
          auto string_at = [&](uint32_t k) {
            uint32_t len = 0;
            const char* s = ts_query_string_value_for_id(query, steps[k].value_id, &len);
            return std::string(s, len);
          };
          // Takes any number of words and skips arguments that are not strings.
          if (predicate.op == Predicate::Op::AnyOf) {
            for (uint32_t k = i + 2; k < end; ++k) {
              if (steps[k].type == TSQueryPredicateStepTypeString)
                predicate.words.push_back(string_at(k));
            }
          } else if (args == 2) {
            // Only #eq? may compare two captures; #match? needs its expression as a literal to
            // compile it here.
            if (steps[i + 2].type == TSQueryPredicateStepTypeCapture) {
              if (predicate.op == Predicate::Op::Eq)
                predicate.other_capture = steps[i + 2].value_id;
              else
                known = false;
            } else {
              predicate.literal = string_at(i + 2);
            }
          } else {
            known = false;
          }
          if (known && predicate.op == Predicate::Op::Match) {
            int code = 0;
            PCRE2_SIZE at = 0;
            // UTF mode makes the expression work on code points, UCP gives classes such as \d
            // their Unicode meaning, and DOLLAR_ENDONLY stops $ from matching before a final
            // newline. Compiling once here spares each later match the cost.
            predicate.regex = pcre2_compile(
                reinterpret_cast<PCRE2_SPTR>(predicate.literal.data()), predicate.literal.size(),
                PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &code, &at, nullptr);
            if (predicate.regex == nullptr) {
              PCRE2_UCHAR message[256];
              pcre2_get_error_message(code, message, sizeof message);
              // Returning destroys the table, which frees the expressions compiled so far.
              return std::unexpected(concat("invalid regular expression \"", predicate.literal,
                                            "\": ", reinterpret_cast<const char*>(message)));
            }
          }
          if (known) table->by_pattern[p].push_back(std::move(predicate));
        }
      }
      i = end + 1;
    }
  }
  return table;
}

bool regex_matches(const pcre2_code* regex, std::string_view text) {
  // One pair is enough: only whether it matches counts. Match data must not be shared
  // between threads, and the syntax workers live as long as their window, so each call
  // makes its own rather than keeping one per thread.
  const std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(
      pcre2_match_data_create(1, nullptr), pcre2_match_data_free);
  // The search is unanchored, so an expression must carry its own ^ and $ to cover the whole text.
  const int rc = pcre2_match(regex, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                             data.get(), nullptr);
  // Zero also means a match: it reports that the single pair was too small for the expression's
  // groups. Negative values cover both no match and errors, such as text that is not valid UTF-8.
  return rc >= 0;
}

}  // namespace

// Returns a view into the rope's chunk when the node lies within it, and copies into buffer
// otherwise. With a chunk of 50 bytes starting at 100, a node at 120 to 130 is viewed at 20 for 10
// bytes, while one at 140 to 160 is copied. The view may point into buffer, so it ends when buffer
// is next changed.
std::string_view node_text(const Rope& text, TSNode node, std::string& buffer) {
  const std::size_t start = ts_node_start_byte(node);
  const std::size_t end = ts_node_end_byte(node);
  const RopeChunk chunk = text.chunk_at_byte(ByteOffset{start});
  const std::size_t from = start - chunk.start.value;
  if (end - chunk.start.value <= chunk.text.size()) {
    return chunk.text.substr(from, end - start);
  }
  buffer = text.copy_bytes(ByteOffset{start}, ByteOffset{end});
  return buffer;
}

bool passes_predicates(const Grammar& grammar, const TSQueryMatch& match, const Rope& text) {
  const auto& predicates = grammar.predicates->by_pattern;
  if (match.pattern_index >= predicates.size()) return true;
  std::string buffer;
  // Comparing two captures needs both texts at once; with a single buffer the second copy could
  // overwrite the first.
  std::string other_buffer;
  for (const Predicate& predicate : predicates[match.pattern_index]) {
    // Every node of the capture must satisfy the test, or one of them for the any- forms;
    // a capture without nodes passes.
    bool seen = false;
    bool all = true;
    bool one = false;
    for (uint16_t c = 0; c < match.capture_count; ++c) {
      if (match.captures[c].index != predicate.capture) continue;
      seen = true;
      const std::string_view value = node_text(text, match.captures[c].node, buffer);
      bool ok = false;
      switch (predicate.op) {
        case Predicate::Op::Eq:
          if (predicate.other_capture) {
            for (uint16_t d = 0; d < match.capture_count; ++d) {
              if (match.captures[d].index != *predicate.other_capture) continue;
              // Only the first node of the second capture is compared. If it has none, ok stays
              // false, and a negated test therefore passes.
              ok = value == node_text(text, match.captures[d].node, other_buffer);
              break;
            }
          } else {
            ok = value == predicate.literal;
          }
          break;
        case Predicate::Op::Match:
          ok = regex_matches(predicate.regex, value);
          break;
        case Predicate::Op::AnyOf:
          ok = std::ranges::find(predicate.words, value) != predicate.words.end();
          break;
      }
      // Negation applies to each node before the results are combined, so #not-eq? requires that
      // no node equals the text.
      if (predicate.negated) ok = !ok;
      all = all && ok;
      one = one || ok;
    }
    if (!seen) continue;
    // For nodes "a" and "b", #eq? against "a" leaves all false and one true: the plain form
    // rejects the match and the any- form accepts it.
    if (!(predicate.any ? one : all)) return false;
  }
  return true;
}

const std::string& rust_query() {
  // Joined once, on first use, with thread-safe initialisation; views into it stay valid because
  // the string never changes afterwards.
  static const std::string text = [] {
    std::string joined(as_text(grammar_queries::rust()));
    joined += kRustTail;
    return joined;
  }();
  return text;
}

// An unknown key yields an empty view, not an error.
std::string_view query_text(std::string_view key) {
  const Entry* entry = find_entry(key);
  return entry != nullptr ? entry->query() : std::string_view{};
}

// Returns the shared grammar for a key, or a message if the key is unknown or its query fails to
// compile. Failures are not cached, so a failing key is tried again on each call.
std::expected<GrammarPtr, std::string> load(std::string_view key) {
  if (auto cached = with_cache([&](auto& grammars) -> GrammarPtr {
        auto it = grammars.find(key);
        return it != grammars.end() ? it->second : nullptr;
      })) {
    return cached;
  }
  const Entry* entry = find_entry(key);
  if (entry == nullptr) return std::unexpected(concat("unknown grammar language ", key));

  // Compiled outside the lock: a slow query must not hold up other keys' lookups.
  auto built = std::make_shared<Grammar>();
  // Taken from the table, whose literal lasts for the whole program, while the argument views the
  // caller's storage.
  built->key = entry->key;
  built->language = entry->language();
  const std::string_view text = entry->query();
  uint32_t error_offset = 0;
  TSQueryError error = TSQueryErrorNone;
  built->query = ts_query_new(built->language, text.data(), static_cast<uint32_t>(text.size()),
                              &error_offset, &error);
  if (built->query == nullptr) {
    return std::unexpected(concat("failed to compile ", key, " highlight query: ",
                                  describe_query_error(text, error_offset, error)));
  }
  auto predicates = parse_predicates(built->query);
  if (!predicates) {
    return std::unexpected(
        concat("failed to compile ", key, " highlight query: ", predicates.error()));
  }
  built->predicates = std::move(*predicates);
  const uint32_t captures = ts_query_capture_count(built->query);
  // Capture ids run from zero without gaps, so pushing in id order lets a capture's index select
  // its kind directly.
  built->capture_kinds.reserve(captures);
  for (uint32_t id = 0; id < captures; ++id) {
    uint32_t length = 0;
    const char* name = ts_query_capture_name_for_id(built->query, id, &length);
    built->capture_kinds.push_back(highlight::capture_kind(entry->key, {name, length}));
  }

  return with_cache([&](auto& grammars) -> GrammarPtr {
    // Two threads may miss and build the same key. try_emplace keeps the first one stored, and the
    // later caller gets that one while its own build is released.
    auto [it, inserted] = grammars.try_emplace(std::string(key), std::move(built));
    return it->second;
  });
}

}  // namespace vessmer_text::grammar
