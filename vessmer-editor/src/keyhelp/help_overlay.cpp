/*
 * Builds the keyboard help panel and handles the keys pressed while it is open. The view and the
 * key handler both start from app.help_page: the view shows that category's rows inside a scroll
 * area named after the category, and the handler scrolls the area of the same name or moves to a
 * neighbouring page. Sizes come from ui_scale and help_layout, worked out afresh for each view
 * from the font size and window width, so no layout is stored.
 */
#include "vessmer-editor/src/keyhelp/help_overlay.hpp"

#include <algorithm>

#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/keyhelp/key_bindings.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace editor_help {
namespace {

namespace m = editor_app::message;
using editor_app::EditorMessage;
using toolkit::Length;

constexpr float kPanelMargin = 32;
constexpr float kPanelMaxWidth = 900;
constexpr float kUnreportedPanelWidth = 868;
// At scale 1 this equals the page's padding of 16 on both sides plus the 20 between the two
// columns, so a change to those in help_overlay_view belongs here too.
constexpr float kContentInset = 52;
constexpr std::uint8_t kVimProfile = 1;

keyhelp::Category category_of(const editor_app::EditorApp& app) {
  // The remainder keeps a page number past the end on an existing category.
  return static_cast<keyhelp::Category>(app.help_page % keyhelp::kCategoryCount);
}

Element help_row(const keyhelp::HelpRow& row, float scale, bool stacked, toolkit::Color muted) {
  auto key = toolkit::text(row.keys).size(14 * scale).line_height(1.3f);
  auto description =
      toolkit::text(std::string(row.description)).size(14 * scale).line_height(1.3f).color(muted);
  // In a narrow panel the keys go above their description; side by side, the fixed key width would
  // leave the text too little room.
  if (stacked) return toolkit::column(std::move(key), std::move(description)).spacing(4 * scale);
  return toolkit::row(toolkit::container(std::move(key)).width(170 * scale),
                      std::move(description).width(Length::fill()))
      .spacing(12 * scale);
}

Element category_column(const editor_app::EditorApp& app, float scale, float width) {
  auto entries = toolkit::column<EditorMessage>().spacing(4 * scale).width(width);
  for (std::uint8_t i = 0; i < keyhelp::kCategoryCount; ++i) {
    const bool current = i == app.help_page;
    auto name = toolkit::text(std::string(keyhelp::category_name(keyhelp::Category{i})))
                    .size(14 * scale)
                    .weight(current ? toolkit::Weight::Bold : toolkit::Weight::Normal);
    // Each button carries its own index, the same number that step_category works with.
    entries.push(toolkit::button<EditorMessage>(std::move(name))
                     .on_press(EditorMessage{m::SetHelpPage{i}})
                     .width(Length::fill()));
  }
  return entries;
}

}  // namespace

float ui_scale(float font_size) {
  const float s = font_size / 15;
  // Above the base size of 15 just half of the growth counts, so large fonts do not blow up the
  // panel: 30 gives 1.5 and not 2. Smaller fonts scale in full, 12 giving 0.8. Both branches meet
  // at 1, so there is no jump.
  return s > 1 ? 1 + (s - 1) / 2 : s;
}

// Worked at scale 1: a window of 1000 gives a panel of 900, a column of 160 and 688 for the
// content, so rows stay side by side. A window of 600 gives 568, 160 and 356, and 356 is below
// 520, so they stack.
HelpLayout help_layout(std::optional<float> window_width, float scale) {
  HelpLayout layout;
  // The lower bound of 1 keeps the width positive in a window narrower than the margin.
  layout.panel_width = window_width ? std::clamp(*window_width - kPanelMargin, 1.0f, kPanelMaxWidth)
                                    : kUnreportedPanelWidth;
  // The share of the panel takes over when it is narrow or the scale is large, so the category
  // names cannot crowd out the rows.
  layout.column_width = std::min(160 * scale, 0.32f * layout.panel_width);
  layout.content_width = std::max(1.0f, layout.panel_width - layout.column_width - kContentInset);
  // The limit grows with the scale: at 1.5 it is 780, so a panel of 900 with 608 left for content
  // stacks.
  layout.stacked = 520 * scale > layout.content_width;
  return layout;
}

std::string scroll_id(std::uint8_t category) {
  // No remainder is needed here, as category_slug applies one. The view passes a reduced category
  // and help_key the raw page, and both get the same id.
  return "editor-help-" +
         std::string(keyhelp::category_slug(static_cast<keyhelp::Category>(category)));
}

std::uint8_t step_category(std::uint8_t category, bool forward) {
  const auto n = static_cast<std::uint8_t>(keyhelp::kCategoryCount);
  // Going back adds n - 1 instead of taking 1 away, so the sum never falls below zero. With seven
  // categories, back from 0 is (0 + 6) % 7 = 6 and forward from 6 is 0.
  return static_cast<std::uint8_t>((category % n + (forward ? 1 : n - 1)) % n);
}

// Works out scale and layout from the same inputs as help_overlay_view, so the stacking decision
// fits the panel the rows are placed in.
Element shortcut_rows(const editor_app::EditorApp& app) {
  const float scale = ui_scale(app.font_size);
  const HelpLayout layout = help_layout(app.window_width, scale);
  const toolkit::Color muted = theme::to_toolkit(app.theme.muted);
  auto rows = toolkit::column<EditorMessage>().spacing(12 * scale);
  for (const auto& row :
       keyhelp::help_rows(category_of(app), kCtrlShortcuts, app.keymap_profile == kVimProfile))
    rows.push(help_row(row, scale, layout.stacked, muted));
  return rows;
}

Element help_overlay_view(const editor_app::EditorApp& app) {
  const float scale = ui_scale(app.font_size);
  const HelpLayout layout = help_layout(app.window_width, scale);
  const keyhelp::Category category = category_of(app);

  auto title =
      toolkit::text(std::string(keyhelp::category_name(category)) + kTitleSuffix).size(18 * scale);
  auto hint = toolkit::text(kHint).size(12 * scale).color(theme::to_toolkit(app.theme.muted));
  auto content =
      toolkit::column<EditorMessage>(std::move(title), std::move(hint), shortcut_rows(app))
          .spacing(12 * scale)
          .width(Length::fill());
  auto close = toolkit::button<EditorMessage>(toolkit::text("Close (Esc)").size(16 * scale))
                   .padding(toolkit::Padding::symmetric(4 * scale, 10 * scale))
                   .on_press(EditorMessage{m::ToggleHelp{}});

  // The page: the category column beside the content, which scrolls under the category's
  // id, and the Close button below.
  auto body = toolkit::row<EditorMessage>(category_column(app, scale, layout.column_width),
                                          toolkit::scrollable(std::move(content))
                                              .id(scroll_id(static_cast<std::uint8_t>(category)))
                                              .width(Length::fill())
                                              .height(Length::fill()))
                  .spacing(20 * scale)
                  .height(Length::fill());
  auto page = toolkit::column<EditorMessage>(std::move(body), std::move(close))
                  .spacing(12 * scale)
                  .padding(16 * scale)
                  .height(Length::fill());
  return toolkit::container(std::move(page))
      .id("editor-help")
      .width(layout.panel_width)
      .height(Length::fill())
      .background(theme::to_toolkit(app.theme.surface))
      .text_color(theme::to_toolkit(app.theme.fg));
}

// An empty result means the key was not handled here; a task, even one that does nothing, means it
// was.
std::optional<toolkit::Task<EditorMessage>> help_key(editor_app::EditorApp& app,
                                                     const toolkit::KeyPressed& key) {
  using toolkit::NamedKey;
  const toolkit::NamedKey* named = key.key.as_named();
  // Keys without a name, such as letters, are left to the caller.
  if (named == nullptr) return std::nullopt;
  // A page change is a message of its own, so the update's bookkeeping follows it.
  const auto step = [&](bool forward) {
    return editor_app::update(
        app, editor_app::message::SetHelpPage{step_category(app.help_page, forward)});
  };
  const auto scroll = [&](float dy) {
    // The id has to match the one the view gave its scroll area, or the scroll would find no
    // target.
    return toolkit::task::scroll_by<EditorMessage>(scroll_id(app.help_page), {0, dy});
  };
  switch (*named) {
    case NamedKey::Tab:
      return step(!key.modifiers.shift);
    case NamedKey::ArrowRight:
      return step(true);
    case NamedKey::ArrowLeft:
      return step(false);
    case NamedKey::ArrowDown:
      return scroll(kScrollStep);
    case NamedKey::ArrowUp:
      return scroll(-kScrollStep);
    case NamedKey::Escape:
      // Closes the panel directly, and the empty task still reports the key as used.
      app.help_open = false;
      return toolkit::Task<EditorMessage>::none();
    default:
      return std::nullopt;
  }
}

}  // namespace editor_help
