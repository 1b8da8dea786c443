// Go to definition by text: a name becomes one expression of the line forms that declare it
// in the target's language, run as a Search in Files over the same roots.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "platform/src/quoted.hpp"
#include "tollix/src/search/search.hpp"

namespace search {
namespace {

// One way a line can declare a name: the name is put unescaped between the two expression pieces,
// which also set where it must begin and end.
struct LineForm {
  std::string_view prefix;
  std::string_view suffix;
};

// In order: a struct, union or enum tag, a plain or array typedef, a function pointer typedef, a
// macro, a function after its return type, and a function name starting its line. A tag needs "{"
// or the line's end after it, so "struct foo x;" does not match; the function forms start at
// column zero, which leaves indented calls out.
constexpr std::array kCForms = {
    LineForm{R"(^[ \t]*(?:typedef[ \t]+)?(?:struct|union|enum)[ \t]+)", R"([ \t]*(?:\{|$))"},
    LineForm{R"(^[ \t]*typedef\b.*\b)", R"([ \t]*(?:\[[^\]]*\][ \t]*)*;)"},
    LineForm{R"(^[ \t]*typedef\b.*\([ \t]*\*[ \t]*)", R"([ \t]*\))"},
    LineForm{R"(^[ \t]*#[ \t]*define[ \t]+)", R"(\b)"},
    LineForm{R"(^[A-Za-z_][A-Za-z0-9_ \t\*]*[ \t\*])", R"([ \t]*\()"},
    LineForm{R"(^)", R"([ \t]*\()"},
};

// The search is case-sensitive for these languages, so directives carry their own (?i:) while
// labels must match exactly. An indented label needs its colon; at column zero the bare name is
// enough.
constexpr std::array kAssemblyForms = {
    LineForm{R"(^[.@!]?)", R"(\b)"},
    LineForm{R"(^[ \t]*[.@!]?)", R"(:)"},
    LineForm{R"(^[ \t]*[.@!]?)", R"([ \t]*(?:=|(?i:equ|equr|set)\b))"},
    LineForm{R"(^[ \t]*_LVO)", R"(\b)"},
    LineForm{
        R"(^[ \t]*[.!](?i:macro|function|label|const|var|struct|enum|pseudocommand|namespace|segment|zone|addr|set)[ \t]+)",
        R"(\b)"},
    LineForm{R"(^[ \t]*(?i:structure|macro)[ \t]+)", R"(\b)"},
};

// For 100 this finds "100 PRINT" but neither "1000 PRINT" nor the target in "GOTO 100".
constexpr std::array kBasicLineNumberForms = {LineForm{R"(^[ \t]*)", R"(\b)"}};

// An assignment counts at the start of a line or after a colon, so the comparison in "IF A=1" does
// not. The optional $ or % lets the name A find "10 A$=".
constexpr std::array kBasicForms = {
    LineForm{R"(^[ \t]*(?:[0-9]+[ \t]*)?(?i:def[ \t]*fn)[ \t]*)", R"(\b)"},
    LineForm{R"((?:^[ \t]*(?:[0-9]+[ \t]*)?|:[ \t]*))", R"([ \t]*[$%]?[ \t]*=)"},
    LineForm{R"((?i:\bfor)[ \t]+)", R"([ \t]*[$%]?[ \t]*=)"},
};

// None of these characters has a meaning of its own in an expression, which is what lets joined
// insert the name without escaping.
bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

template <std::size_t N>
std::string joined(const std::array<LineForm, N>& forms, std::string_view name) {
  std::string pattern;
  for (const LineForm& form : forms) {
    // Alternation binds loosest, so each form keeps its own "^" without a group around it.
    if (!pattern.empty()) pattern += '|';
    pattern.append(form.prefix).append(name).append(form.suffix);
  }
  return pattern;
}

}  // namespace

std::expected<DefinitionQuery, std::string> find_definition(std::string_view language,
                                                            std::string_view name) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), is_name_char))
    return std::unexpected("go to definition needs a name, and " + platform::quoted(name) +
                           " is not one");
  const SearchOptions exact{.match_case = true, .whole_word = false, .regex = true};
  if (language == "c") return DefinitionQuery{std::string(name), joined(kCForms, name), exact};
  if (language == "6502-assembly" || language == "68000-assembly" ||
      language == "45gs02-assembly" || language == "6502-acme-assembly")
    return DefinitionQuery{std::string(name), joined(kAssemblyForms, name), exact};
  if (language == "basic" || language == "basic-65") {
    const SearchOptions any_case{.match_case = false, .whole_word = false, .regex = true};
    // An all-digit name is a line number; the empty name, for which all_of would also be true, was
    // refused above.
    const bool line_number =
        std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    return DefinitionQuery{
        std::string(name),
        line_number ? joined(kBasicLineNumberForms, name) : joined(kBasicForms, name), any_case};
  }
  return std::unexpected("go to definition does not know how " + std::string(language) +
                         " declares a name");
}

}  // namespace search
