// The grammars of the general languages: for a grammar key, the tree-sitter language and
// its compiled highlight query, built once per process and shared by every job after.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <tree_sitter/api.h>

#include "vessmer-text/src/lang/spans.hpp"

namespace vessmer_text {

class Rope;

namespace grammar {

// One-line texts from pieces: text and integers, joined.
namespace text_detail {
inline void append(std::string& out, std::string_view piece) {
  out += piece;
}
inline void append(std::string& out, char piece) {
  out += piece;
}
template <typename T>
requires std::is_integral_v<T>
void append(std::string& out, T piece) {
  out += std::to_string(piece);
}
}  // namespace text_detail

template <typename... Pieces>
std::string concat(const Pieces&... pieces) {
  std::string out;
  (text_detail::append(out, pieces), ...);
  return out;
}

struct PredicateTable;

// Immutable once built. `key` points at static text, so spans can carry it.
struct Grammar {
  std::string_view key;
  const TSLanguage* language = nullptr;
  TSQuery* query = nullptr;
  std::vector<HighlightKind> capture_kinds;  // by capture id
  std::unique_ptr<const PredicateTable> predicates;

  Grammar() = default;
  Grammar(const Grammar&) = delete;
  Grammar& operator=(const Grammar&) = delete;
  ~Grammar();
};

using GrammarPtr = std::shared_ptr<const Grammar>;

// The shared grammar of a key, compiling it on first use. Safe from any thread.
std::expected<GrammarPtr, std::string> load(std::string_view key);

// The query text of a key as compiled, for keys of the table; empty otherwise.
std::string_view query_text(std::string_view key);

// The Rust query: the published one joined with our two extra patterns.
const std::string& rust_query();

// True when the match passes every text predicate of its pattern that we evaluate
// (#eq?, #match?, #any-of? and their negated and any- forms).
bool passes_predicates(const Grammar& grammar, const TSQueryMatch& match, const Rope& text);

// The text of a node, read from the rope in place when it lies in one chunk.
std::string_view node_text(const Rope& text, TSNode node, std::string& buffer);

}  // namespace grammar
}  // namespace vessmer_text
