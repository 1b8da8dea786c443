/*
 * Builds the constant table of languages and finds records in it by id, by "#!" line or by
 * start-up file name. The constexpr functions retro and general fill in what their kinds of record
 * have in common. from_shebang and from_file_name end in by_id, so a result is either null or a
 * pointer into LANGUAGES, and the ids they spell out must stay in step with the table.
 */
#include "vessmer-text/src/lang/registry.hpp"

#include <algorithm>

#include "vessmer-text/src/lang/asm65xx.hpp"
#include "vessmer-text/src/lang/asm68000/syntax.hpp"
#include "vessmer-text/src/lang/basic/mod.hpp"
#include "vessmer-text/src/lang/c/mod.hpp"
#include "vessmer-text/src/lang/c/syntax.hpp"
#include "vessmer-text/src/machine/basic65_help.hpp"
#include "vessmer-text/src/machine/basic_help.hpp"
#include "vessmer-text/src/machine/isa.hpp"
#include "vessmer-text/src/machine/isa68000.hpp"

namespace vessmer_text {
namespace {

using Words = std::span<const std::string_view>;

// The records hold spans over these arrays, so the arrays need static storage. Lists overlap:
// "asm", "s" and "src" are in all three assembly lists, so such an extension alone doesn't settle
// the language.
constexpr std::string_view k6502Ext[] = {"asm", "s", "a", "inc", "a65", "s65", "kick", "src"};
constexpr std::string_view kAsmExt[] = {"asm", "s", "a", "inc", "a65", "src"};
constexpr std::string_view k68kExt[] = {"s", "asm", "i", "a68", "68k", "src"};
constexpr std::string_view kBasicExt[] = {"bas", "basic", "b"};
constexpr std::string_view kBashExt[] = {"sh", "bash"};
constexpr std::string_view kZshExt[] = {"zsh"};
constexpr std::string_view kFishExt[] = {"fish"};
constexpr std::string_view kYamlExt[] = {"yaml", "yml"};
constexpr std::string_view kJsonExt[] = {"json"};
constexpr std::string_view kPythonExt[] = {"py", "pyw"};
constexpr std::string_view kPerlExt[] = {"pl", "pm", "t"};
constexpr std::string_view kHtmlExt[] = {"html", "htm"};
constexpr std::string_view kPhpExt[] = {"php", "phtml"};
constexpr std::string_view kJsExt[] = {"js", "mjs", "cjs"};
constexpr std::string_view kCssExt[] = {"css"};
constexpr std::string_view kRustExt[] = {"rs"};
constexpr std::string_view kCExt[] = {"c", "h"};

// Words that open a block when they end a line in Bash and Zsh; the Fish list below goes into the
// start-of-line field instead.
constexpr std::string_view kShellBlockEnd[] = {"then", "do", "in", "else"};
constexpr std::string_view kFishBlockStart[] = {"if",       "else",   "for",  "while",
                                                "function", "switch", "case", "begin"};
// Block scalar headers: literal or folded, with an optional chomping sign. A key's plain colon is
// covered by the record's colon flag.
constexpr std::string_view kYamlBlockEnd[] = {"|", ">", "|-", "|+", ">-", ">+"};

constexpr std::u32string_view kQuotes = U"\"'";
// Also used for Rust, where a single quote can begin a lifetime such as 'a and has no partner.
constexpr std::u32string_view kDouble = U"\"";
constexpr std::u32string_view kJsQuotes = U"\"'`";

// Fills content_test where a language has no test, so that the pointer is set in each record and
// can be called without a null check; no_help does the same for word_help.
bool never(std::span<const std::string>) {
  return false;
}
std::optional<HelpCard> no_help(std::string_view, HighlightKind) {
  return std::nullopt;
}

// content_test is a plain function pointer and can carry no dialect, so this and the next two
// wrappers each fix one.
bool kick_test(std::span<const std::string> l) {
  return asm65xx::looks_like_source(l, asm65xx::kickassembler());
}
bool gs02_test(std::span<const std::string> l) {
  return asm65xx::looks_like_source(l, asm65xx::gs02());
}
bool acme_test(std::span<const std::string> l) {
  return asm65xx::looks_like_source(l, asm65xx::acme6502());
}

using Help = std::optional<HelpCard> (*)(std::string_view, HighlightKind);

// Only the function's address is stored, so building the table builds no page.
constexpr ReferencePage k6502Pages[] = {{"6502/6510 Instruction Set", isa::page_6502}};
constexpr ReferencePage k45gs02Pages[] = {{"45GS02 Instruction Set", isa::page_45gs02}};
constexpr ReferencePage k68000Pages[] = {{"68000 Instruction Set", isa::page_68000}};
constexpr ReferencePage kBasicV2Pages[] = {{"Commodore BASIC V2 Keywords", basic_help::page_v2}};
constexpr ReferencePage kBasic65Pages[] = {{"MEGA65 BASIC 65 Keywords", basic_help::page_65}};

// Retro records share empty block lists and no colon rule. Help and pages may be left out, as the
// ACME record does with its pages.
constexpr Language retro(RetroKind kind, std::string_view id, std::string_view name, Words ext,
                         std::u32string_view quotes, bool (*test)(std::span<const std::string>),
                         Help help = no_help, std::span<const ReferencePage> pages = {}) {
  // The values are positional and must follow the member order of Language; id and name, or the
  // two block lists, would swap without a compile error.
  return Language{
      {SyntaxEngine::Retro{kind}}, id, name, ext, quotes, pages, test, help, {}, {}, false};
}

// The id doubles as the grammar key, so renaming one renames the other.
constexpr Language general(std::string_view id, std::string_view name, Words ext,
                           std::u32string_view quotes, Words block_end = {}, Words block_start = {},
                           bool colon = false) {
  return Language{{SyntaxEngine::TreeSitter{id}},
                  id,
                  name,
                  ext,
                  quotes,
                  {},
                  never,
                  no_help,
                  block_end,
                  block_start,
                  colon};
}

}  // namespace

std::optional<RetroKind> Language::retro_kind() const {
  if (const auto* r = std::get_if<SyntaxEngine::Retro>(&engine.value)) return r->kind;
  return std::nullopt;
}

std::optional<std::string_view> Language::grammar_key() const {
  if (const auto* t = std::get_if<SyntaxEngine::TreeSitter>(&engine.value)) return t->grammar;
  return std::nullopt;
}

namespace lang {

// The count must match the entries: one too many fails to compile, while one too few leaves a
// zeroed record whose function pointers are null. C is spelled out because general would give it
// neither a content test nor help.
const std::array<Language, 19> LANGUAGES{
    retro(RetroKind::Asm6502Kick, "6502-assembly", "6502", k6502Ext, kQuotes, kick_test,
          isa::help_6502, k6502Pages),
    retro(RetroKind::Asm45gs02, "45gs02-assembly", "45GS02", kAsmExt, kQuotes, gs02_test,
          isa::help_45gs02, k45gs02Pages),
    retro(RetroKind::Asm6502Acme, "6502-acme-assembly", "6502 (ACME)", kAsmExt, kQuotes, acme_test,
          isa::help_6502_acme),
    retro(RetroKind::Asm68000, "68000-assembly", "68000", k68kExt, kQuotes,
          asm68000::looks_like_source, isa::help_68000, k68000Pages),
    retro(RetroKind::BasicV2, "basic", "BASIC", kBasicExt, kDouble, basic::looks_like_source,
          basic_help::help_v2, kBasicV2Pages),
    retro(RetroKind::Basic65, "basic-65", "BASIC 65", kBasicExt, kDouble,
          basic::looks_like_basic_65, basic_help::help_65, kBasic65Pages),
    general("bash", "Bash", kBashExt, kQuotes, kShellBlockEnd),
    general("zsh", "Zsh", kZshExt, kQuotes, kShellBlockEnd),
    general("fish", "Fish", kFishExt, kQuotes, {}, kFishBlockStart),
    general("yaml", "YAML", kYamlExt, kQuotes, kYamlBlockEnd, {}, true),
    general("json", "JSON", kJsonExt, kDouble),
    general("python", "Python", kPythonExt, kQuotes, {}, {}, true),
    general("perl", "Perl", kPerlExt, kQuotes),
    general("html", "HTML", kHtmlExt, kQuotes),
    general("php", "PHP", kPhpExt, kQuotes),
    general("javascript", "JavaScript", kJsExt, kJsQuotes),
    general("css", "CSS", kCssExt, kQuotes),
    general("rust", "Rust", kRustExt, kDouble),
    Language{{SyntaxEngine::TreeSitter{"c"}},
             "c",
             "C",
             kCExt,
             kQuotes,
             {},
             c::looks_like_source,
             c::extension_help,
             {},
             {},
             false},
};

const Language* by_id(std::string_view id) {
  for (const Language& l : LANGUAGES)
    if (l.id.size() == id.size() && l.id == id) return &l;
  return nullptr;
}

namespace {

std::string_view last_component(std::string_view word) {
  const std::size_t slash = word.rfind('/');
  // A word ending in a slash gives an empty name, which matches no interpreter.
  return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

// "python3", "python3.12": digits and full stops with at least one digit.
bool versioned(std::string_view name, std::string_view stem) {
  if (!name.starts_with(stem)) return false;
  // "python3.12" leaves "3.12" and passes; "python3-config" fails on its hyphen and letters,
  // "python." for want of a digit, and an empty suffix is refused.
  const std::string_view suffix = name.substr(stem.size());
  return !suffix.empty() && std::all_of(suffix.begin(), suffix.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.';
  }) && std::any_of(suffix.begin(), suffix.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

const Language* from_shebang(std::string_view line) {
  if (line.size() < 2 || !line.starts_with("#!")) return nullptr;
  const std::vector<std::string_view> words = scan_detail::split_words(line.substr(2));
  if (words.empty()) return nullptr;
  std::string_view name = last_component(words[0]);
  if (name == "env") {
    // Options of env are passed over: "#!/usr/bin/env -S python3 -u" skips "-S" and yields
    // "python3". With options alone there is no interpreter to name.
    auto it = std::find_if(words.begin() + 1, words.end(),
                           [](std::string_view w) { return !w.starts_with('-'); });
    if (it == words.end()) return nullptr;
    name = last_component(*it);
  }
  // There is no record for plain sh, so it shares Bash's.
  if (name == "sh" || name == "bash") return by_id("bash");
  if (name == "zsh") return by_id("zsh");
  if (name == "fish") return by_id("fish");
  if (name == "perl" || versioned(name, "perl")) return by_id("perl");
  if (name == "node" || name == "nodejs") return by_id("javascript");
  if (versioned(name, "python")) return by_id("python");
  return nullptr;
}

const Language* from_file_name(std::string_view name) {
  static constexpr std::string_view kBash[] = {".bashrc", ".profile", ".bash_login", ".bash_logout",
                                               ".bash_profile"};
  static constexpr std::string_view kZsh[] = {".zshrc", ".zshenv", ".zlogin", ".zlogout",
                                              ".zprofile"};
  // Compares the whole name, so a caller must strip any directory first.
  if (std::find(std::begin(kBash), std::end(kBash), name) != std::end(kBash)) return by_id("bash");
  if (std::find(std::begin(kZsh), std::end(kZsh), name) != std::end(kZsh)) return by_id("zsh");
  if (name == "config.fish") return by_id("fish");
  return nullptr;
}

}  // namespace lang

}  // namespace vessmer_text
