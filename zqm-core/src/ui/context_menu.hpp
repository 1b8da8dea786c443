// Context menus: the entry model, the view that sizes the panel from character counts,
// keeps it inside the window and lays a dismissing backdrop under it, and the key handler.
// The host keeps whether a menu is open, its entries, the highlight and the anchor.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/src/element.hpp"
#include "toolkit/src/keyboard.hpp"
#include "zqm-core/src/ui/boxed.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace context_menu {


// The host's message type makes its pick message from an action:
//   static Message context_pick(Message action);
template <class Message>
concept PickHost = requires(Message m) {
  { Message::context_pick(std::move(m)) } -> std::same_as<Message>;
};

template <class Message>
struct Enabled {
  std::optional<std::string> detail;  // a second, smaller line
  Message message;                    // cloned each time it is sent
};
struct Disabled {
  std::string reason;  // always shown on the second line
};

template <class Message>
struct ContextMenuItem {
  std::string label;
  std::optional<std::string> hint;  // right-aligned on the label's line
  std::variant<Enabled<Message>, Disabled> availability;
};

struct Separator {};

template <class Message>
struct ContextMenuEntry {
  std::variant<Separator, ContextMenuItem<Message>> value;

  static ContextMenuEntry separator() { return {Separator{}}; }

  // An item whose message is the host's pick message carrying `action`.
  static ContextMenuEntry enabled(std::string label, std::optional<std::string> hint,
                                  std::optional<std::string> detail,
                                  Message action) requires PickHost<Message> {
    return {ContextMenuItem<Message>{
        std::move(label), std::move(hint),
        Enabled<Message>{std::move(detail), Message::context_pick(std::move(action))}}};
  }
  static ContextMenuEntry enabled(std::string_view label, std::optional<std::string> hint,
                                  std::optional<std::string> detail,
                                  Message action) requires PickHost<Message> {
    return enabled(std::string(label), std::move(hint), std::move(detail), std::move(action));
  }
  static ContextMenuEntry enabled(const char* label, std::optional<std::string> hint,
                                  std::optional<std::string> detail,
                                  Message action) requires PickHost<Message> {
    return enabled(std::string(label), std::move(hint), std::move(detail), std::move(action));
  }

  static ContextMenuEntry disabled(std::string_view label, std::optional<std::string> hint,
                                   std::string_view reason) {
    return {ContextMenuItem<Message>{std::string(label), std::move(hint),
                                     Disabled{std::string(reason)}}};
  }

  const ContextMenuItem<Message>* item() const {
    return std::get_if<ContextMenuItem<Message>>(&value);
  }
  bool selectable() const {
    const auto* i = item();
    return i != nullptr && std::holds_alternative<Enabled<Message>>(i->availability);
  }
};

// What a key press means to an open context menu.
template <class Message>
struct Activate {
  Message message;
};
struct Close {
  friend bool operator==(const Close&, const Close&) = default;
};
struct Highlight {
  std::optional<std::size_t> index;
  friend bool operator==(const Highlight&, const Highlight&) = default;
};
struct Ignored {
  friend bool operator==(const Ignored&, const Ignored&) = default;
};
template <class Message>
using ContextMenuKeyResult = std::variant<Activate<Message>, Close, Highlight, Ignored>;

namespace detail {

struct Row {
  bool separator = false;
  std::string_view label;
  std::optional<std::string_view> hint;
  std::optional<std::string_view> second;  // detail or reason
  bool enabled = false;
  toolkit::AnyMessage message;
};

template <class Message>
std::vector<Row> rows(std::span<const ContextMenuEntry<Message>> entries, bool with_messages) {
  std::vector<Row> out;
  out.reserve(entries.size());
  for (const auto& entry : entries) {
    Row& row = out.emplace_back();
    const auto* item = entry.item();
    if (item == nullptr) {
      row.separator = true;
      continue;
    }
    row.label = item->label;
    if (item->hint) row.hint = *item->hint;
    if (const auto* on = std::get_if<Enabled<Message>>(&item->availability)) {
      row.enabled = true;
      if (on->detail) row.second = *on->detail;
      if (with_messages) row.message = toolkit::AnyMessage(on->message);
    } else {
      row.second = std::get<Disabled>(item->availability).reason;
    }
  }
  return out;
}

// Which entry an arrow key moves to; `selectable(i)` says whether entry i can be highlighted.
std::optional<std::size_t> step(std::size_t count, std::optional<std::size_t> highlighted,
                                bool forward, const std::function<bool(std::size_t)>& selectable);

toolkit::Size panel_size(std::span<const Row> rows, float cell_advance, float text_size,
                         float scale);

std::unique_ptr<toolkit::Widget> view(std::span<const Row> rows,
                                      std::optional<std::size_t> highlighted, toolkit::Point anchor,
                                      toolkit::Size window, const theme::ResolvedTheme& theme,
                                      float cell_advance, float text_size, float scale,
                                      toolkit::AnyMessage dismiss,
                                      const std::function<toolkit::AnyMessage(std::size_t)>& hover);

}  // namespace detail

// The panel's width and height, from character counts and one cell width.
template <class Message>
toolkit::Size panel_size(std::span<const ContextMenuEntry<Message>> entries, float cell_advance,
                         float text_size, float scale) {
  const auto r = detail::rows(entries, false);
  return detail::panel_size(r, cell_advance, text_size, scale);
}

// Where a panel of `size` opened at `anchor` goes: 8 pixels under the pointer, shifted left
// or up just enough to stay inside the window, never past its top-left corner.
toolkit::Point placement(toolkit::Size size, toolkit::Point anchor, toolkit::Size window);

// The overlay for the host's topmost layer, covering the window: a backdrop that sends
// `dismiss` on a left press and the panel, which keeps the pointer from everything beneath.
template <class Message>
toolkit::Element<Message> view(std::span<const ContextMenuEntry<Message>> entries,
                               std::optional<std::size_t> highlighted, toolkit::Point anchor,
                               toolkit::Size window, const theme::ResolvedTheme& theme,
                               float cell_advance, float text_size, float scale, Message dismiss,
                               const std::function<Message(std::size_t)>& hover) {
  const auto r = detail::rows(entries, true);
  return toolkit::Element<Message>(
      detail::view(r, highlighted, anchor, window, theme, cell_advance, text_size, scale,
                   toolkit::AnyMessage(std::move(dismiss)),
                   [&hover](std::size_t i) { return toolkit::AnyMessage(hover(i)); }));
}

// Named keys only, modifiers not consulted: Enter, the up and down arrows, and Escape.
template <class Message>
ContextMenuKeyResult<Message> handle_key(std::span<const ContextMenuEntry<Message>> entries,
                                         std::optional<std::size_t> highlighted,
                                         const toolkit::Key& key) {
  const toolkit::NamedKey* named = key.as_named();
  if (named == nullptr) return Ignored{};
  auto selectable = [&](std::size_t i) { return entries[i].selectable(); };
  switch (*named) {
    case toolkit::NamedKey::Enter:
      if (highlighted && *highlighted < entries.size() && entries[*highlighted].selectable()) {
        const auto& on = std::get<Enabled<Message>>(entries[*highlighted].item()->availability);
        return Activate<Message>{on.message};
      }
      return Ignored{};
    case toolkit::NamedKey::ArrowDown:
      return Highlight{detail::step(entries.size(), highlighted, true, selectable)};
    case toolkit::NamedKey::ArrowUp:
      return Highlight{detail::step(entries.size(), highlighted, false, selectable)};
    case toolkit::NamedKey::Escape:
      return Close{};
    default:
      return Ignored{};
  }
}

}  // namespace context_menu
