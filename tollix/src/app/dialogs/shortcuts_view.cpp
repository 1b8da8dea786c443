/*
 * Draws the keyboard shortcuts card: categories on the left, the chosen category's shortcuts on
 * the right. The category name held in the workbench drives all of it, from the heading and the
 * marked entry to the rows and the help text. Picking another category sends a message with its
 * name, and the card is then built afresh from the new state. The rows come from one shared table
 * that is filtered by group.
 */
#include <string>
#include <vector>

#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/updates/updates.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"

namespace shortcuts {
namespace {

using dialogs::dialog_text;
using dialogs::Element;
using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;

// Sizes at a scale of 1. The gap and the column width are multiplied by the scale where they are
// used; the card width is passed on with the scale beside it.
constexpr float kCardWidth = 720;
constexpr float kColumnWidth = 140;  // the category list, and the key texts beside the labels
constexpr float kListHeight = 300;
constexpr float kGap = 16;

// One shortcut: its key as this platform shows it, then what it does.
Element shortcut_row(const ShortcutRow& row, const theme::ResolvedTheme& th, float s) {
  // The fixed width lines the labels up under each other whatever the length of the key text; at a
  // scale of 1.5 the cell is 210 wide.
  auto key = toolkit::container(dialog_text(display_for_chord(row.chord), 13 * s, th.accent))
                 .width(toolkit::Length::fixed(kColumnWidth * s));
  return Element(toolkit::row<WorkbenchMessage>()
                     .push(Element(std::move(key)))
                     .push(dialog_text(std::string(row.label), 13 * s, th.fg)));
}

// The group's shortcuts in table order; none for a name that is no group.
Element group_rows(std::string_view group, const theme::ResolvedTheme& th, float s) {
  // The whole table is walked for each build, so a group's rows need not stand next to each other
  // in it. Names must match exactly, including case.
  auto list = toolkit::column<WorkbenchMessage>().spacing(6 * s).width(toolkit::Length::fill());
  for (const ShortcutRow& row : rows()) {
    if (row.group == group) list.push(shortcut_row(row, th, s));
  }
  return Element(std::move(list));
}

}  // namespace

// Makes one entry per group, in the order given. With the groups A, B, C and the current name B,
// only the second is marked; a name that matches no group marks none.
std::vector<settings::CategoryEntry> category_entries(std::span<const std::string_view> groups,
                                                      std::string_view current) {
  std::vector<settings::CategoryEntry> entries;
  entries.reserve(groups.size());
  for (std::string_view group : groups) {
    // The name is copied into the entry and again into its message, so neither depends on the
    // caller's string views once this returns.
    entries.push_back(settings::CategoryEntry{std::string(group), group == current,
                                              message::SelectShortcutCategory{std::string(group)}});
  }
  return entries;
}

Element keyboard_shortcuts_view(const tollix_app::Workbench& wb) {
  const theme::ResolvedTheme& th = wb.theme;
  const float s = tollix_app::ui_scale(wb.text_size);
  // A reference into the workbench, used only while the view is built. boot_with starts it at the
  // first group name, so the card has a group to show before anything is picked.
  const std::string& category = wb.shortcut_category;

  // The rows alone sit in the scroll area, so the heading, the key hint, the help text and Close
  // keep their places when a long group is scrolled.
  auto details =
      toolkit::column<WorkbenchMessage>()
          .spacing(kGap * s)
          .width(toolkit::Length::fill())
          .push(dialog_text(category + " \u2014 Tollix " + std::string(updates::kRunningVersion),
                            18 * s, th.fg))
          .push(dialog_text("\u2191 / \u2193: category \u00b7 Esc: close", 12 * s, th.muted))
          .push(dialogs::scroll_area(group_rows(category, th, s), th,
                                     dialogs::list_height(kListHeight, s, wb.window_height)))
          .push(dialog_text(context_help(category), 12 * s, th.muted))
          .push(ui::inset_text("Close (Esc)", th.accent, s)
                    .on_press(message::ToggleKeyboardShortcuts{}));
  // The list gets the same scaled width as the key cells, and the details column fills what is
  // left of the card.
  auto content = toolkit::row<WorkbenchMessage>()
                     .spacing(kGap * s)
                     .push(settings::category_button(category_entries(group_names(), category),
                                                     th.fg, th.accent, kColumnWidth * s, s))
                     .push(Element(std::move(details)));
  return dialogs::modal_frame(Element(std::move(content)), kCardWidth, th.accent, th, s,
                              wb.window_width);
}

}  // namespace shortcuts
