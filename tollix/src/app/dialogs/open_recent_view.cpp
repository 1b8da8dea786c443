/*
 * Draws the list of recent projects as a modal with one pressable row per folder. The view asks
 * project_session for the folders, has shown_row settle which row is highlighted, and wraps the
 * rows in a scroll area of limited height. recent_row_texts splits each path into the two lines a
 * row shows. Nothing is changed here: a press on a row or on Close only sends a message.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/src/utf8.hpp"
#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace dialogs {
namespace {

namespace fs = std::filesystem;
using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;

// The list height is a base value that list_height adjusts to the scale and the window. kListSide
// is used unscaled.
constexpr float kOpenRecentWidth = 520;
constexpr float kListHeight = 360;
constexpr float kListSide = 8;

// The message carries the folder itself and not its row number, so a press does not depend on the
// list's order when it is handled. The box fills the width, which makes the whole row pressable
// and not just its text.
Element recent_row(const fs::path& folder, bool selected, const theme::ResolvedTheme& th, float s) {
  RecentRowTexts texts = recent_row_texts(folder);
  auto lines = toolkit::column<WorkbenchMessage>()
                   .spacing(2 * s)
                   .push(dialog_text(std::move(texts.name), 14 * s, th.fg))
                   .push(dialog_text(std::move(texts.place), 11 * s, th.muted));
  auto box = toolkit::container(std::move(lines))
                 .width(toolkit::Length::fill())
                 .padding(toolkit::Padding::symmetric(6 * s, 10 * s));
  // Only the background sets the selected row apart; its padding is the same, so moving the
  // selection does not shift the text.
  if (selected) {
    box.background(theme::to_toolkit(th.surface_2))
        .border({toolkit::Color::transparent(), 0, toolkit::Radius::all(4)});
  }
  return Element(toolkit::mouse_area<WorkbenchMessage>(std::move(box))
                     .on_press(message::OpenRecentProject{folder})
                     .interaction(toolkit::Interaction::Pointer));
}

}  // namespace

// Gives the folder's own name and the path that holds it. "/work/game/" is first cut to
// "/work/game", then gives "game" and "/work"; a bare "game" gives an empty second text.
RecentRowTexts recent_row_texts(const fs::path& folder) {
  // The loop also needs has_relative_path: the parent of "/" is "/" again, so without that test a
  // root would never leave it.
  fs::path named = folder;
  // A trailing separator leaves an empty last component; the folder is still the one before.
  while (!named.has_filename() && named.has_relative_path()) named = named.parent_path();
  // A root has no last component, so its whole path serves as the name.
  if (!named.has_filename()) return {platform::utf8::lossy(folder.native()), ""};
  return {platform::utf8::lossy(named.filename().native()),
          platform::utf8::lossy(named.parent_path().native())};
}

Element open_recent_dialog_view(const tollix_app::Workbench& wb) {
  const theme::ResolvedTheme& th = wb.theme;
  const float s = tollix_app::ui_scale(wb.text_size);
  const std::vector<fs::path> folders =
      project::recent_project_folders(project::recent_projects_snapshot(wb));
  // The result is compared with positions in this same vector, so both must come from one
  // snapshot.
  const std::size_t selected = recent::shown_row(folders.size(), wb.open_recent_row);

  // The list keeps a gap of 12 × s clear of the scroll bar on its right.
  auto list = toolkit::column<WorkbenchMessage>()
                  .spacing(4 * s)
                  .width(toolkit::Length::fill())
                  .padding(toolkit::Padding{0, kListSide + 12 * s, 0, kListSide});
  // With no folders this line is the list's only content, as the loop below then adds nothing.
  if (folders.empty()) list.push(dialog_text("No other recent project to open.", 13 * s, th.muted));
  for (std::size_t i = 0; i < folders.size(); ++i)
    list.push(recent_row(folders[i], i == selected, th, s));
  // Only the rows scroll; the title, the key hint and Close are pushed outside this area and stay
  // in view.
  Element limited =
      scroll_area(Element(std::move(list)), th, list_height(kListHeight, s, wb.window_height));

  auto content =
      toolkit::column<WorkbenchMessage>()
          .spacing(16)
          .push(dialog_text("Open Recent Project", 18 * s, th.accent))
          .push(dialog_text("\u2191 / \u2193: choose \u00b7 Enter: open \u00b7 Esc: close", 12 * s,
                            th.muted))
          .push(std::move(limited))
          .push(
              ui::inset_text("Close (Esc)", th.fg, s).on_press(message::ToggleOpenRecentDialog{}));
  return modal_frame(Element(std::move(content)), kOpenRecentWidth, th.accent, th, s,
                     wb.window_width);
}

}  // namespace dialogs
