/*
 * Replaces the piece of a word before the caret with longer words found in the text around it, one
 * candidate per key press. A first press scans a window around the caret and builds a cycle; later
 * presses only step an index through its candidates. Between presses the cycle lives in the pane,
 * and it is picked up again only while the document, its revision and the caret are what the last
 * press left behind. That is why complete_word takes the cycle out first, then edits and moves the
 * caret, and stores the cycle back last.
 */
#include "vessmer-editor/src/complete/complete.hpp"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/src/utf8.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/vim/caret.hpp"
#include "vessmer-text/src/char_class.hpp"

namespace complete {
namespace {

using vessmer_text::CharOffset;
using vessmer_text::TextDocument;

constexpr const char* kReadOnly = "This document is read-only";
constexpr const char* kColumnInsert = "Completion: not while a column insert is open";
constexpr const char* kRejected = "Completion: the document rejected the edit";

bool is_word_char(char32_t c) {
  return vessmer_text::classify(c, vessmer_text::ClassScope::Motion) ==
         vessmer_text::CharClass::Word;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), because document offsets are
// in characters and strings in bytes: "é" is two bytes and counts 1.
std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

struct Word {
  CharOffset start;
  CharOffset end;
  std::string text;
};

// The words of the document from `from` to `to`, with their document positions.
std::vector<Word> words_between(const TextDocument& document, CharOffset from, CharOffset to) {
  const std::string text = document.rope().slice({from, to}).to_string();
  std::vector<Word> out;
  std::size_t chars = from.value;
  std::optional<std::pair<std::size_t, std::size_t>> open;  // byte and char start
  for (std::size_t at = 0; at < text.size();) {
    const auto d = platform::utf8::decode(text, at);
    const bool word = is_word_char(d.code);
    if (word && !open) open = std::pair{at, chars};
    // A word closes at the first character that does not belong to it: with `from` at 10, "ab cd"
    // gives ab at 10 to 12 and cd at 13 to 15, the end exclusive.
    if (!word && open) {
      out.push_back({CharOffset{open->second}, CharOffset{chars},
                     text.substr(open->first, at - open->first)});
      open.reset();
    }
    at += d.length;
    ++chars;
  }
  // A word that runs to the end of the slice has no following character to close it.
  if (open) out.push_back({CharOffset{open->second}, CharOffset{chars}, text.substr(open->first)});
  return out;
}

// A new cycle from the words around the caret; no candidates when nothing continues `typed`.
CompletionCycle build_cycle(const editor_app::EditContext& context) {
  const TextDocument& text = context.text();
  const std::size_t length = text.len_chars();
  const CharOffset caret{std::min(context.pane.caret().value, length)};

  CompletionCycle cycle;
  cycle.document = context.pane.document;
  auto cursor = text.rope().cursor_at(caret);
  std::size_t typed_chars = 0;
  while (auto c = cursor.peek_prev()) {
    if (!is_word_char(*c)) break;
    cursor.prev();
    ++typed_chars;
  }
  cycle.word_start = caret - typed_chars;
  cycle.typed = text.rope().slice({cycle.word_start, caret}).to_string();

  // Compared before subtracting, since the unsigned offset would wrap near the start of the text.
  const CharOffset window_start{caret.value > kWindowChars ? caret.value - kWindowChars : 0};
  const CharOffset window_end{std::min(caret.value + kWindowChars, length)};
  std::vector<const Word*> before;
  std::vector<const Word*> after;
  // `before` and `after` point into this vector, so it must stay unchanged until the candidates
  // are copied out.
  const auto words = words_between(text, window_start, window_end);
  for (const auto& w : words) {
    // A word touching a window edge inside the document may be cut off there, so it is left out.
    if (w.start == window_start && window_start.value > 0) continue;
    if (w.end == window_end && window_end.value < length) continue;
    // The word being completed is no candidate for itself, even when it goes on behind the caret.
    if (w.start < caret && w.end > cycle.word_start) continue;
    // Only strictly longer words count, compared by bytes and so with case; when nothing is typed,
    // every word passes.
    if (w.text.size() <= cycle.typed.size() || !w.text.starts_with(cycle.typed)) continue;
    (w.end <= cycle.word_start ? before : after).push_back(&w);
  }
  std::unordered_set<std::string_view> taken;
  // Walks a list from its back, and a repeated word keeps its first place. With the caret after
  // "ba" in "bar baz bar ba bat ball" the candidates are bar, baz, ball, bat.
  auto take = [&](const std::vector<const Word*>& list) {
    for (auto w = list.rbegin(); w != list.rend(); ++w) {
      if (taken.insert((*w)->text).second) cycle.candidates.push_back((*w)->text);
    }
  };
  take(before);
  take(after);
  return cycle;
}

// Drops the kept cycle too, so the next press starts from the text as it then is.
void refuse(editor_app::EditContext& context, const char* text) {
  context.pane.completion.reset();
  context.say(text, editor_app::kToneAttention);
}

}  // namespace

std::optional<CompletionDirection> completion_key(const toolkit::Key& key,
                                                  toolkit::Modifiers modifiers, bool vim_profile,
                                                  std::uint8_t mode) {
  if (!modifiers.control || modifiers.shift || modifiers.alt || modifiers.logo) return std::nullopt;
  if (vim_profile && mode != editor_app::kModeInsert) return std::nullopt;
  const std::string* text = key.as_character();
  if (text == nullptr || text->size() != 1) return std::nullopt;
  const char c = (*text)[0];
  // Shift is ruled out above, but both cases are accepted, so Caps Lock makes no difference.
  if (c == 'n' || c == 'N') return CompletionDirection::Next;
  if (c == 'p' || c == 'P') return CompletionDirection::Previous;
  return std::nullopt;
}

void complete_word(editor_app::EditContext& context, CompletionDirection direction) {
  if (context.document.is_bytes()) return refuse(context, editor_app::kByteViewReadOnly);
  if (context.document.read_only) return refuse(context, kReadOnly);
  if (context.pane.vim.column_insert) return refuse(context, kColumnInsert);

  TextDocument& text = context.text();
  // Taken out at once, so the early returns below leave no cycle behind. A moved-from optional
  // still holds a value, hence the reset.
  std::optional<CompletionCycle> kept = std::move(context.pane.completion);
  context.pane.completion.reset();
  const bool goes_on = kept && kept->document == context.pane.document &&
                       kept->revision == text.revision() && kept->caret == context.pane.caret();
  CompletionCycle cycle = goes_on ? std::move(*kept) : build_cycle(context);
  const std::size_t n = cycle.candidates.size();
  if (n == 0) {
    context.say(cycle.typed.empty() ? std::string("No words in this file to complete")
                                    : "No completion for \"" + cycle.typed + "\"",
                editor_app::kToneNeutral);
    return;
  }

  const bool previous = direction == CompletionDirection::Previous;
  // An empty `current` stands for the typed text. With three candidates Previous runs typed, 0, 1,
  // 2, typed, and Next runs typed, 2, 1, 0, typed.
  if (!cycle.current) {
    cycle.current = previous ? 0 : n - 1;
  } else if (previous ? *cycle.current + 1 < n : *cycle.current > 0) {
    cycle.current = previous ? *cycle.current + 1 : *cycle.current - 1;
  } else {
    cycle.current.reset();
  }
  const std::string& chosen = cycle.current ? cycle.candidates[*cycle.current] : cycle.typed;

  // The group stays open: every edit of one cycle undoes as one step.
  text.begin_group();
  const CharOffset caret{std::min(context.pane.caret().value, text.len_chars())};
  // On a continued cycle this range holds what the last press put there, not necessarily the typed
  // text.
  const auto replaced = text.replace(cycle.word_start, caret, chosen);
  if (!replaced || !replaced->has_value()) {
    context.say(kRejected, editor_app::kToneFailure);
    return;
  }
  context.extending = false;
  vim::set_caret(context, cycle.word_start + count_chars(chosen));
  // Recorded after the edit and the caret move, because the next press compares against exactly
  // these two values.
  cycle.revision = text.revision();
  cycle.caret = context.pane.caret();
  if (cycle.current) {
    context.say("Completion " + std::to_string(*cycle.current + 1) + " of " + std::to_string(n) +
                    " — " + chosen,
                editor_app::kToneNeutral);
  } else {
    context.say("Completion 0 of " + std::to_string(n) + " — what you typed (" + cycle.typed + ")",
                editor_app::kToneNeutral);
  }
  // `chosen` refers into `cycle`, so the move has to wait until the messages are built.
  context.pane.completion = std::move(cycle);
}

}  // namespace complete
