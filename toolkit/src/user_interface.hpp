// One built widget tree with its state and layout: what the loop rebuilds after every
// update, and what tests drive without a window.
#pragma once

#include <memory>
#include <vector>

#include "toolkit/src/operation.hpp"
#include "toolkit/src/overlay.hpp"
#include "toolkit/src/widget.hpp"

namespace toolkit {

struct EventResult {
  EventStatus status = EventStatus::Ignored;
  std::vector<AnyMessage> messages;
  RedrawRequest redraw;
  // What the widgets asked of the input method while handling the event; none asked: off.
  std::optional<InputMethodRequest> input_method;
};

class UserInterface {
 public:
  explicit UserInterface(const TextMeasurer& measurer, Size window = {800, 600});

  // Replaces the tree; widget state is kept where position and type tag still match.
  void rebuild(std::unique_ptr<Widget> root);
  // The tree and layout a rebuild or a layout replaced are kept until this is called (a host
  // calls it once the frame is shown), so that taking a few thousand widgets apart costs a
  // typed key's frame nothing; without a call they go at the next replacement.
  void release_retired();
  // Lays the tree out again for the window size; may be asked any time.
  void relayout();
  void resize(Size window);
  Size window() const { return window_; }

  EventResult dispatch(const Event& event, const Cursor& cursor, Instant now);
  void draw(Painter& painter, const Cursor& cursor, Color text_color = Color::black()) const;
  void operate(Operation& op);
  Interaction interaction(const Cursor& cursor) const;
  // Whether a widget of the tree takes the keyboard's events now (Widget::holds_keyboard).
  bool holds_keyboard() const;

  // The clipboard widgets see through their shell; null: none.
  void set_clipboard(Clipboard* c) { clipboard_ = c; }
  Clipboard* clipboard() const { return clipboard_; }
  // The overlays shown now, bottom first, with their bounds in window coordinates.
  std::vector<Rect> overlay_bounds() const;

  bool empty() const { return root_ == nullptr; }
  // Changes whenever what the tree draws may have changed: a new tree, a layout, an event or
  // an operation.
  std::uint64_t generation() const { return generation_; }
  const Node& root_node() const { return node_; }

 private:
  const TextMeasurer& measurer_;
  Size window_;
  std::unique_ptr<Widget> root_;
  Tree tree_;
  Node node_;
  std::unique_ptr<Widget> retired_root_;
  Node retired_node_;
  bool built_ = false;
  bool windowed_ = false;  // the last layout had a windowed column
  std::uint64_t generation_ = 0;
  std::uint64_t layout_epoch_ = 1;
  Clipboard* clipboard_ = nullptr;

  struct Layer {
    std::unique_ptr<Overlay> overlay;
    std::unique_ptr<Node> node;
  };
  // Made again after every layout and event, since they point into the tree's state; made
  // when next asked for, since a key's event is mostly followed by a new tree at once.
  mutable std::vector<Layer> layers_;
  mutable bool layers_stale_ = false;
  void ensure_layers() const;
  void collect_layers();
  // The cursor each layer sees, top layer first, and what the tree beneath them sees.
  std::vector<Cursor> layer_cursors(const Cursor& cursor, Cursor& base) const;
};

}  // namespace toolkit
