// Every editor menu command on an empty untitled document, a text document with a file and
// a byte document: what each one does, or that it refuses.
#include <gtest/gtest.h>

#include <algorithm>

#include "vessmer-editor/src/app/compare/compare_open.hpp"
#include "vessmer-editor/src/io/refusals.hpp"
#include "vessmer-editor/tests/menu/menu_world.hpp"

namespace menu_test {
namespace menu_commands_test {

using Check = void (*)(World&);

// Passes when the world still equals w.before, the state recorded ahead of the pick; on failure
// the current snapshot is printed. This is stricter than document_untouched, which compares a few
// chosen fields.
void nothing(World& w) {
  EXPECT_TRUE(w.unchanged()) << w.snapshot();
}

void new_window(World& w) {
  ASSERT_TRUE(w.app.host_request.has_value());
  EXPECT_TRUE(std::holds_alternative<host_request::NewWindow>(*w.app.host_request));
}

// The world starts with two tabs, so the new one must be the third, at index 2, and already
// active. Its document being empty shows that focus really moved, since the text world's own
// document has content.
void new_tab(World& w) {
  EXPECT_EQ(w.app.tabs.tabs.size(), 3u);
  EXPECT_EQ(w.app.tabs.active, 2u);
  EXPECT_EQ(focused_document(w.app).text()->len_chars(), 0u);
}

void open_picker(World& w) {
  // The runner records which picker it was asked for and delivers the outcome as a message, so
  // both ends are checked. The size assertion comes first because messages[0] is read next.
  ASSERT_EQ(w.runner.pickers, std::vector{toolkit::PickKind::OpenFile});
  ASSERT_EQ(w.messages.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<message::OpenPicked>(w.messages[0]));
}

// A reload is asynchronous: the pick leaves an entry in pending_reads whose purpose names this
// document, and the text stays as it was. Reads with another purpose, or for another document,
// don't count.
void reload_queued(World& w) {
  const bool queued =
      std::any_of(w.app.pending_reads.begin(), w.app.pending_reads.end(), [&](const auto& entry) {
        const auto* reload = std::get_if<read_purpose::ReloadDocument>(&entry.second.purpose);
        return reload != nullptr && reload->document == w.document;
      });
  EXPECT_TRUE(queued);
  EXPECT_EQ(w.snapshot().text, w.before.text);
}

void save_as_picker(World& w) {
  EXPECT_EQ(w.runner.pickers, std::vector{toolkit::PickKind::SaveFile});
  // Choosing a destination comes first, so nothing may be queued for writing while the picker is
  // the sole result.
  EXPECT_EQ(w.app.save_outbox.size(), 0u);
}

void save_queued(World& w) {
  EXPECT_EQ(w.app.save_outbox.size(), 1u);
  EXPECT_TRUE(w.runner.pickers.empty());
}

// Compares the whole status line, message and tone, because Save and Save As refuse a byte view
// with the same message but different tones. A refusal must also come before any picker or queued
// save.
void refused_as(World& w, editor_io::DocumentRefusal refusal, std::uint8_t tone) {
  ASSERT_TRUE(w.app.status.has_value());
  EXPECT_EQ(*w.app.status, (StatusLine{editor_io::refusal_message(refusal), tone}));
  EXPECT_TRUE(w.runner.pickers.empty());
  EXPECT_EQ(w.app.save_outbox.size(), 0u);
}

// One of the two starting tabs remains, and the document is gone from the map too, so closing its
// last tab must not leave it behind.
void tab_closed(World& w) {
  EXPECT_EQ(w.app.tabs.tabs.size(), 1u);
  EXPECT_FALSE(w.app.documents.contains(w.document));
}

void quits(World& w) {
  // Quitting may either end the runner or ask the host to quit, and both count. The optional is
  // tested before it is dereferenced, as no request may have been made.
  const bool asked_host =
      w.app.host_request && std::holds_alternative<host_request::Quit>(*w.app.host_request);
  EXPECT_TRUE(w.runner.exited || asked_host);
  // A pending close would mean that the quit is still waiting for an answer instead of going
  // through.
  EXPECT_FALSE(w.app.pending_close.has_value());
}

// Workspace and comparison commands only send their messages; nothing of the document moves.
void document_untouched(World& w) {
  // Text, caret and tabs are compared with the state before the pick, and saves with zero. Panes,
  // status and sent messages are left out, which is why this check also suits Find Next on an
  // empty document and Git Diff on a byte document.
  const StateView now = w.snapshot();
  EXPECT_EQ(now.text, w.before.text);
  EXPECT_EQ(now.caret, w.before.caret);
  EXPECT_EQ(now.tabs, w.before.tabs);
  EXPECT_EQ(now.saves, 0u);
}

void undone(World& w) {
  // The starting text ends in a newline and this one doesn't, so that newline is the edit being
  // undone. The text shrinks from 18 to 17 characters.
  EXPECT_EQ(w.text(), "one\n    two\nthree");
  // A caret left at the old end, 18, would now point past the text, so the undo has to keep it
  // within 17.
  EXPECT_LE(focused_leaf(w.app).caret().value, w.text().size());
}

void cut(World& w) {
  // "two" is the starting selection, at offsets 8 to 11. Cutting it leaves the four spaces of
  // indentation and both newlines, and the caret falls back to 8, where the selection began.
  EXPECT_EQ(w.text(), "one\n    \nthree\n");
  EXPECT_EQ(w.runner.clip.read(), std::optional<std::string>("two"));
  EXPECT_EQ(focused_leaf(w.app).caret().value, 8u);
}

void copied(World& w) {
  EXPECT_EQ(w.text(), kText);
  EXPECT_EQ(w.runner.clip.read(), std::optional<std::string>("two"));
}

// Paste goes through the clipboard as a message, so this looks at the message and not at the text.
// An empty clipboard still sends one, carrying no text.
void paste_asked(World& w) {
  ASSERT_EQ(w.messages.size(), 1u);
  const auto* paste = std::get_if<message::PasteText>(&w.messages[0]);
  ASSERT_NE(paste, nullptr);
  EXPECT_FALSE(paste->text.has_value());  // the test clipboard is empty
}

// One level is four spaces: the selected line goes from four to eight, and outdented expects the
// same line to go from four to none. The lines around it must not move.
void indented(World& w) {
  EXPECT_EQ(w.text(), "one\n        two\nthree\n");
}

void outdented(World& w) {
  EXPECT_EQ(w.text(), "one\ntwo\nthree\n");
}

void completion_tried(World& w) {
  EXPECT_EQ(w.snapshot().saves, 0u);
  // Completion may finish in three ways: a status message, an open completion list or a word
  // inserted straight away. Any one of them shows that the command ran, so this does not pin down
  // which.
  EXPECT_TRUE(w.app.status.has_value() || focused_leaf(w.app).completion.has_value() ||
              w.text() != w.before.text);
}

void not_basic(World& w) {
  ASSERT_TRUE(w.app.status.has_value());
  EXPECT_EQ(*w.app.status, (StatusLine{"Renumber applies to BASIC files", kToneAttention}));
}

// On an empty document the anchor and the caret are both 0, and the mode still changes to 4.
void selected_all(World& w) {
  EXPECT_EQ(focused_leaf(w.app).anchor().value, 0u);
  EXPECT_EQ(focused_leaf(w.app).caret().value, w.text().size());
  EXPECT_EQ(focused_leaf(w.app).mode, 4);
}

void selected_line(World& w) {
  // Line two starts at 4, after "one" and its newline, and ends at 12, where "three" begins. The
  // selection therefore includes the line's own newline.
  EXPECT_EQ(focused_leaf(w.app).anchor().value, 4u);
  EXPECT_EQ(focused_leaf(w.app).caret().value, 12u);
  EXPECT_EQ(focused_leaf(w.app).mode, 4);
}

void find_bar(World& w) {
  ASSERT_TRUE(w.app.find_bar.has_value());
  EXPECT_FALSE(w.app.find_bar->replace_shown);
  // With text selected the bar opens on the selection, "two". Without one it keeps the query
  // already there, "three".
  EXPECT_EQ(w.app.find_bar->query, w.kind == Kind::Text ? "two" : "three");
}

void replace_bar(World& w) {
  ASSERT_TRUE(w.app.find_bar.has_value());
  EXPECT_TRUE(w.app.find_bar->replace_shown);
}

// The query "three" occurs once, at 12, so Find Next reaches it directly from "two" and Find
// Previous reaches it by wrapping round the start. Neither may open the find bar.
void on_three(World& w) {
  EXPECT_EQ(focused_leaf(w.app).caret().value, 12u);
  EXPECT_FALSE(w.app.find_bar.has_value());
}

// The parameter hides the Kind enum inside this function; here it is the prompt's number: 0 for Go
// to Line, 1 for Set Mark and 2 for Jump to Mark. As a template argument it lets one body fit the
// plain function pointer of Check.
template <std::uint8_t Kind>
void prompt(World& w) {
  EXPECT_EQ(w.app.small_prompt, std::optional<std::uint8_t>(Kind));
  EXPECT_EQ(w.app.small_prompt_input, "");
}

void split(World& w) {
  const StateView now = w.snapshot();
  EXPECT_EQ(now.panes, 2u);
  // The new pane must not take the focus.
  EXPECT_EQ(now.focused, w.before.focused);
}

void previewed(World& w) {
  EXPECT_TRUE(w.app.rendered_panes.contains(focused_leaf(w.app).id));
}

void diff_refused(World& w) {
  ASSERT_TRUE(w.app.status.has_value());
  // The wording is left open and just the tone is checked; a single pane shows that no diff was
  // opened.
  EXPECT_NE(w.app.status->tone, kToneNeutral);
  EXPECT_EQ(w.snapshot().panes, 1u);
}

void not_a_diff_pane(World& w) {
  ASSERT_TRUE(w.app.status.has_value());
  EXPECT_EQ(*w.app.status, (StatusLine{"revert: not a diff pane", kToneAttention}));
}

void wrapped(World& w) {
  EXPECT_TRUE(w.app.wrap);
}

void folded_onto_header(World& w) {
  const EditorPane& pane = focused_leaf(w.app);
  ASSERT_EQ(pane.folds.collapsed.size(), 1u);
  EXPECT_EQ(pane.folds.collapsed[0].header_line, 0u);
  EXPECT_EQ(pane.caret().value, 0u);  // the caret never stays in the hidden line
}

void previous_fold(World& w) {
  EXPECT_EQ(focused_leaf(w.app).caret().value, 0u);
  EXPECT_EQ(focused_leaf(w.app).anchor().value, 8u);  // the Vim profile keeps the anchor
  // Moving to a fold must not collapse it.
  EXPECT_TRUE(focused_leaf(w.app).folds.collapsed.empty());
}

void zoomed_in(World& w) {
  // From the same starting size, zooming in gives 18, zooming out 16 and resetting 15, so a mix-up
  // between the three commands shows.
  EXPECT_EQ(w.app.font_size, 18);
}
void zoomed_out(World& w) {
  EXPECT_EQ(w.app.font_size, 16);
}
void zoom_reset(World& w) {
  EXPECT_EQ(w.app.font_size, 15);
}
void settings(World& w) {
  EXPECT_TRUE(w.app.settings_open);
}
void help(World& w) {
  EXPECT_TRUE(w.app.help_open);
}
void licences(World& w) {
  // One field serves both dialogs, and About is 0, so the value has to be compared: an empty
  // optional and About are different states.
  EXPECT_EQ(w.app.legal_dialog, std::optional<std::uint8_t>(1));
}
void about(World& w) {
  EXPECT_EQ(w.app.legal_dialog, std::optional<std::uint8_t>(0));
}
void second_tab(World& w) {
  // With two tabs and the first active, Next steps to index 1 and Previous wraps round to it, so
  // both commands share this check.
  EXPECT_EQ(w.app.tabs.active, 1u);
}
void grouped_first(World& w) {
  ASSERT_EQ(w.app.tabs.groups.size(), 1u);
  EXPECT_EQ(w.app.tabs.tabs[0].group, w.app.tabs.tabs[1].group);
  // Two ungrouped tabs would also compare equal above, so the group must be shown to exist.
  EXPECT_TRUE(w.app.tabs.tabs[0].group.has_value());
  EXPECT_EQ(focused_leaf(w.app).document, w.document);  // the active tab stays first
  EXPECT_EQ(w.app.tabs.active, 0u);
}
void rename_tab(World& w) {
  ASSERT_TRUE(w.app.rename.has_value());
  EXPECT_EQ(w.app.rename->id, w.app.tabs.tabs[0].id);
}
void colour_of_tab(World& w) {
  ASSERT_TRUE(w.app.colour_picker.has_value());
  EXPECT_EQ(w.app.colour_picker->id, w.app.tabs.tabs[0].id);
}

// One command with a check for each kind of document. The id is what gets picked; the label just
// names the row in a failure trace.
struct Row {
  std::uint8_t id;
  const char* label;
  Check empty;
  Check text;
  Check bytes;
};

// A row's position must equal its id, so a new command needs its row in that place and the last id
// in the test raised to match. Where the columns differ, the document decides: Save and Rename
// File on an untitled document fall back to the Save As picker, while text edits leave a byte
// document alone.
const Row kRows[] = {
    {0, "New Window", new_window, new_window, new_window},
    {1, "New Tab", new_tab, new_tab, new_tab},
    {2, "Open", open_picker, open_picker, open_picker},
    {3, "Reload from Disk", nothing, reload_queued, reload_queued},
    {4, "Save", save_as_picker, save_queued,
     [](World& w) { refused_as(w, editor_io::DocumentRefusal::ByteView, kToneAttention); }},
    {5, "Save As", save_as_picker, save_as_picker,
     [](World& w) { refused_as(w, editor_io::DocumentRefusal::ByteView, kToneFailure); }},
    {6, "Close Pane", tab_closed, tab_closed, tab_closed},
    {7, "Quit", quits, quits, quits},
    {8, "New Workspace", document_untouched, document_untouched, document_untouched},
    {9, "Rename Workspace", document_untouched, document_untouched, document_untouched},
    {10, "Add Folder", document_untouched, document_untouched, document_untouched},
    {11, "Remove Selected Folder", nothing, nothing, nothing},
    {12, "Move Folder Up", nothing, nothing, nothing},
    {13, "Move Folder Down", nothing, nothing, nothing},
    {14, "Previous Workspace", nothing, nothing, nothing},
    {15, "Next Workspace", nothing, nothing, nothing},
    {16, "Refresh", document_untouched, document_untouched, document_untouched},
    {17, "Compare Against", document_untouched, document_untouched, document_untouched},
    {18, "Next Changed File", nothing, nothing, nothing},
    {19, "Previous Changed File", nothing, nothing, nothing},
    {20, "Open Changed File", nothing, nothing, nothing},
    {21, "Refresh Comparison", nothing, nothing, nothing},
    {22, "Close Comparison", nothing, nothing, nothing},
    {23, "Reveal Active File", document_untouched, document_untouched, document_untouched},
    {24, "Pin / Unpin Active File", document_untouched, document_untouched, document_untouched},
    {25, "Undo", nothing, undone, nothing},
    {26, "Redo", nothing, nothing, nothing},
    {27, "Cut", nothing, cut, nothing},
    {28, "Copy", nothing, copied, nothing},
    {29, "Paste", paste_asked, paste_asked, nothing},
    {30, "Indent", [](World& w) { EXPECT_EQ(w.text(), "    "); }, indented, nothing},
    {31, "Outdent", nothing, outdented, nothing},
    {32, "Complete Word", document_untouched, completion_tried, nothing},
    {33, "Renumber BASIC Lines", not_basic, not_basic, nothing},
    {34, "Select All", selected_all, selected_all, nothing},
    {35, "Select Line", [](World& w) { selected_all(w); }, selected_line, nothing},
    {36, "Find", find_bar, find_bar, find_bar},
    {37, "Find Next", document_untouched, on_three, nothing},
    {38, "Find Previous", document_untouched, on_three, nothing},
    {39, "Replace", replace_bar, replace_bar, nothing},
    {40, "Go to Line", prompt<0>, prompt<0>, prompt<0>},
    {41, "Set Mark", prompt<1>, prompt<1>, prompt<1>},
    {42, "Jump to Mark", prompt<2>, prompt<2>, prompt<2>},
    {43, "Split Left/Right", split, split, split},
    {44, "Split Top/Bottom", split, split, split},
    {45, "Next Pane", nothing, nothing, nothing},
    {46, "Markdown Preview", previewed, previewed, nothing},
    {47, "Git Diff", diff_refused, diff_refused, document_untouched},
    {48, "Git Diff (staged)", diff_refused, diff_refused, document_untouched},
    {49, "Git Diff (unstaged)", diff_refused, diff_refused, document_untouched},
    {50, "Next Change", nothing, nothing, nothing},
    {51, "Previous Change", nothing, nothing, nothing},
    {52, "Revert Change", not_a_diff_pane, not_a_diff_pane, not_a_diff_pane},
    {53, "Toggle Soft Wrap", wrapped, wrapped, wrapped},
    {54, "Toggle Fold", nothing, folded_onto_header, nothing},
    {55, "Fold All", nothing, folded_onto_header, nothing},
    {56, "Unfold All", nothing, nothing, nothing},
    {57, "Next Fold", nothing, nothing, nothing},
    {58, "Previous Fold", nothing, previous_fold, nothing},
    {59, "Zoom In", zoomed_in, zoomed_in, zoomed_in},
    {60, "Zoom Out", zoomed_out, zoomed_out, zoomed_out},
    {61, "Reset Zoom", zoom_reset, zoom_reset, zoom_reset},
    {62, "Settings", settings, settings, settings},
    {63, "Help", help, help, help},
    {64, "Third-Party Licences", licences, licences, licences},
    {65, "About Vessmer Editor", about, about, about},
    {66, "Close Tab", tab_closed, tab_closed, tab_closed},
    {67, "Next Tab", second_tab, second_tab, second_tab},
    {68, "Previous Tab", second_tab, second_tab, second_tab},
    {69, "Collapse / Expand Group", nothing, nothing, nothing},
    {70, "Group with Previous Tab", nothing, nothing, nothing},
    {71, "Group with Next Tab", grouped_first, grouped_first, grouped_first},
    {72, "Ungroup Tab", nothing, nothing, nothing},
    {73, "Rename Group", nothing, nothing, nothing},
    {74, "Rename File", save_as_picker, rename_tab, rename_tab},
    {75, "Tab Colour", colour_of_tab, colour_of_tab, colour_of_tab},
};

TEST(MenuCommands, EveryIdOnEveryKindOfDocument) {
  // The rows are the command ids in order, up to the last one.
  for (std::size_t i = 0; i < std::size(kRows); ++i) ASSERT_EQ(kRows[i].id, i);
  // The loop proves the order but would also pass on a table cut short; this fixes its length at
  // 76 rows.
  ASSERT_EQ(std::end(kRows)[-1].id, 75);
  for (const Row& row : kRows) {
    for (const Kind kind : {Kind::Empty, Kind::Text, Kind::Bytes}) {
      SCOPED_TRACE(std::string(row.label) + " (" + std::to_string(row.id) + ") on " +
                   kind_name(kind));
      // Each row and kind gets its own world, 228 in all, so no command sees what an earlier one
      // did. A fatal assertion inside a check returns from that check alone, and the loop goes on.
      World w(kind);
      w.pick(row.id);
      (kind == Kind::Empty ? row.empty : kind == Kind::Text ? row.text : row.bytes)(w);
    }
  }
}

}  // namespace menu_commands_test
}  // namespace menu_test
