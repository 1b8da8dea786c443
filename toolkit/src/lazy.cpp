#include "toolkit/src/lazy.hpp"

#include "platform/src/invariant.hpp"

namespace toolkit {

namespace {

struct LazyState {
  std::string key;
  std::unique_ptr<Widget> content;
  // The content's last layout, for the limits and layout epoch it was made under.
  Node node;
  Limits limits;
  std::uint64_t epoch = 0;  // 0: none kept
  const TextMeasurer* measurer = nullptr;
};

LazyState& of(Tree& tree) {
  return tree.state_as<LazyState>("lazy");
}

}  // namespace

TypeTag LazyWidget::tag() const {
  return type_tag<LazyState>();
}

std::unique_ptr<Widget> LazyWidget::built() const {
  std::unique_ptr<Widget> content = build_();
  const Sizing s = content->size();
  ZQM_INVARIANT(s.width == sizing_.width && s.height == sizing_.height,
                "a lazy part declares its content's own sizing");
  return content;
}

std::unique_ptr<StateBase> LazyWidget::state() const {
  auto state = make_state<LazyState>();
  LazyState& s = static_cast<StateOf<LazyState>&>(*state).value;
  s.key = key_;
  s.content = built();
  content_ = &s.content;
  return state;
}

std::span<const std::unique_ptr<Widget>> LazyWidget::children() const {
  ZQM_INVARIANT(content_ != nullptr, "a lazy part is matched with its state before use");
  return {content_, 1};
}

void LazyWidget::diff(Tree& tree) const {
  LazyState& s = of(tree);
  content_ = &s.content;
  if (s.key == key_ && tree.children.size() == 1) return;  // kept, with its state
  s.key = key_;
  s.content = built();
  s.epoch = 0;
  tree.diff_children(children());
}

Node LazyWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  LazyState& s = of(tree);
  if (ctx.epoch == 0 || s.epoch != ctx.epoch || s.measurer != &ctx.measurer ||
      !(s.limits == limits)) {
    s.node = s.content->layout(tree.children[0], ctx, limits);
    s.limits = limits;
    s.epoch = ctx.epoch;
    s.measurer = &ctx.measurer;
  }
  Node copy = s.node;
  const Size size = copy.size();
  return Node(size, {std::move(copy).moved_to({0, 0})});
}

void LazyWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  draw_children(children(), tree, ctx, layout);
}

}  // namespace toolkit
