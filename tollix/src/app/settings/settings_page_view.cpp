/*
 * Builds the Settings dialog as a widget tree from the workbench state and the drafts it holds.
 * settings_page_view stacks the tab row, page title, save-scope notes, scrolling page body and
 * Save and Dismiss buttons, and current_page_body picks the body from wb.settings_page. Nothing is
 * changed while drawing: each control carries a WorkbenchMessage, and the tree is built from
 * whatever the state holds at the next call. Sizes are written unscaled and multiplied by s where
 * they are used, while the window margins stay unscaled.
 */
#include <algorithm>
#include <array>
#include <utility>

#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/app/settings/machine_page_view.hpp"
#include "tollix/src/app/settings/settings_pages.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/project/folders.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/messages/settings.hpp"
#include "vessmer-editor/src/render/settings_pieces.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/markdown_view.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace settings {
namespace {

using tollix_app::Element;
using tollix_app::SettingsPage;
using tollix_app::Workbench;
using tollix_app::WorkbenchMessage;
using toolkit::Length;
namespace message = tollix_app::message;

// Unscaled sizes. kBodyHeight and kPanelWidth are upper limits, which body_height and panel_width
// lower for a small window.
constexpr float kBodyHeight = 420;
constexpr float kPanelWidth = 720;
// Shared by with_help, which indents by it, and editor_control_width, which subtracts it, so both
// must change together with the label width of the form rows.
constexpr float kLabelColumn = 140;
constexpr float kPartGap = 16;

// needs_project marks a page that has nothing to edit without an open project; tabs_row dims such
// a tab.
struct PageTab {
  SettingsPage page;
  std::string_view label;
  bool needs_project;
};
// The array order is the order of the tabs on screen. Every page that can be current needs an
// entry, because settings_page_view reads the label from the search result directly.
constexpr std::array<PageTab, 5> kTabs{{
    {SettingsPage::General, "General", false},
    {SettingsPage::Editor, "Editor", false},
    {SettingsPage::Machine, "Machine", false},
    {SettingsPage::Project, "Project", true},
    {SettingsPage::Target, "Target", true},
}};

// Second note of both pages whose changes show before they are saved, General and Editor.
constexpr std::string_view kPreviewNote =
    "Changes preview right away. Save keeps them, Dismiss undoes them.";
constexpr std::string_view kThemeHelp = "Colours the whole workbench: menus and editor.";
constexpr std::string_view kThemesFolderHelp =
    "Put a theme's `.toml` file in here to add your own. Tollix picks it up at the next launch.";
constexpr std::string_view kProjectsFolderHelp =
    "**New projects** and the setup wizard's **sample copies** are created here.\n\nProjects "
    "saved anywhere else still open as usual.";

// std::move lets the result of the setter chain be moved, not copied, into the return value.
toolkit::Text page_text(std::string text, float size, theme::Color color) {
  return std::move(
      toolkit::text(std::move(text)).size(size).line_height(1.3f).color(theme::to_toolkit(color)));
}

// A row's help, Markdown at 12, set under its control.
Element with_help(Element row, std::string_view help, const theme::ResolvedTheme& th, float s) {
  // An empty spacer pushes the help past the label column and the 12 gap beside it, so at scale 1
  // the text starts 152 from the left, below the control.
  auto under = toolkit::row<WorkbenchMessage>(
                   toolkit::space(Length::fixed((kLabelColumn + 12) * s), Length::shrink()),
                   markdown::view<WorkbenchMessage>(help, th, toolkit::Font{}, 12 * s))
                   .width(Length::fill());
  return Element(
      toolkit::column<WorkbenchMessage>(std::move(row), std::move(under)).spacing(4 * s));
}

// A tab has three looks: accented when current, plain when it can be chosen, muted when it needs a
// project and none is open.
Element tabs_row(const Workbench& wb, float s) {
  const theme::ResolvedTheme& th = wb.theme;
  auto tabs = toolkit::row<WorkbenchMessage>().spacing(6 * s);
  for (const PageTab& tab : kTabs) {
    const bool current = tab.page == wb.settings_page;
    // The current tab is never dimmed, so if the Project page is showing with no project open, its
    // tab still reads as the selected one.
    const bool dimmed = tab.needs_project && !wb.project && !current;
    auto button = toolkit::button<WorkbenchMessage>(
                      page_text(std::string(tab.label), 14 * s, dimmed ? th.muted : th.fg))
                      .padding(toolkit::Padding::symmetric(4 * s, 12 * s))
                      .style(current ? view_styles::standard_button(th.accent)
                                     : view_styles::quiet_button(th.fg));
    // A dimmed tab gets no press message and so cannot be chosen. The message carries the page as
    // its underlying byte.
    if (!dimmed) button.on_press(message::SelectSettingsPage{static_cast<std::uint8_t>(tab.page)});
    tabs.push(std::move(button));
  }
  return Element(std::move(tabs));
}

Element notes(SettingsPage page, const theme::ResolvedTheme& th, float s) {
  const ScopeNotes text = scope_notes(page);
  auto column =
      toolkit::column<WorkbenchMessage>(page_text(std::string(text.first), 12 * s, th.muted))
          .spacing(4 * s);
  // The second note is pushed only when there is one, so that pages without it get no blank line
  // or extra spacing.
  if (!text.second.empty()) column.push(page_text(std::string(text.second), 12 * s, th.attention));
  return Element(std::move(column));
}

Element general_page(const Workbench& wb, const SettingsDrafts& drafts, float s) {
  const theme::ResolvedTheme& th = wb.theme;
  // The list shows the name of the theme now in effect, so after a choice is applied the next
  // build shows it as selected.
  auto theme_row = ui::form_pick_list_row(
      th, "Theme", std::nullopt, wb.theme_names, th.name, s,
      [](std::string name) { return WorkbenchMessage{message::SelectTheme{std::move(name)}}; });
  // The path here is display text only; the Reveal message carries no path.
  auto themes_row = form_value_row(th, s, "Themes folder", std::nullopt, "~/.config/tollix/themes/",
                                   {{"Reveal", message::RevealThemesFolder{}}});
  std::vector<ValueRowButton> folder_buttons{{"Choose\u2026", message::ChooseProjectsFolder{}},
                                             {"Reveal", message::RevealProjectsFolder{}}};
  // Default is offered only while the drafts name a folder, as there is nothing to reset
  // otherwise. The path shown below comes from the same draft, so it follows a new choice before
  // Save.
  if (drafts.projects_dir) folder_buttons.push_back({"Default", message::ResetProjectsFolder{}});
  auto projects_row =
      form_value_row(th, s, "Projects folder", std::nullopt,
                     os::path_text(folders::projects_dir(drafts.projects_dir)), folder_buttons);
  return Element(toolkit::column<WorkbenchMessage>()
                     .spacing(kPartGap * s)
                     .push(with_help(std::move(theme_row), kThemeHelp, th, s))
                     .push(with_help(std::move(themes_row), kThemesFolderHelp, th, s))
                     .push(with_help(std::move(projects_row), kProjectsFolderHelp, th, s))
                     .push(updates::updates_settings_section(wb)));
}

Element editor_page(const Workbench& wb, float s) {
  // One width for all rows keeps their controls aligned, whatever kind of setting each row holds.
  const float width = editor_control_width(wb.window_width, s);
  auto rows = toolkit::column<WorkbenchMessage>().spacing(12 * s);
  // Rows come from the editor's own schema, so a setting added there appears here without a change
  // to this page.
  for (const auto& row : editor_app::settings_schema(*wb.editor)) {
    // The theme is the whole workbench's: the General page chooses it.
    if (row.key == "theme") continue;
    // The editor's rows emit EditorMessage; map wraps each one in message::Editor so that it can
    // travel through the workbench's message type.
    rows.push(
        editor_render::settings_row(row, wb.theme, s, width).map([](editor_app::EditorMessage m) {
          return WorkbenchMessage{message::Editor{std::move(m)}};
        }));
  }
  return Element(std::move(rows));
}

Element project_button(std::string label, WorkbenchMessage press, theme::Color color, float s) {
  return Element(ui::inset_text(std::move(label), color, s).on_press(std::move(press)));
}

// One target's line: its name, or the rename input, followed by the actions it allows. It reads
// wb.project without a check, so it may be called only with a project open, which project_page
// ensures.
Element target_row(const Workbench& wb, const SettingsDrafts& drafts, const project::Target& target,
                   float s) {
  const theme::ResolvedTheme& th = wb.theme;
  const project::ProjectManifest& manifest = wb.project->manifest;
  const bool is_default = target.name == manifest.default_target;
  auto row = toolkit::row<WorkbenchMessage>().spacing(8 * s).align(toolkit::Alignment::Center);
  // The rename draft is matched by the target's present name, so only that row turns into an
  // input. The input shows the draft's text while the manifest still supplies the name used by the
  // other buttons.
  if (drafts.rename && drafts.rename->target == target.name) {
    row.push(toolkit::text_input<WorkbenchMessage>("target name", drafts.rename->text)
                 .id("tollix-target-rename")
                 .size(14 * s)
                 .padding(toolkit::Padding::all(5 * s))
                 .style(view_styles::text_field(th, th.surface))
                 .width(Length::fixed(220 * s))
                 .on_input([old = target.name](std::string text) {
                   // The lambda holds its own copy of the old name, because it runs after this
                   // function's reference to the target is gone.
                   return WorkbenchMessage{message::RenameTargetInput{old, std::move(text)}};
                 })
                 .on_submit(message::CommitRenameTarget{}));
  } else {
    // Active and default are independent: the star follows the manifest, the accent follows this
    // session's target. After switching away from the default, one row has the star and another
    // the accent.
    const bool active = wb.active_target && *wb.active_target == target.name;
    row.push(ui::inset_text((is_default ? "\u2605" : "  ") + std::string(" ") + target.name,
                            active ? th.accent : th.fg, s)
                 .style(active ? view_styles::standard_button(th.accent)
                               : view_styles::quiet_button(th.fg))
                 .on_press(message::OpenTargetSettings{target.name}));
  }
  // The default target's own row leaves this button out, since pressing it would change nothing.
  if (!is_default)
    row.push(project_button("Default", message::SetDefaultTarget{target.name}, th.accent, s));
  row.push(project_button("Rename", message::StartRenameTarget{target.name}, th.accent, s));
  row.push(project_button("Duplicate", message::DuplicateTarget{target.name}, th.accent, s));
  // With a single target left, Remove is not shown, so this page cannot ask for the last one to
  // go.
  if (manifest.targets.size() > 1)
    row.push(project_button("Remove", message::RemoveTarget{target.name}, th.danger, s));
  return Element(std::move(row));
}

Element project_page(const Workbench& wb, const SettingsDrafts& drafts, float s) {
  const theme::ResolvedTheme& th = wb.theme;
  // Must stay ahead of the code below, which reads the manifest through wb.project. The notice
  // also covers the case where this page is current with no project open.
  if (!wb.project) {
    return Element(
        toolkit::column<WorkbenchMessage>()
            .spacing(6 * s)
            .push(page_text("No project is open.", 14 * s, th.fg))
            .push(page_text(shortcuts::display_for_chord("\u21E7\u2318O") +
                                " opens one \u2014 a folder containing vessmer-project.json.",
                            12 * s, th.muted)));
  }
  // The name comes from the drafts, whereas the target rows below are read straight from the open
  // project's manifest.
  auto name = toolkit::text_input<WorkbenchMessage>("my-game", drafts.project_name)
                  .size(14 * s)
                  .padding(toolkit::Padding::all(5 * s))
                  .style(view_styles::text_field(th, th.surface))
                  .width(Length::fill())
                  .on_input([](std::string text) {
                    return WorkbenchMessage{message::ProjectNameEdited{std::move(text)}};
                  });
  auto name_row = toolkit::row<WorkbenchMessage>(ui::form_row(th, s, "Name", th.fg, std::nullopt),
                                                 std::move(name))
                      .spacing(12 * s)
                      .align(toolkit::Alignment::Center);
  const std::string targets_help =
      "\u2605 marks the **default target**: the one a fresh checkout opens with.\n\n" +
      shortcuts::display_for_chord("\u21E7\u2318T") + " switches targets for this session only.";
  auto page = toolkit::column<WorkbenchMessage>()
                  .spacing(12 * s)
                  .push(std::move(name_row))
                  .push(with_help(Element(toolkit::row<WorkbenchMessage>(
                                      ui::form_row(th, s, "Targets", th.fg, std::nullopt))),
                                  targets_help, th, s))
                  .push(project_button("Add Target", message::AddTarget{}, th.accent, s));
  // Rows follow the manifest's order, and the list is not sorted or filtered.
  for (const project::Target& target : wb.project->manifest.targets)
    page.push(target_row(wb, drafts, target, s));
  return Element(std::move(page));
}

Element current_page_body(const Workbench& wb, const SettingsDrafts& drafts, float s) {
  switch (wb.settings_page) {
    case SettingsPage::General:
      return general_page(wb, drafts, s);
    case SettingsPage::Editor:
      return editor_page(wb, s);
    case SettingsPage::Machine:
      return machine_settings::machine_page_view(wb);
    case SettingsPage::Project:
      return project_page(wb, drafts, s);
    case SettingsPage::Target:
      return target_page_view(wb);
  }
  // Reached only by a value that matches no case; an empty space keeps the function returning a
  // valid element.
  return Element(toolkit::space(Length::shrink(), Length::shrink()));
}

}  // namespace

// The views point at string literals, so they stay valid after the call. A new page needs a case
// here as well as in kTabs and current_page_body.
ScopeNotes scope_notes(SettingsPage page) {
  switch (page) {
    case SettingsPage::General:
      return {"Saved on this machine.", kPreviewNote};
    case SettingsPage::Editor:
      return {"Saved on this machine, shared with the standalone Vessmer Editor.", kPreviewNote};
    case SettingsPage::Machine:
      return {
          "Machines save immediately for Tollix and File Manager; Dismiss does not undo them. "
          "Tool locations wait for Save.",
          {}};
    case SettingsPage::Project:
    case SettingsPage::Target:
      return {"Saved in vessmer-project.json, which you commit with your code.", {}};
  }
  // Two empty notes for a value outside the cases.
  return {};
}

// At scale 1 a window 1000 high gives the full 420, and one 400 high gives 352. A height of 48 or
// less, including 0, gives the full size, so the result never becomes zero or negative through the
// subtraction.
float body_height(float window_height, float s) {
  const float own = kBodyHeight * s;
  if (window_height <= 48) return own;
  return std::min(own, window_height - 48);
}

// Same rule as body_height with a margin of 16: at scale 1 a window 700 wide gives 684, and one
// 1000 wide gives 720.
float panel_width(float window_width, float s) {
  const float own = kPanelWidth * s;
  if (window_width <= 16) return own;
  return std::min(own, window_width - 16);
}

// At scale 1 a window 1000 wide leaves 720 - 140 - 72 = 508. At scale 2 a window 300 wide would
// give 284 - 280 - 72 = -68, which the lower bound turns into 1.
float editor_control_width(float window_width, float s) {
  return std::max(1.0f, panel_width(window_width, s) - kLabelColumn * s - 72);
}

Element settings_page_view(const Workbench& wb) {
  // The drafts are read without a check, so this view may be built only while wb.settings holds
  // them.
  const SettingsDrafts& drafts = *wb.settings;
  const theme::ResolvedTheme& th = wb.theme;
  const float s = tollix_app::ui_scale(wb.text_size);
  const auto label = std::ranges::find(kTabs, wb.settings_page, &PageTab::page)->label;
  // Only the page body scrolls; the tabs, notes and buttons are siblings outside it and do not
  // move with a long page.
  auto body = toolkit::scrollable(current_page_body(wb, drafts, s))
                  .width(Length::fill())
                  .height(Length::fixed(body_height(wb.window_height, s)));
  auto buttons =
      toolkit::row<WorkbenchMessage>()
          .spacing(8 * s)
          .push(ui::inset_text("Save", th.accent, s).on_press(message::SaveSettings{}))
          .push(ui::inset_text("Dismiss (Esc)", th.fg, s).on_press(message::DismissSettings{}));
  auto content = toolkit::column<WorkbenchMessage>()
                     .spacing(kPartGap * s)
                     .push(tabs_row(wb, s))
                     .push(page_text(std::string(label), 18 * s, th.accent))
                     .push(notes(wb.settings_page, th, s))
                     .push(std::move(body))
                     .push(std::move(buttons));
  // The width goes in unscaled, with s and the window width beside it, unlike the body height
  // above, which is already scaled and limited.
  return dialogs::modal_frame(Element(std::move(content)), kPanelWidth, th.border, th, s,
                              wb.window_width);
}

}  // namespace settings
