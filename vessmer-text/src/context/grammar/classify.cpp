/*
 * Turns a capture name into a highlight kind by linear search through constant tables. The grammar
 * key picks a row of kOverrides, that row's small table is tried first, and the shared general
 * table answers what it lacks. A new language needs a row of its own even if the general table
 * covers its captures, because an unlisted key yields None. A dotted name does not fall back to
 * its prefix: string.special.foo finds nothing although string.special is listed.
 */
#include "vessmer-text/src/context/grammar/classify.hpp"

#include <span>

namespace vessmer_text::highlight {
namespace {

struct Entry {
  std::string_view name;
  HighlightKind kind;
};

using K = HighlightKind;

// None of these names is in kGeneral, so without this table they would get no kind.
constexpr Entry kCAndRust[] = {
    {"constant.macro", K::Constant},
    {"type.enum.variant", K::Constant},
    {"variable.field", K::Property},
};
constexpr Entry kPerl[] = {
    {"conditional", K::Keyword},     {"repeat", K::Keyword},
    {"exception", K::Keyword},       {"keyword.phaser", K::Keyword},
    {"string.regex", K::String},     {"variable.scalar", K::Variable},
    {"variable.array", K::Variable}, {"variable.hash", K::Variable},
};
constexpr Entry kMarkupAndScript[] = {
    {"property.definition", K::Property},
    {"variable.other.member", K::Property},
};
constexpr Entry kData[] = {
    {"property.definition", K::Property},
    {"string.special.key", K::Property},
    {"constant.macro", K::Constant},
};
// property is in kGeneral too, as Property; this is the one entry in the language tables that
// changes a general answer instead of adding a name.
constexpr Entry kShells[] = {
    {"variable.special", K::Variable},
    {"property", K::Variable},
};

// Kept in this order: the first equal entry wins.
constexpr Entry kGeneral[] = {
    {"comment", K::Comment},
    {"comment.documentation", K::Comment},
    {"string", K::String},
    {"string.documentation", K::String},
    {"string.regexp", K::String},
    {"string.special", K::String},
    {"string.special.path", K::String},
    {"string.special.symbol", K::String},
    {"string.special.url", K::String},
    {"character", K::String},
    {"number", K::Number},
    {"float", K::Number},
    {"keyword", K::Keyword},
    {"keyword.conditional", K::Keyword},
    {"keyword.coroutine", K::Keyword},
    {"keyword.directive", K::Keyword},
    {"keyword.directive.define", K::Keyword},
    {"keyword.exception", K::Keyword},
    {"keyword.function", K::Keyword},
    {"keyword.import", K::Keyword},
    {"keyword.modifier", K::Keyword},
    {"keyword.operator", K::Keyword},
    {"keyword.repeat", K::Keyword},
    {"keyword.return", K::Keyword},
    {"keyword.type", K::Keyword},
    {"function", K::Function},
    {"function.builtin", K::Function},
    {"function.call", K::Function},
    {"function.macro", K::Function},
    {"function.special", K::Function},
    {"function.method", K::Function},
    {"method", K::Function},
    {"method.call", K::Function},
    {"type", K::Type},
    {"type.builtin", K::Type},
    {"constructor", K::Type},
    {"module", K::Type},
    {"namespace", K::Type},
    {"variable", K::Variable},
    {"variable.builtin", K::Variable},
    {"variable.member", K::Variable},
    {"variable.parameter", K::Variable},
    {"constant", K::Constant},
    {"constant.builtin", K::Constant},
    {"boolean", K::Constant},
    {"property", K::Property},
    {"field", K::Property},
    {"attribute", K::Property},
    {"string.escape", K::Escape},
    {"escape", K::Escape},
    {"label", K::Label},
    {"preproc", K::Directive},
    {"include", K::Directive},
    {"tag", K::Directive},
    {"tag.attribute", K::Property},
    {"punctuation.special", K::Directive},
};
// Adding or dropping a general entry needs this count changed as well, or the build stops.
static_assert(std::size(kGeneral) == 56);

struct Overrides {
  std::string_view key;
  std::span<const Entry> entries;
};

// The search stops at the first row with the key, so a second row for the same language would have
// no effect.
constexpr Overrides kOverrides[] = {
    {"c", kCAndRust},
    {"rust", kCAndRust},
    {"perl", kPerl},
    {"html", kMarkupAndScript},
    {"python", kMarkupAndScript},
    {"javascript", kMarkupAndScript},
    {"php", kMarkupAndScript},
    {"css", kMarkupAndScript},
    {"yaml", kData},
    {"json", kData},
    {"bash", kShells},
    {"fish", kShells},
    {"zsh", kShells},
};

HighlightKind find(std::span<const Entry> table, std::string_view name) {
  for (const Entry& entry : table) {
    if (entry.name == name) return entry.kind;
  }
  // None doubles as not found, so a table entry cannot use it to switch a capture off.
  return K::None;
}

}  // namespace

HighlightKind capture_kind(std::string_view grammar_key, std::string_view capture) {
  for (const Overrides& language : kOverrides) {
    if (language.key != grammar_key) continue;
    const HighlightKind own = find(language.entries, capture);
    // For bash, property gives Variable from its own table, while comment misses there and gives
    // Comment from kGeneral.
    return own != K::None ? own : find(kGeneral, capture);
  }
  return K::None;
}

}  // namespace vessmer_text::highlight
