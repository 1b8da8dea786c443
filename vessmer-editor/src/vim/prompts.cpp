/*
 * Turns the text submitted in a vim prompt into an action on the edit context. Line and mark
 * prompts share one entry, where the line branch returns before the one-letter check that both
 * mark branches rely on. A search prompt stores its text first, because `search_next` is given no
 * pattern.
 */
#include <charconv>
#include <string>

#include "vessmer-editor/src/vim/ex.hpp"
#include "vessmer-editor/src/vim/marks.hpp"
#include "vessmer-editor/src/vim/motions.hpp"

namespace vim {

namespace {

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

void run_prompt(const editor_app::EditContext& context, PromptKind kind, std::string_view text) {
  text = trim(text);
  if (kind == PromptKind::GoToLine) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return;
    std::uint64_t line = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), line);
    if (error != std::errc{} || end != text.data() + text.size()) return;
    go_to_line(context, line, false);
    return;
  }
  if (text.size() != 1 || !is_letter(text[0])) {
    context.say("A mark must be one letter", editor_app::kToneAttention);
    return;
  }
  const char letter = text[0];
  if (kind == PromptKind::SetMark) {
    set_mark(context, letter);
    // The `std::string` is needed: a literal plus a char would only move a pointer.
    context.say(std::string("Mark ") + letter + " set", editor_app::kToneNeutral);
    return;
  }
  if (!context.document.marks.contains(letter)) {
    context.say(std::string("Mark ") + letter + " is not set", editor_app::kToneAttention);
    return;
  }
  jump_to_mark(context, letter, false);
  context.say(std::string("Jumped to mark ") + letter, editor_app::kToneNeutral);
}

void run_search_prompt(const editor_app::EditContext& context, std::string_view text) {
  context.last_search = std::string(text);
  context.pane.mode = static_cast<std::uint8_t>(VimMode::Normal);
  search_next(context, true);
}

}  // namespace vim
