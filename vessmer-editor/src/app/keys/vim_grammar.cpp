/*
 * Turns a key press in the focused text pane into an edit, a mode change or a command.
 * vim_pane_key normalises the key and routes it by the pane's mode: the prompt modes collect text
 * in app.command_line until Enter runs it, Insert mode types, and Normal mode offers the key to
 * the editor's own bindings before the engine. Half-typed input such as a count or an operator
 * lives in the pane's vim field, so a binding completed here has to clear the prefixes itself. Ex
 * commands take two steps: the engine runs the text first and hands back a command when the editor
 * has work left to do.
 */
#include "vessmer-editor/src/app/keys/vim_grammar.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/src/invariant.hpp"
#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/app/closing.hpp"
#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/compare/compare_open.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/keys/vim_modes.hpp"
#include "vessmer-editor/src/app/messages/dialogs.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/resume.hpp"
#include "vessmer-editor/src/edit_context.hpp"
#include "vessmer-editor/src/io/save.hpp"
#include "vessmer-editor/src/typing/edit_keys.hpp"
#include "vessmer-editor/src/vim/block.hpp"
#include "vessmer-editor/src/vim/caret.hpp"
#include "vessmer-editor/src/vim/ex.hpp"
#include "vessmer-editor/src/vim/keys.hpp"
#include "vessmer-editor/src/vim/marks.hpp"
#include "vessmer-editor/src/vim/motions.hpp"
#include "vessmer-text/src/char_class.hpp"

namespace editor_app {

namespace {

using toolkit::NamedKey;
using vessmer_text::CharOffset;

constexpr const char* kNeedsProject = "Go to Definition needs a project — open the file in Tollix";
constexpr const char* kNeedsAbsolutePath =
    "`:w` needs an absolute path for a buffer that has no file yet";

// The fold command each key after "z" sends, in the order of its numbers.
constexpr std::string_view kFoldKeys = "acoMRjk";

// Bytes from 0x80 up pass, so UTF-8 text counts as printable without being decoded. The cast
// matters where char is signed: without it those bytes would be negative, compare below 0x20 and
// be rejected.
bool printable(std::string_view text) {
  if (text.empty()) return false;
  return std::ranges::none_of(text, [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7F;
  });
}

// The key as the engine reads it: what it types, else (under Ctrl, or a key without text)
// the character the key names.
vim::KeyPress key_press(const toolkit::KeyPressed& key) {
  vim::KeyPress press{key.key, {}, key.modifiers};
  // With Ctrl held, key.text is ignored even when present, so Ctrl with a letter reaches the
  // engine as that letter plus the modifier, not as whatever text the platform made of it.
  if (!key.modifiers.control && key.text && printable(*key.text)) {
    press.text = *key.text;
  } else if (const auto* character = key.key.as_character()) {
    press.text = *character;
  } else if (key.key.is_named(NamedKey::Space)) {
    press.text = " ";
  } else if (key.key.is_named(NamedKey::Tab) && !key.modifiers.control) {
    press.text = "\t";
  }
  return press;
}

// Shift is not tested: it already shows in the text, as in "T" against "t".
bool plain(const vim::KeyPress& press) {
  return !press.modifiers.control && !press.modifiers.alt && !press.modifiers.logo;
}

bool is_edit_key(const vim::KeyPress& press) {
  return plain(press) &&
         (press.key.is_named(NamedKey::Enter) || press.key.is_named(NamedKey::Backspace) ||
          press.key.is_named(NamedKey::Delete));
}

// Takes every prefix out of the pane (the count stays).
void drop_prefixes(vim::KeyState& keys) {
  keys.pending_operator.reset();
  // This goes with the operator it was typed for. keys.count survives because edit_key_from_normal
  // takes the count right after calling this.
  keys.count_before_operator = 0;
  keys.pending_g = false;
  keys.pending_z = false;
  keys.bracket_prefix.reset();
  keys.pending_mark.reset();
  keys.char_command = vim::char_command::None{};
}

// Returns a view into the argument, so the result must not outlive it. Text made only of blanks
// gives an empty view; for "  w  " both first and last are 2, which leaves the one character "w".
std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlank = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlank);
  return text.substr(first, last - first + 1);
}

// The prompt closes: Normal mode, its text cleared, a Visual selection it came from dropped.
void close_prompt(EditorApp& app) {
  app.command_line.clear();
  EditorPane& pane = focused_leaf_mut(app);
  pane.mode = kModeNormal;
  // Setting the caret where it already stands is what collapses the selection. A byte document is
  // skipped because it holds no text to select in.
  if (!focused_document(app).is_bytes()) vim::set_caret(focused_edit_context(app), pane.caret());
}

// Enter, Backspace or Delete in Normal mode: Insert mode, then the key's edit count times.
// A repetition that changes nothing ends the run.
void edit_key_from_normal(EditorApp& app, const vim::KeyPress& press) {
  const EditContext context = focused_edit_context(app);
  drop_prefixes(context.pane.vim);
  // Taken before Insert mode is tried, so the prefixes and the count are used up even when a
  // read-only document makes enter_insert_mode refuse.
  const std::uint64_t count = vim::take_count(context);
  if (!enter_insert_mode(app)) return;
  auto& text = context.text();
  for (std::uint64_t i = 0; i < count; ++i) {
    // The revision shows whether the key did anything. With a count of 5 and Delete pressed two
    // characters before the end of the text, the third pass finds nothing to remove and the loop
    // stops there.
    const auto before = text.revision();
    insert_mode_named_key(app, press.key);
    if (text.revision() == before) break;
  }
}

// The keys of Normal mode that belong to the editor rather than to the engine: tabs, Go to
// Definition, folds, diff changes and Enter, Backspace and Delete. Nothing when the engine
// is to take the key.
std::optional<Task> editor_normal_key(EditorApp& app, const vim::KeyPress& press) {
  EditorPane& pane = focused_leaf_mut(app);
  auto& keys = pane.vim;
  const std::string& text = press.text;
  // Size 1 means one byte, so a non-ASCII character matches no binding here and text[0] is the
  // whole key.
  const bool one = plain(press) && text.size() == 1;
  if (keys.pending_z) {
    // The flag is cleared whatever follows, so a key that is no fold key ends the "z" and carries
    // on through the checks below.
    keys.pending_z = false;
    if (one) {
      // The position in kFoldKeys is the command number: "zo" finds 'o' at index 2 and sends
      // FoldCommand{2}. Reordering the string would change what the keys do.
      if (const auto at = kFoldKeys.find(text[0]); at != std::string_view::npos) {
        drop_prefixes(keys);
        Task task = dispatch(app, message::FoldCommand{static_cast<std::uint8_t>(at)});
        return task;
      }
    }
  }
  // Only the three keys claimed here clear pending_g. For other keys it stays set, so the engine
  // still sees the prefix.
  if (keys.pending_g && one && (text == "t" || text == "T" || text == "d")) {
    drop_prefixes(keys);
    if (text == "d") {
      go_to_definition(app, pane.caret());
    } else {
      app.tabs.cycle(text == "t" ? 1 : -1);
    }
    return Task::none();
  }
  // bracket is a copy, so resetting the field does not disturb the test below. "]c" passes true to
  // jump_to_change and "[c" passes false; another key loses the prefix and carries on.
  if (const auto bracket = keys.bracket_prefix) {
    keys.bracket_prefix.reset();
    if (one && text == "c") {
      drop_prefixes(keys);
      return run_pane_command(app, 5, *bracket == U']');
    }
  }
  // "dc" reverts a change, but only in a pane that shows a diff and with no count or character
  // command pending. Otherwise the operator stays pending and the engine receives the "c".
  if (keys.pending_operator == vim::Operator::Delete && !keys.count &&
      std::holds_alternative<vim::char_command::None>(keys.char_command) && one && text == "c" &&
      pane.diff) {
    drop_prefixes(keys);
    return run_pane_command(app, 6, false);
  }
  // While a command still waits for its character, Enter, Backspace and Delete are left to the
  // engine, which holds the rest of that command.
  if (is_edit_key(press) && std::holds_alternative<vim::char_command::None>(keys.char_command)) {
    edit_key_from_normal(app, press);
    return Task::none();
  }
  return std::nullopt;
}

// Runs the engine on the focused pane. When the result carries a prompt, its text becomes the
// start of app.command_line; the pane's mode is not touched here.
Task engine_key(EditorApp& app, const vim::KeyPress& press) {
  const auto result = vim::vim_key(focused_edit_context(app), press);
  if (result.prompt) app.command_line = *result.prompt;
  return Task::none();
}

Task normal_key(EditorApp& app, const vim::KeyPress& press) {
  if (auto task = editor_normal_key(app, press)) return std::move(*task);
  Task task = engine_key(app, press);
  // Escape cancels whatever was half-typed, the count included.
  if (press.key.is_named(NamedKey::Escape)) clear_pending_keys(app);
  return task;
}

Task insert_key(EditorApp& app, const toolkit::KeyPressed& key, const vim::KeyPress& press) {
  if (key.key.is_named(NamedKey::Escape)) {
    leave_insert_mode(app);
    return Task::none();
  }
  if (is_edit_key(press)) {
    insert_mode_named_key(app, press.key);
    return Task::none();
  }
  const EditContext context = focused_edit_context(app);
  // Motions are asked before the typing branch, so a named key that also carries text, such as
  // Space or Tab, would count as movement if insert_motion accepted it.
  if (const auto* named = press.key.as_named(); named && vim::insert_motion(context, *named))
    return Task::none();
  // Text that key_press took from the key's own character has not been through printable yet, so
  // it is checked here.
  if (plain(press) && !press.text.empty() && printable(press.text)) {
    // When auto_pair declines the text, it is inserted as it is. A column insert skips pairing
    // altogether, as it does for Backspace in insert_mode_named_key, because its text is later
    // applied to the other lines of the block.
    if (context.pane.vim.column_insert || !edit_keys::auto_pair(context, press.text))
      vim::insert_text(context, press.text);
    return Task::none();
  }
  // Ctrl+Enter and Ctrl+Shift+Enter open a numbered line; other chords are the window's.
  return engine_key(app, press);
}

// The editor's own commands of the command line; the engine ran the rest already.
Task run_editor_command(EditorApp& app, const vim::ExCommand& command) {
  using vim::ExKind;
  switch (command.kind) {
    case ExKind::Quit:
      return run_pane_command(app, 0, false);
    case ExKind::QuitForce:
      // Goes straight to close_pane, whereas Quit takes the request_close route through
      // run_pane_command.
      return close_pane(app, close_target::Pane{app.tabs.active_tab().content.focused});
    case ExKind::Split:
      return run_pane_command(app, 2, false);
    case ExKind::VerticalSplit:
      return run_pane_command(app, 2, true);
    case ExKind::TabClose:
      return request_close(app, close_target::Tab{app.tabs.active_tab().id});
    case ExKind::TabEdit:
      open_file_at(app, Path(command.argument));
      return Task::none();
    case ExKind::GitDiff:
      return open_git_diff(app, 0);
    case ExKind::GitDiffStaged:
      return open_git_diff(app, 1);
    case ExKind::GitDiffUnstaged:
      return open_git_diff(app, 2);
    case ExKind::Compare:
      return compare_workspace(app);
    case ExKind::Edit:
      open_picked_path(app, Path(command.argument));
      return Task::none();
    case ExKind::Write:
      return editor_io::save_document_of_pane(app, nullptr);
    case ExKind::WriteQuit: {
      // The pane's id is stored with the save, so the close that resumes afterwards targets this
      // pane even if the focus has moved in the meantime.
      const PaneId pane = app.tabs.active_tab().content.focused;
      return editor_io::save_document_of_pane(
          app, std::make_shared<const AfterSave>(
                   AfterSave{after_save::ResumeClose{close_target::Pane{pane}}}));
    }
    case ExKind::WriteAs:
      return write_to_path(app, command.argument);
    case ExKind::Preview:
      return toggle_markdown_preview(app);
    default:
      return Task::none();
  }
}

Task run_command_line(EditorApp& app, std::string text) {
  const EditContext context = focused_edit_context(app);
  context.pane.mode = kModeNormal;
  // Substitution over the Visual lines still reads the selection, so it runs first.
  const auto command = vim::run_ex(context, text);
  // The prompt closes before the command runs, because a command such as Quit or TabEdit can
  // change which pane is focused, and close_prompt acts on the focused one.
  close_prompt(app);
  if (!command) return Task::none();
  Task task = run_editor_command(app, *command);
  follow_editor_caret(app);
  return task;
}

Task prompt_key(EditorApp& app, const vim::KeyPress& press) {
  EditorPane& pane = focused_leaf_mut(app);
  if (press.key.is_named(NamedKey::Escape)) {
    close_prompt(app);
    return Task::none();
  }
  if (press.key.is_named(NamedKey::Backspace)) {
    // Backspace on an empty prompt leaves it, just as Escape does.
    if (app.command_line.empty()) {
      close_prompt(app);
    } else {
      drop_last_char(app.command_line);
    }
    return Task::none();
  }
  if (press.key.is_named(NamedKey::Enter)) {
    // Takes the text and empties the prompt in one step. A search uses the text as typed, since
    // blanks can be part of the pattern, while an ex command is trimmed below.
    std::string text = std::exchange(app.command_line, std::string{});
    if (pane.mode == kModeSearch) {
      if (focused_document(app).is_bytes()) {
        close_prompt(app);
        return Task::none();
      }
      vim::run_search_prompt(focused_edit_context(app), text);
      close_prompt(app);
      follow_editor_caret(app);
      return Task::none();
    }
    return run_command_line(app, std::string(trim(text)));
  }
  // Alt is not excluded here, unlike in plain(), since on some keyboard layouts it is part of
  // typing a character.
  if (!press.modifiers.control && !press.modifiers.logo && printable(press.text))
    app.command_line += press.text;
  return Task::none();
}

}  // namespace

// Pops bytes from the back until one that is not a UTF-8 continuation byte (10xxxxxx) has gone.
// For "aé", stored as 61 C3 A9, A9 is a continuation byte and the loop goes on, C3 is not and it
// stops, leaving "a". Empty text stays empty.
void drop_last_char(std::string& text) {
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

Task vim_pane_key(EditorApp& app, const toolkit::KeyPressed& key) {
  if (active_host_tab(app)) return Task::none();
  const vim::KeyPress press = key_press(key);
  EditorPane& pane = focused_leaf_mut(app);
  // Tested before the document's kind, because a byte view can have the prompt open too: the ":"
  // branch below puts it there.
  if (pane.mode == kModeCommand || pane.mode == kModeSearch) return prompt_key(app, press);
  if (focused_document(app).is_bytes()) {
    // The byte view takes its own keys first; the command line is all that is left.
    if (plain(press) && press.text == ":") {
      pane.mode = kModeCommand;
      app.command_line.clear();
    }
    return Task::none();
  }
  Task task = Task::none();
  if (pane.mode == kModeInsert) {
    task = insert_key(app, key, press);
  } else if (vim::is_visual(pane.mode)) {
    task = engine_key(app, press);
  } else {
    task = normal_key(app, press);
  }
  follow_editor_caret(app);
  return task;
}

void go_to_definition(EditorApp& app, CharOffset offset) {
  const auto* text = focused_document(app).text();
  ZQM_INVARIANT(text != nullptr, kTextOnlyForBytes);
  const std::size_t length = text->len_chars();
  // Gives the word at an offset only if its characters are all of class Word. An inner-word text
  // object can also be a run of blanks or punctuation, which the loop rejects.
  auto identifier_at = [&](CharOffset at) -> std::optional<std::string> {
    const auto object = text->text_object_range(at, vessmer_text::TextObject::InnerWord, 1);
    if (!object || object->range.start >= object->range.end) return std::nullopt;
    const auto range = object->range;
    const std::string word = text->rope().slice(range).to_string();
    auto cursor = text->rope().cursor_at(range.start);
    for (std::size_t i = range.start.value; i < range.end.value; ++i) {
      const auto c = cursor.peek_next();
      if (!c || vessmer_text::classify(*c, vessmer_text::ClassScope::Motion) !=
                    vessmer_text::CharClass::Word)
        return std::nullopt;
      cursor.next();
    }
    return word;
  };
  const CharOffset at{std::min(offset.value, length)};
  auto word = identifier_at(at);
  if (!word && at.value > 0) {
    // A caret just behind a word (on a space or at the line's end) still names it, but never
    // reaches back into the previous line.
    const bool at_end = at.value == length;
    // at_end is tested first so that char_at is not asked for a character past the last one. In a
    // text of length 5 with the caret at 5, here becomes a space and identifier_at(4) is tried.
    const char32_t here = at_end ? U' ' : text->rope().char_at(at);
    const bool blank = at_end || here == U'\r' ||
                       vessmer_text::classify(here, vessmer_text::ClassScope::Motion) ==
                           vessmer_text::CharClass::Whitespace;
    if (blank && text->rope().char_at(at - 1) != U'\n') word = identifier_at(at - 1);
  }
  if (!word) return;
  if (app.host_goes_to_definition) {
    // The request carries the word alone, without its offset or file.
    app.host_request = host_request::GoToDefinition{std::move(*word)};
  } else {
    app.status = StatusLine{kNeedsProject, kToneAttention};
  }
}

Task write_to_path(EditorApp& app, std::string_view typed) {
  Path target(typed);
  const EditorDocument& document = focused_document(app);
  if (document.is_bytes()) {
    byte_view_refusal(app.status);
    return Task::none();
  }
  if (!target.is_absolute()) {
    // A relative path needs a folder to start from: "b.txt" typed for a document at /x/a.txt
    // becomes /x/b.txt. A document with no path, or with a bare file name, offers none, so the
    // command ends with a note.
    if (!document.path || document.path->parent_path().empty()) {
      app.status = StatusLine{kNeedsAbsolutePath, kToneAttention};
      return Task::none();
    }
    target = document.path->parent_path() / target;
  }
  const auto started =
      editor_io::start_save(app, focused_leaf(app).document, std::move(target), nullptr);
  // A save that cannot start reports it here at once, and the reason goes to the status line.
  if (!started) {
    app.status = StatusLine{editor_io::refusal_message(started.error()),
                            editor_io::refusal_tone(started.error())};
  }
  return Task::none();
}

}  // namespace editor_app
