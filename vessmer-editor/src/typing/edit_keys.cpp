// The standard profile's key handling: movement with Shift extension, block selection,
// editing keys, typing with pairs, and the Ctrl shortcuts.
#include "vessmer-editor/src/typing/edit_keys.hpp"

#include <algorithm>

#include "platform/src/ascii_case.hpp"
#include "vessmer-editor/src/app/key_state.hpp"
#include "vessmer-editor/src/vim/block.hpp"
#include "vessmer-editor/src/vim/caret.hpp"
#include "vessmer-editor/src/vim/motions.hpp"
#include "vessmer-editor/src/vim/operators.hpp"

namespace edit_keys {
namespace {

using editor_app::EditContext;
using toolkit::NamedKey;
using vessmer_text::CharOffset;

// The keys with which Shift extends the selection. For other keys Shift has its own meaning, as in
// a capital letter or Shift+Tab, and must not set context.extending.
bool is_extending_key(const toolkit::Key& key) {
  const NamedKey* named = key.as_named();
  if (named == nullptr) return false;
  switch (*named) {
    case NamedKey::ArrowDown:
    case NamedKey::ArrowLeft:
    case NamedKey::ArrowRight:
    case NamedKey::ArrowUp:
    case NamedKey::End:
    case NamedKey::Home:
      return true;
    default:
      return false;
  }
}

vessmer_text::LineRange caret_line(const EditContext& context) {
  const auto& text = context.text();
  return text.line_range(text.rope().char_to_line(context.caret()));
}

// Anchor and caret at the same offset mean that nothing is selected.
bool has_selection(const EditContext& context) {
  return context.pane.anchor() != context.pane.caret();
}

// Arrows, Home, End and Escape; false for any other key.
bool movement(const EditContext& context, NamedKey key, toolkit::Modifiers modifiers) {
  const CharOffset caret = context.caret();
  switch (key) {
    case NamedKey::ArrowDown:
      vim::move_display_rows(context, 1);
      return true;
    case NamedKey::ArrowUp:
      vim::move_display_rows(context, -1);
      return true;
    case NamedKey::ArrowLeft:
      // Alt moves by a word, otherwise by one character. At either end of the text the caret stays
      // put, but the key still counts as handled and goes no further.
      if (modifiers.alt) {
        vim::word_motion(context, vessmer_text::Motion::WordBackward, 1);
      } else if (caret.value > 0) {
        vim::set_caret(context, caret - 1);
      }
      return true;
    case NamedKey::ArrowRight:
      if (modifiers.alt) {
        vim::word_motion(context, vessmer_text::Motion::WordForward, 1);
      } else if (caret.value < context.text().len_chars()) {
        vim::set_caret(context, caret + 1);
      }
      return true;
    case NamedKey::End:
      vim::set_caret(context, caret_line(context).content_end);
      return true;
    case NamedKey::Home:
      vim::set_caret(context, caret_line(context).start);
      return true;
    case NamedKey::Escape:
      // The offset does not change. Escape is not an extending key, so set_caret runs here with
      // context.extending false.
      vim::set_caret(context, caret);
      return true;
    default:
      return false;
  }
}

// Typing into a Visual Block; false when the key ends the block instead.
bool block_key(const EditContext& context, const toolkit::Key& key,
               const std::optional<std::string>& printable) {
  const bool deletes = key.is_named(NamedKey::Backspace) || key.is_named(NamedKey::Delete);
  if (deletes) {
    vim::delete_block(context);
    return true;
  }
  if (printable) {
    type_into_block(context, *printable);
    return true;
  }
  // Leaves the block before reporting false, so handle_key goes on with the same key in normal
  // mode: ArrowLeft, for instance, ends the block and then moves the caret.
  context.pane.mode = editor_app::kModeNormal;
  return false;
}

char lower_ascii(char c) {
  return platform::ascii_lower(c);
}

}  // namespace

// Tries the meanings of a key in a fixed order: block selection, movement, then edits. The first
// that applies returns true; false tells the caller that the key was not used.
bool handle_key(EditContext& context, const toolkit::Key& key,
                const std::optional<std::string>& text, toolkit::Modifiers modifiers) {
  // Set afresh for each key before any motion runs, so that Shift from an earlier key has no
  // effect on this one.
  context.extending = modifiers.shift && is_extending_key(key);
  auto& document = context.text();
  const NamedKey* named = key.as_named();
  // A named key closes the pending edits before it acts. Other keys leave them open, so that a run
  // of typing can gather in one group.
  if (named != nullptr) document.commit_pending();
  const std::optional<std::string> printable = key_text(key, text);

  // Has to come before block_key and movement: the first would end the block at an arrow, the
  // second would take the arrow as a plain move. block_to_line_end is cleared only on entering the
  // mode, so further presses keep it.
  if (modifiers.shift && modifiers.alt &&
      (key.is_named(NamedKey::ArrowUp) || key.is_named(NamedKey::ArrowDown))) {
    if (context.pane.mode != vim::kModeVisualBlock) {
      context.pane.mode = vim::kModeVisualBlock;
      context.pane.vim.block_to_line_end = false;
    }
    vim::move_lines(context, key.is_named(NamedKey::ArrowUp) ? -1 : 1);
    return true;
  }
  if (context.pane.mode == vim::kModeVisualBlock && block_key(context, key, printable)) return true;
  if (named != nullptr && movement(context, *named, modifiers)) return true;
  // Placed after movement, so the caret can still travel through a read-only document. The keys
  // that get this far are swallowed.
  if (context.document.read_only) return true;

  // Comes before the selection is replaced below, so Tab indents the selected lines instead of
  // overwriting them.
  if (key.is_named(NamedKey::Tab)) {
    vim::indent_lines(context, !modifiers.shift);
    return true;
  }
  const bool enter = key.is_named(NamedKey::Enter);
  const bool backspace = key.is_named(NamedKey::Backspace);
  const bool del = key.is_named(NamedKey::Delete);
  // A selection is deleted first, and Enter or typed text then goes in at its place. This path
  // skips auto_pair and the Alt forms, so Alt+Backspace removes just the selection.
  if (has_selection(context) && (enter || backspace || del || printable)) {
    delete_selection(context);
    if (enter) {
      insert_newline(context);
    } else if (printable && !backspace && !del) {
      // Backspace and Delete stop after the deletion even if key_text supplied text for them.
      insert_text(context, *printable);
    }
    return true;
  }
  if (enter) {
    insert_newline(context);
    return true;
  }
  if (backspace) {
    if (modifiers.alt) {
      vim::operator_word(context, vim::Operator::Delete, vessmer_text::Motion::WordBackward, 1,
                         false);
    } else if (!backspace_pair(context)) {
      const CharOffset caret = context.caret();
      // Runs only when backspace_pair declined. With the caret at 5 it deletes the range 4 to 5
      // and puts the caret at 4; if delete_range reports false, the caret stays.
      if (caret.value > 0 && delete_range(context, caret - 1, caret))
        vim::set_caret(context, caret - 1);
    }
    return true;
  }
  if (del) {
    if (modifiers.alt) {
      vim::operator_word(context, vim::Operator::Delete, vessmer_text::Motion::WordForward, 1,
                         false);
    } else {
      delete_forward(context);
    }
    return true;
  }
  if (printable) {
    // Opened before either insertion, so a pair and a plain character are recorded the same way.
    // auto_pair returns false when it leaves the text to insert_text.
    document.begin_group();
    if (!auto_pair(context, *printable)) insert_text(context, *printable);
    return true;
  }
  return false;
}

// Carries out what concerns the text itself and returns the rest, such as window commands, prompts
// and clipboard access, as an outcome for the caller to act on.
CommandOutcome command_key(EditContext& context, const toolkit::Key& key,
                           toolkit::Modifiers modifiers) {
  context.extending = modifiers.shift && is_extending_key(key);
  auto& text = context.text();
  // Unconditional here, unlike in handle_key: undo below must find the latest typing already
  // committed.
  text.commit_pending();
  const bool read_only = context.document.read_only;

  if (const NamedKey* named = key.as_named()) {
    switch (*named) {
      case NamedKey::Enter:
        // A read-only document still reports Handled, so the key is not passed on for another use.
        if (!read_only) open_line_here(context, !modifiers.shift);
        return outcome::Handled{};
      case NamedKey::ArrowDown:
        vim::set_caret(context, CharOffset{text.len_chars()});
        return outcome::Handled{};
      case NamedKey::ArrowUp:
        vim::set_caret(context, CharOffset{0});
        return outcome::Handled{};
      case NamedKey::ArrowLeft:
      case NamedKey::ArrowRight: {
        const bool right = *named == NamedKey::ArrowRight;
        // With Alt the arrow is a window command and returns before the caret is touched.
        if (modifiers.alt) return outcome::WindowCommand{3, right};
        const auto line = caret_line(context);
        vim::set_caret(context, right ? line.content_end : line.start);
        return outcome::Handled{};
      }
      default:
        return outcome::NotHandled{};
    }
  }
  const std::string* character = key.as_character();
  // size() counts bytes, so a character such as é, two bytes in UTF-8, is not handled. Case is
  // folded next because Shift may deliver a capital; the shift flag tells the two forms apart.
  if (character == nullptr || character->size() != 1) return outcome::NotHandled{};
  const bool shift = modifiers.shift;
  switch (lower_ascii((*character)[0])) {
    case '\\':
      return outcome::WindowCommand{2, !shift};
    case 'a':
      editor_app::select_all(context);
      return outcome::Handled{};
    case 'c':
      if (auto copied = copy_text(context)) return outcome::WriteClipboard{std::move(*copied)};
      return outcome::Handled{};
    case 'd':
      // The two outcomes are different types, so one is wrapped in CommandOutcome to give the
      // conditional a common type.
      return shift ? CommandOutcome{outcome::WindowCommand{4, false}} : outcome::NotHandled{};
    case 'f':
      return outcome::WindowCommand{7, modifiers.alt};
    case 'g':
      return outcome::WindowCommand{8, !shift};
    case 'k':
      if (!shift) return outcome::NotHandled{};
      if (!read_only) {
        // Dropped first, so that a count left over from earlier keys cannot apply to this
        // deletion.
        context.pane.vim.count.reset();
        vim::operator_motion(context, vim::Operator::Delete, 0, "d");
      }
      return outcome::Handled{};
    case 'l':
      if (shift) {
        editor_app::select_line(context);
        return outcome::Handled{};
      }
      return outcome::OpenPrompt{PromptKind::GoToLine};
    case 'm':
      return modifiers.alt ? CommandOutcome{outcome::OpenPrompt{PromptKind::SetMark}}
                           : outcome::NotHandled{};
    case 'j':
      return modifiers.alt ? CommandOutcome{outcome::OpenPrompt{PromptKind::JumpToMark}}
                           : outcome::NotHandled{};
    case 's':
      return shift ? CommandOutcome{outcome::WindowCommand{1, false}} : outcome::NotHandled{};
    case 'v':
      if (read_only) return outcome::Handled{};
      // Nothing is inserted here; the caller has to fetch the clipboard first.
      return outcome::ReadClipboard{};
    case 'x': {
      if (read_only) return outcome::Handled{};
      // Copied before cut removes it. When there is nothing to copy, neither the document nor the
      // clipboard changes.
      auto copied = copy_text(context);
      if (!copied) return outcome::Handled{};
      cut(context);
      return outcome::WriteClipboard{std::move(*copied)};
    }
    case 'z': {
      if (read_only) return outcome::Handled{};
      // An empty result means there was no step to take. clamp_caret is told which case it was,
      // since a step may leave the text shorter than the caret's offset.
      const bool changed = (shift ? text.redo() : text.undo()).has_value();
      vim::clamp_caret(context, changed);
      return outcome::Handled{};
    }
    default:
      return outcome::NotHandled{};
  }
}

}  // namespace edit_keys
