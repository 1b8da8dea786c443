// The menu model: menus rebuilt from the application's state whenever they are drawn or a
// key is routed to them, and the one stored record, MenuState, that names menus and entries
// by position. Generic over the application's message type.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/src/keyboard.hpp"

namespace menu {

template <class Message>
struct MenuItem {
  std::string_view label;           // constant text
  std::optional<std::string> hint;  // display only, never matched against key presses
  Message message;
  bool enabled = true;
};

struct Separator {
  friend bool operator==(const Separator&, const Separator&) = default;
};

template <class Message>
using MenuEntry = std::variant<MenuItem<Message>, Separator>;

template <class Message>
struct Menu {
  std::string_view title;
  std::optional<std::string_view> prefix;
  std::vector<MenuEntry<Message>> entries;
};

struct Closed {
  friend bool operator==(const Closed&, const Closed&) = default;
};
struct TitleFocused {
  std::size_t menu = 0;
  friend bool operator==(const TitleFocused&, const TitleFocused&) = default;
};
struct Open {
  std::size_t menu = 0;
  std::optional<std::size_t> highlighted;
  // Opened from the keyboard: the pointer's hover over the titles leaves it where the keys put
  // it, and a press on its title hands it to the pointer instead of closing it.
  bool from_keys = false;
  friend bool operator==(const Open&, const Open&) = default;
};
using MenuState = std::variant<Closed, TitleFocused, Open>;

template <class Message>
struct MenuBar {
  std::vector<Menu<Message>> menus;
  MenuState state;
};

// --- pointer operations -------------------------------------------------------------------

// No index: a press below the bar that no enabled item took.
inline void press_title(MenuState& state, std::optional<std::size_t> index) {
  if (!index) {
    state = Closed{};
    return;
  }
  if (const auto* open = std::get_if<Open>(&state);
      open && open->menu == *index && !open->from_keys) {
    state = Closed{};
  } else {
    state = Open{*index, std::nullopt};
  }
}

// Hovering titles only switches between drop-downs; it never opens a closed or focused bar.
inline void hover_title(MenuState& state, std::size_t index) {
  if (const auto* open = std::get_if<Open>(&state);
      open && open->menu != index && !open->from_keys) {
    state = Open{index, std::nullopt};
  }
}

inline void hover_item(MenuState& state, std::size_t entry) {
  if (auto* open = std::get_if<Open>(&state)) open->highlighted = entry;
}

inline void close(MenuState& state) {
  state = Closed{};
}
inline void focus_bar(MenuState& state) {
  state = TitleFocused{0};
}
// The menu's drop-down drawn as the keys opened it, nothing highlighted yet.
inline void open_from_keys(MenuState& state, std::size_t menu) {
  state = Open{menu, std::nullopt, true};
}

// --- keyboard -------------------------------------------------------------------------------

template <class Message>
bool is_enabled_item(const MenuEntry<Message>& entry) {
  const auto* item = std::get_if<MenuItem<Message>>(&entry);
  return item != nullptr && item->enabled;
}

// The first enabled item after `current`, wrapping; with no current entry, from the top.
// With no enabled item, `current` comes back unchanged.
template <class Message>
std::optional<std::size_t> next_selectable(const std::vector<Menu<Message>>& menus,
                                           std::size_t menu, std::optional<std::size_t> current) {
  if (menu >= menus.size()) return current;
  const auto& entries = menus[menu].entries;
  const std::size_t count = entries.size();
  const std::size_t start = current ? *current + 1 : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = (start + i) % count;
    if (is_enabled_item(entries[at])) return at;
  }
  return current;
}

namespace detail {

template <class Message>
std::optional<std::size_t> previous_selectable(const Menu<Message>& menu,
                                               std::optional<std::size_t> current) {
  const std::size_t count = menu.entries.size();
  if (count == 0) return std::nullopt;
  // Walk downwards modulo count; adding count before each subtraction keeps it unsigned.
  std::size_t at = current ? (*current % count + count - 1) % count : count - 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (is_enabled_item(menu.entries[at])) return at;
    at = (at + count - 1) % count;
  }
  return std::nullopt;
}

}  // namespace detail

// Every key press goes here while the state is not Closed. Modifiers are not consulted; only
// Enter, the four arrows, Escape and F10 do anything. Returns a copy of the chosen item's
// message. A stored index that no longer fits the menus closes the bar rather than reading
// outside the lists.
template <class Message>
std::optional<Message> key_navigation(MenuState& state, const std::vector<Menu<Message>>& menus,
                                      const toolkit::Key& key) {
  const std::size_t n = menus.size();
  if (n == 0) {
    state = Closed{};
    return std::nullopt;
  }
  const toolkit::NamedKey* named = key.as_named();
  if (named == nullptr) return std::nullopt;
  using toolkit::NamedKey;

  if (std::holds_alternative<Closed>(state)) {
    if (*named == NamedKey::Escape || *named == NamedKey::F10) state = Closed{};
    return std::nullopt;
  }

  if (auto* focused = std::get_if<TitleFocused>(&state)) {
    const std::size_t m = focused->menu;
    if (m >= n) {
      state = Closed{};
      return std::nullopt;
    }
    switch (*named) {
      case NamedKey::Enter:
      case NamedKey::ArrowDown:
        state = Open{m, next_selectable(menus, m, std::nullopt)};
        break;
      case NamedKey::ArrowRight:
        state = TitleFocused{(m + 1) % n};
        break;
      case NamedKey::ArrowLeft:
        state = TitleFocused{(m + n - 1) % n};
        break;
      case NamedKey::Escape:
      case NamedKey::F10:
        state = Closed{};
        break;
      default:
        break;
    }
    return std::nullopt;
  }

  auto& open = std::get<Open>(state);
  const std::size_t m = open.menu;
  if (m >= n || (open.highlighted && *open.highlighted >= menus[m].entries.size())) {
    state = Closed{};
    return std::nullopt;
  }
  switch (*named) {
    case NamedKey::Enter:
      if (open.highlighted) {
        const auto& entry = menus[m].entries[*open.highlighted];
        if (const auto* item = std::get_if<MenuItem<Message>>(&entry); item && item->enabled) {
          state = Closed{};
          return item->message;
        }
      }
      break;
    case NamedKey::ArrowDown:
      open.highlighted = next_selectable(menus, m, open.highlighted);
      break;
    case NamedKey::ArrowUp:
      if (auto previous = detail::previous_selectable(menus[m], open.highlighted)) {
        open.highlighted = previous;
      }
      break;
    case NamedKey::ArrowRight:
      state = Open{(m + 1) % n, std::nullopt, open.from_keys};
      break;
    case NamedKey::ArrowLeft:
      state = Open{(m + n - 1) % n, std::nullopt, open.from_keys};
      break;
    case NamedKey::Escape:
      state = TitleFocused{m};
      break;
    case NamedKey::F10:
      state = Closed{};
      break;
    default:
      break;
  }
  return std::nullopt;
}

// Converts menus built for one message type into another, keeping everything else.
template <class To, class From, class Convert>
std::vector<Menu<To>> map_menus(const std::vector<Menu<From>>& menus, Convert convert) {
  std::vector<Menu<To>> out;
  out.reserve(menus.size());
  for (const auto& m : menus) {
    Menu<To> mapped{m.title, m.prefix, {}};
    mapped.entries.reserve(m.entries.size());
    for (const auto& entry : m.entries) {
      if (const auto* item = std::get_if<MenuItem<From>>(&entry)) {
        auto& to =
            mapped.entries.emplace_back(std::in_place_type<MenuItem<To>>,
                                        MenuItem<To>{item->label, {}, convert(item->message)});
        auto& to_item = std::get<MenuItem<To>>(to);
        to_item.hint = item->hint;
        to_item.enabled = item->enabled;
      } else {
        mapped.entries.emplace_back(std::in_place_type<Separator>);
      }
    }
    out.push_back(std::move(mapped));
  }
  return out;
}

}  // namespace menu
