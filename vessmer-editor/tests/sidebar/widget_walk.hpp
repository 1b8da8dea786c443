// Finding widgets of a laid-out view by kind, with their bounds in the window, so a test can
// read a button's look or press an icon that has no text of its own.
#pragma once

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "toolkit/src/button.hpp"
#include "toolkit/src/picture.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/tooltip.hpp"
#include "toolkit/src/widget.hpp"
#include "zqm-core/src/ui/command_text_guard.hpp"

namespace sidebar_test {

using Visitor = std::function<void(toolkit::Widget&, const toolkit::Rect&)>;

// Widgets with no laid-out node (a tooltip's tip) are visited without bounds.
inline void walk(toolkit::Widget& widget, const toolkit::Node* node, toolkit::Vector offset,
                 const Visitor& visit) {
  const toolkit::Rect bounds = node ? node->bounds.translated(offset) : toolkit::Rect{};
  visit(widget, bounds);
  // A guard shares the node of the field it wraps: the field stands in its place.
  if (auto* guard = dynamic_cast<command_text_guard::CommandTextGuardWidget*>(&widget)) {
    walk(guard->inner(), node, offset, visit);
    return;
  }
  const auto children = widget.children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const toolkit::Node* child = node && i < node->child_count() ? &node->child(i) : nullptr;
    walk(*children[i], child, {bounds.x, bounds.y}, visit);
  }
}

template <class W>
std::vector<W*> all_of(toolkit::Widget& root) {
  std::vector<W*> out;
  walk(root, nullptr, {}, [&](toolkit::Widget& w, const toolkit::Rect&) {
    if (auto* hit = dynamic_cast<W*>(&w)) out.push_back(hit);
  });
  return out;
}

template <class W>
W* first_of(toolkit::Widget& root) {
  auto found = all_of<W>(root);
  return found.empty() ? nullptr : found.front();
}

inline const toolkit::TextWidget* text_named(toolkit::Widget& root, std::string_view content) {
  for (auto* t : all_of<toolkit::TextWidget>(root))
    if (t->content == content) return t;
  return nullptr;
}

// An icon button of the sidebar, found by the text of its tip.
struct TippedButton {
  toolkit::ButtonWidget* button = nullptr;
  toolkit::PictureWidget* icon = nullptr;
  toolkit::Rect bounds;
};

inline std::vector<TippedButton> tipped_buttons(toolkit::Widget& root, const toolkit::Node& node,
                                                std::string_view tip) {
  std::vector<TippedButton> out;
  walk(root, &node, {}, [&](toolkit::Widget& w, const toolkit::Rect& bounds) {
    auto* tooltip = dynamic_cast<toolkit::TooltipWidget*>(&w);
    if (!tooltip) return;
    auto* tip_text = dynamic_cast<toolkit::TextWidget*>(tooltip->children()[1].get());
    if (!tip_text || tip_text->content != tip) return;
    TippedButton found;
    found.button = first_of<toolkit::ButtonWidget>(*tooltip->children()[0]);
    found.icon = first_of<toolkit::PictureWidget>(*tooltip->children()[0]);
    found.bounds = bounds;
    out.push_back(found);
  });
  return out;
}

}  // namespace sidebar_test
