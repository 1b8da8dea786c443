/*
 * Turns navigation messages into changes of a pane and tasks for slower work. A request such as
 * activating a row sends a job and leaves the pane's location alone; the pane moves when
 * FolderOpened brings the answer. Each side has a generation number which its listing jobs carry.
 * Opening a location, activating a row, going to the parent and swapping the sides raise it, so
 * that answers to earlier jobs can be told apart, while reloads and expansions use the current
 * number. The picker is open exactly while picker_filter holds a value, even an empty text.
 */
#include "vessmer-file-manager/src/app/navigation/navigation.hpp"

#include <chrono>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/src/invariant.hpp"
#include "vessmer-file-manager/src/app/focus_and_scroll.hpp"
#include "vessmer-file-manager/src/app/jobs/jobs.hpp"
#include "vessmer-file-manager/src/app/saving.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/local/records.hpp"
#include "vessmer-file-manager/src/places/places.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "zqm-core/src/config.hpp"

namespace app {
namespace {

// Returns a reference, so a caller can raise the stored number in place with ++ or copy it as it
// stands.
std::uint64_t& generation_of(FileManager& fm, Side side) {
  return fm.nav_generation[index_of(side)];
}

}  // namespace

Task open_location(FileManager& fm, Side side, provider::LocationId location) {
  // Raised before the task is built, so the job carries the new number: from 4 the side goes to 5,
  // and an answer still carrying 4 no longer matches.
  const std::uint64_t generation = ++generation_of(fm, side);
  return navigate_task(side, generation, std::move(location), fm.router);
}

Task refresh_side(FileManager& fm, Side side) {
  const pane::Pane& pane = pane_of(fm, side);
  // Read without raising it: the reload and the expansions run side by side under one number, and
  // none of them may make another's answer stale.
  const std::uint64_t generation = generation_of(fm, side);
  std::vector<Task> tasks;
  tasks.push_back(reload_task(side, generation, pane.location, fm.router));
  for (const auto& folder : pane.expanded)
    tasks.push_back(expand_task(side, generation, folder, fm.router));
  return Task::batch(std::move(tasks));
}

provider::ProviderLocation home_or_root(local::LocalProvider& local) {
  // A missing home folder and one that yields no location both fall through to the root.
  if (auto home = config::home_dir()) {
    if (auto at = local::location_for_host_path(local.id(), home->string())) return *at;
  }
  auto root = local::location_for_path(local.id(), "/");
  ZQM_INVARIANT(root.has_value(), "supported platforms have a readable filesystem root");
  return *root;
}

Task handle_navigation(FileManager& fm, message::FolderOpened& m) {
  pane::Pane& pane = pane_of(fm, m.side);
  if (!m.result) {
    // The pane keeps the location and rows it had, so its listing goes back to ready and the error
    // is told in a notice. A failed reload differs: there the pane itself shows the failure.
    pane.listing = pane::Ready{};
    push_notice(fm, std::move(m.result.error()), 2);
    return {};
  }
  // The pane moves first, because the rows applied next belong to the new location.
  pane::navigate_to(pane, std::move(m.result->location));
  pane::apply_listing(pane, std::move(m.result->entries));
  return record_location(fm, m.side);
}

Task handle_navigation(FileManager& fm, message::Reloaded& m) {
  pane::Pane& pane = pane_of(fm, m.side);
  if (m.result) {
    pane::apply_listing(pane, std::move(*m.result));
  } else {
    pane.listing = pane::Failed{std::move(m.result.error())};
  }
  return {};
}

Task handle_navigation(FileManager& fm, message::ChildrenListed& m) {
  pane::Pane& pane = pane_of(fm, m.side);
  if (m.result) {
    pane::set_children(pane, m.folder, std::move(*m.result));
  } else {
    // Closes the folder again, since without an answer it would stay open with no rows to show.
    pane::collapse(pane, m.folder);
    push_notice(fm, std::move(m.result.error()), 2);
  }
  return {};
}

Task handle_navigation(FileManager& fm, message::ReloadedSelecting& m) {
  pane::Pane& pane = pane_of(fm, m.side);
  if (!m.result) {
    pane.listing = pane::Failed{std::move(m.result.error())};
    return {};
  }
  pane::apply_listing(pane, std::move(*m.result));
  // An entry that is hidden while hidden files are off has no row to select, so they are switched
  // on and the rows rebuilt before the selection below. The loop stops right after the rebuild.
  for (const auto& entry : pane.entries) {
    if (entry.id == m.entry && entry.hidden && !pane.show_hidden) {
      pane.show_hidden = true;
      pane::rebuild(pane);
      break;
    }
  }
  pane::select_only(pane, m.entry);
  return pane::reveal_cursor(m.side);
}

Task handle_navigation(FileManager& fm, message::ActivateRow& m) {
  make_active(fm, m.side);
  const std::uint64_t generation = ++generation_of(fm, m.side);
  return open_entry_task(m.side, generation, std::move(m.entry), fm.router);
}

Task handle_navigation(FileManager& fm, message::GoParent& m) {
  // A copy, because the task takes ownership while the pane goes on showing this location until
  // the answer arrives.
  provider::ProviderLocation location = pane_of(fm, m.side).location;
  const std::uint64_t generation = ++generation_of(fm, m.side);
  return parent_task(m.side, generation, std::move(location), fm.router);
}

namespace {

Task history_step(FileManager& fm, Side side, bool back) {
  pane::Pane& pane = pane_of(fm, side);
  // With no step to take in that direction nothing is recorded or reloaded. Otherwise the reload
  // below reads pane.location after the step, so it lists the place stepped to.
  if (!(back ? pane::go_back(pane) : pane::go_forward(pane))) return {};
  Task scroll = record_location(fm, side);
  Task reload = reload_task(side, generation_of(fm, side), pane.location, fm.router);
  std::vector<Task> tasks;
  tasks.push_back(std::move(scroll));
  tasks.push_back(std::move(reload));
  return Task::batch(std::move(tasks));
}

}  // namespace

Task handle_navigation(FileManager& fm, message::GoBack& m) {
  return history_step(fm, m.side, true);
}

Task handle_navigation(FileManager& fm, message::GoForward& m) {
  return history_step(fm, m.side, false);
}

Task handle_navigation(FileManager& fm, message::OpenGoToPicker& m) {
  make_active(fm, m.side);
  // The file-operation dialog and the overlay are closed first, so the picker does not share the
  // window with them.
  fm.mutation_dialog.reset();
  fm.overlay = kNoOverlay;
  fm.picker_filter = std::string();
  fm.picker_selected = 0;
  return toolkit::task::focus<FileManagerMessage>("fm-picker-filter");
}

Task handle_navigation(FileManager& fm, message::PickerFilterChanged& m) {
  // A text change that arrives after the picker closed is dropped; storing it would open the
  // picker again.
  if (!fm.picker_filter) return {};
  fm.picker_filter = std::move(m.text);
  fm.picker_selected = 0;
  return {};
}

Task handle_navigation(FileManager& fm, message::PickerChoose& m) {
  fm.picker_filter.reset();
  provider::ProviderId id{m.place.provider};
  // Checked before the id is moved into the location. The picker is closed by then, whether or not
  // the place can be opened.
  if (!fm.router->contains(id)) {
    push_notice(fm, "'" + id.text + "' is not connected. Connect it under Retro machines first.",
                1);
    return {};
  }
  return open_location(fm, active_side(fm), provider::LocationId{std::move(id), m.place.path});
}

Task handle_navigation(FileManager& fm, message::ClosePicker&) {
  fm.picker_filter.reset();
  return {};
}

Task handle_navigation(FileManager& fm, message::RowClicked& m) {
  make_active(fm, m.side);
  pane::Pane& pane = pane_of(fm, m.side);
  // Shift is tested first and wins when both keys are held: with kShift 4 and kCtrl 32 the
  // modifiers are 36, and 36 & 4 is not zero, so the selection is extended.
  if ((fm.modifiers & kShift) != 0) {
    pane::extend_selection_to(pane, m.entry);
  } else if ((fm.modifiers & kCtrl) != 0) {
    pane::toggle_selected(pane, m.entry);
  } else {
    pane::select_only(pane, m.entry);
  }
  return {};
}

Task handle_navigation(FileManager& fm, message::RowHovered& m) {
  pane_of(fm, m.side).hovered = std::move(m.entry);
  return {};
}

Task handle_navigation(FileManager& fm, message::FocusSide& m) {
  make_active(fm, m.side);
  return {};
}

Task handle_navigation(FileManager& fm, message::ToggleExpand& m) {
  make_active(fm, m.side);
  pane::Pane& pane = pane_of(fm, m.side);
  if (pane.expanded.contains(m.folder)) {
    pane::collapse(pane, m.folder);
    return {};
  }
  // Marks the folder open before its rows are asked for; ChildrenListed fills them in or closes it
  // again. When expand returns false no job is sent.
  if (!pane::expand(pane, m.folder)) return {};
  return expand_task(m.side, generation_of(fm, m.side), std::move(m.folder), fm.router);
}

Task handle_navigation(FileManager& fm, message::ToggleHiddenFiles& m) {
  make_active(fm, m.side);
  pane::Pane& pane = pane_of(fm, m.side);
  pane.show_hidden = !pane.show_hidden;
  // Rebuilds the rows from the entries already loaded, so no listing job is needed.
  pane::rebuild(pane);
  return {};
}

Task handle_navigation(FileManager& fm, message::SelectAll& m) {
  make_active(fm, m.side);
  pane::select_all(pane_of(fm, m.side));
  return {};
}

Task handle_navigation(FileManager& fm, message::PaneScrolled& m) {
  fm.scrolled_at[index_of(m.side)] = std::chrono::steady_clock::now();
  return {};
}

Task handle_navigation(FileManager& fm, message::SwapSides&) {
  std::swap(fm.left, fm.right);
  std::swap(fm.scrolled_at[0], fm.scrolled_at[1]);
  // Jobs under way name a side, and that side now holds the other pane. Raising both numbers, say
  // 3 and 7 to 4 and 8, outdates their answers before they can fill the wrong pane.
  ++fm.nav_generation[0];
  ++fm.nav_generation[1];
  // Read after the swap, so the saved places match what each side shows now.
  fm.config.last_left = places::place_of_location(fm.left.location.id);
  fm.config.last_right = places::place_of_location(fm.right.location.id);
  save_config(fm);
  std::vector<Task> tasks;
  tasks.push_back(pane::scroll_tree_to_top(Side::Left));
  tasks.push_back(pane::scroll_tree_to_top(Side::Right));
  tasks.push_back(pane::reveal_cursor(active_side(fm)));
  return Task::batch(std::move(tasks));
}

}  // namespace app
