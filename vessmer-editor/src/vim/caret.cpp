/*
 * Keeps the pending count and the pane's selection valid for the commands that use them. Digits
 * build a count that is either absent or nonzero, and taking it empties it. Caret moves pass
 * through one function that clamps both ends of the selection.
 */
#include "vessmer-editor/src/vim/caret.hpp"

#include <algorithm>

#include "platform/src/invariant.hpp"

namespace vim {

using vessmer_text::CharOffset;

std::uint64_t take_count(const editor_app::EditContext& context) {
  auto& keys = context.pane.vim;
  const std::uint64_t count = keys.count.value_or(1);
  keys.count.reset();
  ZQM_INVARIANT(count != 0, "a Vim count is never zero");
  return count;
}

void push_count_digit(KeyState& keys, unsigned digit) {
  const std::uint64_t before = keys.count.value_or(0);
  std::uint64_t next = 0;
  // A leading 0 also lands here, which upholds the nonzero rule that take_count asserts.
  if (__builtin_mul_overflow(before, std::uint64_t{10}, &next) ||
      __builtin_add_overflow(next, std::uint64_t{digit}, &next) || next == 0) {
    keys.count.reset();
    return;
  }
  keys.count = next;
}

void set_caret(const editor_app::EditContext& context, CharOffset target) {
  const auto& text = context.text();
  const CharOffset length{text.len_chars()};
  const CharOffset caret = std::min(target, length);
  const bool extend = context.extending || is_visual(context.pane.mode);
  // The old anchor may lie past the end once text was deleted, so it is clamped as well.
  const CharOffset anchor = extend ? std::min(context.pane.anchor(), length) : caret;
  auto checked = text.check_range(anchor, caret);
  ZQM_INVARIANT(checked.has_value(), "caret within the document");
  context.pane.selection = *checked;
}

void clamp_caret(const editor_app::EditContext& context, bool changed) {
  if (!changed) return;
  set_caret(context, context.pane.caret());
}

}  // namespace vim
