#include "vessmer-editor/src/render/menu_bar.hpp"

#include <optional>
#include <type_traits>

#include "toolkit/src/lazy.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/message.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/keyhelp/menus.hpp"
#include "vessmer-editor/src/render/kept.hpp"
#include "zqm-core/src/ui/menu_view.hpp"

namespace editor_menu {
namespace {

using editor_app::EditorMessage;
namespace message = editor_app::message;

const menu::MenuMessages<EditorMessage>& bar_messages() {
  static const menu::MenuMessages<EditorMessage> messages{
      [](std::optional<std::size_t> title) {
        return EditorMessage(message::MenuTitlePressed{title.has_value(), title.value_or(0)});
      },
      [](std::size_t title) { return EditorMessage(message::MenuTitleHovered{title}); },
      [](std::size_t entry) { return EditorMessage(message::MenuItemHovered{entry}); },
  };
  return messages;
}

}  // namespace

toolkit::Element<EditorMessage> menu_row_view(const editor_app::EditorApp& app) {
  // The bar is made of its state, the theme and the scale alone: it is built again only when
  // one of them changes, and kept (with its layout) through the frames between.
  const float scale = editor_app::chrome_scale(app.font_size);
  editor_render::KeyWriter key;
  key.put(editor_render::theme_serial(app.theme)).put(scale).put(app.menu.index());
  std::visit(
      [&](const auto& state) {
        using S = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<S, menu::TitleFocused>) key.put(state.menu);
        if constexpr (std::is_same_v<S, menu::Open>) {
          key.put(state.menu).put(state.highlighted.has_value());
          key.put(state.highlighted.value_or(0));
        }
      },
      app.menu);
  const toolkit::Sizing sizing{toolkit::Length::fill(), toolkit::px(26 * scale)};
  return toolkit::lazy<EditorMessage>(key.take(), sizing, [&app, scale] {
    // Built during the frame's rebuild, from the state this view shows. The closed bar
    // shows only the titles: the menus' entries and their enabling rules are not worked
    // out for it on every frame.
    std::vector<menu::Menu<EditorMessage>> titles;
    for (std::string_view title : keyhelp::kMenuTitles) titles.push_back({title, std::nullopt, {}});
    return menu::menu_bar_view(titles, app.menu, app.theme, scale, bar_messages());
  });
}

std::optional<toolkit::Element<EditorMessage>> dropdown_view(const editor_app::EditorApp& app) {
  // The menus are built only while a drop-down is shown.
  if (!std::holds_alternative<menu::Open>(app.menu)) return std::nullopt;
  return menu::open_menu_view(menu_entries(app), app.menu, app.theme, app.cell_width, app.font_size,
                              editor_app::chrome_scale(app.font_size), bar_messages());
}

}  // namespace editor_menu
