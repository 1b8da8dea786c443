// The menu bar and its open drop-down, drawn afresh every frame from the application's
// menus and MenuState. Widths and places come from character counts times the monospace
// cell advance, so nothing is measured to place the drop-down. The typed functions here
// only erase the message type; the trees are built in menu_view.cpp.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "toolkit/src/element.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/text_widget.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/menu.hpp"

namespace menu {

// The three messages the views send besides the items' own; the application answers them
// with press_title, hover_title and hover_item.
template <class Message>
struct MenuMessages {
  std::function<Message(std::optional<std::size_t>)> title_pressed;  // none: the backdrop
  std::function<Message(std::size_t)> title_hovered;
  std::function<Message(std::size_t)> item_hovered;  // an entry index
};

namespace detail {

// A line of a menu's text, in the monospaced font: the bar's titles, the items of the drop-down
// and of the context menus.
toolkit::Text menu_text(std::string_view content, float size, theme::Color color);

struct Title {
  std::string_view title;
  std::optional<std::string_view> prefix;
};

struct Row {
  bool separator = false;
  std::string_view label;
  std::optional<std::string_view> hint;
  bool enabled = false;
  toolkit::AnyMessage message;  // a copy of the item's, for enabled items
};

struct Messages {
  std::function<toolkit::AnyMessage(std::optional<std::size_t>)> title_pressed;
  std::function<toolkit::AnyMessage(std::size_t)> title_hovered;
  std::function<toolkit::AnyMessage(std::size_t)> item_hovered;
};

template <class Message>
Messages erase(const MenuMessages<Message>& m) {
  return {[f = m.title_pressed](std::optional<std::size_t> i) { return toolkit::AnyMessage(f(i)); },
          [f = m.title_hovered](std::size_t i) { return toolkit::AnyMessage(f(i)); },
          [f = m.item_hovered](std::size_t i) { return toolkit::AnyMessage(f(i)); }};
}

template <class Message>
std::vector<Title> titles(const std::vector<Menu<Message>>& menus) {
  std::vector<Title> out;
  out.reserve(menus.size());
  for (const auto& m : menus) out.push_back({m.title, m.prefix});
  return out;
}

std::unique_ptr<toolkit::Widget> bar(std::span<const Title> titles, const MenuState& state,
                                     const theme::ResolvedTheme& theme, float scale,
                                     std::unique_ptr<toolkit::Widget> trailing,
                                     const Messages& messages);
std::unique_ptr<toolkit::Widget> dropdown(std::span<const Title> titles, std::size_t menu,
                                          std::optional<std::size_t> highlighted,
                                          std::span<const Row> rows,
                                          const theme::ResolvedTheme& theme, float cell_advance,
                                          float text_size, float scale, const Messages& messages);
std::unique_ptr<toolkit::Widget> panel(std::unique_ptr<toolkit::Widget> rows, float width,
                                       const theme::ResolvedTheme& theme,
                                       std::optional<toolkit::WidgetId> id = std::nullopt);
// Lays the content out free of the parent's limits, so a panel that does not fit the window
// keeps its size and runs past the window's edge instead of being squeezed.
std::unique_ptr<toolkit::Widget> unbounded(std::unique_ptr<toolkit::Widget> content);

}  // namespace detail

template <class Message>
toolkit::Element<Message> menu_bar_view(
    const std::vector<Menu<Message>>& menus, const MenuState& state,
    const theme::ResolvedTheme& theme, float scale, const MenuMessages<Message>& messages,
    std::type_identity_t<std::optional<toolkit::Element<Message>>> trailing = {}) {
  const auto t = detail::titles(menus);
  return toolkit::Element<Message>(
      detail::bar(t, state, theme, scale, trailing ? std::move(*trailing).into_widget() : nullptr,
                  detail::erase(messages)));
}

// Nothing unless a drop-down is open on a menu of the list. The result is two layers over
// the whole window, for the application to put above every other layer.
template <class Message>
std::optional<toolkit::Element<Message>> open_menu_view(const std::vector<Menu<Message>>& menus,
                                                        const MenuState& state,
                                                        const theme::ResolvedTheme& theme,
                                                        float cell_advance, float text_size,
                                                        float scale,
                                                        const MenuMessages<Message>& messages) {
  const auto* open = std::get_if<Open>(&state);
  if (open == nullptr || open->menu >= menus.size()) return std::nullopt;
  std::vector<detail::Row> rows;
  rows.reserve(menus[open->menu].entries.size());
  for (const auto& entry : menus[open->menu].entries) {
    detail::Row& row = rows.emplace_back();
    if (const auto* item = std::get_if<MenuItem<Message>>(&entry)) {
      row.label = item->label;
      if (item->hint) row.hint = *item->hint;
      row.enabled = item->enabled;
      if (item->enabled) row.message = toolkit::AnyMessage(item->message);
    } else {
      row.separator = true;
    }
  }
  const auto t = detail::titles(menus);
  return toolkit::Element<Message>(detail::dropdown(t, open->menu, open->highlighted, rows, theme,
                                                    cell_advance, text_size, scale,
                                                    detail::erase(messages)));
}

// The framed panel of drop-downs and context menus: fixed width (its 1-pixel padding inside
// it), `surface` background, a 1-pixel `accent` border with radius 2.
template <class Message>
toolkit::Element<Message> dropdown_panel(toolkit::Element<Message> rows, float width,
                                         const theme::ResolvedTheme& theme) {
  return toolkit::Element<Message>(detail::panel(std::move(rows).into_widget(), width, theme));
}

// A 7 × scale row holding a 1-pixel rule inset by 6 × scale at each side.
toolkit::Element<toolkit::Never> separator_row(float scale, const theme::ResolvedTheme& theme);

}  // namespace menu
