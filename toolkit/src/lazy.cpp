#include "toolkit/src/lazy.hpp"

#include "platform/src/invariant.hpp"
#include "toolkit/src/display_list.hpp"
#include "toolkit/src/operation.hpp"

namespace toolkit {

namespace {

struct LazyState {
  LazyKey key;
  std::unique_ptr<Widget> content;
  // The content's last layout, for the limits and layout epoch it was made under.
  std::shared_ptr<const Node> node;  // the content's, at the part's origin
  Limits limits;
  std::uint64_t epoch = 0;  // 0: none kept
  const TextMeasurer* measurer = nullptr;
  // Where the content's drawing was last recorded: the list, its calls, and what the
  // drawing depended on.
  struct Drawn {
    std::uint64_t list = 0;  // 0: nowhere
    std::size_t begin = 0, end = 0;
    Rect bounds, clip, viewport;
    Vector translation;
    Color text_color;
    std::optional<Point> cursor;  // where the pointer was, for a part that may show it
  };
  mutable Drawn drawn;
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
  if (tree.children.size() == 1 && s.key != nullptr &&
      (s.key == key_ || *s.key == *key_)) {  // kept, with its state
    s.key = key_;
    return;
  }
  s.key = key_;
  s.content = built();
  s.epoch = 0;
  s.drawn.list = 0;
  tree.diff_children(children());
}

Node LazyWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  LazyState& s = of(tree);
  if (ctx.epoch == 0 || s.epoch != ctx.epoch || s.measurer != &ctx.measurer ||
      !(s.limits == limits)) {
    s.node = std::make_shared<const Node>(
        s.content->layout(tree.children[0], ctx, limits).moved_to({0, 0}));
    s.limits = limits;
    s.epoch = ctx.epoch;
    s.measurer = &ctx.measurer;
    // A part with widget state may draw differently in its new layout (a field scrolled
    // along); a plain one draws by its key and place alone.
    if (!drawing_kept_) s.drawn.list = 0;
  }
  // The kept layout is shared with the frame's tree, not copied into it.
  return Node(s.node->size(), s.node);
}

void LazyWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  // Only a frame's recording, made over the frame before, keeps and copies drawings; any
  // other painting (a snapshot) leaves what is kept alone. A part with widget state is copied
  // too while no event or operation has reached it since it was drawn and the pointer stands
  // where it stood: its widgets' state and what they show of the pointer are then as they
  // were.
  DisplayList* list = ctx.painter.recording();
  if (list == nullptr || !list->has_previous()) {
    draw_children(children(), tree, ctx, layout);
    return;
  }
  const LazyState& s = tree.state_as<LazyState>("lazy");
  LazyState::Drawn now{0,
                       0,
                       0,
                       layout.bounds(),
                       list->current_clip(),
                       ctx.viewport,
                       list->current_translation(),
                       ctx.text_color,
                       drawing_kept_ ? std::nullopt : ctx.cursor.position};
  const LazyState::Drawn& was = s.drawn;
  const std::size_t begin = list->ops().size();
  const bool same = was.list != 0 && was.bounds == now.bounds && was.clip == now.clip &&
                    was.viewport == now.viewport && was.translation == now.translation &&
                    was.text_color == now.text_color && was.cursor == now.cursor;
  if (!same || !list->copy_from_previous(was.list, was.begin, was.end))
    draw_children(children(), tree, ctx, layout);
  now.list = list->serial();
  now.begin = begin;
  now.end = list->ops().size();
  s.drawn = now;
}

EventStatus LazyWidget::on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) {
  if (drawing_kept_) {
    if (as_mouse(event) == nullptr) return EventStatus::Ignored;
  } else {
    of(tree).drawn.list = 0;  // its widgets may change what they show
  }
  return Widget::on_event(tree, ctx, layout, event);
}

void LazyWidget::operate(Tree& tree, Layout layout, Operation& op) {
  if (!drawing_kept_ && op.changes_state()) of(tree).drawn.list = 0;
  Widget::operate(tree, layout, op);
}

std::unique_ptr<Overlay> LazyWidget::overlay(Tree& tree, Layout layout, Vector translation) {
  if (drawing_kept_) return nullptr;
  return Widget::overlay(tree, layout, translation);
}

}  // namespace toolkit
