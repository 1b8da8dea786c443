/*
 * Opens the menu for a clicked row, finds out what the file is, and carries out what the user
 * picks. `open_on_row` stores the menu in `fm.context_menu` at once, with a pending state if the
 * file's first bytes must be read, and returns the read as a task. The answer comes back as a
 * `HeadRead` message, which `head_read` turns into a known or failed state before the items are
 * built again. Choosing an item closes the menu and sends the item's message through the normal
 * update.
 */
#include "vessmer-file-manager/src/app/context/context_menu.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "vessmer-file-manager/src/app/context/row_menu.hpp"
#include "vessmer-file-manager/src/app/jobs/jobs.hpp"
#include "vessmer-file-manager/src/app/run/run_selected.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/src/run/file_kind.hpp"
#include "vessmer-file-manager/src/run/head.hpp"
#include "zqm-core/src/ui/context_menu.hpp"

namespace app {

// Defaulted here and not in the class, so code elsewhere that copies, moves or destroys a menu
// calls these functions and does not need the full types of the members for it.
ContextMenu::ContextMenu() = default;
ContextMenu::ContextMenu(const ContextMenu&) = default;
ContextMenu::ContextMenu(ContextMenu&&) noexcept = default;
ContextMenu& ContextMenu::operator=(const ContextMenu&) = default;
ContextMenu& ContextMenu::operator=(ContextMenu&&) noexcept = default;
ContextMenu::~ContextMenu() = default;

// Named for this file: the library compiles several sources as one.
namespace context_menu_steps {
namespace {

// Empty when there is no router, when the provider is no longer registered, or when the provider
// itself has no host path for the entry.
std::optional<std::filesystem::path> host_path_of(const FileManager& fm,
                                                  const provider::EntryId& entry) {
  std::shared_ptr<provider::Provider> owner =
      fm.router ? fm.router->get(entry.location.provider) : nullptr;
  if (!owner) return std::nullopt;
  return owner->host_path(entry);
}

// Files whose bytes can be read are read before the menu knows how they run; a MEGA65's card
// is read through its transfer tool, too slow for a menu.
bool reads_head(const pane::Pane& pane, const provider::ProviderEntry& row) {
  // Directories, links and special files stop here, so their menu does not wait for a read.
  if (row.kind != provider::EntryKind::File && row.kind != provider::EntryKind::DiskImage)
    return false;
  if (!pane.location.capabilities.contains(provider::LocationCapability::Read)) return false;
  return !pane.location.id.provider.text.starts_with("mega65");
}

// Needs an open menu, as it dereferences `context_menu` unchecked. The items depend on
// `run_state`, so this has to run again after each change to it.
void rebuild_items(FileManager& fm) {
  ContextMenu& menu = *fm.context_menu;
  menu.items = run::row_menu_items(fm, menu.side, menu.row, menu.run_state);
}

Task open_on_row(FileManager& fm, const context::OpenOnRow& open) {
  // A waiting dialog, an overlay, a mutation dialog or the picker's filter keeps the menu from
  // opening, and the selection is left as it was.
  if (fm.wait_dialog || fm.overlay != kNoOverlay || fm.mutation_dialog || fm.picker_filter)
    return {};
  fm.menu_bar_state = menu::Closed{};
  pane::Pane& pane = pane_of(fm, open.side);
  const provider::ProviderEntry* found = pane::entry_by_id(pane, open.entry);
  if (!found) return {};
  // The menu keeps its own copy of the row, so it does not depend on the pane's listing, which can
  // change while the menu is open.
  provider::ProviderEntry row = *found;
  make_active(fm, open.side);
  // A click on a row of the selection keeps the selection for the menu's actions.
  if (pane.selected.contains(row.id)) {
    pane.cursor = row.id;
  } else {
    pane::select_only(pane, row.id);
  }

  Task read;
  // Without a read the state is `Known` with its default values from the start, so the menu is
  // complete at once; otherwise it is `Pending` until `head_read` runs.
  run::FileProbe probe = run::probe::Known{};
  if (reads_head(pane, row)) {
    probe = run::probe::Pending{};
    const std::uint64_t limit =
        fm.surface == SurfaceKind::OwnWindow ? run::kKindHeadBytes : run::kTextHeadBytes;
    read = ::context::read_head_task(row.id, limit, fm.router);
  }
  ContextMenu menu;
  menu.row = std::move(row);
  menu.run_state = std::move(probe);
  menu.anchor = fm.cursor_position;
  menu.side = open.side;
  // The menu must be stored before the next call, which works on `fm.context_menu` and not on the
  // local one.
  fm.context_menu = std::move(menu);
  rebuild_items(fm);
  return read;
}

void head_read(FileManager& fm, context::HeadRead& read) {
  // A read for a menu that closed or moved to another row meanwhile is dropped.
  if (!fm.context_menu || fm.context_menu->row.id != read.entry) return;
  ContextMenu& menu = *fm.context_menu;
  if (!read.bytes) {
    menu.run_state = run::probe::Failed{read.bytes.error().message};
  } else {
    const std::optional<std::filesystem::path> host = host_path_of(fm, read.entry);
    // Without a host path the provider's name tells the extension.
    const std::string name = host ? host->filename().string() : menu.row.name;
    const run::FileKind kind = run::sniff_file_header(name, *read.bytes);
    // The last value needs a host path: a file inside an image counts as not opening in the
    // editor, whatever its bytes are.
    menu.run_state =
        run::probe::Known{run::kind_code(kind), kind.load_address,
                          host && run::opens_in_editor(fm.surface, *host, *read.bytes)};
  }
  rebuild_items(fm);
}

// Goes by the side's cursor and not by the menu's row, because `ChooseItem` has already closed the
// menu when this message arrives from it.
Task open_with_default_app(FileManager& fm, const context::OpenWithDefaultApp& open) {
  const pane::Pane& pane = pane_of(fm, open.side);
  if (!pane.cursor) return {};
  const provider::ProviderEntry* entry = pane::entry_by_id(pane, *pane.cursor);
  if (!entry) return {};
  std::optional<std::filesystem::path> host = host_path_of(fm, entry->id);
  // A file inside a disk image or on a device has no path the desktop could open.
  if (!host) return {};
  return run::open_in_default_app(fm, *host, entry->display_name);
}

}  // namespace
}  // namespace context_menu_steps

Task context_menu_message(FileManager& fm, context::ContextAction& action) {
  using namespace context_menu_steps;
  // The last branch takes whatever has no branch of its own, so a new kind of action would reach
  // `report_opened` unless it is given one.
  return std::visit(
      [&fm](auto& a) -> Task {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, context::OpenOnRow>) {
          return open_on_row(fm, a);
        } else if constexpr (std::is_same_v<A, context::HeadRead>) {
          head_read(fm, a);
          return {};
        } else if constexpr (std::is_same_v<A, context::HoverItem>) {
          // A hover can arrive after the menu has closed, so it is dropped then.
          if (fm.context_menu) fm.context_menu->hovered = a.index;
          return {};
        } else if constexpr (std::is_same_v<A, context::CloseMenu>) {
          fm.context_menu.reset();
          return {};
        } else if constexpr (std::is_same_v<A, context::ChooseItem>) {
          // Closed first, so the chosen message runs with no menu open. The message belongs to the
          // action and not to the menu, so it outlives the reset.
          fm.context_menu.reset();
          return file_manager_update(fm, std::move(a.message).take());
        } else if constexpr (std::is_same_v<A, context::OpenWithDefaultApp>) {
          return open_with_default_app(fm, a);
        } else {
          run::report_opened(fm, a);
          return {};
        }
      },
      action);
}

}  // namespace app
