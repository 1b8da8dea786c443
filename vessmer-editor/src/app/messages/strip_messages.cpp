/*
 * Handles the messages of the tab strip: selecting, dragging, grouping, colouring, renaming,
 * closing and scrolling. The handlers share state kept in EditorApp. A press records a drag,
 * entering and leaving items keeps drop_target current, and end_strip_drag consumes both to make
 * the move. The colour picker and the rename field work alike: one message opens them by filling
 * an optional, later ones edit it, and messages that arrive while it is empty change nothing in
 * it.
 */
#include "vessmer-editor/src/app/messages/strip_messages.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "vessmer-editor/src/app/closing.hpp"
#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/files/strip_edits.hpp"

namespace editor_app {
namespace {

inline constexpr std::uint8_t kStripRenameGroup = 0;
inline constexpr std::uint8_t kStripRenameTab = 1;

// The meaning of the target's id depends on its kind: it is passed on as a group id for a header
// and converted to a size for a tab or a slot. An unknown kind counts as no target.
std::optional<tabs::DropTarget> drop_target_of(const StripDropTarget& target) {
  switch (target.kind) {
    case kDropOnTab:
      return tabs::drop::Tab{static_cast<std::size_t>(target.id)};
    case kDropOnGroup:
      return tabs::drop::GroupHeader{target.id};
    case kDropBeforeItem:
      return tabs::drop::Slot{static_cast<std::size_t>(target.id)};
    default:
      return std::nullopt;
  }
}

// The name a tab's rename starts from: the file name of the document its focused pane shows,
// when that is a file and not a reference page or a comparison snapshot.
std::optional<std::string> tab_file_name(const EditorApp& app, TabId id) {
  // Each step from tab to document can come up empty, and any miss yields no name, which keeps
  // BeginStripRename from starting a rename.
  const auto index = app.tabs.index_of(id);
  if (!index) return std::nullopt;
  const EditorTab& tab = app.tabs.tabs[*index].content;
  const PaneTree* tree = tab.tree();
  if (tree == nullptr) return std::nullopt;
  const EditorPane* leaf = panel::find_leaf(*tree, tab.focused);
  if (leaf == nullptr) return std::nullopt;
  const auto document = app.documents.find(leaf->document);
  if (document == app.documents.end()) return std::nullopt;
  const EditorDocument& d = document->second;
  if (!d.path || d.page_name || d.snapshot) return std::nullopt;
  return lossy_text(d.path->filename().native());
}

}  // namespace

// Any kind other than kColourGroup is measured against the tab palette.
std::size_t colour_slots(const EditorApp& app, const ColourPicker& picker) {
  return picker.kind == kColourGroup ? app.theme.group_colors.size() : app.theme.tab_palette.size();
}

bool end_strip_drag(EditorApp& app) {
  // Both fields are emptied before any return, so a drag that ends in no move leaves nothing
  // behind for the next one. The result is true only when the tabs were changed and the
  // configuration written.
  const std::optional<StripDrag> drag = std::exchange(app.drag, std::nullopt);
  const std::optional<StripDropTarget> target = std::exchange(app.drop_target, std::nullopt);
  if (!drag) return false;
  const std::optional<tabs::DropTarget> onto =
      target ? drop_target_of(*target) : std::optional<tabs::DropTarget>{};
  const std::optional<tabs::TabsMessage> move = app.tabs.drop_action(drag->item, onto);
  if (!move) return false;
  app.tabs.update(*move);
  persist_config(app);
  return true;
}

}  // namespace editor_app

namespace editor_app::arms {

Task handle(EditorApp& app, message::SelectTab& x) {
  // Checked at its original width, before the conversion to size_t.
  if (x.index >= app.tabs.tabs.size()) return Task::none();
  const auto index = static_cast<std::size_t>(x.index);
  app.tabs.activate(index);
  // The press that activates a tab also starts its drag, remembering where the pointer was;
  // end_strip_drag later decides whether anything moves.
  app.drag = StripDrag{tabs::drag::Tab{index}, app.pointer_position};
  return Task::none();
}

Task handle(EditorApp& app, message::GroupPressed& x) {
  if (app.tabs.find_group(x.group) == nullptr) return Task::none();
  if (x.activate) app.tabs.activate(static_cast<std::size_t>(x.index));
  app.drag = StripDrag{tabs::drag::Group{x.group}, app.pointer_position};
  return Task::none();
}

Task handle(EditorApp& app, message::DropTargetEntered& x) {
  app.drop_target = StripDropTarget{x.kind, x.id};
  return Task::none();
}

Task handle(EditorApp& app, message::DropTargetLeft& x) {
  // Leaving one item can be reported after entering the next: only the recorded one clears.
  if (app.drop_target == StripDropTarget{x.kind, x.id}) app.drop_target.reset();
  return Task::none();
}

Task handle(EditorApp& app, message::ToggleGroupCollapsed& x) {
  if (tabs::TabGroup* group = app.tabs.find_group(x.group)) group->collapsed = !group->collapsed;
  persist_config(app);
  return Task::none();
}

Task handle(EditorApp& app, message::UngroupAllTabs&) {
  app.tabs.ungroup_all();
  persist_config(app);
  return Task::none();
}

// Picker entries are shifted by one against colour slots, since entry 0 means no colour: a tab
// without a stored colour opens at 0, one with slot 2 at entry 3. A group has a slot of its own,
// so its picker opens past entry 0. An id that matches no tab or group opens nothing.
Task handle(EditorApp& app, message::OpenColorPicker& x) {
  std::optional<unsigned> entry;
  if (x.kind == kColourTab && app.tabs.index_of(x.id)) {
    const auto colour = app.tab_colours.find(x.id);
    entry = colour == app.tab_colours.end() ? 0u : colour->second + 1;
  } else if (x.kind == kColourGroup) {
    if (const tabs::TabGroup* group = app.tabs.find_group(x.id)) entry = group->color_slot + 1;
  }
  if (!entry) return Task::none();
  app.colour_picker =
      ColourPicker{static_cast<std::uint8_t>(x.kind), x.id, *entry, app.pointer_position};
  return Task::none();
}

Task handle(EditorApp& app, message::ColorPickerMove& x) {
  if (!app.colour_picker) return Task::none();
  ColourPicker& picker = *app.colour_picker;
  // Signed arithmetic makes a step back from entry 0 come out as -1, which is refused, instead of
  // wrapping to a huge value.
  const auto next = static_cast<std::int64_t>(picker.entry) + x.step;
  // The upper bound is inclusive because of the extra entry 0: eight slots give entries 0 to 8. A
  // step past either end is ignored and does not wrap round.
  if (next >= 0 && static_cast<std::uint64_t>(next) <= colour_slots(app, picker))
    picker.entry = static_cast<unsigned>(next);
  return Task::none();
}

Task handle(EditorApp& app, message::ColorPickerAccept&) {
  if (!app.colour_picker) return Task::none();
  // Copied, so that kind and id stay valid whatever set_colour does to app.colour_picker.
  const ColourPicker picker = *app.colour_picker;
  // Undoes the shift made on opening: entry 3 sets slot 2, and entry 0 passes no slot.
  const std::optional<unsigned> slot =
      picker.entry == 0 ? std::nullopt : std::optional<unsigned>(picker.entry - 1);
  set_colour(app, picker.kind, picker.id, slot);
  return Task::none();
}

Task handle(EditorApp& app, message::SetColor& x) {
  // Without a given slot this passes nullopt, the same request as accepting entry 0 in the picker.
  set_colour(app, x.kind, x.id, x.slot_given ? std::optional<unsigned>(x.slot) : std::nullopt);
  return Task::none();
}

Task handle(EditorApp& app, message::CloseColorPicker&) {
  app.colour_picker.reset();
  return Task::none();
}

Task handle(EditorApp& app, message::BeginStripRename& x) {
  std::optional<std::string> draft;
  if (x.kind == kStripRenameTab) {
    draft = tab_file_name(app, x.id);
  } else if (x.kind == kStripRenameGroup) {
    if (const tabs::TabGroup* group = app.tabs.find_group(x.id)) draft = group->name;
  }
  // No draft means an unknown kind or id, or a tab whose document has no usable file name; a
  // rename already in progress is then left as it was.
  if (!draft) return Task::none();
  app.rename = RenameState{x.kind, x.id, std::move(*draft)};
  std::vector<Task> steps;
  // Focus comes first, then the whole draft is selected, so that typing replaces the old name.
  steps.push_back(toolkit::task::focus<EditorMessage>(kStripRenameInput));
  steps.push_back(toolkit::task::select_all<EditorMessage>(kStripRenameInput));
  return Task::batch(std::move(steps));
}

Task handle(EditorApp& app, message::StripRenameInput& x) {
  // Text that arrives after the rename has ended is dropped.
  if (app.rename) app.rename->draft = std::move(x.text);
  return Task::none();
}

Task handle(EditorApp& app, message::CommitStripRename&) {
  commit_strip_rename(app);
  return Task::none();
}

Task handle(EditorApp& app, message::CancelStripRename&) {
  app.rename.reset();
  return Task::none();
}

Task handle(EditorApp& app, message::CancelRenames&) {
  app.rename.reset();
  app.workspace_rename.reset();
  return Task::none();
}

Task handle(EditorApp& app, message::NewTab&) {
  open_blank_tab(app);
  return Task::none();
}

Task handle(EditorApp& app, message::CloseTab& x) {
  if (x.index >= app.tabs.tabs.size()) return Task::none();
  // The position is exchanged for the tab's id, which still names the same tab if positions shift
  // before the close is carried out.
  return request_close(app, close_target::Tab{app.tabs.tabs[x.index].id});
}

Task handle(EditorApp&, message::ScrollTabStrip& x) {
  return toolkit::task::scroll_by<EditorMessage>(kTabStripScrollable, toolkit::Vector{x.step, 0});
}

Task handle(EditorApp& app, message::StripAutoScroll& x) {
  if (x.active) {
    // A new start simply replaces the speed in force. If 5 takes over from -5, a late stop for -5
    // no longer matches and scrolling goes on at 5.
    app.strip_auto_scroll = x.speed;
  } else if (app.strip_auto_scroll && *app.strip_auto_scroll == x.speed) {
    // A stop for another speed comes from an edge the pointer already left.
    app.strip_auto_scroll.reset();
  }
  return Task::none();
}

}  // namespace editor_app::arms
