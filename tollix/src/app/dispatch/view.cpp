/*
 * Builds the element tree for the whole application window from a Workbench it only reads. The
 * path runs through view: it takes the middle area from content, sets it in a column between the
 * menu bar and the bottom band, and lays dialogs and an open menu over that column as layers.
 * content hands dialogs back apart from the main area, so that they can cover the window and not
 * just the middle. Elements that come from the editor pass through lifted, which turns their
 * messages into workbench messages. Menu bar, project label and bottom band share one height
 * constant and one scale, and have to agree on both.
 */
#include "tollix/src/app/view.hpp"

#include <algorithm>
#include <vector>

#include "platform/src/invariant.hpp"
#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/app/file_manager/editor_area.hpp"
#include "tollix/src/app/file_manager/fm_bridge.hpp"
#include "tollix/src/app/menus.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/project/start_page.hpp"
#include "tollix/src/app/settings/settings_dialog.hpp"
#include "tollix/src/app/setup/setup_frame.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/sidebar/sidebar_view.hpp"
#include "tollix/src/app/source_control/bottom_panel_view.hpp"
#include "tollix/src/app/split_handle.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/lazy.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/render/kept.hpp"
#include "vessmer-editor/src/render/tab_strip.hpp"
#include "vessmer-editor/src/render/window.hpp"
#include "zqm-core/src/ui/menu_view.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace tollix_app {
namespace {

// Unscaled; each use multiplies it by the UI scale, so at scale 1.5 the bar is 39 high.
constexpr float kMenuBarHeight = 26;

// Wraps each editor message in message::Editor, since a tree of workbench elements can hold only
// elements that send WorkbenchMessage.
Element lifted(toolkit::Element<editor_app::EditorMessage> element) {
  return std::move(element).map(
      [](editor_app::EditorMessage m) { return WorkbenchMessage{message::Editor{std::move(m)}}; });
}

// The bottom panel's band, with its split handle.
float bottom_band(const Workbench& wb, float s) {
  // The band gets what the scaled menu bar and the workspace leave: a window 800 high at scale 1
  // with a workspace of 600 gives 800 - 26 - 600 = 174. The clamp keeps a very short window from
  // asking for a negative height.
  const auto height = workspace_area(wb).second;
  return std::max(0.0f, wb.window_height - kMenuBarHeight * s - height);
}

// The panel, below its split handle while expanded, held to the band the window's metrics
// keep for it.
Element bottom_region(const Workbench& wb, float s) {
  auto band = toolkit::column<WorkbenchMessage>();
  if (wb.output_visible) {
    band.push(ui::split_handle(
        static_cast<std::uint8_t>(Split::OutputBodyHeight),
        toolkit::ContainerStyle{.background = theme::to_toolkit(wb.theme.border)}));
  }
  band.push(bottom_panel::bottom_panel_view(wb));
  // Content taller than the band is cut off instead of drawn past it. With the column aligned to
  // the start, the cut falls at the bottom and the split handle stays in view.
  return Element(toolkit::container(std::move(band).width(toolkit::Length::fill()))
                     .width(toolkit::Length::fill())
                     .height(toolkit::Length::fixed(bottom_band(wb, s)))
                     .align_y(toolkit::Alignment::Start)
                     .clip());
}

// One set of messages serves the closed bar, the open bar and the open menu's layer, so a title or
// an item reports the same way from each of them.
menu::MenuMessages<WorkbenchMessage> menu_messages() {
  return {
      [](std::optional<std::size_t> i) { return WorkbenchMessage{message::MenuTitlePressed{i}}; },
      [](std::size_t i) { return WorkbenchMessage{message::MenuTitleHovered{i}}; },
      [](std::size_t i) { return WorkbenchMessage{message::MenuItemHovered{i}}; }};
}

Element label_row(const Workbench& wb, float s) {
  return Element(toolkit::container(toolkit::text(project_label(wb))
                                        .size(12 * s)
                                        .line_height(1.3f)
                                        .color(theme::to_toolkit(wb.theme.muted))
                                        .no_wrap())
                     .height(kMenuBarHeight * s)
                     .padding(toolkit::Padding{0, 8, 0, 8})
                     .align_x(toolkit::Alignment::Start)
                     .center_y());
}

// The closed bar, kept with its layout while its titles, the project's label, the theme and the
// scale stay.
Element closed_menu_bar(const Workbench& wb, const std::vector<menus::Menu>& titles, float s) {
  // The key has to hold whatever the kept bar draws from. An input used in the closure but not
  // written here would leave the old bar on screen until some other input changed. The menu state
  // can stay out because view calls this only while the menu is closed.
  editor_render::KeyWriter key;
  key.put(editor_render::theme_serial(wb.theme)).put(s).text(project_label(wb));
  // Whether a prefix exists is written apart from its text, so a missing prefix and an empty one
  // give different keys.
  for (const menus::Menu& m : titles)
    key.text(m.title).put(m.prefix.has_value()).text(m.prefix.value_or(""));
  const toolkit::Sizing sizing{toolkit::Length::fill(), toolkit::Length::fixed(kMenuBarHeight * s)};
  // The closure holds the workbench by reference and works the titles out again, so it must run
  // while that workbench is alive.
  return toolkit::lazy<WorkbenchMessage>(key.take(), sizing, [&wb, s] {
    return menu::menu_bar_view(menus::menu_bar_titles(wb), wb.menu_bar, wb.theme, s,
                               menu_messages(), label_row(wb, s));
  });
}

struct Content {
  Element main;
  std::optional<Element> editor_dialog;
  // The File Manager pane's own dialog, over the window whether its tab shows or not.
  std::optional<Element> pane_dialog;
};

Content content(const Workbench& wb) {
  // Has to come first: with no project, start_page_shown is true as well, and its branch below
  // would dereference the editor to draw a tab strip.
  if (!wb.project) return {welcome::welcome_page_view(wb), std::nullopt, std::nullopt};
  std::optional<fm_bridge::PaneElements> pane = fm_bridge::pane_view(wb);
  std::optional<Element> pane_dialog;
  // Taken out before the focus test, so that the start page and the editor branch carry the pane's
  // dialog too.
  if (pane) pane_dialog = std::move(pane->overlay);
  if (pane && fm_bridge::file_manager_has_focus(wb)) {
    auto [area, dialog] = editor_area::editor_area_view(wb, std::move(pane->base));
    return {std::move(area), std::move(dialog), std::move(pane_dialog)};
  }
  // With a project open but a blank editor, the tab strip stays above the welcome page.
  if (start_page_shown(wb)) {
    Content blank{Element(toolkit::column<WorkbenchMessage>()
                              .push(lifted(editor_render::tab_strip_view(*wb.editor)))
                              .push(welcome::welcome_page_view(wb))
                              .width(toolkit::Length::fill())
                              .height(toolkit::Length::fill())),
                  std::nullopt, std::move(pane_dialog)};
    // This branch doesn't draw the editor's window, so a modal that owns the typing would take
    // keys unseen. The window is built for its dialog alone and the rest of it is dropped.
    if (editor_app::modal_owns_typing(*wb.editor)) {
      auto window = editor_render::window_view(*wb.editor);
      if (window.dialog) blank.editor_dialog = lifted(std::move(*window.dialog));
    }
    return blank;
  }
  auto window = editor_render::window_view(*wb.editor);
  Content shown{Element(toolkit::container(lifted(std::move(window.window)))
                            .width(toolkit::Length::fill())
                            .height(toolkit::Length::fill())),
                std::nullopt, std::move(pane_dialog)};
  if (window.dialog) shown.editor_dialog = lifted(std::move(*window.dialog));
  return shown;
}

}  // namespace

// A manifest named demo with target app and run target debug reads "demo · app → debug". The
// closed bar's key includes this text, so a change of target redraws the bar.
std::string project_label(const Workbench& wb) {
  if (!wb.project || !wb.active_target)
    return "No project \u00b7 " + shortcuts::display_for_chord("\u21e7\u2318O");
  // The result is dereferenced below, so an active target that is set must name a target of the
  // current manifest.
  const project::Target* target = project::find_target(wb.project->manifest, *wb.active_target);
  ZQM_INVARIANT(target != nullptr, "active target validated against the manifest");
  return wb.project->manifest.name + " \u00b7 " + target->name + " \u2192 " + target->run_target;
}

// The project test goes first and short-circuits, so the editor is not dereferenced without a
// project.
bool start_page_shown(const Workbench& wb) {
  return !wb.project || editor_host::is_blank(*wb.editor);
}

Element view(const Workbench& wb) {
  const float s = ui_scale(wb.text_size);
  // Entries are worked out only while a menu is open; the closed bar shows its titles.
  const auto menus = std::holds_alternative<menu::Closed>(wb.menu_bar) ? menus::menu_bar_titles(wb)
                                                                       : menus::menu_bar_model(wb);
  const ChromeMetrics metrics = chrome_metrics(wb);
  Content middle = content(wb);

  auto base = toolkit::column<WorkbenchMessage>();
  if (std::holds_alternative<menu::Closed>(wb.menu_bar)) {
    // Only the closed bar is kept between frames; an open one depends on the menu state, which the
    // key leaves out, and is built anew.
    base.push(closed_menu_bar(wb, menus, s));
  } else {
    base.push(
        menu::menu_bar_view(menus, wb.menu_bar, wb.theme, s, menu_messages(), label_row(wb, s)));
  }
  if (metrics.sidebar_shown) {
    base.push(
        Element(toolkit::row<WorkbenchMessage>()
                    .push(sidebar::sidebar_view(wb))
                    .push(ui::split_handle(
                        static_cast<std::uint8_t>(Split::SidebarWidth),
                        toolkit::ContainerStyle{.background = theme::to_toolkit(wb.theme.border)}))
                    .push(std::move(middle.main))
                    .width(toolkit::Length::fill())
                    .height(toolkit::Length::fill())));
  } else {
    base.push(std::move(middle.main));
  }
  // Pushed into the outer column and not beside the sidebar, so the band runs the full width of
  // the window.
  if (metrics.bottom_bar_shown) base.push(bottom_region(wb, s));
  Element window(toolkit::container(
                     std::move(base).width(toolkit::Length::fill()).height(toolkit::Length::fill()))
                     .width(toolkit::Length::fill())
                     .height(toolkit::Length::fill())
                     .background(theme::to_toolkit(wb.theme.bg)));

  // The order of the pushes is the stacking order, later ones on top. The tests from Settings on
  // are independent of each other: with Settings and About both open, About covers Settings.
  std::vector<Element> layers;
  layers.push_back(std::move(window));
  // The pane's own dialog lies right above the window, below the wizard and every dialog.
  if (middle.pane_dialog) layers.push_back(std::move(*middle.pane_dialog));
  // The open wizard takes the chooser's place; the chooser shows again when it closes.
  if (wb.setup_wizard) {
    layers.push_back(setup::wizard_view(wb));
  } else if (wb.setup_chooser) {
    layers.push_back(setup::chooser_view(wb));
  }
  if (wb.settings) layers.push_back(settings::settings_page_view(wb));
  if (wb.shortcuts_open) layers.push_back(shortcuts::keyboard_shortcuts_view(wb));
  if (wb.new_project) layers.push_back(dialogs::new_project_dialog_view(wb));
  if (wb.open_recent_open) layers.push_back(dialogs::open_recent_dialog_view(wb));
  if (wb.about_open) layers.push_back(dialogs::about_dialog_view(wb));
  if (wb.report_dialog) layers.push_back(dialogs::report_problem_view(wb));
  if (middle.editor_dialog) layers.push_back(std::move(*middle.editor_dialog));
  // The confirmation lies over every other dialog; only an open menu lies over it.
  if (wb.confirm) layers.push_back(dialogs::confirm_view(wb));
  // While a menu is open, menus holds the full model with its entries, as chosen at the top of
  // this method.
  if (auto open = menu::open_menu_view(menus, wb.menu_bar, wb.theme, wb.cell_width, wb.text_size, s,
                                       menu_messages())) {
    layers.push_back(std::move(*open));
  }
  // A stack even with the window alone: a menu or a dialog that comes and goes then adds and
  // takes a layer above it, and the window's widgets keep their state (every listing's scroll
  // position) across it.
  auto stack = toolkit::stack<WorkbenchMessage>();
  for (auto& layer : layers) stack.push(std::move(layer));
  return Element(std::move(stack).width(toolkit::Length::fill()).height(toolkit::Length::fill()));
}

}  // namespace tollix_app
