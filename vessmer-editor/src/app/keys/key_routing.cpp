/*
 * Routes a key press to the part of the editor that may act on it, and turns chord names into such
 * presses. route_key normalizes the press and clears the status line, then route_layers gives it
 * to the first open modal layer. With none open, window_keys tries the find bar, menu, held
 * target, small prompts and sidebar in that order, and pane_keys ends with the focused pane's
 * chords and profile keys. The order of the tests is the precedence, and the state they share
 * lives in EditorApp. Where a helper returns an optional Task, nothing means the key goes on,
 * while an empty Task means it was consumed.
 */
#include "vessmer-editor/src/app/key_routing.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "platform/src/ascii_case.hpp"
#include "platform/src/utf8.hpp"
#include "toolkit/src/platform_tasks.hpp"
#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/keys/held_keys.hpp"
#include "vessmer-editor/src/app/keys/vim_grammar.hpp"
#include "vessmer-editor/src/app/keys/vim_modes.hpp"
#include "vessmer-editor/src/app/messages/settings.hpp"
#include "vessmer-editor/src/app/workspace/workspace_messages.hpp"
#include "vessmer-editor/src/app_scroll/wheel_scroll.hpp"
#include "vessmer-editor/src/complete/complete.hpp"
#include "vessmer-editor/src/edit_context.hpp"
#include "vessmer-editor/src/explorer/reveal.hpp"
#include "vessmer-editor/src/io/prompts.hpp"
#include "vessmer-editor/src/io/save.hpp"
#include "vessmer-editor/src/keyhelp/menus.hpp"
#include "vessmer-editor/src/render/help_overlay.hpp"
#include "vessmer-editor/src/search/find_bar.hpp"
#include "vessmer-editor/src/typing/edit_keys.hpp"
#include "vessmer-editor/src/vim/caret.hpp"
#include "vessmer-editor/src/vim/marks.hpp"
#include "vessmer-editor/src/vim/motions.hpp"
#include "zqm-core/src/keys.hpp"

namespace editor_app {

namespace {

namespace m = message;
using toolkit::KeyPressed;
using toolkit::NamedKey;

// The number run_command takes for F2; window_keys uses it once neither a prompt nor the sidebar
// has claimed the key.
constexpr std::uint8_t kRenameFile = 74;

// Which part of the sidebar holds its keyboard focus.
constexpr std::uint8_t kSidebarBookmarks = 0;
// sidebar_key has no test for this value: its keys apply whenever neither the bookmarks nor the
// changes branch does, so an unmatched section also ends up here.
constexpr std::uint8_t kSidebarTree = 1;
constexpr std::uint8_t kSidebarChanges = 2;
// One arrow press in the legal dialog scrolls this far; rendered panes use the app's line height
// instead.
constexpr float kPageScrollStep = 40;

bool named(const KeyPressed& key, NamedKey k) {
  return key.key.is_named(k);
}

bool vim_profile(const EditorApp& app) {
  return app.keymap_profile == kProfileVim;
}

// The command chords of editing and the clipboard: in the Vim profile they need Shift as
// well, so that plain Ctrl keys stay Vim's.
bool editing_chord(const EditorApp& app, toolkit::Modifiers modifiers) {
  return command_modifier_held(modifiers) && (!vim_profile(app) || modifiers.shift);
}

// The key's one character as the layout reports it (under Ctrl the key's character, since
// the typed text is then a control code); nothing for named keys and longer texts.
std::optional<std::string> one_character(const KeyPressed& key) {
  const std::string* character = key.key.as_character();
  std::string text;
  // The key's character wins over the typed text. The text is a fallback for presses without a
  // character, and a named key is kept out of it so that the text of a key such as Enter does not
  // pass for a character.
  if (character != nullptr && !character->empty()) {
    text = *character;
  } else if (key.text && !key.text->empty() && key.key.as_named() == nullptr) {
    text = *key.text;
  } else {
    return std::nullopt;
  }
  // The first decoded character has to span the whole text. "é" is two bytes but one character and
  // passes; "ab" decodes to length 1 of 2 and gives nothing.
  if (platform::utf8::decode(text, 0).length != text.size()) return std::nullopt;
  return text;
}

// The letter a prompt answer is typed with: only without Ctrl, Alt and Logo, so that a chord
// such as Ctrl+S never answers a question.
std::optional<char> plain_letter(const KeyPressed& key) {
  if (key.modifiers.control || key.modifiers.alt || key.modifiers.logo) return std::nullopt;
  const auto character = one_character(key);
  // The size is in bytes, so this keeps to one-byte characters: "s" passes, "é" with its two bytes
  // does not.
  if (!character || character->size() != 1) return std::nullopt;
  return (*character)[0];
}

// Takes the letter in either case, so Shift or Caps Lock does not change an answer. The argument
// must be a lowercase ASCII letter, as the upper form is found by subtracting 32: 's' is 115 and
// 'S' is 83.
bool letter_is(const KeyPressed& key, char lower) {
  const auto c = plain_letter(key);
  return c && (*c == lower || *c == static_cast<char>(lower - 32));
}

char ascii_lower(char c) {
  return platform::ascii_lower(c);
}

// Builds the context that edits and caret moves of the focused pane work on. A host tab gives
// nothing, so callers test the result before using it. The column count is worked out only while
// wrapping is on; otherwise the context is built without one.
std::optional<EditContext> focused_context(EditorApp& app) {
  if (active_host_tab(app)) return std::nullopt;
  std::optional<std::uint64_t> columns;
  if (app.wrap) columns = pane_text_columns(app, focused_leaf(app));
  return edit_context(app, columns);
}

// The host tab is tested first, so the focused document is not asked for its kind when a host tab
// is in front.
bool focused_is_text(const EditorApp& app) {
  return !active_host_tab(app) && !focused_document(app).is_bytes();
}

// --- the modal layers -----------------------------------------------------------------------

// Other keys belong to the focused text field.
Task rename_layer(EditorApp& app, const KeyPressed& key) {
  if (named(key, NamedKey::Escape)) return dispatch(app, m::CancelRenames{});
  return Task::none();
}

// The choices form one sequence for the keys: Down and Right both step forward, Up and Left both
// step back. Keys without a meaning here are swallowed, so they do not reach the document behind
// the picker.
Task colour_layer(EditorApp& app, const KeyPressed& key) {
  if (named(key, NamedKey::Enter) || named(key, NamedKey::Space))
    return update(app, m::ColorPickerAccept{});
  if (named(key, NamedKey::ArrowDown) || named(key, NamedKey::ArrowRight))
    return update(app, m::ColorPickerMove{1});
  if (named(key, NamedKey::ArrowLeft) || named(key, NamedKey::ArrowUp))
    return update(app, m::ColorPickerMove{-1});
  if (named(key, NamedKey::Escape)) return update(app, m::CloseColorPicker{});
  return Task::none();
}

// Enter or "r" takes the version on disk and Escape or "k" keeps the one in the editor. This layer
// shows for as long as the focused document's changed_on_disk is set, and until then other keys do
// nothing.
Task changed_on_disk_layer(EditorApp& app, const KeyPressed& key) {
  if (named(key, NamedKey::Enter) || letter_is(key, 'r')) return editor_io::revert_focused(app);
  if (named(key, NamedKey::Escape) || letter_is(key, 'k')) editor_io::keep_mine_focused(app);
  return Task::none();
}

// Enter counts as saving and Escape as cancelling, so discarding needs its own letter and cannot
// happen through a key pressed out of habit.
Task prompt_layer(EditorApp& app, const KeyPressed& key) {
  if (named(key, NamedKey::Enter) || letter_is(key, 's')) return dispatch(app, m::PromptSave{});
  if (letter_is(key, 'd')) return dispatch(app, m::PromptDiscard{});
  if (named(key, NamedKey::Escape) || letter_is(key, 'c')) return dispatch(app, m::PromptCancel{});
  return Task::none();
}

Task settings_layer(EditorApp& app, const KeyPressed& key) {
  if (named(key, NamedKey::Enter)) return dispatch(app, m::SaveSettings{});
  if (named(key, NamedKey::Tab) || named(key, NamedKey::ArrowLeft) ||
      named(key, NamedKey::ArrowRight)) {
    // There are two sections, so Tab and both arrows do the same thing: 0 becomes 1, and any other
    // value becomes 0.
    const auto other = static_cast<std::uint8_t>(app.settings_section == 0 ? 1 : 0);
    return update(app, m::SetSettingsSection{other});
  }
  if (named(key, NamedKey::Escape)) return dispatch(app, m::DismissSettings{});
  return Task::none();
}

Task legal_layer(EditorApp& app, const KeyPressed& key) {
  // Reads the optional without a test: route_layers enters here only while legal_dialog is set.
  // The id has to name the scrollable of the page on show, or the scroll tasks below miss it.
  const std::string id = *app.legal_dialog == 0 ? "editor-legal-about" : "editor-legal-licences";
  if (named(key, NamedKey::ArrowDown))
    return toolkit::task::scroll_by<EditorMessage>(id, {0, kPageScrollStep});
  if (named(key, NamedKey::ArrowUp))
    return toolkit::task::scroll_by<EditorMessage>(id, {0, -kPageScrollStep});
  if (named(key, NamedKey::Escape)) return dispatch(app, m::CloseLegal{});
  return Task::none();
}

Task repository_picker_layer(EditorApp& app, const KeyPressed& key) {
  if (named(key, NamedKey::Enter)) return update(app, m::PickerAccept{});
  if (named(key, NamedKey::ArrowDown)) return update(app, m::PickerMove{1});
  if (named(key, NamedKey::ArrowUp)) return update(app, m::PickerMove{-1});
  if (named(key, NamedKey::Escape)) return update(app, m::PickerClose{});
  return Task::none();
}

Task reference_picker_layer(EditorApp& app, const KeyPressed& key) {
  if (named(key, NamedKey::Enter)) return update(app, m::CompareInputSubmit{});
  if (named(key, NamedKey::Tab)) return update(app, m::CompareInputToggle{});
  if (named(key, NamedKey::ArrowDown)) return update(app, m::CompareInputMove{1});
  if (named(key, NamedKey::ArrowUp)) return update(app, m::CompareInputMove{-1});
  if (named(key, NamedKey::Backspace)) return update(app, m::CompareInputBackspace{});
  if (named(key, NamedKey::Escape)) return update(app, m::CompareInputClose{});
  if (!key.text) return Task::none();
  // Control codes (Ctrl chords carry them as their text) never become part of a reference.
  const std::string& text = *key.text;
  // One press can carry several characters, so the text is walked by decoded length and each
  // character is sent as its own message. "é" advances by two bytes and sends one code.
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = platform::utf8::decode(text, at);
    at += decoded.length;
    if (decoded.code < 32 || (decoded.code >= 127 && decoded.code <= 159)) continue;
    (void)update(app, m::CompareInputChar{decoded.code});
  }
  return Task::none();
}

// --- the window's own keys ------------------------------------------------------------------

Task sidebar_key(EditorApp& app, const KeyPressed& key) {
  // Escape gives the keys back to the pane and leaves the chosen section as it is, so the next F6
  // returns to the same place. The caller makes sure a workspace exists before this function reads
  // it.
  if (named(key, NamedKey::Escape)) {
    app.sidebar_focused = false;
    return Task::none();
  }
  Workspace& ws = *app.workspace;
  // Changes without an open comparison have nothing to act on: the tree's keys apply.
  const bool changes = app.sidebar_section == kSidebarChanges && app.comparison;
  if (changes) {
    if (named(key, NamedKey::Enter)) return update(app, m::ChangesOpenSelected{});
    if (named(key, NamedKey::ArrowDown)) return update(app, m::ChangesMove{1});
    if (named(key, NamedKey::ArrowUp)) return update(app, m::ChangesMove{-1});
    if (letter_is(key, 'r')) return update(app, m::RescanComparison{});
    // Tab goes round the sections that have something to show: tree to bookmarks, bookmarks to
    // changes, changes to tree. Bookmarks are skipped while the list is empty, changes while no
    // comparison is open.
    if (named(key, NamedKey::Tab)) app.sidebar_section = kSidebarTree;
    return Task::none();
  }
  if (app.sidebar_section == kSidebarBookmarks) {
    // Both steps below stop at the ends without wrapping. Adding one to the selection before
    // comparing avoids count - 1, which would wrap round for an empty list: with 0 entries, 0 + 1
    // < 0 is false and nothing moves.
    const std::size_t count = ws.bookmarks.entries.size();
    if (named(key, NamedKey::Enter)) {
      open_selected_bookmark(app);
    } else if (named(key, NamedKey::Tab)) {
      app.sidebar_section = app.comparison ? kSidebarChanges : kSidebarTree;
    } else if (named(key, NamedKey::ArrowDown) || named(key, NamedKey::ArrowUp)) {
      const int step = named(key, NamedKey::ArrowDown) ? 1 : -1;
      // With Alt held the arrow moves the bookmark itself, not the selection; this test comes
      // first so that the plain steps below do not run as well.
      if (key.modifiers.alt) {
        (void)explorer::move_selected_bookmark(ws, step);
      } else if (step > 0 && ws.selected_bookmark + 1 < count) {
        ++ws.selected_bookmark;
      } else if (step < 0 && ws.selected_bookmark > 0) {
        --ws.selected_bookmark;
      }
    } else if (letter_is(key, 'p')) {
      unpin_selected_bookmark(app);
    }
    return Task::none();
  }
  if (named(key, NamedKey::Enter)) return dispatch(app, m::ExplorerOpenSelected{});
  if (named(key, NamedKey::ArrowDown)) return dispatch(app, m::ExplorerMoveSelection{1});
  if (named(key, NamedKey::ArrowUp)) return dispatch(app, m::ExplorerMoveSelection{-1});
  if (named(key, NamedKey::ArrowRight)) return dispatch(app, m::ExplorerExpandSelected{});
  if (named(key, NamedKey::ArrowLeft)) return dispatch(app, m::ExplorerCollapseSelected{});
  if (named(key, NamedKey::PageDown)) return dispatch(app, m::ExplorerPage{1});
  if (named(key, NamedKey::PageUp)) return dispatch(app, m::ExplorerPage{-1});
  if (named(key, NamedKey::Home)) explorer::select_first(ws);
  if (named(key, NamedKey::End)) explorer::select_last(ws);
  if (letter_is(key, 'p')) pin_selected_row(app);
  if (named(key, NamedKey::Tab)) {
    if (!ws.bookmarks.entries.empty()) {
      app.sidebar_section = kSidebarBookmarks;
      // The kept index can lie past the end of a list that has become shorter: index 5 with 3
      // entries becomes 2. The subtraction relies on the list not being empty, which the test
      // above ensures.
      ws.selected_bookmark = std::min(ws.selected_bookmark, ws.bookmarks.entries.size() - 1);
    } else if (app.comparison) {
      app.sidebar_section = kSidebarChanges;
    }
  }
  return Task::none();
}

// A rendered page scrolls; only Ctrl+W and Ctrl+Tab go on to the chords.
std::optional<Task> page_pane_key(EditorApp& app, const KeyPressed& key) {
  const PaneId pane = focused_leaf(app).id;
  // Nothing is returned for a pane that is not rendered, so its keys carry on in pane_keys. For a
  // rendered pane this function decides about every key.
  if (!app.rendered_panes.contains(pane)) return std::nullopt;
  const std::string id = markdown_scroll_id(pane);
  const float line = app.line_height;
  // A page is the visible rows times the line height: 30 rows of 20 make a step of 600.
  const float page = static_cast<float>(focused_leaf(app).visible_rows) * line;
  if (named(key, NamedKey::ArrowDown))
    return toolkit::task::scroll_by<EditorMessage>(id, {0, line});
  if (named(key, NamedKey::ArrowUp)) return toolkit::task::scroll_by<EditorMessage>(id, {0, -line});
  if (named(key, NamedKey::PageDown)) return toolkit::task::scroll_by<EditorMessage>(id, {0, page});
  if (named(key, NamedKey::PageUp)) return toolkit::task::scroll_by<EditorMessage>(id, {0, -page});
  if (named(key, NamedKey::Home)) return toolkit::task::scroll_to<EditorMessage>(id, {0, 0});
  // The scrollable clamps an offset past its end to the end.
  if (named(key, NamedKey::End)) return toolkit::task::scroll_to<EditorMessage>(id, {0, 1e9f});
  const auto character = one_character(key);
  const bool goes_on = (key.modifiers.control && named(key, NamedKey::Tab)) ||
                       (key.modifiers.control && character && ascii_lower((*character)[0]) == 'w');
  if (goes_on) return std::nullopt;
  // An empty task, not nothing: the key ends here, so typing over a rendered page does not change
  // the text behind it.
  return Task::none();
}

// A document shown as bytes is refused with a status message and no save is started.
Task save_focused_document(EditorApp& app) {
  if (focused_document(app).is_bytes()) {
    byte_view_refusal(app.status);
    return Task::none();
  }
  return editor_io::save_document_of_pane(app, nullptr);
}

// The chords of the window with Ctrl or Logo held and a one-character key.
std::optional<Task> global_chord(EditorApp& app, const KeyPressed& key, std::string_view c) {
  // The character tests below are exact, so a layout that reports "S" under Shift does not match
  // "s". Such a press goes on to the menu's chords and then to remaining_chord, which works with
  // the lowercase letter.
  const bool shift = key.modifiers.shift;
  // Both characters are accepted because many layouts put them on one key, and then the chord
  // enlarges the text with or without Shift.
  if (c == "+" || c == "=") {
    set_font_size(app, app.font_size + 1);
    return Task::none();
  }
  if (c == "-") {
    set_font_size(app, app.font_size - 1);
    return Task::none();
  }
  if (c == "0") {
    set_font_size(app, 15);
    return Task::none();
  }
  if (c == ",") {
    if (!app.settings_open) return dispatch(app, m::ToggleSettings{});
    return Task::none();
  }
  if (c == "/") {
    app.help_open = true;
    return Task::none();
  }
  // Digits count tabs from 1 while activate_nth counts from 0: "1" gives 0 and "9" gives 8.
  if (c.size() == 1 && c[0] >= '1' && c[0] <= '9') {
    app.tabs.activate_nth(static_cast<std::size_t>(c[0] - '1'));
    return Task::none();
  }
  if (c == "[") {
    app.tabs.cycle(-1);
    return Task::none();
  }
  if (c == "]") {
    app.tabs.cycle(1);
    return Task::none();
  }
  if ((c == "n" || c == "N") && shift) return run_command(app, 0);
  if (c == "o") return run_command(app, 2);
  // The caller lets in Ctrl or Logo alike; this chord asks for the command modifier as well, so
  // the other of the two does not trigger it.
  if (c == "q" && command_modifier_held(key.modifiers)) return run_command(app, 7);
  if (c == "s") return save_focused_document(app);
  if (c == "t") return dispatch(app, m::NewTab{});
  // Nothing tells pane_keys that the key is still free, and it goes on to the menu's chords.
  return std::nullopt;
}

void toggle_visual_block(EditorApp& app) {
  EditorPane& pane = focused_leaf_mut(app);
  if (pane.mode == vim::kModeVisualBlock) {
    // Back to Normal with the caret at the anchor.
    pane.mode = kModeNormal;
    if (auto context = focused_context(app)) vim::set_caret(*context, pane.anchor());
    return;
  }
  // Normal and the other two visual modes switch to block mode; any other mode is left as it is.
  // Clearing block_to_line_end makes the new block start without a line-end extension left from an
  // earlier one.
  if (pane.mode == kModeNormal || pane.mode == vim::kModeVisual ||
      pane.mode == vim::kModeVisualLine) {
    pane.mode = vim::kModeVisualBlock;
    pane.vim.block_to_line_end = false;
  }
}

// What the command modifier does when neither the global chords nor the menu took the key.
std::optional<Task> remaining_chord(EditorApp& app, const KeyPressed& key, char c) {
  const toolkit::Modifiers mods = key.modifiers;
  // In the Standard profile the command modifier with Z runs 25, and with Shift added 26. In the
  // Vim profile Shift is needed for the chord at all, so Ctrl+Shift+Z runs 25, and 26 is reached
  // through Ctrl+R in Normal mode.
  if (editing_chord(app, mods) && c == 'z') {
    // In the Vim profile Shift is part of the chord itself.
    const bool redo = mods.shift && !vim_profile(app);
    return run_command(app, redo ? 26 : 25);
  }
  if (editing_chord(app, mods) && mods.shift && c == 'f')
    return run_command(app, mods.alt ? 39 : 36);
  // From here on the keys are Vim's plain Ctrl keys. Shift is turned away so that they stay apart
  // from the editing chords, which in this profile require it.
  if (!vim_profile(app) || !mods.control || mods.shift) return std::nullopt;
  const std::uint8_t mode = focused_leaf(app).mode;
  // In these modes the Ctrl keys that scroll or start a block return nothing, and pane_keys then
  // hands them to vim_pane_key.
  const bool typing_mode = mode == kModeInsert || mode == kModeCommand || mode == kModeSearch;
  switch (c) {
    case 'w':
      return run_command(app, 45);
    case 'r':
      if (mode == kModeNormal) return run_command(app, 26);
      return std::nullopt;
    case 'v':
      if (typing_mode || !focused_is_text(app)) return std::nullopt;
      toggle_visual_block(app);
      return Task::none();
    case 'f':
    case 'b':
    case 'd':
    case 'u': {
      if (typing_mode || !focused_is_text(app)) return std::nullopt;
      const auto rows =
          static_cast<std::int64_t>(std::max<std::size_t>(focused_leaf(app).visible_rows, 1));
      // Both counts are held at 1 or more, so the key moves even in a tiny pane. With 25 visible
      // rows "f" and "b" move 25 and "d" and "u" move 12; with 1 row the half would be 0 and
      // becomes 1.
      const std::int64_t half = std::max<std::int64_t>(rows / 2, 1);
      const std::int64_t delta = c == 'f' ? rows : c == 'b' ? -rows : c == 'd' ? half : -half;
      if (auto context = focused_context(app)) vim::scroll_rows(*context, delta);
      follow_editor_caret(app);
      return Task::none();
    }
    default:
      return std::nullopt;
  }
}

// Carries out what edit_keys::command_key asked of the window, with c.flag choosing between two
// variants. The context must be the focused pane's, as the search repeats on it. A number without
// a case does nothing.
Task run_window_command(EditorApp& app, EditContext& context, edit_keys::outcome::WindowCommand c) {
  switch (c.command) {
    case 1:
      return save_focused_document(app);
    case 2:
      return run_command(app, c.flag ? 43 : 44);
    case 3:
      return run_pane_command(app, 3, c.flag);
    case 4:
      return run_pane_command(app, 4, c.flag);
    case 7:
      open_find_bar(app, c.flag);
      return Task::none();
    case 8:
      // An open find bar holds the current search, so the step goes through it; without one the
      // step repeats the search on the context.
      if (app.find_bar) {
        find_step(app, c.flag);
      } else {
        vim::search_next(context, c.flag);
      }
      return Task::none();
    default:
      return Task::none();
  }
}

// The Standard profile's keys of the focused pane.
Task standard_key(EditorApp& app, const KeyPressed& key) {
  if (focused_document(app).is_bytes()) {
    // Only a key that would type something earns the message, so arrows and bare modifier keys do
    // not put a refusal in the status line.
    if (edit_keys::key_text(key.key, key.text)) byte_view_refusal(app.status);
    return Task::none();
  }
  auto context = focused_context(app);
  if (!context) return Task::none();
  // Without the command modifier the press is an ordinary edit or caret key, and the view follows
  // the caret only if handle_key took it. With the modifier, command_key returns an outcome that
  // is carried out below.
  if (!command_modifier_held(key.modifiers)) {
    if (edit_keys::handle_key(*context, key.key, key.text, key.modifiers)) follow_editor_caret(app);
    return Task::none();
  }
  const edit_keys::CommandOutcome outcome =
      edit_keys::command_key(*context, key.key, key.modifiers);
  Task task = std::visit(
      [&](const auto& o) -> Task {
        using O = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<O, edit_keys::outcome::WriteClipboard>) {
          return toolkit::task::write_clipboard<EditorMessage>(o.text);
        } else if constexpr (std::is_same_v<O, edit_keys::outcome::ReadClipboard>) {
          // The clipboard is read by a task, so the paste does not happen during this key press:
          // the text comes back later as a PasteText message.
          return toolkit::task::read_clipboard().map(
              [](std::optional<std::string> text) -> EditorMessage {
                return m::PasteText{std::move(text)};
              });
        } else if constexpr (std::is_same_v<O, edit_keys::outcome::OpenPrompt>) {
          // The prompt numbers of the status line: 0 go to line, 1 set mark, 2 jump to mark.
          app.small_prompt = static_cast<std::uint8_t>(static_cast<std::uint8_t>(o.kind) - 1);
          // Input left from an earlier prompt would otherwise become the start of the new answer.
          app.small_prompt_input.clear();
          return Task::none();
        } else if constexpr (std::is_same_v<O, edit_keys::outcome::WindowCommand>) {
          return run_window_command(app, *context, o);
        } else {
          return Task::none();
        }
      },
      outcome);
  // This runs after the outcome is carried out, since a search step or an edit may have moved the
  // caret. A chord that was not handled leaves the view where it is.
  if (!std::holds_alternative<edit_keys::outcome::NotHandled>(outcome)) follow_editor_caret(app);
  return task;
}

// A mark prompt waits for its letter whichever profile opened it (the menu opens it in both).
bool mark_prompt_open(const EditorApp& app) {
  if (!app.small_prompt) return false;
  const auto kind = static_cast<vim::PromptKind>(*app.small_prompt);
  return kind == vim::PromptKind::SetMark || kind == vim::PromptKind::JumpToMark;
}

Task mark_prompt_key(EditorApp& app, const KeyPressed& key) {
  // The kind is read before the reset below empties the optional that holds it.
  const auto kind = static_cast<vim::PromptKind>(*app.small_prompt);
  // The prompt closes first, whatever the key is, so it takes exactly one press. A key that types
  // nothing passes an empty letter to run_prompt.
  app.small_prompt.reset();
  app.small_prompt_input.clear();
  if (!focused_is_text(app)) return Task::none();
  auto context = focused_context(app);
  if (!context) return Task::none();
  const std::string letter = edit_keys::key_text(key.key, key.text).value_or(std::string());
  vim::run_prompt(*context, kind, letter);
  follow_editor_caret(app);
  return Task::none();
}

bool line_prompt_open(const EditorApp& app) {
  return app.small_prompt &&
         static_cast<vim::PromptKind>(*app.small_prompt) == vim::PromptKind::GoToLine;
}

void close_small_prompt(EditorApp& app) {
  app.small_prompt.reset();
  app.small_prompt_input.clear();
}

// The go-to-line prompt edits its own line until Enter, Escape or a Backspace on nothing;
// no key reaches the document while it is open.
Task line_prompt_key(EditorApp& app, const KeyPressed& key) {
  if (named(key, NamedKey::Escape)) {
    close_small_prompt(app);
    return Task::none();
  }
  if (named(key, NamedKey::Backspace)) {
    // Backspace removes one character while there is input and closes the prompt when there is
    // none: after "12" the third press closes it.
    if (app.small_prompt_input.empty()) {
      close_small_prompt(app);
    } else {
      drop_last_char(app.small_prompt_input);
    }
    return Task::none();
  }
  if (named(key, NamedKey::Enter)) {
    // The input is moved out before closing, because close_small_prompt clears it. The clear also
    // puts the moved-from string back into a known state for the next prompt.
    const std::string input = std::move(app.small_prompt_input);
    close_small_prompt(app);
    if (!focused_is_text(app)) return Task::none();
    auto context = focused_context(app);
    if (!context) return Task::none();
    vim::run_prompt(*context, vim::PromptKind::GoToLine, input);
    follow_editor_caret(app);
    return Task::none();
  }
  // Ctrl and Logo chords are swallowed, so neither their control codes nor their letters end up in
  // the line.
  if (key.modifiers.control || key.modifiers.logo) return Task::none();
  if (auto text = edit_keys::key_text(key.key, key.text)) app.small_prompt_input += *text;
  return Task::none();
}

Task pane_keys(EditorApp& app, const KeyPressed& key);

Task window_keys(EditorApp& app, const KeyPressed& key) {
  const bool host = active_host_tab(app).has_value();
  // The document is asked for its lease only when no host tab is in front. Either case makes the
  // target held, which shuts out the find bar, the prompts, the sidebar and the pane keys below.
  const bool leased = !host && focused_document_leased(app);
  if (app.find_bar && !host && !leased) {
    // Shift arrives as a press of its own before the character it changes; it is dropped here so
    // that it does not count as a key for the find bar.
    if (named(key, NamedKey::Shift)) return Task::none();
    editor_search::find_bar_key(app, key.key, key.text, key.modifiers);
    follow_editor_caret(app);
    return Task::none();
  }
  // The menu is tested before the held target, so an open menu can be used there too. While it is
  // open it consumes every key; only one that picks an entry yields a command to run.
  if (!std::holds_alternative<menu::Closed>(app.menu)) {
    const auto command = editor_menu::update(app, key);
    if (!command) return Task::none();
    Task task = run_command(app, *command);
    follow_editor_caret(app);
    return task;
  }
  if (host || leased) return handle_held_tab_key(app, key.key, key.text, key.modifiers);
  if (line_prompt_open(app)) return line_prompt_key(app, key);
  if (mark_prompt_open(app)) {
    // Without this, pressing Shift to type a capital mark letter would already use up the prompt,
    // as mark_prompt_key closes it on whatever key it gets.
    if (named(key, NamedKey::Shift)) return Task::none();
    return mark_prompt_key(app, key);
  }
  if (named(key, NamedKey::F10) && app.show_menu_bar) {
    // A half-typed key sequence is dropped before the menu bar takes the focus, so the keys
    // pressed in the menu do not complete it.
    clear_pending_keys(app);
    menu::focus_bar(app.menu);
    return Task::none();
  }
  if (named(key, NamedKey::F6) && app.workspace) {
    app.sidebar_focused = !app.sidebar_focused;
    return Task::none();
  }
  // The workspace is tested again because sidebar_key dereferences it and the focus flag alone
  // does not prove there is one.
  if (app.sidebar_focused && app.workspace) return sidebar_key(app, key);
  if (named(key, NamedKey::F2)) return run_command(app, kRenameFile);
  return pane_keys(app, key);
}

Task pane_keys(EditorApp& app, const KeyPressed& key) {
  const auto character = one_character(key);
  // A zero byte stands for "no one-byte character", so named keys and letters such as "é" match
  // none of the letter tests below.
  const char lower = character && character->size() == 1 ? ascii_lower((*character)[0]) : '\0';
  // This comes before the rendered-page test, so the chord works on every kind of pane. In the Vim
  // profile it needs Shift; plain Ctrl+W goes on to remaining_chord.
  if (lower == 'w' && editing_chord(app, key.modifiers)) {
    Task task = run_pane_command(app, 0, false);
    follow_editor_caret(app);
    return task;
  }
  if (auto page = page_pane_key(app, key)) return std::move(*page);

  EditorPane& pane = focused_leaf_mut(app);
  const bool vim = vim_profile(app);
  const auto completion = complete::completion_key(key.key, key.modifiers, vim, pane.mode);
  // A completion lasts over successive completion keys; another key ends it here, before that key
  // can change the text the completion was built on.
  if (!completion) pane.completion.reset();

  const bool bytes = focused_document(app).is_bytes();
  // The byte view gets plain keys and Ctrl+V first, but what it does not take carries on below.
  // Command mode is left out so that a command line can still be typed over a byte view.
  if (bytes && pane.mode != kModeCommand) {
    const bool plain = !key.modifiers.control && !key.modifiers.logo;
    const bool ctrl_v = key.modifiers.control && lower == 'v';
    if (plain || ctrl_v) {
      std::optional<std::string_view> text;
      if (key.text) text = *key.text;
      if (byte_view_key(app, key.key, text)) return Task::none();
    }
  }
  if ((named(key, NamedKey::PageDown) || named(key, NamedKey::PageUp)) && !bytes) {
    // At least one row, so the key still moves in a pane that has no visible rows yet.
    const auto rows = static_cast<std::int64_t>(std::max<std::size_t>(pane.visible_rows, 1));
    if (auto context = focused_context(app))
      vim::scroll_rows(*context, named(key, NamedKey::PageDown) ? rows : -rows);
    follow_editor_caret(app);
    return Task::none();
  }
  if (!vim && named(key, NamedKey::F7)) {
    // Alt is tested before Shift, so with both held 52 runs and not 51.
    Task task = run_command(app, key.modifiers.alt ? 52 : key.modifiers.shift ? 51 : 50);
    follow_editor_caret(app);
    return task;
  }
  if (key.modifiers.control || key.modifiers.logo) {
    // Completion goes ahead of the chords, so a Ctrl key that completion_key accepts is not used
    // up by a window command on the same letter. Byte views have no words to complete and skip it.
    if (completion && !bytes) {
      if (auto context = focused_context(app)) complete::complete_word(*context, *completion);
      scroll_caret_into_view(app);
      return Task::none();
    }
    if (key.modifiers.control && named(key, NamedKey::Tab)) {
      app.tabs.cycle(key.modifiers.shift ? -1 : 1);
      return Task::none();
    }
    // The Vim profile's own Ctrl keys are the grammar's; the window's chords come first.
    if (character) {
      if (auto task = global_chord(app, key, *character)) return std::move(*task);
      if (const auto command = editor_menu::matches_key_event(
              kCommandIsCtrl, app.keymap_profile, pane.mode, *character, key.modifiers)) {
        return run_command(app, *command);
      }
      if (auto task = remaining_chord(app, key, lower)) return std::move(*task);
    }
  }
  if (vim) return vim_pane_key(app, key);
  return standard_key(app, key);
}

// One layer takes the key and the rest do not see it, even when it has no use for it. A question
// about the focused document thus goes before a pending close, and both go before the settings.
// The host tab is tested before the document's flag is read, for the same reason as in
// focused_is_text.
Task route_layers(EditorApp& app, const KeyPressed& key) {
  if (app.rename || app.workspace_rename) return rename_layer(app, key);
  if (app.colour_picker) return colour_layer(app, key);
  if (!active_host_tab(app) && focused_document(app).changed_on_disk)
    return changed_on_disk_layer(app, key);
  if (app.pending_close) return prompt_layer(app, key);
  if (app.settings_open) return settings_layer(app, key);
  if (app.legal_dialog) return legal_layer(app, key);
  if (app.help_open) return editor_help::help_key(app, key).value_or(Task::none());
  if (app.repository_picker) return repository_picker_layer(app, key);
  if (app.reference_picker) return reference_picker_layer(app, key);
  return window_keys(app, key);
}

// --- chords by name -------------------------------------------------------------------------

struct KeyName {
  std::string_view name;
  NamedKey key;
};

// Names are compared exactly, so "enter" finds nothing. The size must match the number of rows:
// too many do not compile, and too few would leave an entry with an empty name, which would then
// match an empty chord.
constexpr std::array<KeyName, 32> kKeyNames = {{
    {"Enter", NamedKey::Enter},
    {"Escape", NamedKey::Escape},
    {"Esc", NamedKey::Escape},
    {"Tab", NamedKey::Tab},
    {"Space", NamedKey::Space},
    {"Backspace", NamedKey::Backspace},
    {"Delete", NamedKey::Delete},
    {"Home", NamedKey::Home},
    {"End", NamedKey::End},
    {"PageUp", NamedKey::PageUp},
    {"PageDown", NamedKey::PageDown},
    {"ArrowUp", NamedKey::ArrowUp},
    {"ArrowDown", NamedKey::ArrowDown},
    {"ArrowLeft", NamedKey::ArrowLeft},
    {"ArrowRight", NamedKey::ArrowRight},
    {"↑", NamedKey::ArrowUp},
    {"↓", NamedKey::ArrowDown},
    {"←", NamedKey::ArrowLeft},
    {"→", NamedKey::ArrowRight},
    {"F1", NamedKey::F1},
    {"F2", NamedKey::F2},
    {"F3", NamedKey::F3},
    {"F4", NamedKey::F4},
    {"F5", NamedKey::F5},
    {"F6", NamedKey::F6},
    {"F7", NamedKey::F7},
    {"F8", NamedKey::F8},
    {"F9", NamedKey::F9},
    {"F10", NamedKey::F10},
    {"F11", NamedKey::F11},
    {"F12", NamedKey::F12},
    {"Insert", NamedKey::Insert},
}};

std::optional<NamedKey> named_key(std::string_view name) {
  for (const KeyName& k : kKeyNames) {
    if (k.name == name) return k.key;
  }
  return std::nullopt;
}

}  // namespace

// Turns a chord's text into a key press. "Ctrl+Shift+F7" loses its two modifier words and leaves
// "F7", which the table knows. A modifier word is recognized only in the spelling used below.
toolkit::KeyPressed parse_chord(std::string_view text) {
  toolkit::Modifiers modifiers;
  std::string_view rest = text;
  // Modifier words, each followed by "+"; a lone "+" (or a trailing one) is the key itself.
  while (true) {
    const std::size_t plus = rest.find('+');
    // The plus must have something after it to be a separator. "Ctrl++" first gives the word
    // "Ctrl" and leaves "+", where the plus is the last character, so the loop ends and "+" is the
    // key.
    if (plus == std::string_view::npos || plus + 1 >= rest.size()) break;
    const std::string_view word = rest.substr(0, plus);
    if (word == "Ctrl") {
      modifiers.control = true;
    } else if (word == "Shift") {
      modifiers.shift = true;
    } else if (word == "Alt") {
      modifiers.alt = true;
    } else if (word == "Logo" || word == "Super") {
      modifiers.logo = true;
    } else {
      // An unknown word ends the search with the rest untouched: "Ctrl+Foo+x" keeps Ctrl and
      // passes "Foo+x" on as the key.
      break;
    }
    rest.remove_prefix(plus + 1);
  }
  const bool has_modifiers = rest.size() != text.size();
  if (const auto key = named_key(rest)) {
    // Parsing an empty name supplies a press with its other fields filled in; the key, text and
    // modifiers are then replaced. modified_key has to be set along with key, or the two would
    // name different keys.
    KeyPressed press = keys::parse_key("");
    press.key = toolkit::Key::named(*key);
    press.modified_key = press.key;
    press.text.reset();
    press.modifiers = modifiers;
    return press;
  }
  if (!has_modifiers) return keys::parse_key(text);
  KeyPressed press = keys::parse_key(rest);
  press.modifiers = modifiers;
  // A chord with Ctrl, Alt or Logo types nothing.
  if (modifiers.control || modifiers.alt || modifiers.logo) press.text.reset();
  return press;
}

Task route_key(EditorApp& app, const toolkit::KeyPressed& pressed) {
  // A glide still running from the wheel is stopped first, so it does not go on moving the view
  // while the key moves the caret.
  stop_wheel_glide(app);
  KeyPressed key = pressed;
  // Ctrl+[ becomes Escape here, before the layers, so it also closes dialogs and prompts. Control
  // and the text are cleared with it, or the press would still look like a chord further down.
  if (key.modifiers.control) {
    if (const std::string* c = key.key.as_character(); c != nullptr && *c == "[") {
      key.key = toolkit::Key::named(NamedKey::Escape);
      key.modified_key = key.key;
      key.modifiers.control = false;
      key.text.reset();
    }
  }
  // The old message goes before routing, so a message set by this key, such as a byte view
  // refusal, stays on show until the next one.
  app.status.reset();
  return route_layers(app, key);
}

namespace arms {

// The chord is sent on as an input event, so a chord given by name takes the message path of a key
// event and does not call route_key directly.
Task handle(EditorApp& app, message::KeyChord& x) {
  return dispatch(app, m::Event{InputEvent{parse_chord(x.chord)}});
}

}  // namespace arms

}  // namespace editor_app
