/*
 * Draws the keyboard help from app.help_page and handles the keys that move through it. The view
 * turns the page number into a category, lists that category's shortcuts and puts them in the
 * modal page card beside the list of categories. The key handler changes the page through the
 * editor's update and scrolls by naming the scroll area, so the view and the handler must both
 * take the area's id from scroll_id.
 */
#include "vessmer-editor/src/render/help_overlay.hpp"

#include <algorithm>

#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/keyhelp/key_bindings.hpp"
#include "vessmer-editor/src/render/choice_lists.hpp"
#include "vessmer-editor/src/render/page_card.hpp"
#include "vessmer-editor/src/render/settings_pieces.hpp"
#include "vessmer-editor/src/sidebar/pieces.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace editor_help {
namespace {

namespace m = editor_app::message;
using editor_app::EditorMessage;
using toolkit::Length;

// The value of app.keymap_profile for which help_rows gets true as its last argument.
constexpr std::uint8_t kVimProfile = 1;

// The remainder keeps the cast inside the enumeration whatever the page number: with seven
// categories, page 9 reads as category 2.
keyhelp::Category category_of(const editor_app::EditorApp& app) {
  return static_cast<keyhelp::Category>(app.help_page % keyhelp::kCategoryCount);
}

}  // namespace

// The number is cast as it stands, without wrapping, so it must be below kCategoryCount.
std::string scroll_id(std::uint8_t category) {
  return "editor-help-" +
         std::string(keyhelp::category_slug(static_cast<keyhelp::Category>(category)));
}

// Going back adds n - 1, because subtracting 1 from category 0 would give a negative remainder:
// with n = 7, back from 0 is (0 + 6) % 7 = 6, and forward from 6 is (6 + 1) % 7 = 0. A category
// past the end is reduced into range first.
std::uint8_t step_category(std::uint8_t category, bool forward) {
  const auto n = static_cast<std::uint8_t>(keyhelp::kCategoryCount);
  return static_cast<std::uint8_t>((category % n + (forward ? 1 : n - 1)) % n);
}

Element shortcut_rows(const editor_app::EditorApp& app) {
  auto rows =
      toolkit::column<EditorMessage>().spacing(12 * editor_app::chrome_scale(app.font_size));
  for (const auto& row :
       keyhelp::help_rows(category_of(app), kCtrlShortcuts, app.keymap_profile == kVimProfile))
    rows.push(editor_render::shortcut_row(app, std::string(row.keys), row.description));
  return rows;
}

Element help_overlay_view(const editor_app::EditorApp& app) {
  const float scale = editor_app::chrome_scale(app.font_size);
  const editor_render::PageMeasures page = editor_render::page_measures(app);
  const keyhelp::Category category = category_of(app);

  auto title = toolkit::text(std::string(keyhelp::category_name(category)) + kTitleSuffix)
                   .size(18 * scale)
                   .color(theme::to_toolkit(app.theme.accent));
  auto hint = toolkit::text(kHint).size(12 * scale).color(theme::to_toolkit(app.theme.muted));
  auto content =
      toolkit::column<EditorMessage>(std::move(title), std::move(hint), shortcut_rows(app))
          .spacing(12 * scale)
          .width(Length::fill());
  // The footer button has the settings page's chip look.
  auto close = editor_render::chip_button("Close (Esc)", app.theme.muted, scale)
                   .on_press(EditorMessage{m::ToggleHelp{}});
  auto categories = editor_render::category_list(editor_render::help_categories(app), app.theme.fg,
                                                 app.theme.accent, page.column, scale);
  return toolkit::container(editor_render::modal_page_card(
                                app, std::move(categories), std::move(content), std::move(close),
                                scroll_id(static_cast<std::uint8_t>(category))))
      .id("editor-help")
      .width(Length::fill())
      .height(Length::fill());
}

// An empty optional tells the caller that the key was not used here, while a task, even an empty
// one, tells it that the key was handled. A key without a named form goes back unused at once.
std::optional<toolkit::Task<EditorMessage>> help_key(editor_app::EditorApp& app,
                                                     const toolkit::KeyPressed& key) {
  using toolkit::NamedKey;
  const toolkit::NamedKey* named = key.key.as_named();
  if (named == nullptr) return std::nullopt;
  // A page change is a message of its own, so the update's bookkeeping follows it.
  const auto step = [&](bool forward) {
    return editor_app::update(
        app, editor_app::message::SetHelpPage{step_category(app.help_page, forward)});
  };
  const auto scroll = [&](float dy) {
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
      // The flag is cleared directly here, where the Close button sends ToggleHelp instead.
      app.help_open = false;
      return toolkit::Task<EditorMessage>::none();
    default:
      return std::nullopt;
  }
}

}  // namespace editor_help
