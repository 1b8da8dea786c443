// Helpers for colouring small documents and reading their paint back by the text.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-text/src/context/grammar/highlight.hpp"
#include "vessmer-text/src/rope.hpp"

namespace vessmer_text::grammar_test {

inline grammar::Deadline later() {
  return std::chrono::steady_clock::now() + std::chrono::seconds(30);
}

inline std::size_t chars_in(std::string_view bytes) {
  std::size_t n = 0;
  for (const char c : bytes) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The char range of the nth occurrence of `needle`.
inline CharRange find_chars(std::string_view text, std::string_view needle, std::size_t nth = 0) {
  std::size_t at = text.find(needle);
  for (std::size_t i = 0; i < nth && at != std::string_view::npos; ++i)
    at = text.find(needle, at + 1);
  EXPECT_NE(at, std::string_view::npos) << needle;
  if (at == std::string_view::npos) return {};
  const std::size_t start = chars_in(text.substr(0, at));
  return {CharOffset{start}, CharOffset{start + chars_in(needle)}};
}

inline std::string kind_name(HighlightKind kind) {
  switch (kind) {
    case HighlightKind::Comment:
      return "Comment";
    case HighlightKind::String:
      return "String";
    case HighlightKind::Number:
      return "Number";
    case HighlightKind::Mnemonic:
      return "Mnemonic";
    case HighlightKind::IllegalMnemonic:
      return "IllegalMnemonic";
    case HighlightKind::Directive:
      return "Directive";
    case HighlightKind::Label:
      return "Label";
    case HighlightKind::Keyword:
      return "Keyword";
    case HighlightKind::Function:
      return "Function";
    case HighlightKind::Type:
      return "Type";
    case HighlightKind::Variable:
      return "Variable";
    case HighlightKind::Constant:
      return "Constant";
    case HighlightKind::Property:
      return "Property";
    case HighlightKind::Escape:
      return "Escape";
    case HighlightKind::None:
      return "none";
  }
  return "?";
}

// The state of colouring the whole text; fails the test on an error.
inline grammar::TreeSitterState colour(std::string_view key, std::string_view text) {
  const Rope rope = Rope::from_utf8(text);
  const CharRange whole[] = {{CharOffset{0}, rope.end()}};
  auto state = grammar::highlight(rope, key, whole, nullptr, later());
  EXPECT_TRUE(state.has_value()) << (state ? "" : state.error());
  return state ? std::move(*state) : grammar::TreeSitterState{};
}

// How the needle is painted: one kind name when the runs over it agree, "none" when nothing
// is painted there, "mixed" otherwise.
inline std::string painted(const grammar::TreeSitterState& state, std::string_view text,
                           std::string_view needle, std::size_t nth = 0) {
  const CharRange range = find_chars(text, needle, nth);
  std::vector<HighlightKind> kinds;
  std::uint64_t covered = 0;
  for (const HighlightSpan& span : state.paint) {
    const std::uint64_t from = std::max<std::uint64_t>(span.start, range.start.value);
    const std::uint64_t to = std::min<std::uint64_t>(span.end, range.end.value);
    if (from >= to) continue;
    covered += to - from;
    if (kinds.empty() || kinds.back() != span.kind) kinds.push_back(span.kind);
  }
  if (kinds.empty()) return "none";
  if (kinds.size() > 1 || covered != range.size()) return "mixed";
  return kind_name(kinds.front());
}

// The context-bearing span of a kind that covers the needle exactly or more.
inline std::optional<SyntaxContext> context_of(const grammar::TreeSitterState& state,
                                               std::string_view text, std::string_view needle) {
  auto at = grammar::context_at(state, find_chars(text, needle).start);
  if (!at) return std::nullopt;
  return at->context;
}

}  // namespace vessmer_text::grammar_test
