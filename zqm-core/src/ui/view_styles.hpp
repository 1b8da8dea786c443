// The looks the workbench, the editor and the File Manager hand to containers, buttons and scroll
// bars. Each recipe turns theme colours, or colours the calling view passes in, and a widget's
// status into a style record. An alpha a recipe names replaces the given colour's own alpha.
// Pure functions; none keeps state.
#pragma once

#include "toolkit/src/button.hpp"
#include "toolkit/src/pick_list.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/style.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/toggles.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace theme {
struct WidgetPalette;
}

namespace view_styles {

using theme::Color;
using theme::ResolvedTheme;

// The colour with `alpha` in place of its own: the tints and fades the recipes below use, for
// views that colour a text, a rule or a field the same way; at_alpha gives it as the toolkit's.
Color with_alpha(Color color, float alpha);
toolkit::Color at_alpha(Color color, float alpha);

// Containers. Unless a recipe says otherwise there is no text colour and no background, the
// border is transparent with width 0 and radius 0, and there is no shadow.

// The given colour as the background: the welcome banner, many File Manager and editor boxes,
// and sidebar entries with a background of their own.
toolkit::ContainerStyle background(Color color);
// Panels, the sidebar and bottom panel backgrounds, the menu bar strip, split handles.
toolkit::ContainerStyle panel(const ResolvedTheme& theme);
// Parts of the bottom panel.
toolkit::ContainerStyle panel_part(const ResolvedTheme& theme);
// The bar inside a split handle.
toolkit::ContainerStyle split_bar(const ResolvedTheme& theme);
// The drop-down of the open menu.
toolkit::ContainerStyle open_menu(const ResolvedTheme& theme);
// A menu bar title: `open_color` tinted while its menu is open, else `closed_color` as given.
toolkit::ContainerStyle menu_title(Color open_color, Color closed_color, bool open);
// An item of the open menu, tinted while highlighted.
toolkit::ContainerStyle menu_item(Color color, bool highlighted);
// The one-unit line between groups of the open menu.
toolkit::ContainerStyle menu_separator(const ResolvedTheme& theme);
// Settings categories and wizard choices, tinted while chosen.
toolkit::ContainerStyle choice(Color color, bool chosen);
// Rows of a Settings page, tinted with the accent while chosen.
toolkit::ContainerStyle settings_row(const ResolvedTheme& theme, bool chosen);
// Rows of lists that mark one row (Open Recent, the sidebar's tabs, bottom panel rows).
toolkit::ContainerStyle list_row(const ResolvedTheme& theme, bool marked);
// Entries of the machine-control menu.
toolkit::ContainerStyle machine_menu_entry(const ResolvedTheme& theme);
// Bottom panel entries, filled with the accent while marked.
toolkit::ContainerStyle accent_entry(const ResolvedTheme& theme, bool marked);
// Sidebar rows, filled with the selection colour while marked.
toolkit::ContainerStyle sidebar_row(const ResolvedTheme& theme, bool marked);
// The backdrop that dims the window behind every dialog.
toolkit::ContainerStyle backdrop(Color color);
// Dialog boxes.
toolkit::ContainerStyle dialog(Color background, Color border);
// Help tips.
toolkit::ContainerStyle help_tip(Color text, Color background, Color border);
// Framed blocks of a Markdown page.
toolkit::ContainerStyle framed_block(Color background, Color border);
// The welcome page's pill-shaped labels: filled at `alpha` when it is above 0, always outlined,
// rounded to half of `height`.
toolkit::ContainerStyle pill(Color color, float alpha, float height);

// Buttons.

// Outlined and lightly filled; faded while disabled.
toolkit::ButtonStyleFn standard_button(Color color);
// Unframed; filled only under the pointer, faded while disabled.
toolkit::ButtonStyleFn quiet_button(Color color);
// An icon with its label: filled under the pointer only while `lit`; its text keeps `text`.
toolkit::ButtonStyleFn labelled_icon_button(Color hover, Color text, bool lit);
// A link-like text: full strength under the pointer, slightly faded otherwise.
toolkit::ButtonStyleFn text_button(Color color);

// The toggle switches of the settings pages: `on` while on, `off` while off, the track that
// colour at 12 % (25 % under the pointer) inside a 1-unit border of it, the knob filled with
// it and rimmed in `rim`; the label keeps the inherited text colour.
toolkit::TogglerStyleFn switch_look(Color on, Color off, Color rim);

// Drop-down lists drawn from a palette: the closed field by its status, the open list, and the
// scroll bar of an open list too long for the window.
toolkit::PickListStyleFn drop_down(const theme::WidgetPalette& palette);
toolkit::PickListMenuStyle drop_down_menu(const theme::WidgetPalette& palette);
toolkit::ScrollableStyleFn drop_down_scrollbar(const theme::WidgetPalette& palette);

// A text field on `background` in a 1-unit `border` frame of radius 3 that turns `accent` while
// the field has the keys; text and caret `fg`, placeholder `muted`, marked text `selection`.
toolkit::TextInputStyle text_field(const ResolvedTheme& theme, Color background);

// The text inputs of the File Manager's dialogs, from three colours (the dialogs pass
// `surface_2`, `accent` and `fg`): on `background`, a 1-unit `border` frame of radius 4 at that
// colour's own alpha while the input has the keys and at 0.35 of it otherwise; value, caret and
// icon `text`, the placeholder `text` at 0.45 of its alpha, marked text `border` at 0.35 of its
// alpha. Unlike the recipes above, these alphas multiply the colour's own.
toolkit::TextInputStyle input_style(Color background, Color border, Color text);

// The scroll bars of scrollable views: scrollers in `scroller` whose idle strength is `fade`,
// and `dragged` for the bar being dragged.
toolkit::ScrollableStyle scroll_bar(Color scroller, Color dragged, float fade,
                                    toolkit::ScrollableStatus status);

}  // namespace view_styles
