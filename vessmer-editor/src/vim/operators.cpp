/*
 * Carries out editing commands on the document of the EditContext. Operators over motions, word
 * objects, lines and Visual selections are each reduced to an OperatorRange and end in
 * apply_operator, which rewrites the text, records what was removed, and sets mode and caret.
 * replace_chars, paste and open_line edit the document directly. Commands that enter Insert mode
 * open a group on the document first and place the caret last, because the caret rule depends on
 * the mode. Offsets count characters, not bytes.
 */
#include "vessmer-editor/src/vim/operators.hpp"

#include <algorithm>

#include "vessmer-editor/src/vim/basic_numbers.hpp"
#include "vessmer-editor/src/vim/caret.hpp"
#include "vessmer-text/src/indent.hpp"

namespace vim {

using editor_app::EditContext;
using vessmer_text::CharOffset;
using vessmer_text::Motion;
using vessmer_text::TextObject;

namespace {

// count1 × count2, nothing when the product overflows.
std::optional<std::uint64_t> combined_count(const EditContext& context,
                                            std::uint64_t count_before) {
  // 2d3w gives 2 × 3 = 6, and d3w gives 3 because a missing first count, passed as 0, is raised to
  // 1. Callers do nothing when there is no product, so an overflowing count never turns into a
  // small one.
  const std::uint64_t after = take_count(context);
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(std::max<std::uint64_t>(count_before, 1), after, &product))
    return std::nullopt;
  return product;
}

// The cast works by numeric value, so Operator and RangeOperation must keep matching values in
// step.
vessmer_text::RangeOperation range_operation(Operator op) {
  return static_cast<vessmer_text::RangeOperation>(static_cast<std::uint8_t>(op));
}

vessmer_text::LineRange caret_line(const EditContext& context) {
  const auto& text = context.text();
  const auto position = text.offset_to_position(context.pane.caret());
  return text.line_range(position ? position->line : 0);
}

void enter_insert_mode(const EditContext& context) {
  context.text().begin_group();
  context.pane.mode = static_cast<std::uint8_t>(VimMode::Insert);
}

// Inserts `text` at `at` in an opened group and enters Insert mode with the caret at `caret`.
void insert_and_enter(const EditContext& context, CharOffset at, std::string_view text,
                      CharOffset caret) {
  // The group opens before the replacement, so the inserted text falls inside it.
  auto& document = context.text();
  document.begin_group();
  if (!document.replace(at, at, text)) return;
  context.pane.mode = static_cast<std::uint8_t>(VimMode::Insert);
  set_caret(context, caret);
}

// Counts the bytes that are not UTF-8 continuation bytes: "é" is two bytes but one character.
// Caret arithmetic needs this number, not size().
std::size_t char_count(std::string_view utf8) {
  return static_cast<std::size_t>(std::ranges::count_if(
      utf8, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

// The one place where operators touch the text and the register. Yank passes through the same
// rewrite but leaves mode and caret as they are, and is the only operator let through on a
// read-only document.
void apply_operator(const EditContext& context, OperatorRange range, Operator op) {
  // An empty range stops Change as well, so no group is opened and Insert mode is not entered.
  if (range.start >= range.end) return;
  if (op != Operator::Yank && context.document.read_only) return;
  auto& text = context.text();
  // Opened before the rewrite so that the removal belongs to the same group as the text typed
  // afterwards.
  if (op == Operator::Change) text.begin_group();
  const auto shape =
      range.line_wise ? vessmer_text::Shape::Linewise : vessmer_text::Shape::Characterwise;
  auto result = text.rewrite_range(range.start, range.end, shape, range_operation(op));
  if (!result) return;
  // When nothing was removed the register keeps its former value. The shape is stored with the
  // text, so a later paste can tell whole lines from characters.
  if (!result->removed.empty())
    context.registers.record(std::nullopt, vessmer_text::Append::No,
                             vessmer_text::RegisterText::make(std::move(result->removed), shape));
  if (op == Operator::Yank) return;
  // The mode changes before set_caret, which places the caret according to the mode.
  if (op == Operator::Change) context.pane.mode = static_cast<std::uint8_t>(VimMode::Insert);
  set_caret(context, result->caret);
}

// The object itself says whether it is linewise, and that decides the shape of the edit and of the
// register.
void operator_text_object(const EditContext& context, Operator op, TextObject kind,
                          std::uint64_t count) {
  const auto object = context.text().text_object_range(context.pane.caret(), kind, count);
  if (!object) return;
  apply_operator(context, {object->range.start, object->range.end, object->linewise}, op);
}

// In "foo bar" with the caret at 0, WordEnd lands on 2 and inclusive makes the end 3, taking
// "foo"; WordForward lands on 4 and takes "foo " with its space. A target before the caret swaps
// the ends and drops the inclusive step: from 4 back to 0 the range is 0 to 4.
void operator_word(const EditContext& context, Operator op, Motion kind, std::uint64_t count,
                   bool inclusive) {
  const auto& text = context.text();
  const CharOffset caret = context.pane.caret();
  const auto target = text.motion_target(caret, kind, count);
  if (!target) return;
  CharOffset start = caret;
  CharOffset end = target->offset;
  if (inclusive) end = std::min(end + 1, CharOffset{text.len_chars()});
  if (target->offset < caret) {
    start = target->offset;
    end = caret;
  }
  apply_operator(context, {start, end, false}, op);
}

// The pending count is read before the motion is looked at, and an unknown motion then does
// nothing. A doubled operator works on whole lines only if both letters agree: dd does, dy does
// not.
void operator_motion(const EditContext& context, Operator op, std::uint64_t count_before,
                     std::string_view motion) {
  const auto count = combined_count(context, count_before);
  if (!count) return;
  const CharOffset caret = context.pane.caret();
  const auto& text = context.text();
  if (motion == "$") {
    const auto target = text.motion_target(caret, Motion::LineEnd, *count);
    if (target) apply_operator(context, {caret, target->offset, false}, op);
  } else if (motion == "0") {
    // The count has no effect here, and at the start of the line the range is empty.
    apply_operator(context, {caret_line(context).start, caret, false}, op);
  } else if (motion == "b") {
    operator_word(context, op, Motion::WordBackward, *count, false);
  } else if (motion == "e") {
    operator_word(context, op, Motion::WordEnd, *count, true);
  } else if (motion == "w") {
    // cw stops at the end of the word and leaves the following space, where dw takes it too.
    if (op == Operator::Change)
      operator_word(context, op, Motion::WordEnd, *count, true);
    else
      operator_word(context, op, Motion::WordForward, *count, false);
  } else if ((motion == "d" && op == Operator::Delete) ||
             (motion == "c" && op == Operator::Change) || (motion == "y" && op == Operator::Yank)) {
    operator_text_object(context, op, TextObject::Lines, *count);
  }
}

void text_object_operator(const EditContext& context, Operator op, std::uint64_t count_before,
                          char which, std::string_view object) {
  const auto count = combined_count(context, count_before);
  if (!count || object != "w") return;
  // Any `which` other than 'a' selects the inner word.
  operator_text_object(context, op, which == 'a' ? TextObject::AroundWord : TextObject::InnerWord,
                       *count);
}

std::optional<OperatorRange> visual_range(const editor_app::EditorPane& pane,
                                          const vessmer_text::TextDocument& document) {
  const CharOffset low = std::min(pane.anchor(), pane.caret());
  const CharOffset high = std::max(pane.anchor(), pane.caret());
  if (pane.mode == kModeVisualLine) {
    const auto first = document.offset_to_position(low);
    const auto last = document.offset_to_position(high);
    if (!first || !last) return std::nullopt;
    const auto object =
        document.text_object_range(low, TextObject::Lines, last->line - first->line + 1);
    if (!object) return std::nullopt;
    return OperatorRange{object->range.start, object->range.end, true};
  }
  const CharOffset end = std::min(high + 1, CharOffset{document.len_chars()});
  if (end <= low) return std::nullopt;
  return OperatorRange{low, end, false};
}

void operator_visual(const EditContext& context, Operator op) {
  auto& pane = context.pane;
  if (pane.mode == kModeVisualBlock) return;
  // The range must be read while the mode is still Visual, since visual_range depends on it.
  // Normal mode is set before the operator runs, so that the caret no longer extends a selection
  // and Change can still switch to Insert.
  const auto range = visual_range(pane, context.text());
  pane.mode = static_cast<std::uint8_t>(VimMode::Normal);
  if (range) apply_operator(context, *range, op);
}

void delete_chars(const EditContext& context, std::uint64_t count) {
  const CharOffset caret = context.pane.caret();
  const CharOffset line_end = caret_line(context).content_end;
  if (caret >= line_end) return;
  // Comparing with the distance left avoids overflow in caret + count. With the caret at 5 and the
  // line ending at 8, a count of 10 removes 3 characters.
  const CharOffset end = count >= line_end - caret ? line_end : caret + count;
  apply_operator(context, {caret, end, false}, Operator::Delete);
}

// All or nothing: a count of 5 with 3 characters left changes nothing, unlike delete_chars. The
// register is not touched.
void replace_chars(const EditContext& context, std::string_view character, std::uint64_t count) {
  if (context.document.read_only || char_count(character) != 1 || count == 0) return;
  const CharOffset caret = context.pane.caret();
  const CharOffset line_end = caret_line(context).content_end;
  // The first test keeps line_end - caret from wrapping in the second.
  if (caret > line_end || count > line_end - caret) return;
  std::string copies;
  for (std::uint64_t i = 0; i < count; ++i) copies += character;
  if (!context.text().replace(caret, caret + count, copies)) return;
  // The caret ends on the last replaced character: from 4 with count 3, on 6. The zero check above
  // keeps count - 1 from wrapping.
  set_caret(context, caret + (count - 1));
}

// An unset or empty register pastes nothing. The document's put gets the register value with its
// shape and returns the caret to use.
void paste(const EditContext& context, bool after, std::uint64_t count) {
  const auto& value = context.registers.unnamed();
  if (context.document.read_only || !value || value->text.empty()) return;
  const auto result = context.text().put(
      context.pane.caret(), *value,
      after ? vessmer_text::PutSide::After : vessmer_text::PutSide::Before, count);
  if (result) set_caret(context, result->caret);
}

bool enter_insert(const EditContext& context) {
  if (context.document.read_only) return false;
  enter_insert_mode(context);
  return true;
}

void append_after_caret(const EditContext& context) {
  if (context.document.read_only) return;
  // On the last character of "abc" at offset 2 the target is 3; on an empty line it stays where it
  // is.
  const CharOffset target = std::min(context.pane.caret() + 1, caret_line(context).content_end);
  enter_insert_mode(context);
  set_caret(context, std::max(target, context.pane.caret()));
}

void insert_at_line_edge(const EditContext& context, bool line_end) {
  if (context.document.read_only) return;
  const auto line = caret_line(context);
  CharOffset target = line.content_end;
  if (!line_end) {
    const std::string content = context.text().line_string(
        context.text().offset_to_position(line.start).value_or(vessmer_text::TextPosition{}).line);
    // Spaces and tabs are one byte each, so this byte count can be added to a character offset: a
    // line starting at 20 with four spaces gives 24.
    std::size_t blanks = 0;
    while (blanks < content.size() && (content[blanks] == ' ' || content[blanks] == '\t')) ++blanks;
    target = blanks == content.size() ? line.content_end : line.start + blanks;
  }
  enter_insert_mode(context);
  set_caret(context, target);
}

// Below, the indent is the one a line break at the end of the caret's line would get; above, the
// one at the end of the previous line. The first line has no previous one, so its own leading
// blanks are copied, all of it if it is entirely blank.
std::string open_line_indent(const vessmer_text::TextDocument& document, std::uint64_t indent_width,
                             CharOffset caret, bool below) {
  const auto position = document.offset_to_position(caret);
  if (!position) return {};
  if (below)
    return vessmer_text::indent::new_line_indent(
               document, document.line_range(position->line).content_end, indent_width)
        .indent;
  if (position->line > 0)
    return vessmer_text::indent::new_line_indent(
               document, document.line_range(position->line - 1).content_end, indent_width)
        .indent;
  const std::string content = document.line_string(position->line);
  return content.substr(0, content.find_first_not_of(" \t"));
}

// A refusal is reported and returns an empty string, so open_line still opens a line, only without
// a number.
std::string open_line_number(const EditContext& context, bool below, bool always_number) {
  const auto position = context.text().offset_to_position(context.pane.caret());
  if (!position) return {};
  const auto number = basic::new_line_number(context.basic_auto_line_numbers, context.document,
                                             position->line, !below, always_number);
  if (const auto* prefix = std::get_if<basic::new_number::Prefix>(&number)) return prefix->text;
  if (const auto* message = std::get_if<basic::new_number::Message>(&number))
    context.say(message->text, editor_app::kToneNeutral);
  return {};
}

void open_line(const EditContext& context, bool below, bool always_number) {
  if (context.document.read_only) return;
  const auto line = caret_line(context);
  const std::string prefix = open_line_number(context, below, always_number);
  // A number prefix takes the place of the indent; the two are never combined.
  const std::string lead = prefix.empty()
                               ? prefix + open_line_indent(context.text(), context.indent_width,
                                                           context.pane.caret(), below)
                               : prefix;
  const std::size_t lead_chars = char_count(lead);
  // With content_end 10 and the lead "20 ", opening below inserts "\n20 " and puts the caret at 10
  // + 1 + 3 = 14. Above, the break follows the lead, so the caret stands at line.start + 3, just
  // before it.
  if (below)
    insert_and_enter(context, line.content_end, "\n" + lead, line.content_end + (1 + lead_chars));
  else
    insert_and_enter(context, line.start, lead + "\n", line.start + lead_chars);
}

}  // namespace vim
