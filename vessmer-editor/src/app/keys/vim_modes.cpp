/*
 * Changes the focused pane's mode and pending keys, types the editing keys of Insert mode, and
 * moves the caret of a byte view. Text typed in Insert mode lies between enter_insert_mode, which
 * opens an edit group, and leave_insert_mode, which commits it, so the two have to be paired. A
 * column insert held in the pane's key state alters how Backspace and clearing behave until
 * leave_insert_mode takes it out. byte_view_key stands apart: it works out a target byte, clamps
 * it to the data and stores it in the pane.
 */
#include "vessmer-editor/src/app/keys/vim_modes.hpp"

#include <algorithm>
#include <limits>

#include "platform/src/invariant.hpp"
#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/edit_context.hpp"
#include "vessmer-editor/src/typing/edit_keys.hpp"
#include "vessmer-editor/src/vim/block.hpp"
#include "vessmer-editor/src/vim/caret.hpp"

namespace editor_app {

namespace {

using toolkit::NamedKey;
using vessmer_text::CharOffset;

vessmer_text::TextDocument& focused_text(EditorApp& app) {
  auto* text = focused_document_mut(app).text();
  ZQM_INVARIANT(text != nullptr, kTextOnlyForBytes);
  return *text;
}

// Stops at the largest value instead of wrapping, so a huge step still lands past the last byte,
// where byte_view_key clamps it. Comparing with max - b keeps the test itself from overflowing.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  // The test for zero has to come first, since it guards the division.
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
    return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

// Delete in Insert mode: the character after the caret.
void delete_after_caret(const EditContext& context) {
  auto& text = context.text();
  const CharOffset caret = std::min(context.pane.caret(), CharOffset{text.len_chars()});
  if (context.document.read_only || caret.value >= text.len_chars()) return;
  const auto done = text.replace(caret, caret + 1, "");
  // The caret is set only when the replace succeeded and also yielded a value.
  if (done && done->has_value()) vim::set_caret(context, caret);
}

}  // namespace

bool enter_insert_mode(EditorApp& app) {
  EditorDocument& document = focused_document_mut(app);
  auto& text = focused_text(app);
  // Checked before begin_group, so a refusal leaves no edit group open.
  if (document.read_only) return false;
  text.begin_group();
  focused_leaf_mut(app).mode = kModeInsert;
  return true;
}

EditorPane& leave_insert_mode(EditorApp& app) {
  const EditContext context = focused_edit_context(app);
  auto& keys = context.pane.vim;
  if (keys.column_insert) {
    // Moved out and reset first, so finish_column_insert runs on a pane with no column insert
    // open. The commit comes after it, which keeps the lines it fills in the same undo step as the
    // typed text.
    const vim::ColumnInsert insert = std::move(*keys.column_insert);
    keys.column_insert.reset();
    vim::finish_column_insert(context, insert);
  }
  context.text().commit_pending();
  context.pane.mode = kModeNormal;
  return context.pane;
}

void enter_visual_mode(EditorApp& app) {
  const std::uint8_t mode = focused_leaf(app).mode;
  // Relies on the numbering of the modes: Normal and Insert lie below kModeCommand, and the modes
  // from it upward are left alone.
  if (mode >= kModeCommand) return;
  if (mode == kModeInsert) leave_insert_mode(app);
  focused_leaf_mut(app).mode = vim::kModeVisual;
}

void clear_pending_keys(EditorApp& app) {
  if (active_host_tab(app)) return;
  auto& keys = focused_leaf_mut(app).vim;
  // An open column insert is typed text, not a pending key: Escape still applies it.
  auto insert = std::move(keys.column_insert);
  // Replacing the whole state also drops the count, which drop_prefixes keeps; normal_key counts
  // on that for Escape.
  keys = vim::KeyState{};
  keys.column_insert = std::move(insert);
}

void insert_mode_named_key(EditorApp& app, const toolkit::Key& key) {
  const NamedKey* named = key.as_named();
  if (named == nullptr) return;
  if (*named != NamedKey::Enter && *named != NamedKey::Backspace && *named != NamedKey::Delete)
    return;
  const EditContext context = focused_edit_context(app);
  switch (*named) {
    case NamedKey::Delete:
      delete_after_caret(context);
      return;
    case NamedKey::Backspace:
      // A column insert types without pairs; otherwise an empty pair goes as one.
      if (!context.pane.vim.column_insert && edit_keys::backspace_pair(context)) return;
      vim::backspace(context);
      return;
    default:
      edit_keys::insert_newline(context);
      return;
  }
}

bool byte_view_key(EditorApp& app, const toolkit::Key& key, std::optional<std::string_view> typed) {
  if (active_host_tab(app)) return false;
  const EditorDocument& document = focused_document(app);
  const auto* bytes = std::get_if<ByteContent>(&document.content);
  if (bytes == nullptr) return false;
  EditorPane& pane = focused_leaf_mut(app);

  const std::uint64_t last = bytes->bytes.empty() ? 0 : bytes->bytes.size() - 1;
  const std::uint64_t c = std::min<std::uint64_t>(pane.byte_caret, last);
  // At least 1, because c % r below would otherwise divide by zero when no row width is known.
  const std::uint64_t r = std::max<std::size_t>(bytes_per_row(app, pane), 1);
  const std::uint64_t v = pane.visible_rows;
  std::string_view text;
  if (typed) {
    text = *typed;
  } else if (const auto* character = key.as_character()) {
    text = *character;
  }
  // Stops at 0, where plain unsigned subtraction would wrap to a huge offset.
  auto back = [&](std::uint64_t by) { return c > by ? c - by : 0; };
  // With 16 bytes per row and the caret at 37, the row starts at 32 and End aims at 47; the clamp
  // below pulls that back when the data ends sooner.
  const std::uint64_t row_start = c - c % r;

  std::optional<std::uint64_t> target;
  if (const auto* named = key.as_named()) {
    switch (*named) {
      case NamedKey::ArrowDown:
        target = saturating_add(c, r);
        break;
      case NamedKey::ArrowUp:
        target = back(r);
        break;
      case NamedKey::ArrowLeft:
        target = back(1);
        break;
      case NamedKey::ArrowRight:
        target = saturating_add(c, 1);
        break;
      case NamedKey::Home:
        target = row_start;
        break;
      case NamedKey::End:
        target = saturating_add(row_start, r - 1);
        break;
      case NamedKey::PageDown:
        target = saturating_add(c, saturating_mul(v, r));
        break;
      case NamedKey::PageUp:
        target = back(saturating_mul(v, r));
        break;
      default:
        break;
    }
  } else if (text == "j") {
    target = saturating_add(c, r);
  } else if (text == "k") {
    target = back(r);
  } else if (text == "h") {
    target = back(1);
  } else if (text == "l") {
    target = saturating_add(c, 1);
  } else if (text == "0") {
    target = row_start;
  } else if (text == "$") {
    target = saturating_add(row_start, r - 1);
  } else if (text == "G") {
    target = last;
  } else if (text == "g") {
    // The first "g" only sets the flag and waits. The second falls through to target 0, and the
    // flag is cleared below.
    if (!pane.vim.pending_g) {
      pane.vim.pending_g = true;
      return true;
    }
    target = 0;
  } else if (text == ":") {
    pane.vim.pending_g = false;
    // Left unconsumed so that vim_pane_key can open the command line.
    return false;
  }
  // Any other key continues no "g"; the view is read-only, so typing changes nothing and
  // says why.
  pane.vim.pending_g = false;
  if (!target) {
    // Named keys and control characters are swallowed without the message.
    if (key.as_named() == nullptr && !text.empty() && static_cast<unsigned char>(text[0]) >= 0x20)
      byte_view_refusal(app.status);
    return true;
  }
  pane.byte_caret = static_cast<std::size_t>(std::min(*target, last));
  scroll_caret_into_view(app);
  return true;
}

}  // namespace editor_app
