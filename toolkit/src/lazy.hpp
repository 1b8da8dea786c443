// A part of a view that is built again only when its key changes. The key stands for every
// input the part is built from; while it stays the same, the part built for it earlier is
// kept with its widget state and its layout, and the builder is not called.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/src/element.hpp"

namespace toolkit {

// A part's key, shared: a key handed on from the frame before is known the same by its
// address, without a look at its bytes (which by then lie far from the cache).
using LazyKey = std::shared_ptr<const std::string>;

class LazyWidget final : public Widget {
 public:
  using Build = std::function<std::unique_ptr<Widget>()>;
  // `sizing` is the built part's own: parents plan with it before the part is looked at.
  // With `drawing_kept`, the part is plain: its drawing is a matter of its key and place
  // alone (it draws nothing from the pointer or from widget state), it shows no pop-ups and
  // only the pointer's events concern it. A recording of it is then copied from the last
  // frame while its key, place and clip stay, and other events and the overlay walk pass it
  // by. Without it, a part whose widgets all draw so is kept as plain all the same. A part
  // whose widgets ask for a redraw whenever an event changes what they show (buttons, fields,
  // tips) is copied while, besides those, no event that reached it asked for one, no operation
  // changed its state, and the pointer stays where it was over it or stays off it; any other
  // recording is copied only while the pointer stays and no event or operation reaches it.
  LazyWidget(LazyKey key, Sizing sizing, Build build, bool drawing_kept = false)
      : key_(std::move(key)),
        sizing_(sizing),
        build_(std::move(build)),
        drawing_kept_(drawing_kept) {}
  LazyWidget(std::string key, Sizing sizing, Build build, bool drawing_kept = false)
      : LazyWidget(std::make_shared<const std::string>(std::move(key)), sizing, std::move(build),
                   drawing_kept) {}

  const char* name() const override { return "lazy"; }
  Concerns concerns() const override { return kDrawsOnly; }
  Sizing size() const override { return sizing_; }
  TypeTag tag() const override;
  std::unique_ptr<StateBase> state() const override;
  void diff(Tree& tree) const override;
  // The one child is the part built for the key, kept in the widget's state.
  std::span<const std::unique_ptr<Widget>> children() const override;
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override;
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override;
  EventStatus on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) override;
  void operate(Tree& tree, Layout layout, Operation& op) override;
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, Vector translation) override;

 private:
  std::unique_ptr<Widget> built() const;
  // Kept as a plain part: built so, or made only of widgets that draw the same whatever the
  // pointer and their state (texts, boxes, areas that report presses).
  bool plain(const Tree& tree) const;

  LazyKey key_;
  Sizing sizing_;
  Build build_;
  bool drawing_kept_;
  // The part in the state this widget was last matched with (state() or diff() set it).
  mutable const std::unique_ptr<Widget>* content_ = nullptr;
};

// A column of plain kept parts, each as `LazyWidget` with `drawing_kept` makes it, in one
// widget that keeps them from frame to frame. A part handed over with its key unchanged is not
// looked at again: its widget, its layout for the room it has and its place in the last
// recording stay in the column's one list, so a frame of a long column where a row or two
// changed walks that list instead of a new widget and a kept state for every row.
class KeptColumnWidget final : public Widget {
 public:
  struct Part {
    LazyKey key;
    Sizing sizing;  // the built part's own
    LazyWidget::Build build;
  };
  explicit KeptColumnWidget(std::vector<Part> parts);

  const char* name() const override { return "kept column"; }
  Concerns concerns() const override { return kDrawsOnly; }
  Sizing size() const override { return sizing_; }
  TypeTag tag() const override;
  std::unique_ptr<StateBase> state() const override;
  void diff(Tree& tree) const override;
  // The kept parts, each a plain `LazyWidget`.
  std::span<const std::unique_ptr<Widget>> children() const override;
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override;
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override;
  EventStatus on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) override;
  std::unique_ptr<Overlay> overlay(Tree&, Layout, Vector) override { return nullptr; }

 private:
  std::vector<Part> parts_;
  Sizing sizing_;
  // The parts in the state this widget was last matched with (state() or diff() set it).
  mutable const std::vector<std::unique_ptr<Widget>>* kept_ = nullptr;
};

// lazy<M>(key, sizing, [..] { return element; }): the element, built when the key is new.
template <class M, class F>
Element<M> lazy(LazyKey key, Sizing sizing, F build, bool drawing_kept = false) {
  return Element<M>(std::make_unique<LazyWidget>(
      std::move(key), sizing,
      [build = std::move(build)]() -> std::unique_ptr<Widget> {
        return Element<M>(build()).into_widget();
      },
      drawing_kept));
}

template <class M, class F>
Element<M> lazy(std::string key, Sizing sizing, F build, bool drawing_kept = false) {
  return lazy<M>(std::make_shared<const std::string>(std::move(key)), sizing, std::move(build),
                 drawing_kept);
}

template <class M>
Element<M> kept_column(std::vector<KeptColumnWidget::Part> parts) {
  return Element<M>(std::make_unique<KeptColumnWidget>(std::move(parts)));
}

}  // namespace toolkit
