/*
 * Parses the renumber command, rewrites a BASIC listing with new line numbers, and supplies the
 * number for a newly opened line. parse_renumber only reads the command; its start and step are
 * what renumber takes, and renumber reports its result as a status text with a tone.
 * new_line_number never edits: it returns a prefix, a message or nothing, and the caller does the
 * insertion. Both document functions work only for the two BASIC language ids.
 */
#include "vessmer-editor/src/vim/basic_numbers.hpp"

#include <charconv>
#include <vector>

#include "vessmer-text/src/lang/basic/renumber.hpp"
#include "vessmer-text/src/lang/registry.hpp"

namespace {

std::string_view language_id(const editor_app::EditorDocument& document) {
  return document.language == nullptr ? std::string_view{} : document.language->id;
}

bool is_basic(std::string_view id) {
  return id == "basic" || id == "basic-65";
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f';
}

// The returned views point into `text`, so they are valid only while its characters live.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    const std::size_t from = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (i > from) out.push_back(text.substr(from, i - from));
  }
  return out;
}

// Accepts one leading plus sign and then digits only: "+20" gives 20, while "+", "++5" and "-5"
// give nothing. A value above 4294967295 does not fit and is refused rather than wrapped.
std::optional<std::uint32_t> line_number_word(std::string_view word) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  for (char c : word)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
  return value;
}

}  // namespace

namespace vim {

// Words left out keep their defaults: "renum 100" gives start 100 and step 10. No space is needed
// after the name, so "renum100" means the same, and "renumx" is reported as a bad start.
RenumberCommand parse_renumber(std::string_view command) {
  using namespace renumber_command;
  if (!command.starts_with("renum")) return NotRenumber{};
  const std::string_view arguments =
      command.size() > 7 && command.starts_with("renumber") ? command.substr(8) : command.substr(5);
  const auto given = words(arguments);
  Arguments result;
  static constexpr const char* kNames[] = {"start", "step"};
  for (std::size_t i = 0; i < given.size(); ++i) {
    // A third word is an error, but it is reached only after the first two have parsed, so a bad
    // start or step is reported first.
    if (i == 2)
      return Message{"Renumber: takes a start and a step, not '" + std::string(given[i]) + "'"};
    const auto number = line_number_word(given[i]);
    if (!number)
      return Message{"Renumber: " + std::string(kNames[i]) + " '" + std::string(given[i]) +
                     "' is not a line number"};
    (i == 0 ? result.start : result.step) = *number;
  }
  return result;
}

std::optional<RenumberStatus> renumber(editor_app::EditorDocument& document, std::uint32_t start,
                                       std::uint32_t step) {
  if (document.read_only) return std::nullopt;
  auto* text = document.text();
  if (text == nullptr) return std::nullopt;
  const std::string_view id = language_id(document);
  if (!is_basic(id))
    return RenumberStatus{"Renumber applies to BASIC files", editor_app::kToneAttention};
  const auto& dialect =
      id == "basic-65" ? vessmer_text::basic::basic65() : vessmer_text::basic::v2();
  const std::string old_text = text->text().to_string();
  // The new listing is built completely in memory, so a failure here returns before the document
  // is touched.
  auto result = vessmer_text::basic::renumber(old_text, start, step, dialect);
  if (!result)
    return RenumberStatus{"Renumber: " + result.error().message(), editor_app::kToneFailure};
  // Returning before begin_group means that an already numbered listing causes no edit.
  if (result->text == old_text)
    return RenumberStatus{"Already numbered from " + std::to_string(start) + " by " +
                              std::to_string(step) + " — nothing to change",
                          editor_app::kToneNeutral};
  text->begin_group();
  const auto replaced = text->replace(vessmer_text::CharOffset{0},
                                      vessmer_text::CharOffset{text->len_chars()}, result->text);
  // Runs before the result is checked, so the group is closed even when the replace was rejected.
  text->commit_pending();
  if (!replaced)
    return RenumberStatus{"Renumber: the document rejected the edit", editor_app::kToneFailure};
  if (!result->unresolved.empty()) {
    std::string list;
    for (const auto& [line, number] : result->unresolved) {
      if (!list.empty()) list += ", ";
      list += std::to_string(number) + " (line " + std::to_string(line + 1) + ")";
    }
    return RenumberStatus{"Renumbered " + std::to_string(result->lines) + " lines; " +
                              std::to_string(result->unresolved.size()) +
                              " reference(s) point at no line and were left alone: " + list,
                          editor_app::kToneFailure};
  }
  return RenumberStatus{"Renumbered " + std::to_string(result->lines) + " lines from " +
                            std::to_string(start) + " by " + std::to_string(step),
                        editor_app::kToneNeutral};
}

}  // namespace vim

namespace basic {

// Unless `always` is set, the line must itself carry a number, so unnumbered listings stay that
// way. insert_newline passes false.
NewLineNumber new_line_number(bool enabled, const editor_app::EditorDocument& document,
                              std::uint64_t line, bool above, bool always) {
  const auto* text = document.text();
  if (!enabled || text == nullptr || !is_basic(language_id(document)) || line >= text->len_lines())
    return new_number::NoPrefix{};
  if (!always && !vessmer_text::basic::line_number(text->line_string(line)))
    return new_number::NoPrefix{};
  const auto number =
      vessmer_text::basic::next_line_number(text->text().to_string(), above ? line : line + 1);
  if (!number) {
    std::string message = number.error().message();
    // Capitalises the first letter for display, and only when it is a lower-case ASCII letter.
    if (!message.empty() && message[0] >= 'a' && message[0] <= 'z') message[0] -= 'a' - 'A';
    return new_number::Message{message + " — Edit ▸ Renumber BASIC Lines makes room"};
  }
  return new_number::Prefix{std::to_string(*number) + " "};
}

}  // namespace basic
