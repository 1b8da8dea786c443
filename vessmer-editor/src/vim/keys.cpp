/*
 * Interprets one key press at a time, with the pane's mode choosing the handler and the pane's key
 * state carrying unfinished commands over to the next press. Normal mode first takes out what the
 * previous key left pending, then tries the completion of that command, then control keys,
 * motions, count digits and finally single letters. The order matters, since the same key means
 * different things at each stage. Visual modes act on the selection at once, and Insert mode edits
 * text. An ignored result passes the key to the caller, though the key state may already have
 * changed.
 */
#include "vessmer-editor/src/vim/keys.hpp"

#include <algorithm>

#include "vessmer-editor/src/vim/block.hpp"
#include "vessmer-editor/src/vim/caret.hpp"
#include "vessmer-editor/src/vim/motions.hpp"
#include "vessmer-editor/src/vim/operators.hpp"

namespace vim {

using editor_app::EditContext;
using toolkit::NamedKey;

namespace {

constexpr KeyResult kHandled{true, std::nullopt};
constexpr KeyResult kIgnored{false, std::nullopt};

bool is_named(const KeyPress& press, NamedKey key) {
  return press.key.is_named(key);
}

// Expects a lower-case letter and accepts its capital too, so Shift or Caps Lock does not matter:
// for 'f' the second test is 'f' - 'a' + 'A', which is 'F'.
bool ctrl_letter(const KeyPress& press, char letter) {
  return press.modifiers.control && press.text.size() == 1 &&
         (press.text[0] == letter || press.text[0] == letter - 'a' + 'A');
}

std::optional<unsigned> digit(const KeyPress& press) {
  if (press.modifiers.control || press.text.size() != 1) return std::nullopt;
  const char c = press.text[0];
  if (c < '0' || c > '9') return std::nullopt;
  return static_cast<unsigned>(c - '0');
}

std::optional<Operator> operator_key(std::string_view text) {
  if (text == "d") return Operator::Delete;
  if (text == "c") return Operator::Change;
  if (text == "y") return Operator::Yank;
  return std::nullopt;
}

// Changes the mode only; the selection stays as it is, so a Visual mode entered from Normal starts
// from the existing anchor and caret.
void set_mode(const EditContext& context, VimMode mode) {
  context.pane.mode = static_cast<std::uint8_t>(mode);
}

// Leaving a Visual mode collapses the selection onto the caret.
void leave_visual(const EditContext& context, VimMode mode) {
  // The mode must change first: set_caret keeps the anchor while the pane is in a Visual mode, so
  // the reverse order would leave the selection standing.
  set_mode(context, mode);
  set_caret(context, context.pane.caret());
}

// PageDown/PageUp and Ctrl+F/B/D/U, in Normal and Visual modes.
bool scroll_key(const EditContext& context, const KeyPress& press) {
  // A pane with no visible rows counts as one row, so these keys still ask for a scroll of at
  // least 1. With 25 rows a full step is 25 and a half step 12.
  const auto rows = static_cast<std::int64_t>(std::max<std::size_t>(context.pane.visible_rows, 1));
  const std::int64_t half = std::max<std::int64_t>(rows / 2, 1);
  std::int64_t delta = 0;
  if (is_named(press, NamedKey::PageDown) || ctrl_letter(press, 'f'))
    delta = rows;
  else if (is_named(press, NamedKey::PageUp) || ctrl_letter(press, 'b'))
    delta = -rows;
  else if (ctrl_letter(press, 'd'))
    delta = half;
  else if (ctrl_letter(press, 'u'))
    delta = -half;
  else
    return false;
  scroll_rows(context, delta);
  return true;
}

// Ctrl+Enter opens a line below, Ctrl+Shift+Enter above, numbered even after an unnumbered
// BASIC line.
bool open_numbered_line(const EditContext& context, const KeyPress& press) {
  if (!is_named(press, NamedKey::Enter) || !press.modifiers.control) return false;
  open_line(context, !press.modifiers.shift, true);
  return true;
}

// The key after an operator; true when it completed or continued the command.
bool operator_completion(const EditContext& context, Operator op, std::uint64_t count_before,
                         const KeyPress& press) {
  auto& keys = context.pane.vim;
  const std::string& text = press.text;
  // normal_key has already taken the operator out of the state, so a command that goes on past
  // this key must put it back.
  auto keep = [&] {
    keys.pending_operator = op;
    keys.count_before_operator = count_before;
  };
  // Some key presses arrive as "4" with Shift rather than "$". This has to come before the digit
  // test, which would take that 4 as a count.
  if (text == "$" || (text == "4" && press.modifiers.shift)) {
    operator_motion(context, op, count_before, "$");
    return true;
  }
  // A 0 is a digit only after another digit: "d20w" counts 20, while "d0" falls through to the
  // motion to the line start.
  if (const auto d = digit(press); d && (*d != 0 || keys.count)) {
    push_count_digit(keys, *d);
    keep();
    return true;
  }
  if (text == "0" || text == "b" || text == "e" || text == "w") {
    operator_motion(context, op, count_before, text);
  } else if (const auto second = operator_key(text)) {
    // The same operator twice works on whole lines; two different ones do nothing.
    if (*second == op) operator_motion(context, op, count_before, text);
  } else if (text == "a" || text == "i") {
    // The next key names the object, as the "w" in "diw", and normal_key picks it up through
    // char_command.
    keep();
    keys.char_command = char_command::TextObject{text[0]};
  } else {
    // The caller goes on to read the key as an ordinary Normal mode key, with the operator already
    // dropped.
    return false;
  }
  return true;
}

}  // namespace

KeyResult normal_key(const EditContext& context, const KeyPress& press) {
  auto& pane = context.pane;
  auto& keys = pane.vim;
  // Each of these pending states lasts for one key unless the code below sets it again. The count
  // is left in place, because it may span several digits and the motion or edit that uses it takes
  // it.
  const auto op = std::exchange(keys.pending_operator, std::nullopt);
  const auto count_before = std::exchange(keys.count_before_operator, 0);
  const bool pending_g = std::exchange(keys.pending_g, false);
  const bool pending_z = std::exchange(keys.pending_z, false);
  const auto bracket = std::exchange(keys.bracket_prefix, std::nullopt);
  const auto mark = std::exchange(keys.pending_mark, std::nullopt);
  const auto character = std::exchange(keys.char_command, CharCommand{char_command::None{}});
  const std::string& text = press.text;

  // The key after "r" is data, so it is consumed before any other reading: "rd" writes a d and
  // starts no delete. Escape or a control key drops the replacement.
  if (const auto* replace = std::get_if<char_command::Replace>(&character)) {
    if (!is_named(press, NamedKey::Escape) && !press.modifiers.control)
      replace_chars(context, text, replace->count);
    return kHandled;
  }
  if (const auto* object = std::get_if<char_command::TextObject>(&character)) {
    if (op) text_object_operator(context, *op, count_before, object->kind, text);
    return kHandled;
  }
  // Escape has no text and so does not complete an operator; it falls through to the test below.
  if (op && operator_completion(context, *op, count_before, press)) return kHandled;

  if (is_named(press, NamedKey::Escape)) {
    // Escape clears the search highlight only when nothing was pending. After "d" the first Escape
    // drops the operator, and the highlight goes with a second one.
    const bool idle = !op && !keys.count && !pending_g && !pending_z && !bracket && !mark &&
                      std::holds_alternative<char_command::None>(character);
    if (idle) context.editor.highlight_document.reset();
    return kHandled;
  }
  if (scroll_key(context, press)) return kHandled;
  if (open_numbered_line(context, press)) return kHandled;
  if (ctrl_letter(press, 'r')) {
    // Redo may leave the caret outside the document, so it is placed again, but only when
    // something was redone.
    clamp_caret(context, context.text().redo().has_value());
    return kHandled;
  }
  if (ctrl_letter(press, 'v')) {
    keys.count.reset();
    keys.block_to_line_end = false;
    set_mode(context, VimMode::VisualBlock);
    return kHandled;
  }
  // Control keys not claimed above go back before the letters are read, so Ctrl+P does not paste.
  if (press.modifiers.control) return kIgnored;
  if (apply_motion(context, press.key, text, press.modifiers, pending_g, mark)) return kHandled;
  if (pending_g) return kIgnored;  // gt, gT, gd belong to the editor
  // A lone 0 is not a count, since a count never starts with zero.
  if (const auto d = digit(press); d && (*d != 0 || keys.count)) {
    push_count_digit(keys, *d);
    return kHandled;
  }
  if (text.size() != 1) return kIgnored;
  if (const auto starts = operator_key(text)) {
    // In "2d3w" the 2 moves to count_before_operator and the 3 then builds a fresh count; both
    // reach operator_motion. Zero stands for no count before the operator.
    keys.pending_operator = *starts;
    keys.count_before_operator = keys.count.value_or(0);
    keys.count.reset();
    return kHandled;
  }
  switch (text[0]) {
    case 'i':
      enter_insert(context);
      return kHandled;
    case 'a':
      append_after_caret(context);
      return kHandled;
    case 'A':
      insert_at_line_edge(context, true);
      return kHandled;
    case 'I':
      insert_at_line_edge(context, false);
      return kHandled;
    case 'o':
      open_line(context, true, false);
      return kHandled;
    case 'O':
      open_line(context, false, false);
      return kHandled;
    case 'x':
      delete_chars(context, take_count(context));
      return kHandled;
    case 'r':
      // The count is taken now and stored with the command, because the replacement character
      // arrives with the next key.
      keys.char_command = char_command::Replace{take_count(context)};
      return kHandled;
    case 'p':
      paste(context, true, take_count(context));
      return kHandled;
    case 'P':
      paste(context, false, take_count(context));
      return kHandled;
    case 'Y':
      operator_text_object(context, Operator::Yank, vessmer_text::TextObject::Lines,
                           take_count(context));
      return kHandled;
    case 'u':
      clamp_caret(context, context.text().undo().has_value());
      return kHandled;
    case 'v':
      keys.count.reset();
      set_mode(context, VimMode::Visual);
      return kHandled;
    case 'V':
      keys.count.reset();
      set_mode(context, VimMode::VisualLine);
      return kHandled;
    case '>':
      indent_lines(context, true);
      return kHandled;
    case '<':
      indent_lines(context, false);
      return kHandled;
    case ':':
      set_mode(context, VimMode::CommandLine);
      // An empty string still opens a prompt; only a missing one means that none is opened.
      return {true, std::string{}};
    case '/':
      set_mode(context, VimMode::Search);
      return {true, std::string{}};
    case 'z':
      // The key is remembered and also reported as ignored, so the caller sees it too.
      keys.pending_z = true;
      return kIgnored;  // the fold commands are the editor's
    case '[':
    case ']':
      // As with z, the prefix is both stored and passed on.
      keys.bracket_prefix = static_cast<char32_t>(text[0]);
      return kIgnored;
    default:
      return kIgnored;
  }
}

// Operators need no second key here, because the selection already says what they act on. Block
// mode has its own delete and column insert, as its rectangle is not one continuous range.
KeyResult visual_key(const EditContext& context, const KeyPress& press) {
  auto& pane = context.pane;
  auto& keys = pane.vim;
  const bool pending_g = std::exchange(keys.pending_g, false);
  const auto mark = std::exchange(keys.pending_mark, std::nullopt);
  const std::string& text = press.text;
  const bool block = pane.mode == kModeVisualBlock;

  if (is_named(press, NamedKey::Escape)) {
    leave_visual(context, VimMode::Normal);
    return kHandled;
  }
  if (is_named(press, NamedKey::Delete)) {
    if (block)
      delete_block(context);
    else
      operator_visual(context, Operator::Delete);
    return kHandled;
  }
  if (scroll_key(context, press)) return kHandled;
  if (ctrl_letter(press, 'v')) {
    // Ctrl+V in block mode leaves it; from the other Visual modes it switches the shape and keeps
    // anchor and caret.
    if (block) {
      leave_visual(context, VimMode::Normal);
    } else {
      keys.block_to_line_end = false;
      set_mode(context, VimMode::VisualBlock);
    }
    return kHandled;
  }
  if (press.modifiers.control) return kIgnored;
  if (apply_motion(context, press.key, text, press.modifiers, pending_g, mark)) return kHandled;
  if (const auto d = digit(press); d && (*d != 0 || keys.count)) {
    push_count_digit(keys, *d);
    return kHandled;
  }
  // Unlike Normal mode, keys without a meaning here are mostly swallowed, so a stray letter does
  // not reach the caller as text to type.
  if (text.size() != 1) return kHandled;
  switch (text[0]) {
    case ':':
      set_mode(context, VimMode::CommandLine);
      // The prompt starts with the range, so typing "s/a/b/" after it yields "'<,'>s/a/b/", which
      // the command table reads as a substitution on the selected lines.
      return {true, std::string{"'<,'>"}};
    case '<':
      indent_lines(context, false);
      return kHandled;
    case '>':
      indent_lines(context, true);
      return kHandled;
    case 'I':
    case 'A':
      if (block) start_column_insert(context, text[0] == 'A');
      return kHandled;
    case 'v':
    case 'V': {
      // Pressing the letter of the current mode leaves it, while the other letter switches between
      // characters and lines without moving the selection.
      const std::uint8_t target = text[0] == 'v' ? kModeVisual : kModeVisualLine;
      if (pane.mode == target)
        leave_visual(context, VimMode::Normal);
      else
        pane.mode = target;
      return kHandled;
    }
    case 'd':
    case 'x':
      if (block)
        delete_block(context);
      else
        operator_visual(context, Operator::Delete);
      return kHandled;
    case 'c':
      // Change and yank do nothing on a block, yet the key counts as handled.
      if (!block) operator_visual(context, Operator::Change);
      return kHandled;
    case 'y':
      if (!block) operator_visual(context, Operator::Yank);
      return kHandled;
    default:
      return kHandled;
  }
}

// Named keys are tried before text. Text with Control held is left to the caller, so shortcuts are
// not typed into the document.
KeyResult insert_key(const EditContext& context, const KeyPress& press) {
  if (is_named(press, NamedKey::Escape)) {
    leave_insert(context);
    return kHandled;
  }
  if (open_numbered_line(context, press)) return kHandled;
  if (is_named(press, NamedKey::Backspace)) {
    backspace(context);
    return kHandled;
  }
  if (const auto* named = press.key.as_named(); named && insert_motion(context, *named))
    return kHandled;
  if (!press.text.empty() && !press.modifiers.control) {
    insert_text(context, press.text);
    return kHandled;
  }
  return kIgnored;
}

// Modes other than Normal, Insert and the Visual ones, such as the command line, ignore every key
// here.
KeyResult vim_key(const EditContext& context, const KeyPress& press) {
  const std::uint8_t mode = context.pane.mode;
  if (mode == static_cast<std::uint8_t>(VimMode::Normal)) return normal_key(context, press);
  if (mode == static_cast<std::uint8_t>(VimMode::Insert)) return insert_key(context, press);
  if (is_visual(mode)) return visual_key(context, press);
  return kIgnored;
}

}  // namespace vim
