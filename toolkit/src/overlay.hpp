// Overlays: layers widgets hand out to show something above the tree (menus, tips, lists).
// They are laid out in window coordinates, get events before the tree, top one first, and
// are drawn after it. These helpers group the overlays of several children, map their
// messages, and place a box inside the window.
#pragma once

#include <memory>
#include <vector>

#include "toolkit/src/widget.hpp"

namespace toolkit {

// Several overlays side by side, for a widget whose children each show one.
class OverlayGroup final : public Overlay {
 public:
  explicit OverlayGroup(std::vector<std::unique_ptr<Overlay>> members)
      : members_(std::move(members)) {}

  Node layout(LayoutContext& ctx, Size window) override;
  void draw(DrawContext& ctx, Layout layout) const override;
  void operate(Layout layout, Operation& op) override;
  EventStatus on_event(EventContext& ctx, Layout layout, const Event& event) override;
  Interaction mouse_interaction(Layout layout, const Cursor& cursor,
                                const Rect& viewport) const override;
  std::unique_ptr<Overlay> overlay(Layout layout, Vector translation) override;
  int index() const override;

 private:
  std::vector<std::unique_ptr<Overlay>> members_;
};

// The overlays of children whose layouts are the layout's children one to one.
std::unique_ptr<Overlay> children_overlay(std::span<const std::unique_ptr<Widget>> children,
                                          Tree& tree, Layout layout, Vector translation);
// One overlay from any number: null, the one, or a group.
std::unique_ptr<Overlay> group_overlays(std::vector<std::unique_ptr<Overlay>> overlays);

// Turns the messages an overlay publishes, as the map node does for the tree.
std::unique_ptr<Overlay> map_overlay(std::unique_ptr<Overlay> inner, const MessageMapper& mapper);

// Where a box of `size` goes next to `anchor` (window coordinates) so that it lies inside
// the window: on the preferred side when it fits there, on the opposite side when that
// fits, and otherwise pushed in from the edges it crosses. A box larger than the window
// starts at the window's top-left corner.
enum class Side : std::uint8_t { Below, Above, Right, Left };
Point place_in_window(Size size, const Rect& anchor, Size window, Side preferred, float gap = 0);

}  // namespace toolkit
