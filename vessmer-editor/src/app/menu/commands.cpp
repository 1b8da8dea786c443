/*
 * Carries out menu commands by number, along with the pane commands that the Vim keys and ex
 * commands share with them. run_menu_command first checks whether the command may run while a host
 * holds the tab or document, then calls a helper, forwards a message or goes through
 * run_pane_command, which has a separate numbering of its own. Work that finishes later, such as a
 * file picker, comes back as a Task that the caller must pass on, while direct changes to the app
 * return Task::none(). paste_text is the step that puts pasted text into the focused document.
 */
#include "vessmer-editor/src/app/commands.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/src/invariant.hpp"
#include "toolkit/src/platform_tasks.hpp"
#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/app/close_guard.hpp"
#include "vessmer-editor/src/app/compare/compare_open.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/jumps.hpp"
#include "vessmer-editor/src/app/menu/menu_edit.hpp"
#include "vessmer-editor/src/app/menu/pane_ops.hpp"
#include "vessmer-editor/src/app/menu/revert.hpp"
#include "vessmer-editor/src/app/messages/settings.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/app/resume.hpp"
#include "vessmer-editor/src/app/save.hpp"
#include "vessmer-editor/src/explorer/explorer.hpp"
#include "vessmer-editor/src/io/load.hpp"
#include "vessmer-editor/src/io/save.hpp"
#include "vessmer-editor/src/search/find_bar.hpp"

namespace editor_app {
namespace {

using vessmer_text::CharOffset;

vessmer_text::TextDocument empty_text() {
  auto text = vessmer_text::TextDocument::create("");
  ZQM_INVARIANT(text.has_value(), "an empty text is a valid document");
  return std::move(*text);
}

PaneId push_blank_tab(EditorApp& app, std::string title) {
  const DocumentId document = add_text_document(app, empty_text(), std::nullopt);
  EditorPane pane = new_pane_leaf(app, document, 0, 0, 40, std::nullopt);
  // Read before the pane is moved into its tab. new_untitled_tab needs the id afterwards to
  // register the pane.
  const PaneId id = pane.id;
  app.tabs.push(EditorTab{PaneTree::leaf(std::move(pane)), std::move(title), id, true});
  recompute_rows(app);
  return id;
}

// The commands a host tab or a document under a host write lease may still run.
bool runs_while_held(std::uint8_t command) {
  return command <= 2 || (command >= 6 && command <= 24) || (command >= 59 && command <= 73) ||
         command == 75;
}

void show(EditorApp& app, std::string text, std::uint8_t tone) {
  app.status = StatusLine{std::move(text), tone};
}

Task save(EditorApp& app) {
  const DocumentId id = focused_leaf(app).document;
  // Asked before anything starts, so the reason reaches the status line and no save is begun.
  if (const auto refusal = editor_io::save_refusal(app, id)) {
    show(app, editor_io::refusal_message(*refusal), editor_io::refusal_tone(*refusal));
    return Task::none();
  }
  return editor_io::save_document_of_pane(app, nullptr);
}

void reload_from_disk(EditorApp& app) {
  const DocumentId id = focused_leaf(app).document;
  const EditorDocument& document = focused_document(app);
  if (!document.path) return;
  // A dirty text would lose its edits; bytes are never edited.
  if (!document.is_bytes() && document.is_dirty()) return;
  // The read is only queued here. It carries the document's id rather than a reference, so nothing
  // depends on the document staying at the same place in memory.
  editor_io::queue_document_read(app, id, read_purpose::ReloadDocument{id});
}

Task quit(EditorApp& app) {
  // Unsaved changes turn the quit into a question held in app.pending_close, and nothing closes
  // yet. Without them guard_close_while_saving decides how the quit goes on.
  if (has_unsaved_changes(app)) {
    app.pending_close = pending_question::Close{true};
    return Task::none();
  }
  return guard_close_while_saving(app, kQuit);
}

// A tab can carry the id of a group that find_group does not know. That counts as no group, so
// callers may use the returned id without looking it up again.
std::optional<tabs::GroupId> active_group(const EditorApp& app) {
  const auto& group = app.tabs.tabs[app.tabs.active].group;
  if (!group || app.tabs.find_group(*group) == nullptr) return std::nullopt;
  return group;
}

// A snapshot of the tabs' order and groups. group_with_neighbour takes one before and one after
// its update to see whether anything moved.
std::vector<std::pair<TabId, std::optional<tabs::GroupId>>> memberships(const EditorApp& app) {
  std::vector<std::pair<TabId, std::optional<tabs::GroupId>>> out;
  for (const auto& tab : app.tabs.tabs) out.emplace_back(tab.id, tab.group);
  return out;
}

void ungroup_active(EditorApp& app) {
  const auto group = active_group(app);
  if (!group) return;
  const auto span = app.tabs.group_span(*group);
  if (!span) return;
  app.tabs.update(tabs::message::Ungroup{app.tabs.tabs[app.tabs.active].id, span->second});
  persist_config(app);
}

Task rename_file(EditorApp& app) {
  const EditorDocument& document = focused_document(app);
  if (document.path) {
    // The first value tells what the id belongs to: 1 goes with a tab here, 0 with a group in
    // for_active_group.
    return update(app, message::BeginStripRename{1, app.tabs.tabs[app.tabs.active].id});
  }
  // An unnamed buffer gets its name from the Save As picker.
  if (!document.snapshot && !document.read_only)
    return editor_io::save_document_of_pane(app, nullptr);
  show(app, editor_io::no_file_to_rename(), kToneFailure);
  return Task::none();
}

Task colour_picker(EditorApp& app) {
  // The group takes precedence over the tab. In this message 1 goes with a group and 0 with a tab,
  // the other way round from BeginStripRename.
  if (const auto group = active_group(app)) return update(app, message::OpenColorPicker{1, *group});
  return update(app, message::OpenColorPicker{0, app.tabs.tabs[app.tabs.active].id});
}

Task for_active_group(EditorApp& app, bool collapse) {
  const auto group = active_group(app);
  if (!group) return Task::none();
  if (collapse) return update(app, message::ToggleGroupCollapsed{*group});
  return update(app, message::BeginStripRename{0, *group});
}

Task split(EditorApp& app, bool left_right) {
  auto& tab = app.tabs.active_tab_mut();
  // The copy shows the same document with the same selection. It needs an id of its own, since
  // focus and closing go by pane id, and it starts in Normal mode without the half-typed keys,
  // diff and completion of the pane it came from.
  EditorPane copy = focused_leaf(app);
  copy.id = app.next_pane_id++;
  copy.mode = kModeNormal;
  copy.vim = {};
  copy.diff.reset();
  copy.completion.reset();
  std::optional<EditorPane> slot = std::move(copy);
  split_leaf(*tab.content.tree(), tab.content.focused,
             left_right ? panel::Axis::LeftRight : panel::Axis::TopBottom, slot);
  recompute_rows(app);
  return Task::none();
}

void cycle_panes(EditorApp& app, bool next) {
  auto& tab = app.tabs.active_tab_mut();
  std::vector<PaneId> ids;
  panel::collect_leaf_ids(*tab.content.tree(), ids);
  const auto at = std::find(ids.begin(), ids.end(), tab.content.focused);
  if (at == ids.end()) return;
  const auto i = static_cast<std::size_t>(at - ids.begin());
  // Adding ids.size() before subtracting keeps the unsigned index from wrapping below 0. With
  // three panes, previous from 0 is (0 + 3 - 1) % 3 = 2 and next from 2 is 0; a single pane cycles
  // to itself.
  tab.content.focused = ids[next ? (i + 1) % ids.size() : (i + ids.size() - 1) % ids.size()];
}

Task save_as(EditorApp& app) {
  // Checked before the picker opens, so nobody is asked for a path when the save would be refused
  // anyway.
  if (const auto refusal = editor_io::save_refusal(app, focused_leaf(app).document)) {
    show(app, editor_io::refusal_message(*refusal), kToneFailure);
    return Task::none();
  }
  return editor_io::ask_save_path(nullptr);
}

void find_next_or_previous(EditorApp& app, bool next) {
  if (app.find_bar) {
    find_step(app, next);
  } else {
    search_step(app, next);
  }
}

// Remove Selected Folder (11), Move Folder Up (12) and Down (13): only on an attached root.
Task selected_root_command(EditorApp& app, std::uint8_t command) {
  if (!app.workspace) return Task::none();
  const auto root = explorer::selected_is_root(*app.workspace);
  if (!root) return Task::none();
  if (command == 11) return dispatch(app, message::DetachRoot{*root});
  // Commands 12 and 13 differ only in the sign of the move. Any number other than 11 and 12 would
  // count as down, so callers must pass just these three.
  return dispatch(app, message::MoveRoot{*root, command == 12 ? -1 : 1});
}

// Previous and Next Workspace, wrapping round the host's list.
Task step_workspace(EditorApp& app, int step) {
  const auto& list = app.workspace_list;
  // With fewer than two workspaces there is nowhere to step to. A current workspace that is not in
  // the list ends below without a switch as well.
  if (!app.workspace || list.size() < 2) return Task::none();
  const auto current = std::find_if(list.begin(), list.end(), [&](const WorkspaceChoice& w) {
    return w.id == app.workspace->id;
  });
  if (current == list.end()) return Task::none();
  const std::size_t n = list.size();
  const auto i = static_cast<std::size_t>(current - list.begin());
  const std::size_t target = step < 0 ? (i + n - 1) % n : (i + 1) % n;
  return dispatch(app, message::SwitchWorkspace{list[target].id});
}

}  // namespace

void open_blank_tab(EditorApp& app) {
  push_blank_tab(app, "");
}

// Builds the same tab as open_blank_tab, but with a title and with its pane entered in
// start_panes, which is what tells the two kinds of empty tab apart.
void new_untitled_tab(EditorApp& app) {
  const PaneId pane = push_blank_tab(app, kStartPage);
  app.start_panes.insert(pane);
}

// Groups two tabs as if one had been dragged onto the other, so the grouping rules stay in
// drop_action. A step of -1 picks the tab before the active one and 1 the tab after it; at either
// end of the strip nothing happens.
void group_with_neighbour(EditorApp& app, int step) {
  const std::size_t a = app.tabs.active;
  if ((step < 0 && a == 0) || (step > 0 && a + 1 >= app.tabs.tabs.size())) return;
  const std::size_t n = step < 0 ? a - 1 : a + 1;
  const auto exists = [&](std::size_t i) {
    const auto& group = app.tabs.tabs[i].group;
    return group && app.tabs.find_group(*group) != nullptr;
  };
  std::size_t dragged = a;
  std::size_t onto = n;
  // The tab that already has a group is the one dropped onto, so the other joins that group. If
  // both have one, the neighbour's wins and the active tab is the one that moves.
  if (exists(n)) {
    dragged = a;
    onto = n;
  } else if (exists(a)) {
    dragged = n;
    onto = a;
  } else {
    // The later tab goes onto the earlier one.
    dragged = std::max(a, n);
    onto = std::min(a, n);
  }
  const auto action = app.tabs.drop_action(tabs::drag::Tab{dragged}, tabs::drop::Tab{onto});
  if (!action) return;
  const auto before = memberships(app);
  app.tabs.update(*action);
  // An update that left order and groups as they were needs no write of the configuration.
  if (memberships(app) == before) return;
  persist_config(app);
}

// The meaning of flag depends on kind: for 2 it asks for a left-right split, for 3, 5 and 8 it
// gives the direction, and 7 hands it to the find bar. Kinds 0, 1, 4 and 6 ignore it. Unknown
// kinds do nothing.
Task run_pane_command(EditorApp& app, std::uint8_t kind, bool flag) {
  if (active_host_tab(app)) {
    // In a host tab closing is the only pane command that works, and it closes the whole tab
    // rather than a pane.
    if (kind == 0) return request_close(app, close_target::Tab{app.tabs.active_tab().id});
    return Task::none();
  }
  switch (kind) {
    case 0:
      return request_close(app, close_target::Pane{app.tabs.active_tab().content.focused});
    case 1:
      return save_as(app);
    case 2:
      return split(app, flag);
    case 3:
      cycle_panes(app, flag);
      return Task::none();
    case 4:
      return cycle_git_diff(app);
    case 5:
      jump_to_change(app, flag);
      return Task::none();
    case 6:
      hunk::revert_change(app);
      return Task::none();
    case 7:
      open_find_bar(app, flag);
      return Task::none();
    case 8:
      find_next_or_previous(app, flag);
      return Task::none();
    default:
      return Task::none();
  }
}

Task run_menu_command(EditorApp& app, std::uint8_t command) {
  ZQM_INVARIANT(app.tabs.active < app.tabs.tabs.size(), "active tab");
  // A command refused here ends without a message. The test comes before the switch, so the cases
  // below need no check of their own for a host tab or a lease.
  const bool held = active_host_tab(app).has_value() || focused_document_leased(app);
  if (held && !runs_while_held(command)) return Task::none();
  switch (command) {
    // File.
    case 0:
      app.host_request = host_request::NewWindow{};
      return Task::none();
    case 1:
      open_blank_tab(app);
      return Task::none();
    case 2:
      // The path may be empty, and it is forwarded as it is, so the handler of OpenPicked has to
      // deal with that case.
      return toolkit::task::pick_file("").map([](std::optional<std::filesystem::path> path) {
        return EditorMessage{message::OpenPicked{std::move(path)}};
      });
    case 3:
      reload_from_disk(app);
      return Task::none();
    case 4:
      return save(app);
    case 5:
      return run_pane_command(app, 1, false);
    case 6:
      return run_pane_command(app, 0, false);
    case 7:
      return quit(app);

    // Workspace: the messages are the workspace handlers'.
    case 8:
      return dispatch(app, message::NewWorkspace{});
    case 9:
      return dispatch(app, message::BeginWorkspaceRename{});
    case 10:
      return dispatch(app, message::PickRootFolder{});
    case 11:
    case 12:
    case 13:
      return selected_root_command(app, command);
    case 14:
      return step_workspace(app, -1);
    case 15:
      return step_workspace(app, 1);
    case 16:
      return dispatch(app, message::RefreshExplorer{});
    case 23:
      return dispatch(app, message::RevealActiveFile{});
    case 24:
      return dispatch(app, message::ToggleBookmark{});

    // Comparison.
    case 17:
      return dispatch(app, message::StartCompare{});
    case 18:
      return dispatch(app, message::ChangesMove{1});
    case 19:
      return dispatch(app, message::ChangesMove{-1});
    case 20:
      return dispatch(app, message::ChangesOpenSelected{});
    case 21:
      return dispatch(app, message::RescanComparison{});
    case 22:
      return dispatch(app, message::CloseComparison{});

    // Edit and Selection.
    case 25:
    case 26:
      // Paired commands share one body and the number picks the variant: 25 passes true and 26
      // false. The pairs below work the same way.
      undo_or_redo(app, command == 25);
      return Task::none();
    case 27:
    case 28:
      return cut_or_copy(app, command == 27);
    case 29:
      return paste_from_clipboard(app);
    case 30:
    case 31:
      indent_selection(app, command == 30);
      return Task::none();
    case 32:
      complete_word_backwards(app);
      return Task::none();
    case 33:
      renumber_listing(app);
      return Task::none();
    case 34:
      select_all(app);
      return Task::none();
    case 35:
      select_line(app);
      return Task::none();

    // Find.
    case 36:
      return run_pane_command(app, 7, false);
    case 37:
      return run_pane_command(app, 8, true);
    case 38:
      return run_pane_command(app, 8, false);
    case 39:
      // A read-only document stops only this variant of the find bar; command 36 opens it with the
      // flag off and still works there.
      if (focused_document(app).read_only) return Task::none();
      return run_pane_command(app, 7, true);
    case 40:
    case 41:
    case 42:
      // Commands 40, 41 and 42 become prompts 0, 1 and 2, so the three numbers must stay
      // consecutive and in this order. Clearing the input keeps text from an earlier prompt out of
      // the new one.
      app.small_prompt = static_cast<std::uint8_t>(command - 40);
      app.small_prompt_input.clear();
      return Task::none();

    // Panes, diff and view.
    case 43:
    case 44:
      return run_pane_command(app, 2, command == 43);
    case 45:
      return run_pane_command(app, 3, true);
    case 46:
      return toggle_markdown_preview(app);
    case 47:
    case 48:
    case 49:
      // 47, 48 and 49 become 0, 1 and 2, the same values that the ex commands GitDiff,
      // GitDiffStaged and GitDiffUnstaged pass.
      return open_git_diff(app, static_cast<std::uint8_t>(command - 47));
    case 50:
    case 51:
      // 50 passes true like "]c" in the Vim keys, and 51 passes false like "[c".
      return run_pane_command(app, 5, command == 50);
    case 52:
      return run_pane_command(app, 6, false);
    case 53:
      set_wrap(app, !app.wrap);
      return Task::none();
    case 54:
      fold_command(app, kFoldToggle);
      return Task::none();
    case 55:
      fold_command(app, kFoldAll);
      return Task::none();
    case 56:
      fold_command(app, kUnfoldAll);
      return Task::none();
    case 57:
      fold_command(app, kFoldNext);
      return Task::none();
    case 58:
      fold_command(app, kFoldPrevious);
      return Task::none();
    case 59:
      set_font_size(app, app.font_size + 1);
      return Task::none();
    case 60:
      set_font_size(app, app.font_size - 1);
      return Task::none();
    case 61:
      set_font_size(app, 15);
      return Task::none();
    case 62:
      open_settings(app);
      return Task::none();
    case 63:
      app.help_open = true;
      return Task::none();
    case 64:
      return update(app, message::ShowLicences{});
    case 65:
      return update(app, message::ShowAbout{});

    // Tabs.
    case 66:
      return update(app, message::CloseTab{app.tabs.active});
    // This message takes the tab's position in the strip, where the colour and rename messages
    // take its id.
    case 67:
      app.tabs.cycle(1);
      return Task::none();
    case 68:
      app.tabs.cycle(-1);
      return Task::none();
    case 69:
      return for_active_group(app, true);
    case 70:
      group_with_neighbour(app, -1);
      return Task::none();
    case 71:
      group_with_neighbour(app, 1);
      return Task::none();
    case 72:
      ungroup_active(app);
      return Task::none();
    case 73:
      return for_active_group(app, false);
    case 74:
      return rename_file(app);
    case 75:
      return colour_picker(app);
    default:
      return Task::none();
  }
}

Task paste_text(EditorApp& app, std::string text) {
  if (focused_document(app).is_bytes()) {
    byte_view_refusal(app.status);
    return Task::none();
  }
  // What gets inserted is the text that text_input_allowed hands back, not the argument, which has
  // been moved away. No result means no paste.
  const auto allowed = text_input_allowed(std::move(text), app);
  if (!allowed) return Task::none();
  // Carriage returns never reach a document's text.
  std::string clean;
  // A CR before LF is dropped and the LF kept, while a lone CR becomes LF, so "a\r\nb\rc" turns
  // into "a\nb\nc". The length test comes first, so a CR at the very end is handled without
  // reading past the text.
  for (std::size_t i = 0; i < allowed->size(); ++i) {
    const char c = (*allowed)[i];
    if (c != '\r') {
      clean.push_back(c);
    } else if (i + 1 >= allowed->size() || (*allowed)[i + 1] != '\n') {
      clean.push_back('\n');
    }
  }
  EditorPane& pane = focused_leaf_mut(app);
  auto& document = *focused_document_mut(app).text();
  const auto range = document.resolve(pane.selection);
  // Without a selection that resolves, the text goes in at the caret, clamped to the document's
  // length. Otherwise it replaces the selection; min and max put the two ends in order whichever
  // way round they come.
  CharOffset start = std::min(pane.caret(), CharOffset{document.len_chars()});
  CharOffset end = start;
  if (range) {
    start = std::min(range->start, range->end);
    end = std::max(range->start, range->end);
  }
  if (!document.replace(start, end, clean)) return Task::none();
  // Offsets count characters, not bytes, so UTF-8 continuation bytes are left out of the sum.
  // Pasting "é", two bytes, at offset 4 puts the caret at 5.
  const CharOffset caret =
      start + static_cast<std::size_t>(std::count_if(clean.begin(), clean.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      }));
  // Has to follow the replace, since the new caret can lie beyond the end of the old text. An
  // empty range at the caret leaves nothing selected.
  pane.selection = *document.check_range(caret, caret);
  app.tabs.active_tab_mut().content.nailed = true;  // an edit keeps a preview tab
  scroll_caret_into_view(app);
  return Task::none();
}

}  // namespace editor_app
