/*
 * Keeps one constant table of the keys the editor explains and turns its rows into the lines of
 * the help page. Each row has a category, a key text and how to spell it, a description, a
 * condition for showing it and the ids of the commands it stands for. A query walks the table from
 * the top, keeps the rows of the asked category that shown_for accepts, and key_label writes their
 * keys. No call changes any state, so calls may come in any order. The order of the rows does
 * matter: it is the order on the page and settles which row answers for a command listed twice.
 */
#include "vessmer-editor/src/keyhelp/key_bindings.hpp"

#include <array>

#include "vessmer-editor/src/keyhelp/menu_registry.hpp"
#include "zqm-core/src/keys.hpp"

namespace keyhelp {
namespace {

using C = Category;
using L = Spelling;
using S = Shown;

// Indexed by the number of the Category, so the names have to follow the order of its enumerators
// and that of kSlugs: place 1 holds "Tab strip" here and "tabs" there. An initialiser too many
// does not compile, but one too few leaves an empty name at the end without an error.
constexpr std::array<std::string_view, kCategoryCount> kNames = {
    "General", "Tab strip", "Windows", "Workspace", "Review", "Standard", "Vim"};
// The help overlay makes the id of its scroll area from these, "tabs" giving "editor-help-tabs".
// Two equal slugs would therefore give two pages the same id. Changing a slug changes that id as
// well.
constexpr std::array<std::string_view, kCategoryCount> kSlugs = {
    "general", "tabs", "windows", "workspace", "review", "standard", "vim"};

// A row that shows exactly a menu command's shortcut takes it from the menu registry.
// clang-format off
constexpr KeyBinding kBindings[] = {
    // General
    {C::General, "F10", L::AsWritten, "Menu bar - arrows navigate, Enter fires, Esc closes", S::Always, "menu-bar"},
    {C::General, standard_shortcut(2), L::Label0, "Open file", S::Always, "open-file"},
    {C::General, standard_shortcut(4), L::Label0, "Save", S::Always, "save"},
    {C::General, standard_shortcut(1), L::Label0, "New tab", S::Always, "new-tab"},
    {C::General, "⌘[ / ⌘]", L::AsWritten, "Previous / next tab", S::OnMac, "previous-tab next-tab"},
    {C::General, "Ctrl+Shift+Tab / Ctrl+Tab", L::AsWritten, "Previous / next tab", S::WithCtrl, "previous-tab next-tab"},
    {C::General, standard_shortcut(62), L::Label0, "Settings - keymap, indent, wrap, syntax", S::Always, "settings"},
    {C::General, standard_shortcut(63), L::Label0, "This help", S::Always, "help"},
    {C::General, "⌘= / - / 0", L::Label0, "Zoom in / out / reset font size", S::Always, "zoom-in zoom-out zoom-reset"},
    {C::General, "Mouse click", L::AsWritten, "Move caret", S::Always, ""},
    {C::General, "⌘-click", L::AsWritten, "Go to definition of the identifier (in Tollix)", S::OnMac, "go-to-definition"},
    {C::General, "Ctrl-click", L::AsWritten, "Go to definition of the identifier (in Tollix)", S::WithCtrl, "go-to-definition"},
    {C::General, "Mouse wheel", L::AsWritten, "Scroll", S::Always, ""},
    {C::General, "PgUp / PgDn", L::AsWritten, "Page up / down", S::Always, "page-up page-down"},
    {C::General, "( [ { \"", L::AsWritten, "Closes the pair; the closer steps over, Backspace takes both", S::Always, "auto-pair"},

    // Tab strip
    {C::TabStrip, "Ctrl+Tab / Ctrl+⇧Tab", L::AsWritten, "Next / previous tab", S::Always, "next-tab previous-tab"},
    {C::TabStrip, "⌘1…9", L::Label0, "Nth tab - a collapsed group counts as one", S::Always, "nth-tab"},
    {C::TabStrip, "Wheel over the strip", L::AsWritten, "Scroll it when tabs overflow", S::Always, ""},
    {C::TabStrip, "‹ ›", L::AsWritten, "Scroll the strip; a held drag at either edge does too", S::Always, ""},
    {C::TabStrip, "Drag tab onto tab", L::AsWritten, "Group the two", S::Always, ""},
    {C::TabStrip, "Drag onto a group", L::AsWritten, "Join it; drag a member out to leave", S::Always, ""},
    {C::TabStrip, "Drag a group's name", L::AsWritten, "Move the whole run", S::Always, ""},
    {C::TabStrip, "Click the ▾ / ▸", L::AsWritten, "Collapse / expand a group", S::Always, ""},
    {C::TabStrip, "Double-click a group's name", L::AsWritten, "Rename the group", S::Always, ""},
    {C::TabStrip, "Right-click", L::AsWritten, "Tab colour - Auto or one of eight slots", S::Always, ""},
    {C::TabStrip, standard_shortcut(74), L::AsWritten, "Rename the active tab's file", S::Always, "rename-file"},
    {C::TabStrip, standard_shortcut(6), L::Label1UnderVim, "Close pane, then tab, then this window", S::Always, "close"},

    // Windows
    {C::Windows, standard_shortcut(0), L::Label1, "New window - its own tabs and layout", S::Always, "new-window"},
    {C::Windows, "Closing the last tab", L::AsWritten, "Closes that window; the others keep running", S::Always, ""},
    {C::Windows, "⌘Q", L::Label0, "Quit - asks every window holding unsaved work", S::Always, "quit"},
    {C::Windows, "Opening an open file", L::AsWritten, "Focuses the window that already owns it", S::Always, ""},

    // Workspace
    {C::Workspace, "Workspace menu", L::AsWritten, "New, rename, previous / next - named sets of folders", S::Always, ""},
    {C::Workspace, "Add Folder…", L::AsWritten, "Adds a root; Remove, Move Up / Down reorder them", S::Always, ""},
    {C::Workspace, "Click a row", L::AsWritten, "Focuses the sidebar and opens the file", S::Always, ""},
    {C::Workspace, "↑ / ↓", L::AsWritten, "Move the selection (sidebar focused)", S::Always, ""},
    {C::Workspace, "← / →", L::AsWritten, "Collapse / expand a folder", S::Always, ""},
    {C::Workspace, "PgUp / PgDn, Home, End", L::AsWritten, "Jump within the tree", S::Always, ""},
    {C::Workspace, "Enter", L::AsWritten, "Open the selected file", S::Always, ""},
    {C::Workspace, "p", L::AsWritten, "Pin / unpin the selection", S::Always, ""},
    {C::Workspace, "Tab", L::AsWritten, "Move on to the pins, then to Changes", S::Always, ""},
    {C::Workspace, "Esc", L::AsWritten, "Release the sidebar back to the text", S::Always, ""},
    {C::Workspace, "Reveal Active File", L::AsWritten, "Selects the open file in the tree (Workspace menu)", S::Always, ""},
    {C::Workspace, "Pin / Unpin Active File", L::AsWritten, "Pins from the editor, without the tree (Workspace menu)", S::Always, ""},
    {C::Workspace, "Refresh", L::AsWritten, "Re-reads a root - after mounting a network folder", S::Always, ""},
    {C::Workspace, "A missing pin", L::AsWritten, "Stays listed and refuses by name when opened", S::Always, ""},

    // Review
    {C::Review, "Compare Against… (View menu)", L::AsWritten, "Pick a branch, a remote branch, or a reference like HEAD~3", S::StandardProfile, "compare"},
    {C::Review, vim_shortcut(17), L::AsWritten, "Pick a branch, a remote branch, or a reference like HEAD~3", S::VimProfile, "compare"},
    {C::Review, "Direct / since common ancestor", L::AsWritten, "That revision's tree, or its merge base with HEAD", S::Always, ""},
    {C::Review, "The caption", L::AsWritten, "Names the revision and the commit it resolved to", S::Always, ""},
    {C::Review, "Changes list", L::AsWritten, "Every changed path; unsaved buffers are included", S::Always, ""},
    {C::Review, "↑ / ↓ then Enter", L::AsWritten, "Walk the list and open a diff", S::Always, ""},
    {C::Review, "r", L::AsWritten, "Re-resolve the baseline and re-scan", S::Always, "rescan"},
    {C::Review, "Next / Previous Changed File", L::AsWritten, "Step between diffs without the list (View menu)", S::Always, ""},
    {C::Review, standard_shortcut(47), L::Label0, "Diff the open file against HEAD - the older, single-file view", S::StandardProfile, "git-diff"},
    {C::Review, vim_shortcut(47), L::AsWritten, "Diff the open file against HEAD - the older, single-file view", S::VimProfile, "git-diff"},
    {C::Review, "F7 / Shift+F7", L::AsWritten, "Next / previous change", S::StandardProfile, "next-change previous-change"},
    {C::Review, "]c / [c", L::AsWritten, "Next / previous change", S::VimProfile, "next-change previous-change"},
    {C::Review, "Alt+F7", L::AsWritten, "Revert one change - only where a live buffer can be edited", S::StandardProfile, "revert-change"},
    {C::Review, "dc", L::AsWritten, "Revert one change - only where a live buffer can be edited", S::VimProfile, "revert-change"},
    {C::Review, "A historic side", L::AsWritten, "Read-only: comparing never checks anything out", S::Always, ""},

    // Standard
    {C::Standard, "Arrows, Home, End", L::AsWritten, "Move caret (also work in Vim)", S::Always, "left right up down line-start line-end"},
    {C::Standard, "Alt+← / →", L::AsWritten, "Word left / right", S::Always, "word-left word-right"},
    {C::Standard, "⌘← / →", L::Label0, "Line start / end", S::Always, "line-start line-end"},
    {C::Standard, "⌘↑ / ↓", L::Label0, "Start / end of document", S::Always, "document-start document-end"},
    {C::Standard, "Shift + any motion", L::AsWritten, "Extend the selection", S::Always, ""},
    {C::Standard, "Mouse drag", L::AsWritten, "Select", S::Always, ""},
    {C::Standard, standard_shortcut(34), L::Label0, "Select all", S::Always, "select-all"},
    {C::Standard, standard_shortcut(35), L::Label0, "Select the current line", S::Always, "select-line"},
    {C::Standard, "Alt+Shift+↑ / ↓", L::AsWritten, "Column (rectangle) selection", S::Always, "block-up block-down"},
    {C::Standard, "Alt+Backspace / Delete", L::AsWritten, "Delete word back / forward", S::Always, "delete-word-back delete-word-forward"},
    {C::Standard, "⇧⌘K", L::Label0, "Delete line", S::Always, "delete-line"},
    {C::Standard, "⌘Enter", L::Label0, "Open a line below", S::Always, "open-line-below"},
    {C::Standard, "⇧⌘Enter", L::Label0, "Open a line above", S::Always, "open-line-above"},
    {C::Standard, standard_shortcut(25), L::Label0, "Undo (a typing run is one step)", S::Always, "undo"},
    {C::Standard, standard_shortcut(26), L::Label0, "Redo", S::Always, "redo"},
    {C::Standard, "Ctrl-P / Ctrl-N", L::AsWritten, "Complete the word from this file - press again to cycle", S::Always, "complete-previous complete-next"},
    {C::Standard, "⌘C / X / V", L::Label0, "Copy / cut / paste (whole line if unselected)", S::Always, "copy cut paste"},
    {C::Standard, standard_shortcut(36), L::Label0, "Find bar", S::Always, "find"},
    {C::Standard, standard_shortcut(39), L::Label0, "Find bar with the replace row", S::Always, "find-replace"},
    {C::Standard, standard_shortcut(37), L::Label0, "Next match", S::Always, "find-next"},
    {C::Standard, standard_shortcut(38), L::Label0, "Previous match", S::Always, "find-previous"},
    {C::Standard, "Tab (in the bar)", L::AsWritten, "Switch between Find and Replace", S::Always, "find-switch-field"},
    {C::Standard, "Enter", L::AsWritten, "Replace this match", S::Always, "replace-one"},
    {C::Standard, "⌘Enter", L::Label0, "Replace all of them", S::Always, "replace-all"},
    {C::Standard, "Alt+C / Alt+W / Alt+I", L::AsWritten, "Toggle case / whole word / in selection", S::Always, "toggle-case toggle-whole-word toggle-in-selection"},
    {C::Standard, "✕hl (in the bar)", L::AsWritten, "Clear the match highlights, keep the term", S::Always, "clear-highlights"},
    {C::Standard, "Esc (in the bar)", L::AsWritten, "Close it; the highlights go with it", S::Always, "close-find"},
    {C::Standard, standard_shortcut(40), L::Label0, "Go to line", S::Always, "go-to-line"},
    {C::Standard, standard_shortcut(41), L::Label0, "Set a mark — then type its letter", S::Always, "set-mark"},
    {C::Standard, standard_shortcut(42), L::Label0, "Jump to a mark — then type its letter", S::Always, "jump-to-mark"},
    {C::Standard, standard_shortcut(5), L::Label0, "Save as", S::Always, "save-as"},
    {C::Standard, standard_shortcut(43), L::Label0, "Split left-right", S::Always, "split-left-right"},
    {C::Standard, standard_shortcut(44), L::Label0, "Split top-bottom", S::Always, "split-top-bottom"},
    {C::Standard, "⌥⌘← / →", L::Label0, "Focus previous / next pane", S::Always, "previous-pane next-pane"},
    {C::Standard, standard_shortcut(47), L::Label0, "Git diff — press again to cycle", S::Always, "git-diff"},
    {C::Standard, "", L::AsWritten, "HEAD↔working → index↔working → HEAD↔index", S::Always, ""},
    {C::Standard, "F7 / Shift+F7", L::AsWritten, "Next / previous diff hunk", S::Always, "next-change previous-change"},
    {C::Standard, "▾ / ▸ in the gutter", L::AsWritten, "Fold / unfold a block; View ▸ Fold All / Unfold All", S::Always, "toggle-fold"},

    // Vim
    {C::Vim, "h j k l", L::AsWritten, "Move left / down / up / right", S::Always, "left down up right"},
    {C::Vim, "w / b / e", L::AsWritten, "Word forward / backward / word-end", S::Always, "word-forward word-backward word-end"},
    {C::Vim, "0 / $", L::AsWritten, "Line start / end", S::Always, "line-start line-end"},
    {C::Vim, "gg / G", L::AsWritten, "First / last line", S::Always, "first-line last-line"},
    {C::Vim, "{count}gg / {count}G", L::AsWritten, "Go to line {count}", S::Always, "go-to-line"},
    {C::Vim, "gd", L::AsWritten, "Go to definition of the word under the caret (in Tollix)", S::Always, "go-to-definition"},
    {C::Vim, "Ctrl-F / Ctrl-B", L::AsWritten, "Page forward / back", S::Always, "page-down page-up"},
    {C::Vim, "za / zc / zo", L::AsWritten, "Toggle / close / open the fold at the caret", S::Always, "toggle-fold close-fold open-fold"},
    {C::Vim, "zM / zR", L::AsWritten, "Fold all / unfold all", S::Always, "close-all-folds open-all-folds"},
    {C::Vim, "zj / zk", L::AsWritten, "Next / previous fold header", S::Always, "next-fold previous-fold"},
    {C::Vim, "Ctrl-D / Ctrl-U", L::AsWritten, "Half a page down / up", S::Always, "half-page-down half-page-up"},
    {C::Vim, "i / a / I / A", L::AsWritten, "Insert before/after caret / line start/end", S::Always, "insert append insert-line-start append-line-end"},
    {C::Vim, "Ctrl-P / Ctrl-N (Insert)", L::AsWritten, "Complete the word from this file - press again to cycle", S::Always, "complete-previous complete-next"},
    {C::Vim, "o / O", L::AsWritten, "Open a line below / above", S::Always, "open-line-below open-line-above"},
    {C::Vim, "x", L::AsWritten, "Delete the character under the caret (+count)", S::Always, "delete-char"},
    {C::Vim, "r{char}", L::AsWritten, "Replace the character under the caret (+count)", S::Always, "replace-char"},
    {C::Vim, "dd / cc / yy", L::AsWritten, "Delete / change / yank a line (+count)", S::Always, "delete-line change-line yank-line"},
    {C::Vim, "d/c/y + 0,$,w,b,e", L::AsWritten, "Delete / change / yank a motion's range", S::Always, "delete change yank"},
    {C::Vim, "d/c/y + iw / aw", L::AsWritten, "Delete / change / yank a word (inner / with its space)", S::Always, "inner-word a-word"},
    {C::Vim, "p / P", L::AsWritten, "Paste after / before caret", S::Always, "paste-after paste-before"},
    {C::Vim, "Y", L::AsWritten, "Yank the current line", S::Always, "yank-line"},
    {C::Vim, "u / Ctrl-R", L::AsWritten, "Undo / redo", S::Always, "undo redo"},
    {C::Vim, "v / V / Ctrl-V", L::AsWritten, "Visual charwise / linewise / block", S::Always, "visual visual-line visual-block"},
    {C::Vim, "Drag the mouse", L::AsWritten, "Enter Visual and select (Vim's :set mouse=a)", S::Always, ""},
    {C::Vim, "d / c / y (in Visual)", L::AsWritten, "Delete / change / yank the selection (x is d)", S::Always, "delete change yank"},
    {C::Vim, "I / A (in VisualBlock)", L::AsWritten, "Insert / append text, replicated on every selected line", S::Always, "block-insert block-append"},
    {C::Vim, "d / x (in VisualBlock)", L::AsWritten, "Delete the selected rectangle", S::Always, "block-delete"},
    {C::Vim, vim_shortcut(41), L::AsWritten, "Set a mark", S::Always, "set-mark"},
    {C::Vim, "`{letter} / '{letter}", L::AsWritten, "Jump to a mark (exact / line start)", S::Always, "jump-to-mark jump-to-mark-line"},
    {C::Vim, "/, Enter, n, N", L::AsWritten, "Search forward, then repeat forward/back", S::Always, "search search-submit search-next search-previous"},
    {C::Vim, ":noh / :nohlsearch", L::AsWritten, "Clear the match highlights, keep the term for n", S::Always, "clear-highlights"},
    {C::Vim, "Esc (in Normal)", L::AsWritten, "Clears the highlights too, when nothing is pending", S::Always, "clear-highlights"},
    {C::Vim, ":s/old/new/", L::AsWritten, "Replace on this line (add /g for all)", S::Always, "substitute"},
    {C::Vim, ":%s/old/new/g", L::AsWritten, "Replace across the whole file", S::Always, "substitute-all"},
    {C::Vim, ": (in Visual)", L::AsWritten, "Pre-fills ':<,'>s/ - replace within the selection", S::Always, "substitute-selection"},
    {C::Vim, "]c / [c", L::AsWritten, "Next / previous diff hunk", S::Always, "next-change previous-change"},
    {C::Vim, "dc", L::AsWritten, "Revert the diff hunk under the caret (unstages it in :gdiff staged)", S::Always, "revert-change"},
    {C::Vim, "Ctrl-W", L::AsWritten, "Focus the next pane", S::Always, "next-pane"},
    {C::Vim, "⌘C / X / V", L::Label1, "System clipboard: copy / cut / paste (p and P use Vim's own)", S::Always, "copy cut paste"},
    {C::Vim, "Ctrl-C / X · Ctrl-V", L::AsWritten, "Copy / cut a Visual selection · paste in Insert", S::WithCtrl, "copy cut paste"},
    {C::Vim, "⌘A / Z / F", L::Label1, "Select all / undo / find", S::Always, "select-all undo find"},
    {C::Vim, ":w / :wq / :q / :q!", L::AsWritten, "Save / save & close / close this window / force close", S::Always, "write write-quit quit force-quit"},
    {C::Vim, ":sp / :vsp", L::AsWritten, "Split top-bottom / left-right", S::Always, "split-top-bottom split-left-right"},
    {C::Vim, ":tabe <path> / :tabc", L::AsWritten, "Open a file in a new tab / close tab", S::Always, "tab-edit tab-close"},
    {C::Vim, ":e <path>", L::AsWritten, "Open a file in this pane", S::Always, "edit"},
    {C::Vim, vim_shortcut(47), L::AsWritten, "Git diff: HEAD vs working copy", S::Always, "git-diff"},
    {C::Vim, ":gdiff unstaged", L::AsWritten, "Git diff: index vs working copy", S::Always, "git-diff-unstaged"},
    {C::Vim, ":gdiff staged", L::AsWritten, "Git diff: HEAD vs index (new tab)", S::Always, "git-diff-staged"},
};
// clang-format on

bool lists(std::string_view commands, std::string_view id) {
  // The ids stand in one string with a single space between them; each round compares the first id
  // and then cuts it off. Whole ids are compared, so asking for "git-diff" does not hit a row that
  // lists "git-diff-staged". A row with no commands, such as "Mouse click", skips the loop and
  // matches nothing.
  while (!commands.empty()) {
    // In "zoom-in zoom-out zoom-reset" the first space is at 7, so the first id is the seven
    // characters before it.
    const std::size_t space = commands.find(' ');
    // When no space is left, find gives npos and substr takes the whole rest, so the last id needs
    // no case of its own.
    if (commands.substr(0, space) == id) return true;
    // Has to come before the cut: npos + 1 wraps to 0, which would remove nothing and compare the
    // same id for ever.
    if (space == std::string_view::npos) break;
    // Removes the id together with its space. In the example 8 characters go and "zoom-out
    // zoom-reset" is left for the next round.
    commands.remove_prefix(space + 1);
  }
  return false;
}

}  // namespace

// The remainder keeps a Category cast from too large a number inside the array: with seven
// categories, 9 reads place 2, "Windows". The view points at a string literal, so it stays valid
// for the whole run.
std::string_view category_name(Category category) {
  return kNames[static_cast<std::size_t>(category) % kCategoryCount];
}

// Wraps in the same way as category_name, so that name and slug agree for a number past the end.
// The overlay's scroll_id depends on this, since it casts its number without reducing it first.
std::string_view category_slug(Category category) {
  return kSlugs[static_cast<std::size_t>(category) % kCategoryCount];
}

// Hands out the whole table unfiltered, with the rows for both platforms and both keymaps in it. A
// caller that shows them to the user has to ask shown_for itself and get the keys from key_label.
// The span refers to constant data with static lifetime, so it may be kept.
std::span<const KeyBinding> key_bindings() {
  return kBindings;
}

// One field answers for two separate settings, the modifier in use and the keymap, so a row can be
// limited by one of them but not by both. Where keys differ, the table has a pair of rows with
// opposite conditions, such as "⌘-click" under OnMac and "Ctrl-click" under WithCtrl. One of the
// pair is shown, not both and not neither; a new row with a condition usually needs such a
// partner.
bool shown_for(const KeyBinding& binding, bool ctrl_shortcuts, bool vim_profile) {
  switch (binding.shown) {
    // Rows of the Vim category use this or WithCtrl and not VimProfile, so their page can be read
    // while the standard keymap is active.
    case Shown::Always:
      return true;
    // There is no platform test of its own here: false in ctrl_shortcuts is what counts as a Mac,
    // wherever the program runs.
    case Shown::OnMac:
      return !ctrl_shortcuts;
    case Shown::WithCtrl:
      return ctrl_shortcuts;
    // This and the next case serve the Review page, which lists one command under different keys:
    // "F7 / Shift+F7" for the standard keymap and "]c / [c" for Vim, both standing for
    // next-change.
    case Shown::StandardProfile:
      return !vim_profile;
    case Shown::VimProfile:
      return vim_profile;
  }
  // Reached when the field holds none of the values above; such a row stays hidden.
  return false;
}

// The spelling decides whether the text goes through keys::shortcut_label and with which second
// argument. "Open file" passes 0 under both keymaps, "New window" passes 1 under both, and the
// "Close pane, then tab, then this window" row passes 1 under Vim and 0 otherwise. A row with the
// wrong spelling would still be listed, but could show keys that do not fit the keyboard or the
// keymap.
std::string key_label(const KeyBinding& binding, bool ctrl_shortcuts, bool vim_profile) {
  switch (binding.spelling) {
    // For keys that read the same everywhere, such as "F10", and for rows whose condition already
    // settles the platform, such as "Ctrl-click". The text is copied unchanged, so a ⌘ written in
    // such a row stays a ⌘ even with Ctrl shortcuts; that is why "⌘-click" is limited to OnMac.
    case Spelling::AsWritten:
      return std::string(binding.keys);
    case Spelling::Label0:
      return keys::shortcut_label(ctrl_shortcuts, 0, binding.keys);
    // The argument belongs to the row and not to its text: "⌘C / X / V" is passed with 0 from the
    // Standard page and with 1 from the Vim page.
    case Spelling::Label1:
      return keys::shortcut_label(ctrl_shortcuts, 1, binding.keys);
    case Spelling::Label1UnderVim:
      // The one spelling that reads vim_profile; the other three give the same label under both
      // keymaps.
      return keys::shortcut_label(ctrl_shortcuts, vim_profile ? 1 : 0, binding.keys);
  }
  // A spelling outside the four falls back to the table's text, so the row keeps its keys instead
  // of showing none.
  return std::string(binding.keys);
}

// Finds the row that explains a command on one page, under the same conditions as help_rows, so it
// does not name a key the page hides. The first hit in table order wins: "yank-line" under Vim
// gives the "dd / cc / yy" row and not the later "Y" row. Moving a row can therefore change the
// answer. The pointer leads into the constant table, stays valid and is not the caller's to free.
const KeyBinding* binding_for(Category category, std::string_view command, bool ctrl_shortcuts,
                              bool vim_profile) {
  // Bound by reference because the address of b is returned; a copy would leave the caller with a
  // pointer to a dead local.
  for (const KeyBinding& b : kBindings) {
    // The category has to match as well, since one id can stand on several pages with different
    // keys, as "undo" does under Standard and Vim. The walk through the id string comes last, so
    // it is done just for rows that passed the two cheaper tests.
    if (b.category == category && shown_for(b, ctrl_shortcuts, vim_profile) &&
        lists(b.commands, command))
      return &b;
  }
  // Null covers three cases: the id is in no row, it is on another page, as "menu-bar" is when
  // asked for under Vim, or its rows are hidden by the flags. Callers have to test for it.
  return nullptr;
}

// The labels are made for the flags passed in, so the result does not follow a later change of
// keymap; the overlay asks again each time it builds its rows.
std::vector<HelpRow> help_rows(Category category, bool ctrl_shortcuts, bool vim_profile) {
  std::vector<HelpRow> rows;
  // Table order is kept on purpose: the row "HEAD↔working → index↔working → HEAD↔index" has no
  // keys and reads on from the "Git diff" row above it, so sorting or inserting between them would
  // break the sense.
  for (const KeyBinding& b : kBindings) {
    // On the General page two of the fifteen rows need OnMac and two need WithCtrl, so thirteen
    // come back whichever way ctrl_shortcuts is set.
    if (b.category == category && shown_for(b, ctrl_shortcuts, vim_profile))
      rows.push_back({key_label(b, ctrl_shortcuts, vim_profile), b.description});
  }
  // Empty when no row of the category passes, which is a plain result and not an error.
  return rows;
}

}  // namespace keyhelp
