/*
 * Builds the settings page afresh from the editor state: the chosen section's body is laid out,
 * and the shared card frames it with the section list and the footer. The measures are taken once
 * at the top and passed down, so the rows are sized for the same card that modal_page_card draws.
 * The controls here only send messages; the state changes where those are handled.
 */
#include "vessmer-editor/src/render/settings_page.hpp"

#include <algorithm>
#include <string>

#include "toolkit/src/flex.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/messages/settings.hpp"
#include "vessmer-editor/src/render/choice_lists.hpp"
#include "vessmer-editor/src/render/color_picker.hpp"
#include "vessmer-editor/src/render/page_card.hpp"
#include "vessmer-editor/src/render/settings_pieces.hpp"
#include "vessmer-editor/src/sidebar/pieces.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace editor_render {
namespace {

namespace m = editor_app::message;
using editor_app::EditorApp;
using editor_app::EditorMessage;

// The section number that shows the tab groups; the page shows General for any other value.
constexpr std::uint8_t kTabGroups = 1;

// Takes a finished size, so callers multiply by the scale themselves, and sets no font.
toolkit::Text page_text(std::string text, float size, theme::Color color) {
  return std::move(toolkit::text(std::move(text)).size(size).color(theme::to_toolkit(color)));
}

Element general_body(const EditorApp& app, const PageMeasures& pm) {
  // The width left beside the category column, by which settings_row chooses its layout: a card of
  // 868 with a column of 160 leaves 656. The floor of 1 keeps it positive in a very narrow window.
  const float width = std::max(1.0f, pm.width - pm.column - kPageContentInset);
  auto rows = toolkit::column<EditorMessage>().spacing(12 * pm.scale);
  for (const auto& row : editor_app::settings_schema(app))
    rows.push(settings_row(row, app.theme, pm.scale, width));
  return rows;
}

Element group_entry(const EditorApp& app, const tabs::TabGroup& group, float s) {
  const auto& palette = app.theme.group_colors;
  // Membership is read from the tabs themselves, so the tabs of a collapsed group are counted too.
  const auto members =
      std::ranges::count_if(app.tabs.tabs, [&](const auto& tab) { return tab.group == group.id; });
  // A slot beyond the palette wraps round: with eight colours, slot 9 would take the one at index
  // 1.
  auto label = page_text(group.name + " · " + std::to_string(members), 14 * s,
                         palette[group.color_slot % palette.size()]);
  // The label names what a press will do, not the present state.
  auto collapse = chip_button(group.collapsed ? "Expand" : "Collapse", app.theme.accent, s)
                      .on_press(EditorMessage{m::ToggleGroupCollapsed{group.id}});
  auto heading = toolkit::row<EditorMessage>(std::move(label), std::move(collapse))
                     .spacing(10)
                     .align(toolkit::Alignment::Center);
  return toolkit::column<EditorMessage>(
             std::move(heading), group_colour_swatches(palette, false, s, app.theme.accent, true,
                                                       group.color_slot, group.id))
      .spacing(8);
}

Element groups_body(const EditorApp& app, float s) {
  // Returning here also leaves out the Ungroup All button, which would have nothing to act on.
  if (app.tabs.groups.empty()) {
    return page_text(
        "No tab groups yet. Drag one tab onto another, or use Tabs ▸ Group with Next Tab.", 13 * s,
        app.theme.muted);
  }
  auto body = toolkit::column<EditorMessage>().spacing(16);
  for (const auto& group : app.tabs.groups) body.push(group_entry(app, group, s));
  body.push(
      chip_button("Ungroup All", app.theme.danger, s).on_press(EditorMessage{m::UngroupAllTabs{}}));
  return body;
}

}  // namespace

Element settings_page_view(const EditorApp& app) {
  const PageMeasures pm = page_measures(app);
  const float s = pm.scale;
  const bool groups = app.settings_section == kTabGroups;
  auto sections = category_list(settings_sections(app.settings_section), app.theme.fg,
                                app.theme.accent, pm.column, s);
  auto header =
      page_text(groups ? "Tab Groups" : "General", 18 * s, app.theme.accent).font(hack_font());
  auto note =
      page_text("Previewed as you change it, and put back by Dismiss.", 12 * s, app.theme.muted);
  auto content =
      toolkit::column<EditorMessage>(std::move(header), std::move(note),
                                     groups ? groups_body(app, s) : general_body(app, pm))
          .spacing(16);
  auto footer =
      toolkit::row<EditorMessage>(
          chip_button("Save", app.theme.accent, s).on_press(EditorMessage{m::SaveSettings{}}),
          chip_button("Dismiss (Esc)", app.theme.muted, s)
              .on_press(EditorMessage{m::DismissSettings{}}))
          .spacing(8);
  return modal_page_card(app, std::move(sections), std::move(content), std::move(footer),
                         kSettingsContentId);
}

}  // namespace editor_render
