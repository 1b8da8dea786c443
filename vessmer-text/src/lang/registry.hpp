// The compiled-in registry of the nineteen languages the editor colours, outlines and
// indents. Records are static and immutable; they are compared by identity or by id and
// never copied into documents.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "vessmer-text/src/lang/help_card.hpp"
#include "vessmer-text/src/lang/line_scan.hpp"
#include "vessmer-text/src/lang/spans.hpp"

namespace vessmer_text {

// How documents of a language are coloured: a retro line scanner or a tree-sitter grammar.
struct SyntaxEngine {
  struct Retro {
    RetroKind kind;
  };
  struct TreeSitter {
    std::string_view grammar;
  };
  std::variant<Retro, TreeSitter> value;
};

// A Markdown page built on first use and kept for the life of the process.
struct ReferencePage {
  std::string_view title;
  const std::string& (*text)();
};

struct Language {
  SyntaxEngine engine;
  std::string_view id;
  std::string_view display_name;
  std::span<const std::string_view> extensions;  // lower case, no dot, in preference order
  std::u32string_view string_delimiters;
  std::span<const ReferencePage> reference_pages;
  bool (*content_test)(std::span<const std::string> first_lines);
  std::optional<HelpCard> (*word_help)(std::string_view word, HighlightKind kind);
  std::span<const std::string_view> opens_block_at_end;
  std::span<const std::string_view> opens_block_at_start;
  bool colon_opens_block;

  // The scanner kind of a retro record, nothing for a grammar record.
  std::optional<RetroKind> retro_kind() const;
  // The grammar key of a tree-sitter record, nothing for a retro record.
  std::optional<std::string_view> grammar_key() const;
};

namespace lang {

// The registry order is part of the interface: it decides ties in language detection.
extern const std::array<Language, 19> LANGUAGES;

// Exact, case-sensitive; no prefixes, aliases or case folding.
const Language* by_id(std::string_view id);
// The language a script's "#!" line names.
const Language* from_shebang(std::string_view first_line);
// Shell start-up files known by name (the last component of a path).
const Language* from_file_name(std::string_view file_name);

}  // namespace lang

}  // namespace vessmer_text
