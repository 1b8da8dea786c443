#include "vessmer-editor/src/keyhelp/menu_bar.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "toolkit/src/lazy.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/message.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/keyhelp/menus.hpp"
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

// A number that changes whenever the theme does, and only then: equal numbers stand for
// equal themes, so it can stand for the theme in a kept part's key.
std::uint64_t theme_serial(const theme::ResolvedTheme& theme) {
  thread_local std::optional<theme::ResolvedTheme> last;
  thread_local std::uint64_t serial = 0;
  if (!last || !(*last == theme)) {
    last = theme;
    ++serial;
  }
  return serial;
}

template <class T>
void put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

toolkit::Element<EditorMessage> menu_row_view(const editor_app::EditorApp& app) {
  // The bar is made of its state, the theme and the scale alone: it is built again only when
  // one of them changes, and kept (with its layout) through the frames between.
  const float scale = editor_app::chrome_scale(app.font_size);
  std::string key;
  put(key, theme_serial(app.theme));
  put(key, scale);
  put(key, app.menu.index());
  std::visit(
      [&](const auto& state) {
        using S = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<S, menu::TitleFocused>) put(key, state.menu);
        if constexpr (std::is_same_v<S, menu::Open>) {
          put(key, state.menu);
          put(key, state.highlighted.has_value());
          put(key, state.highlighted.value_or(0));
        }
      },
      app.menu);
  const toolkit::Sizing sizing{toolkit::Length::fill(), toolkit::px(26 * scale)};
  return toolkit::lazy<EditorMessage>(
      std::move(key), sizing, [state = app.menu, theme = app.theme, scale] {
        // The closed bar shows only the titles: the menus' entries and their enabling rules
        // are not worked out for it on every frame.
        std::vector<menu::Menu<EditorMessage>> titles;
        for (std::string_view title : keyhelp::kMenuTitles)
          titles.push_back({title, std::nullopt, {}});
        return menu::menu_bar_view(titles, state, theme, scale, bar_messages());
      });
}

std::optional<toolkit::Element<EditorMessage>> dropdown_view(const editor_app::EditorApp& app) {
  // The menus are built only while a drop-down is shown.
  if (!std::holds_alternative<menu::Open>(app.menu)) return std::nullopt;
  return menu::open_menu_view(menu_entries(app), app.menu, app.theme, app.cell_width, app.font_size,
                              editor_app::chrome_scale(app.font_size), bar_messages());
}

}  // namespace editor_menu
