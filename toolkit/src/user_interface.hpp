// One built widget tree with its state and layout: what the loop rebuilds after every
// update, and what tests drive without a window.
#pragma once

#include <memory>
#include <vector>

#include "toolkit/src/operation.hpp"
#include "toolkit/src/widget.hpp"

namespace toolkit {

struct EventResult {
  EventStatus status = EventStatus::Ignored;
  std::vector<AnyMessage> messages;
  RedrawRequest redraw;
};

class UserInterface {
 public:
  explicit UserInterface(const TextMeasurer& measurer, Size window = {800, 600});

  // Replaces the tree; widget state is kept where position and type tag still match.
  void rebuild(std::unique_ptr<Widget> root);
  // Lays the tree out again for the window size; may be asked any time.
  void relayout();
  void resize(Size window);
  Size window() const { return window_; }

  EventResult dispatch(const Event& event, const Cursor& cursor, Instant now);
  void draw(Painter& painter, const Cursor& cursor, Color text_color = Color::black()) const;
  void operate(Operation& op);
  Interaction interaction(const Cursor& cursor) const;

  bool empty() const { return root_ == nullptr; }
  const Node& root_node() const { return node_; }

 private:
  const TextMeasurer& measurer_;
  Size window_;
  std::unique_ptr<Widget> root_;
  Tree tree_;
  Node node_;
  bool built_ = false;
};

}  // namespace toolkit
